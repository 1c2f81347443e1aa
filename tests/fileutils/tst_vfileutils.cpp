// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VFileUtils>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

// Checks how VFileUtils numbers a file name, finds a numbered name that is free in a directory,
// and collects files from several directories. Qt Test runs each private slot as a test, and a
// slot with a _data twin runs once for each row, taking its values through QFETCH by column name.
// Tests that need files build them in a QTemporaryDir of their own, so none depends on what
// another left behind.
class tst_VFileUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makeSuggestedName_data();
    void makeSuggestedName();
    void suggestName_data();
    void suggestName();
    void suggestNameNotLocal();
    void findAllUniqueFiles();

private:
    // Creates an empty file; the parent directory must exist, as QFile makes none. QVERIFY2
    // returns from the function it stands in, so this helper has to return void, and a failure
    // ends the helper but not its caller.
    static void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
    }
};

void tst_VFileUtils::makeSuggestedName_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("simple suffix") << "report.txt"
                                   << "report (1).txt";
    QTest::newRow("increment") << "report (1).txt"
                               << "report (2).txt";
    // The number goes in front of the whole ".tar.gz"; splitting at the last dot would give
    // "archive.tar (1).gz".
    QTest::newRow("two-part suffix") << "archive.tar.gz"
                                     << "archive (1).tar.gz";
    QTest::newRow("two-part suffix, numbered") << "archive (4).tar.gz"
                                               << "archive (5).tar.gz";
    QTest::newRow("no suffix") << "README"
                               << "README (1)";
    // A suffix of no known type is still split off at the last dot.
    QTest::newRow("unknown suffix") << "notes.v2x"
                                    << "notes (1).v2x";
    QTest::newRow("dots, known suffix") << "my.file.with.dots.txt"
                                        << "my.file.with.dots (1).txt";
    QTest::newRow("suffix case kept") << "REPORT.TXT"
                                      << "REPORT (1).TXT";
    // The expected text is a dot, the number, and then the suffix with a dot of its own, so the
    // result begins with a dot like the old name.
    QTest::newRow("hidden") << ".profile"
                            << ". (1).profile";
    // Only the last number in the base is raised: 7 becomes 8 and the earlier 1 stays.
    QTest::newRow("last of several numbers") << "a (1) b (7).txt"
                                             << "a (1) b (8).txt";
    // The digits are read as a number and written back without padding: 007 is 7, so the next is
    // 8.
    QTest::newRow("leading zeros") << "photo (007).png"
                                   << "photo (8).png";
    // An existing number is replaced where it stands, so no blank is put in front of it.
    QTest::newRow("number without blank") << "take(2)"
                                          << "take(3)";
    // The number lies in the suffix: it must not stop the sequence.
    QTest::newRow("number in suffix") << "scan.(1)"
                                      << "scan (1).(1)";
    QTest::newRow("number in suffix, then base") << "scan (1).(1)"
                                                 << "scan (2).(1)";
    // 2147483647 + 1 no longer fits a 32-bit int, so the count must be kept in a wider type.
    QTest::newRow("int max") << "x (2147483647)"
                             << "x (2147483648)";
    // Digits too large to be read do not end in an error: the number is replaced and the sequence
    // starts again at 1.
    QTest::newRow("does not fit") << "x (99999999999)"
                                  << "x (1)";
    QTest::newRow("empty") << ""
                           << " (1)";
    // Not a possible file name; the MIME lookup is skipped for it.
    QTest::newRow("zero characters") << QStringView(u"a\0\0\0\0.v", 7).toString()
                                     << QStringView(u"a\0\0\0\0 (1).v", 11).toString();
}

void tst_VFileUtils::makeSuggestedName()
{
    QFETCH(QString, oldName);
    QFETCH(QString, expected);
    QCOMPARE(VFileUtils::makeSuggestedName(oldName), expected);
}

void tst_VFileUtils::suggestName_data()
{
    // The first three columns say what occupies the directory before the call. Each kind of entry
    // has to count as a name that is taken.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QStringList>("danglingLinks");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << QStringList { "report.txt" } << QStringList() << QStringList()
                          << "report.txt"
                          << "report (1).txt";
    // Number 1 is a file, 2 a directory and 3 a link to nothing, so 4 is the first free one.
    // QFile::exists() follows links and reports false for a dangling one, so a check by that alone
    // would offer 3.
    QTest::newRow("skips files, dirs and dangling links")
            << QStringList { "report.txt", "report (1).txt" } << QStringList { "report (2).txt" }
            << QStringList { "report (3).txt" } << "report.txt"
            << "report (4).txt";
    // The counter in the base moves on while the "(1)" of the suffix stays: "scan (1).(1)" is
    // taken, so 2 follows.
    QTest::newRow("number in suffix") << QStringList { "scan.(1)", "scan (1).(1)" } << QStringList()
                                      << QStringList() << "scan.(1)"
                                      << "scan (2).(1)";
    QTest::newRow("hidden") << QStringList { ". (1).profile" } << QStringList() << QStringList()
                            << ".profile"
                            << ". (2).profile";
    // Names from outside: only the last component counts, checked against the base directory.
    QTest::newRow("absolute path")
            << QStringList() << QStringList() << QStringList() << "/etc/passwd"
            << "passwd (1)";
    // "../../x.txt" is reduced to "x.txt". Its first candidate is taken in the base directory,
    // which shows that the lookup happens there and not two levels up.
    QTest::newRow("parent directories")
            << QStringList { "x (1).txt" } << QStringList() << QStringList() << "../../x.txt"
            << "x (2).txt";
    // The result is numbered although the base directory holds no "a.txt": the old name itself is
    // not offered even when it is free.
    QTest::newRow("subdirectory") << QStringList() << QStringList { "sub" } << QStringList()
                                  << "sub/a.txt"
                                  << "a (1).txt";
    // Nothing follows the last slash, so the name is empty and only the number is left.
    QTest::newRow("trailing slash") << QStringList() << QStringList() << QStringList() << "etc/"
                                    << " (1)";
    // Split at the last dot, ".." has "." on either side of the number, and the result no longer
    // means the parent directory.
    QTest::newRow("dot dot") << QStringList() << QStringList() << QStringList() << ".."
                             << ". (1).";
}

void tst_VFileUtils::suggestName()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, dirs);
    QFETCH(QStringList, danglingLinks);
    QFETCH(QString, oldName);
    QFETCH(QString, expected);

    QTemporaryDir tmp;
    QVERIFY2(tmp.isValid(), qPrintable(tmp.errorString()));
    for (const QString &f : files)
        touch(tmp.filePath(f));
    for (const QString &d : dirs)
        QVERIFY(QDir(tmp.path()).mkdir(d));
    // "nowhere" is not created, so each of these links dangles.
    for (const QString &l : danglingLinks)
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("nowhere")), tmp.filePath(l)));

    const QString name = VFileUtils::suggestName(QUrl::fromLocalFile(tmp.path()), oldName);
    QCOMPARE(name, expected);
}

void tst_VFileUtils::suggestNameNotLocal()
{
    // The names in a remote directory cannot be looked up as local files, so the first candidate
    // is expected as it is.
    QCOMPARE(VFileUtils::suggestName(
                     QUrl(QStringLiteral("sftp://host/dir")), QStringLiteral("a.txt")),
            QStringLiteral("a (1).txt"));
}

void tst_VFileUtils::findAllUniqueFiles()
{
    QTemporaryDir tmp;
    QVERIFY2(tmp.isValid(), qPrintable(tmp.errorString()));
    const QDir root(tmp.path());
    // This makes a directory called "sub.txt". It matches the *.txt filter and must still be left
    // out, as only files count.
    QVERIFY(root.mkpath(QStringLiteral("one/sub.txt")));
    QVERIFY(root.mkpath(QStringLiteral("two/deeper")));
    for (const char *f : { "one/a.txt", "one/skip.dat", "two/a.txt", "two/b.txt", "two/.hidden.txt",
                 "two/deeper/c.txt" })
        touch(root.filePath(QLatin1String(f)));

    // "missing" does not exist and must be passed over without ending the search. The order of the
    // directories matters, because the first file with a given name wins.
    const QStringList found = VFileUtils::findAllUniqueFiles(
            { root.filePath(QStringLiteral("one")), root.filePath(QStringLiteral("missing")),
                    root.filePath(QStringLiteral("two")) },
            { QStringLiteral("*.txt") });
    // "two/a.txt" is dropped because "one/a.txt" has the same file name. The hidden file and the
    // one in "deeper" are absent too, so neither hidden entries nor subdirectories are searched.
    // The lists are compared in order.
    QCOMPARE(found,
            QStringList({ root.filePath(QStringLiteral("one/a.txt")),
                    root.filePath(QStringLiteral("two/b.txt")) }));
}

QTEST_GUILESS_MAIN(tst_VFileUtils)
#include "tst_vfileutils.moc"
