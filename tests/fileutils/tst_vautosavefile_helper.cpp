// SPDX-License-Identifier: LGPL-2.1-or-later
// Holds an auto-save file for the test: opens it, writes, prints its path, then waits for a line
// on stdin (or EOF) and ends normally, or is killed.
#include <VAutoSaveFile>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qtextstream.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_vautosavefile"));
    if (argc != 2)
        return 2;
    VAutoSaveFile file(QUrl(QString::fromLocal8Bit(argv[1])));
    if (!file.open(QIODevice::ReadWrite))
        return 1;
    file.write("helper data");
    file.flush();
    std::printf("%s\n", qPrintable(file.fileName()));
    std::fflush(stdout);
    char line[16];
    (void)std::fgets(line, sizeof line, stdin);
    return 0;
}
