// SPDX-License-Identifier: LGPL-2.1-or-later
// Plugin metadata from arbitrary JSON text: every accessor must cope with any shape.
#include <VAboutLicense>
#include <VPluginMetaData>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

#include <cstddef>
#include <cstdint>

// Parses the input as JSON, builds plugin metadata from its top-level object and reads it through
// the accessors, whose results are thrown away. The application object and the silent message
// handler are set up on the first input and kept for later ones.
static void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QCoreApplication keeps references to argc and argv, so they need static storage to live as
    // long as it does.
    static int argc = 1;
    static char arg0[] = "fuzz_vpluginmetadata";
    static char *argv[] = { arg0, nullptr };
    static QCoreApplication *app = [] {
        qInstallMessageHandler(quiet);
        return new QCoreApplication(argc, argv);
    }();
    Q_UNUSED(app);

    // The bytes are wrapped, not copied. Text that does not parse gives a null document, whose
    // object is empty, so the accessors then run on empty metadata.
    const QJsonDocument doc = QJsonDocument::fromJson(
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    const VPluginMetaData md(doc.object(), QStringLiteral("/fuzz/input.json"));
    (void)md.isValid();
    (void)md.pluginId();
    (void)md.name();
    (void)md.description();
    (void)md.copyrightText();
    (void)md.authors();
    (void)md.translators();
    (void)md.otherContributors();
    (void)md.category();
    (void)md.iconName();
    (void)VAboutLicense::byKeyword(md.license()).spdx();
    (void)md.version();
    (void)md.website();
    (void)md.bugReportUrl();
    (void)md.mimeTypes();
    (void)md.formFactors();
    (void)md.isEnabledByDefault();
    (void)md.isHidden();
    (void)md.supportsMimeType(QStringLiteral("text/x-csrc"));
    // Each key is read as a string, bool, int and list, whatever JSON type it holds.
    for (const QString &key : md.rawData().keys()) {
        (void)md.value(key, QString());
        (void)md.value(key, false);
        (void)md.value(key, 0);
        (void)md.value(key, QStringList());
    }
    (void)(md == VPluginMetaData(md.rawData(), md.fileName()));
    return 0;
}
