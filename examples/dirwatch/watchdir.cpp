// SPDX-License-Identifier: LGPL-2.1-or-later
// Watches a directory and the files in it, then changes it and prints what the watch reports.
#include <VDirWatch>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfile.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtimer.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString file = dir.filePath(QStringLiteral("notes.txt"));

    //! [watch]
    VDirWatch watch;
    watch.addDir(dir.path(), VDirWatch::IncludeFiles);
    QObject::connect(&watch, &VDirWatch::created, &app, [&](const QString &path) {
        std::printf("created %s\n", qPrintable(path));
        app.quit();
    });
    QObject::connect(&watch, &VDirWatch::dirty, &app, [&](const QString &path) {
        std::printf("dirty %s\n", qPrintable(path)); // the directory's listing changed
        app.quit();
    });
    //! [watch]
    std::printf("method: %s\n", QMetaEnum::fromType<VDirWatch::Method>().valueToKey(watch.internalMethod()));

    // Change the directory a little later: polling compares time stamps of one-second
    // resolution. Give up after ten seconds.
    QTimer::singleShot(1100, [&] {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write("hello\n");
    });
    QTimer::singleShot(10000, &app, [&app] { app.exit(1); });
    return app.exec();
}
