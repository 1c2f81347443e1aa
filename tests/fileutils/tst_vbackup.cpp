// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VBackup>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

using Contents = QMap<QString, QByteArray>;
using Names = QMap<QString, QString>;

// Checks VBackup on real files in temporary directories. Files are filled with telling content,
// often their own name, so that after a call the content shows which file went where. The tests
// compare whole directory listings, which also reveals stray temporary files and backups that
// should have been removed or kept. simpleBackupFile() keeps one copy, numberedBackupFile() a
// series in which number 1 is the newest.
class tst_VBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void simpleBackup_data();
    void simpleBackup();
    void simpleBackupFailureKeepsOldBackup_data();
    void simpleBackupFailureKeepsOldBackup();
    void numberedBackup_data();
    void numberedBackup();
    void symbolicLinks_data();
    void symbolicLinks();

private:
    // Replaces existing content. A failing QVERIFY returns from this helper only, so the calling
    // test runs on, marked as failed.
    static void write(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
        f.write(data);
    }
    // Maps file names to content. Subdirectories are left out, and so are files that cannot be
    // opened. A link to a file is read through to its target.
    static Contents contents(const QString &dirPath)
    {
        Contents result;
        const QDir dir(dirPath);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                result.insert(name, f.readAll());
        }
        return result;
    }
};

void tst_VBackup::simpleBackup_data()
{
    QTest::addColumn<bool>("separateDir");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expectedName");

    QTest::newRow("beside, default extension") << false << QStringLiteral("~") << "notes~";
    QTest::newRow("beside, .bak") << false << QStringLiteral(".bak") << "notes.bak";
    QTest::newRow("separate dir") << true << QStringLiteral("~") << "notes~";
    // An empty extension is accepted here because the other directory already keeps the backup
    // apart from the source.
    QTest::newRow("separate dir, no extension") << true << QString() << "notes";
}

void tst_VBackup::simpleBackup()
{
    QFETCH(bool, separateDir);
    QFETCH(QString, extension);
    QFETCH(QString, expectedName);

    QTemporaryDir tmp;
    QVERIFY2(tmp.isValid(), qPrintable(tmp.errorString()));
    QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("bak")));
    const QString file = tmp.filePath(QStringLiteral("notes"));
    const QString backupDir = separateDir ? tmp.filePath(QStringLiteral("bak")) : QString();
    const QString backupDirPath = separateDir ? backupDir : tmp.path();
    write(file, "new");
    // An older backup is already in place, so the call has to replace it and not just create a new
    // file.
    write(backupDirPath + QLatin1Char('/') + expectedName, "old backup");

    QVERIFY(VBackup::simpleBackupFile(file, backupDir, extension));
    const Contents after = contents(backupDirPath);
    QCOMPARE(after.value(expectedName), QByteArray("new"));
    // Nothing else left behind (no temporary copy).
    QCOMPARE(after.size(), separateDir ? 1 : 2);
    QCOMPARE(contents(tmp.path()).value(QStringLiteral("notes")), QByteArray("new"));
}

void tst_VBackup::simpleBackupFailureKeepsOldBackup_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("extension");

    QTest::newRow("missing source") << "gone" << QStringLiteral("~");
    // With no extension and no directory the backup would be the file itself.
    QTest::newRow("backup is the file") << "notes~" << QString();
}

void tst_VBackup::simpleBackupFailureKeepsOldBackup()
{
    QFETCH(QString, source);
    QFETCH(QString, extension);

    QTemporaryDir tmp;
    QVERIFY2(tmp.isValid(), qPrintable(tmp.errorString()));
    write(tmp.filePath(QStringLiteral("notes~")), "old backup");
    const Contents before = contents(tmp.path());

    QVERIFY(!VBackup::simpleBackupFile(tmp.filePath(source), QString(), extension));
    // Compares names and content of the whole directory, so a half-made copy would be noticed as
    // well as a changed backup.
    QCOMPARE(contents(tmp.path()), before);
}

// The files in "existing" hold their own names, so { "name.2", "name.1" } means that the former
// name.1 is now called name.2.
void tst_VBackup::numberedBackup_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("sourceExists");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<uint>("maxBackups");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("expectedResult");
    // Backup file name -> the name whose content it must hold ("SRC" for the file itself).
    QTest::addColumn<Names>("expected");

    using M = Names;
    const QString src = QStringLiteral("SRC");
    QTest::newRow("first backup") << "name" << true << QString() << 10u << QStringList() << true
                                  << M { { "name.1", src } };
    QTest::newRow("shift") << "name" << true << QString() << 10u
                           << QStringList { "name.1", "name.2", "name.3" } << true
                           << M { { "name.1", src }, { "name.2", "name.1" }, { "name.3", "name.2" },
                                  { "name.4", "name.3" } };
    // The old name.1 moves to 2 and the new copy takes 1. The old name.2 would become 3 and is
    // dropped, and so is name.5, although there is a gap before it.
    QTest::newRow("limit") << "name" << true << QString() << 2u
                           << QStringList { "name.1", "name.2", "name.5" } << true
                           << M { { "name.1", src }, { "name.2", "name.1" } };
    // Numbers go up by one and the hole moves with them: 1 becomes 2 and 3 becomes 4, so 3 is now
    // the free number.
    QTest::newRow("gap stays") << "name" << true << QStringLiteral("~") << 10u
                               << QStringList { "name.1~", "name.3~" } << true
                               << M { { "name.1~", src }, { "name.2~", "name.1~" },
                                      { "name.4~", "name.3~" } };
    // A limit of 0 gives the same result as 1: the new copy is still made and the older ones go.
    QTest::newRow("zero keeps only the new one")
            << "name" << true << QStringLiteral("~") << 0u << QStringList { "name.1~", "name.2~" }
            << true << M { { "name.1~", src } };
    // With a limit of 2, a name wrongly counted as part of the series would be moved or deleted.
    // Left alone are another base name, a leading zero, a plus sign, a letter in place of the
    // number, different case and a missing extension.
    QTest::newRow("only exact series names")
            << "notes" << true << QStringLiteral("~") << 2u
            << QStringList { "notes.1~", "notes.2~", "notes.txt.3~", "notes.01~", "Notes.5~",
                   "notes.2024", "notes.x~", "notes.+4~" }
            << true
            << M { { "notes.1~", src }, { "notes.2~", "notes.1~" },
                   { "notes.txt.3~", "notes.txt.3~" }, { "notes.01~", "notes.01~" },
                   { "notes.2024", "notes.2024" }, { "Notes.5~", "Notes.5~" },
                   { "notes.x~", "notes.x~" }, { "notes.+4~", "notes.+4~" } };
    // "%1" is a place marker for QString::arg(). A name put together by repeated arg() calls could
    // have the number inserted in the wrong spot.
    QTest::newRow("percent sign in name")
            << "100%1" << true << QStringLiteral("~") << 10u << QStringList { "100%1.1~" } << true
            << M { { "100%1.1~", src }, { "100%1.2~", "100%1.1~" } };
    // name.5 is over the limit of 2 and still has to stay. The copy must therefore succeed before
    // anything in the series is moved or removed.
    QTest::newRow("failed copy touches nothing")
            << "name" << false << QString() << 2u << QStringList { "name.1", "name.2", "name.5" }
            << false
            << M { { "name.1", "name.1" }, { "name.2", "name.2" }, { "name.5", "name.5" } };
}

void tst_VBackup::numberedBackup()
{
    QFETCH(QString, fileName);
    QFETCH(bool, sourceExists);
    QFETCH(QString, extension);
    QFETCH(uint, maxBackups);
    QFETCH(QStringList, existing);
    QFETCH(bool, expectedResult);
    QFETCH(Names, expected);

    // Each row runs twice in a fresh directory, first with the series beside the source, then with
    // it in a directory of its own.
    for (bool separateDir : { false, true }) {
        QTemporaryDir tmp;
        QVERIFY2(tmp.isValid(), qPrintable(tmp.errorString()));
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("src")));
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("bak")));
        const QString file = tmp.filePath(QStringLiteral("src/") + fileName);
        const QString backupDir = separateDir ? tmp.filePath(QStringLiteral("bak")) : QString();
        const QString seriesDir =
                tmp.filePath(separateDir ? QStringLiteral("bak") : QStringLiteral("src"));
        if (sourceExists)
            write(file, "SRC");
        for (const QString &name : existing)
            write(seriesDir + QLatin1Char('/') + name, name.toUtf8());

        QCOMPARE(VBackup::numberedBackupFile(file, backupDir, extension, maxBackups),
                expectedResult);

        Contents got = contents(seriesDir);
        // Beside the source, the listing contains the source too. take() checks that it is
        // unchanged and removes it, leaving just the series to compare.
        if (!separateDir && sourceExists)
            QCOMPARE(got.take(fileName), QByteArray("SRC"));
        Contents want;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            want.insert(it.key(), it.value().toUtf8());
        // Comparing the full maps also catches files that should have been deleted and temporary
        // ones left behind.
        QCOMPARE(got, want);
    }
}

// A link in the series has to be handled as an entry of its own. Following it would read,
// overwrite or create the file it points to.
void tst_VBackup::symbolicLinks_data()
{
    // Entries of the series directory before the call: a name gives a regular file holding that
    // name, "name>target" a symbolic link to target ("outside" holds data the call must never
    // touch, "nowhere" does not exist, "SRC" is the file being backed up).
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<uint>("maxBackups");
    QTest::addColumn<QStringList>("before");
    // The same notation for the entries after the call; "SRC" as content is the new copy.
    QTest::addColumn<QStringList>("after");

    // In "after", "name=content" stands for a regular file. An existence check that follows links
    // reports a dangling one as missing, so slot 1 would look free and the link would not be moved
    // up.
    QTest::newRow("dangling link at 1") << true << 10u << QStringList { "name.1~>nowhere" }
                                        << QStringList { "name.1~=SRC", "name.2~>nowhere" };
    // The link itself moves to 2 and keeps its target. Writing the new copy through it would
    // overwrite "outside".
    QTest::newRow("link at 1") << true << 10u << QStringList { "name.1~>outside" }
                               << QStringList { "name.1~=SRC", "name.2~>outside" };
    QTest::newRow("link in the middle")
            << true << 10u << QStringList { "name.1~", "name.2~>outside", "name.3~" }
            << QStringList { "name.1~=SRC", "name.2~=name.1~", "name.3~>outside",
                   "name.4~=name.3~" };
    // name.2~ would move to 3 and name.3~ to 4, both past the limit of 2. The links are deleted,
    // while the file "outside" must survive.
    QTest::newRow("link past the limit")
            << true << 2u << QStringList { "name.1~", "name.2~>outside", "name.3~>nowhere" }
            << QStringList { "name.1~=SRC", "name.2~=name.1~" };
    // Copying through this link would write the file onto itself, and its content could be lost.
    QTest::newRow("link to the file itself") << true << 10u << QStringList { "name.1~>SRC" }
                                             << QStringList { "name.1~=SRC", "name.2~>SRC" };
    // The limit of 0 has no meaning in the rows for the simple backup, which takes no such
    // argument. The link is replaced by a regular file, not written through.
    QTest::newRow("simple, link to a file")
            << false << 0u << QStringList { "name~>outside" } << QStringList { "name~=SRC" };
    QTest::newRow("simple, dangling link")
            << false << 0u << QStringList { "name~>nowhere" } << QStringList { "name~=SRC" };
    QTest::newRow("simple, link to the file itself")
            << false << 0u << QStringList { "name~>SRC" } << QStringList { "name~=SRC" };
}

void tst_VBackup::symbolicLinks()
{
    QFETCH(bool, numbered);
    QFETCH(uint, maxBackups);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);

    QTemporaryDir tmp;
    QVERIFY2(tmp.isValid(), qPrintable(tmp.errorString()));
    const QDir root(tmp.path());
    // The series gets its own subdirectory, so the link targets in the parent do not appear in its
    // listing.
    QVERIFY(root.mkdir(QStringLiteral("series")));
    const QDir series(root.filePath(QStringLiteral("series")));
    const QString file = series.filePath(QStringLiteral("name"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    const QString nowhere = root.filePath(QStringLiteral("nowhere"));
    write(file, "SRC");
    write(outside, "precious");
    // "SRC" stands for the source inside the series directory; other targets are looked up in the
    // directory above it.
    const auto target = [&](const QString &t) {
        return t == QLatin1String("SRC") ? file : root.filePath(t);
    };
    for (const QString &entry : before) {
        const QStringList link = entry.split(QLatin1Char('>'));
        // An entry with ">" splits into link name and target. QFile::link() takes the target
        // first, and the target need not exist.
        if (link.size() == 2)
            QVERIFY(QFile::link(target(link.at(1)), series.filePath(link.at(0))));
        else
            write(series.filePath(entry), entry.toUtf8());
    }

    // A second call shows the series still works after the first one met the links.
    for (int call = 0; call < 2; ++call) {
        // The simple call relies on its default arguments, which have to give the extension "~" in
        // the same directory for the expected names to fit.
        QVERIFY(numbered ? VBackup::numberedBackupFile(
                        file, QString(), QStringLiteral("~"), maxBackups)
                         : VBackup::simpleBackupFile(file));
        // The target is empty for anything that is not a link, so this shows that the source was
        // not swapped for one.
        QCOMPARE(QFile::symLinkTarget(file), QString());
        QCOMPARE(contents(series.path()).value(QStringLiteral("name")), QByteArray("SRC"));
        QCOMPARE(contents(root.path()).value(QStringLiteral("outside")), QByteArray("precious"));
        // Writing through a dangling link would have created this file.
        QVERIFY(!QFileInfo(nowhere).exists());
        const QString newest = series.filePath(numbered ? "name.1~" : "name~");
        // contents() reads through links, so a link to the source would pass the content check
        // below. Its type has to be checked separately.
        QVERIFY(!QFileInfo(newest).isSymLink());
        QCOMPARE(contents(series.path()).value(QFileInfo(newest).fileName()), QByteArray("SRC"));

        // The second call moves the series up once more, so "after" describes only the state after
        // the first.
        if (call == 1)
            break;
        QStringList got;
        // QDir::System is needed for dangling links to be listed at all. Sorting by name gives the
        // order in which "after" is written.
        for (const QFileInfo &info : series.entryInfoList(
                     QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                     QDir::Name)) {
            if (info.fileName() == QLatin1String("name"))
                continue;
            // Has to come before any attempt to read, because opening a link would show the
            // content of its target.
            if (info.isSymLink()) {
                const QString t = info.symLinkTarget();
                // Turns the absolute target back into the short notation, so "name.2~" pointing to
                // the source reads "name.2~>SRC".
                got << info.fileName() + QLatin1Char('>')
                                + (t == file ? QStringLiteral("SRC") : QFileInfo(t).fileName());
            } else {
                QFile f(info.filePath());
                QVERIFY(f.open(QIODevice::ReadOnly));
                got << info.fileName() + QLatin1Char('=') + QString::fromUtf8(f.readAll());
            }
        }
        QCOMPARE(got, after);
    }
}

QTEST_GUILESS_MAIN(tst_VBackup)
#include "tst_vbackup.moc"
