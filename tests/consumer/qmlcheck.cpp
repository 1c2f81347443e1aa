// SPDX-License-Identifier: LGPL-2.1-or-later
// Loads "vorn.tessel" from the installed prefix's QML directory and formats a value through it.
#include <QtCore/qcoreapplication.h>
#include <QtQml/qqmlcomponent.h>
#include <QtQml/qqmlengine.h>

#include <cstdio>
#include <memory>

namespace {
int warnings = 0;

// A first use that warns (a binding loop when the catalogs load, say) is a fault a user sees.
void countWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++warnings;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(countWarnings);
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qmlcheck QML_IMPORT_DIR\n");
        return 2;
    }
    QQmlEngine engine;
    engine.addImportPath(QString::fromLocal8Bit(argv[1]));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport vorn.tessel\n"
                      "QtObject { property string size: Format.formatByteSize(1536)\n"
                      "           property string spoken: Format.formatSpelloutDuration(3725042) }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    const QString size = object->property("size").toString();
    if (size.isEmpty()) {
        std::fprintf(stderr, "Format.formatByteSize gave nothing\n");
        return 1;
    }
    if (warnings) {
        std::fprintf(stderr, "qmlcheck: %d warnings\n", warnings);
        return 1;
    }
    std::printf("qmlcheck: vorn.tessel loaded, 1536 bytes = %s, %s\n", qPrintable(size),
                qPrintable(object->property("spoken").toString()));
    return 0;
}
