// SPDX-License-Identifier: LGPL-2.1-or-later
// Guards unsaved work with an auto-save file, keeps numbered backups of a document, and
// suggests a free name for a copy.
#include <VAutoSaveFile>
#include <VBackup>
#include <VFileUtils>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qurl.h>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tessel-autosave-example"));
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data")))); // keep the example's files apart
    const QString document = dir.filePath(QStringLiteral("letter.txt"));

    //! [autosave]
    // At start-up: offer to recover what an earlier run left behind.
    for (VAutoSaveFile *stale : VAutoSaveFile::staleFiles(QUrl::fromLocalFile(document))) {
        std::unique_ptr<VAutoSaveFile> owned(stale);
        std::printf("recoverable: %s\n", qPrintable(owned->fileName()));
    }

    // While editing: write the unsaved text to the auto-save file, never to the document.
    VAutoSaveFile autosave(QUrl::fromLocalFile(document));
    if (!autosave.open(QIODevice::ReadWrite))
        return 1;
    autosave.write("Dear Ada, ...");
    autosave.flush();
    std::printf("unsaved work in %s\n", qPrintable(autosave.fileName()));
    // After a successful save the destructor (or releaseLock()) removes it.
    //! [autosave]

    //! [backup]
    for (int version = 1; version <= 3; ++version) {
        QFile f(document);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QByteArray("version ") + QByteArray::number(version));
        f.close();
        VBackup::numberedBackupFile(document, QString(), QStringLiteral("~"), 2); // keeps two
    }
    std::printf("backups: %s\n",
            qPrintable(QDir(dir.path()).entryList({ QStringLiteral("letter.txt.*") }).join(u' ')));
    //! [backup]

    //! [suggest]
    const QString copyName = VFileUtils::suggestName(QUrl::fromLocalFile(dir.path()), QStringLiteral("letter.txt"));
    std::printf("a free name for a copy: %s\n", qPrintable(copyName));
    //! [suggest]
    return copyName.isEmpty() ? 1 : 0;
}
