// SPDX-License-Identifier: LGPL-2.1-or-later
// Stale auto-save file names, both ways. The first byte picks the form:
// - a managed file (its directory and name split at the first zero byte, the eight "random"
//   characters drawn from the input) gets its auto-save file name, which is written to the
//   stale-file directory: the name is plain ASCII, fits beside its ".lock", ends with those
//   characters, and staleFiles() finds it again, rebuilding the path when nothing was cut;
// - arbitrary names (separated by '/') are written there as files: staleFiles() for an
//   arbitrary URL and allStaleFiles() list only them, never a ".lock", and rebuild a managed
//   file without a scheme.

#include <VAutoSaveFile>

#include "private/vautosavefile_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString staleDir;

[[noreturn]] void fail(const char *why, const QString &what)
{
    std::fprintf(stderr, "auto-save names: %s: \"%s\"\n", why, what.toUtf8().constData());
    std::abort();
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

void clearStaleDir()
{
    // Whole paths: QDir::remove() takes a name starting with ':' for a resource.
    const QDir dir(staleDir);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(staleDir + QLatin1Char('/') + entry);
}

bool touch(const QString &name)
{
    QFile file(staleDir + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly);
}

struct Found
{
    QList<VAutoSaveFile *> files;
    ~Found() { qDeleteAll(files); }
};

void roundTrip(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    const QString dir = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    const QString name =
            nul < 0 ? QStringLiteral("report.txt") : QString::fromUtf8(bytes.mid(nul + 1));
    QUrl url = QUrl::fromLocalFile(QLatin1Char('/') + dir + QLatin1Char('/') + name);
    if (!url.isValid() || url.fileName().isEmpty())
        return;
    // Eight letters and digits from the input; drawn again (rotated) when the marker clashes.
    int draw = 0;
    const QString name8 = vAutoSaveFileName(url, [&bytes, &draw] {
        static const char alnum[] =
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QString junk;
        for (int i = 0; i < 8; ++i) {
            const uint8_t b =
                    bytes.isEmpty() ? 0 : uint8_t(bytes.at((draw * 8 + i) % bytes.size()));
            junk += QLatin1Char(alnum[(b + draw * 7 + i) % 62]);
        }
        if (++draw > 1000)
            fail("no marker found in 1000 draws", junk);
        return junk;
    });
    for (QChar c : name8) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e || c == QLatin1Char('/'))
            fail("a name with a character outside printable ASCII", name8);
    }
    if (name8.size() + 5 > 255)
        fail("a name too long for its lock file beside it", name8);
    clearStaleDir();
    if (!touch(name8))
        fail("a name the file system refuses", name8);
    Found found { VAutoSaveFile::staleFiles(url) };
    // A file name too long to keep whole is cut, and then cannot be recognised: say nothing.
    const bool whole =
            name8.startsWith(QString::fromLatin1(QUrl::toPercentEncoding(url.fileName())));
    if (whole && found.files.size() != 1)
        fail("staleFiles() does not find the name made for it", name8);
    Found all { VAutoSaveFile::allStaleFiles() };
    if (all.files.size() != 1)
        fail("allStaleFiles() does not list the one file", name8);
    const QUrl rebuilt = all.files.first()->managedFile();
    if (!rebuilt.scheme().isEmpty())
        fail("a rebuilt managed file with a scheme", rebuilt.toString());
    // The directory part is whole below 243 characters; then the path comes back as it was.
    // (Empty path segments are not kept: "/a//b" comes back as "/a/b", the same file.)
    if (whole && name8.size() < 243
            && QDir::cleanPath(rebuilt.path()) != QDir::cleanPath(url.path()))
        fail("the managed file is not rebuilt",
                rebuilt.path() + QStringLiteral(" for ") + url.path());
}

void arbitraryNames(const QByteArray &bytes)
{
    clearStaleDir();
    int made = 0;
    const QList<QByteArray> names = bytes.split('/');
    for (const QByteArray &n : names) {
        const QString name = QString::fromUtf8(n);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
                || name.contains(QChar(0)) || QFile::encodeName(name).size() > 255 || made >= 16)
            continue;
        if (touch(name))
            ++made;
    }
    const QUrl url = QUrl::fromLocalFile(QLatin1Char('/') + QString::fromUtf8(names.first()));
    for (const auto &list : { VAutoSaveFile::staleFiles(url), VAutoSaveFile::allStaleFiles() }) {
        Found found { list };
        for (VAutoSaveFile *file : found.files) {
            if (file->fileName().endsWith(QLatin1String(".lock")))
                fail("a lock file listed as stale", file->fileName());
            if (!file->fileName().startsWith(staleDir + QLatin1Char('/')))
                fail("a stale file outside the directory", file->fileName());
            if (!QFile::exists(file->fileName()))
                fail("a stale file that does not exist", file->fileName());
        }
        if (found.files.size() > made)
            fail("more stale files than were made", url.toString());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Everything below a directory of its own, searched alone.
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(home.path() + QStringLiteral("/none")));
    static QCoreApplication app(*argc, *argv);
    QCoreApplication::setApplicationName(QStringLiteral("fuzz_autosavefile"));
    qInstallMessageHandler(quiet);
    staleDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/stalefiles/fuzz_autosavefile");
    QDir().mkpath(staleDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 1)
        roundTrip(bytes);
    else
        arbitraryNames(bytes);
    return 0;
}
