// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QtCore/qfile.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <VOSRelease>

#include <sys/stat.h>

namespace {

using Extras = QHash<QString, QString>;

// Collecting into a hash leaves the order of extraKeys() out of the comparison.
Extras extras(const VOSRelease &release)
{
    Extras result;
    for (const QString &key : release.extraKeys())
        result.insert(key, release.extraValue(key));
    return result;
}

// Every field with its key, so that one table checks the whole mapping.
QStringList fieldValues(const VOSRelease &r)
{
    // The order must match fieldKeys entry by entry, because the tests pair the two by index.
    // ID_LIKE is in neither, as its getter returns a list; it is checked separately.
    return { r.name(), r.version(), r.id(), r.versionCodename(), r.versionId(), r.prettyName(),
        r.ansiColor(), r.cpeName(), r.homeUrl(), r.documentationUrl(), r.supportUrl(),
        r.bugReportUrl(), r.privacyPolicyUrl(), r.buildId(), r.variant(), r.variantId(), r.logo() };
}

const QStringList fieldKeys { "NAME", "VERSION", "ID", "VERSION_CODENAME", "VERSION_ID",
    "PRETTY_NAME", "ANSI_COLOR", "CPE_NAME", "HOME_URL", "DOCUMENTATION_URL", "SUPPORT_URL",
    "BUG_REPORT_URL", "PRIVACY_POLICY_URL", "BUILD_ID", "VARIANT", "VARIANT_ID", "LOGO" };

} // namespace

class tst_VOSRelease : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void systemFileMatchesShell();
    void everyField();
    void craftedFile_data();
    void craftedFile();
    void readsAsShellDoes_data();
    void readsAsShellDoes();
    void invalidLineIsReported();
    void unreadableFile_data();
    void unreadableFile();

private:
    QString write(const QByteArray &content);
    QTemporaryDir dir;
    int files = 0;
};

void tst_VOSRelease::init()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
}

// Each call writes a new numbered file, so a test can't pick up the content of an earlier row. A
// failed or short write returns a null string.
QString tst_VOSRelease::write(const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("os-release-%1").arg(++files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return QString();
    return path;
}

// Sources the system's file with sh and compares each value with what the class returns for the
// same key.
void tst_VOSRelease::systemFileMatchesShell()
{
    QString path = QStringLiteral("/etc/os-release");
    if (!QFile::exists(path))
        path = QStringLiteral("/usr/lib/os-release");
    if (!QFile::exists(path))
        QSKIP("this system has no os-release file");
    // No path is passed, so the class finds the file itself. The path above is only for the shell,
    // and the comparison holds only if both read the same file.
    const VOSRelease release;

    QStringList keys = fieldKeys;
    // The shell prints the values in this order: the plain fields, ID_LIKE, then the extra keys.
    // The expected list below is built in the same order.
    keys << QStringLiteral("ID_LIKE") << release.extraKeys();
    // The script sources the file given as $1, drops it with shift and prints the variable named
    // by each remaining argument. ${k-} style expansion makes an unset variable empty. A NUL ends
    // each value because values may contain newlines.
    QStringList args { QStringLiteral("-c"),
        QStringLiteral(
                ". \"$1\"; shift; for k; do eval \"v=\\${$k-}\"; printf '%s\\0' \"$v\"; done"),
        QStringLiteral("sh"), path };
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), args + keys);
    QVERIFY(sh.waitForFinished());
    QCOMPARE(sh.exitCode(), 0);
    QStringList fromShell = QString::fromUtf8(sh.readAllStandardOutput()).split(QLatin1Char('\0'));
    // Every value ends with a NUL, so "a" and "b" arrive as "a\0b\0" and split into three parts,
    // the last one empty. It is removed here so that positions match the keys.
    QCOMPARE(fromShell.takeLast(), QString());
    // The loop below indexes fromShell by key position, so the count must be right first.
    QCOMPARE(fromShell.size(), keys.size());

    QStringList expected = fieldValues(release);
    const VOSRelease defaults(dir.filePath(QStringLiteral("missing")));
    // Without a NAME line, for example, the shell gives "" and the class "Linux". As that equals
    // the value from a missing file, "" is expected. A value that is not the default stays in the
    // list and fails the comparison.
    for (int i = 0; i < fieldKeys.size(); ++i) {
        // Keys the file does not set are empty for the shell and default for us.
        if (fromShell.at(i).isEmpty())
            expected[i] = fieldValues(release).at(i) == fieldValues(defaults).at(i)
                    ? QString()
                    : expected.at(i);
    }
    // The shell has ID_LIKE as one string, so the list is joined with single blanks to compare
    // with it.
    expected << release.idLike().join(QLatin1Char(' '));
    for (const QString &key : release.extraKeys())
        expected << release.extraValue(key);
    QCOMPARE(expected, fromShell);
}

void tst_VOSRelease::everyField()
{
    QByteArray content;
    QStringList expected;
    for (const QString &key : fieldKeys) {
        // Each value contains its own key, such as "v NAME", so two getters that were swapped
        // would show up. The blank is why the value is quoted.
        content += key.toLatin1() + "=\"v " + key.toLatin1() + "\"\n";
        expected << QStringLiteral("v ") + key;
    }
    const VOSRelease release(write(content));
    QCOMPARE(fieldValues(release), expected);
    // A key with a getter of its own must not be listed as an extra one as well.
    QVERIFY(release.extraKeys().isEmpty());
    QVERIFY(release.idLike().isEmpty());
}

// Covers defaults, repeated keys, lists and input that sh would refuse or treat differently. Rules
// shared with sh are in readsAsShellDoes_data().
void tst_VOSRelease::craftedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prettyName");
    QTest::addColumn<QStringList>("idLike");
    QTest::addColumn<Extras>("extras");

    QTest::newRow("empty") << QByteArray() << "Linux"
                           << "Linux" << QStringList() << Extras();
    QTest::newRow("double quotes") << QByteArray("NAME=\"Foo Bar\"\n") << "Foo Bar"
                                   << "Linux" << QStringList() << Extras();
    QTest::newRow("single quotes") << QByteArray("NAME='Foo Bar'\n") << "Foo Bar"
                                   << "Linux" << QStringList() << Extras();
    QTest::newRow("escaped blank") << QByteArray("NAME=Foo\\ Bar\n") << "Foo Bar"
                                   << "Linux" << QStringList() << Extras();
    // Blanks at both ends go and a run of blanks inside an unquoted value becomes one. A shell
    // would take Foo for a command here.
    QTest::newRow("blanks collapse") << QByteArray("  NAME=  Foo    Bar  \n") << "Foo Bar"
                                     << "Linux" << QStringList() << Extras();
    // Backslashes before quotes and backslashes are removed, while $c and `d` stay as text:
    // nothing is expanded or run.
    QTest::newRow("escapes in double quotes")
            << QByteArray("PRETTY_NAME=\"a \\\"b\\\" \\\\ $c `d`\"\n") << "Linux"
            << "a \"b\" \\ $c `d`" << QStringList() << Extras();
    // A hash starts a comment only as the first character of a line after any blanks; within a
    // value it is kept.
    QTest::newRow("comments") << QByteArray("# NAME=x\n   #NAME=y\nNAME=z # not a comment\n")
                              << "z # not a comment"
                              << "Linux" << QStringList() << Extras();
    // The last line for a key wins, for known and extra keys alike.
    QTest::newRow("repeated key") << QByteArray("NAME=a\nNAME=b\nX=1\nX=2\n") << "b"
                                  << "Linux" << QStringList() << Extras { { "X", "2" } };
    // A quote open up to the end of the file: only its own line is refused.
    QTest::newRow("unbalanced quotes keep earlier value")
            << QByteArray("NAME=a\nX=\"y\nNAME='b\nPRETTY_NAME=c\n") << "a"
            << "c" << QStringList() << Extras { { "X", "" } };
    // Only the first equals sign separates the key from the value.
    QTest::newRow("value with equals sign") << QByteArray("NAME=a=b\n") << "a=b"
                                            << "Linux" << QStringList() << Extras();
    QTest::newRow("CRLF line ends") << QByteArray("NAME=\"A B\"\r\nID_LIKE=x\r\n") << "A B"
                                    << "Linux" << QStringList { "x" } << Extras();
    QTest::newRow("ID_LIKE quoted") << QByteArray("ID_LIKE=\"debian ubuntu\"\n") << "Linux"
                                    << "Linux" << QStringList { "debian", "ubuntu" } << Extras();
    // Unlike other keys, ID_LIKE collects the entries of all its lines. The last line has an open
    // quote and adds nothing.
    QTest::newRow("ID_LIKE lines add up")
            << QByteArray("ID_LIKE=rhel\nID_LIKE='fedora'\nID_LIKE=\"a\n") << "Linux"
            << "Linux" << QStringList { "rhel", "fedora" } << Extras();
    // A key with an empty value is still listed by extraKeys(); extraValue() alone could not tell
    // it from a missing one.
    QTest::newRow("unknown key") << QByteArray("FOO=\"bar\"\nEMPTY=\n") << "Linux"
                                 << "Linux" << QStringList()
                                 << Extras { { "FOO", "bar" }, { "EMPTY", "" } };
    QTest::newRow("blanks around the key") << QByteArray("NAME =x\n  PRETTY_NAME   =   y\n") << "x"
                                           << "y" << QStringList() << Extras();
    // The word export is dropped only when a blank or tab follows it. In "export=1" it is itself
    // the key.
    QTest::newRow("export") << QByteArray("export NAME=x\nexport\tPRETTY_NAME=\"y z\"\nexport=1\n")
                            << "x"
                            << "y z" << QStringList() << Extras { { "export", "1" } };
    // If the apostrophe or the quote in the comments counted as opening a value, the assignments
    // after them would be swallowed.
    QTest::newRow("quote in a comment opens nothing")
            << QByteArray("# don't\nNAME=x\n# say \"hi\nPRETTY_NAME=y\n") << "x"
            << "y" << QStringList() << Extras();
    // The backslash and newline vanish without leaving a blank, so the two words become one entry.
    QTest::newRow("ID_LIKE over two lines")
            << QByteArray("ID_LIKE=\"debian\\\nubuntu\"\n") << "Linux"
            << "Linux" << QStringList { "debianubuntu" } << Extras();
    QTest::newRow("lower-case key") << QByteArray("name=x\n") << "Linux"
                                    << "Linux" << QStringList() << Extras { { "name", "x" } };
    // The explicit length of 10 keeps the NUL in the first line. The second value is 2^20
    // characters long and must arrive uncut.
    QTest::newRow("binary and a huge line")
            << QByteArray("NAME=\xff\xfe\x00\x01\n", 10) + "PRETTY_NAME=" + QByteArray(1 << 20, 'x')
                    + "\n"
            << QString::fromUtf8("\xff\xfe\x00\x01", 4) << QString(1 << 20, QLatin1Char('x'))
            << QStringList() << Extras();
}

void tst_VOSRelease::craftedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, prettyName);
    QFETCH(QStringList, idLike);
    QFETCH(Extras, extras);
    const QString path = write(content);
    QVERIFY(!path.isEmpty());
    const VOSRelease release(path);
    QCOMPARE(release.name(), name);
    QCOMPARE(release.prettyName(), prettyName);
    // No row sets ID, so the default is expected throughout.
    QCOMPARE(release.id(), QStringLiteral("linux"));
    QCOMPARE(release.idLike(), idLike);
    // The qualified name is needed because the fetched column hides the helper of the same name.
    QCOMPARE(::extras(release), extras);
    QCOMPARE(release.extraValue(QStringLiteral("MISSING")), QString());
}

// Most rows test one rule on NAME, and VERSION follows on a later line to show that reading went
// on at the right place. Each expectation is also checked against sh, so a row must be valid shell
// code.
void tst_VOSRelease::readsAsShellDoes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version"); // the key on the line after

    QTest::newRow("escapes in double quotes")
            << QByteArray("NAME=\"a\\$b\\\"c\\\\d\\`e\"\nVERSION=1\n") << "a$b\"c\\d`e"
            << "1";
    QTest::newRow("other backslashes in double quotes stay")
            << QByteArray("NAME=\"a\\qb\\'c\"\nVERSION=1\n") << "a\\qb\\'c"
            << "1";
    // Escapes are taken from left to right: the two backslashes give one, and the dollar after
    // them stands alone.
    QTest::newRow("escaped backslash before dollar")
            << QByteArray("NAME=\"a\\\\$\"\nVERSION=1\n") << "a\\$"
            << "1";
    QTest::newRow("single quotes keep backslashes")
            << QByteArray("NAME='a\\$b\\\\c'\nVERSION=1\n") << "a\\$b\\\\c"
            << "1";
    QTest::newRow("unquoted escapes") << QByteArray("NAME=a\\$b\\\"c\nVERSION=1\n") << "a$b\"c"
                                      << "1";
    QTest::newRow("continuation, unquoted")
            << QByteArray("NAME=Foo\\\nBar\nVERSION=1\n") << "FooBar"
            << "1";
    QTest::newRow("continuation in double quotes")
            << QByteArray("NAME=\"Foo \\\nBar\"\nVERSION=1\n") << "Foo Bar"
            << "1";
    // After the joined lines the hash is in the middle of a value, although it comes first on its
    // physical line.
    QTest::newRow("continuation, then a hash") << QByteArray("NAME=a\\\n#b\nVERSION=1\n") << "a#b"
                                               << "1";
    // Two continuations in a row are removed as well, so VERSION is just "2".
    QTest::newRow("continued key line") << QByteArray("NAME=\\\nx\nVERSION=\\\n\\\n2\n") << "x"
                                        << "2";
    QTest::newRow("backslash-newline in single quotes stays")
            << QByteArray("NAME='a\\\nb'\nVERSION=1\n") << "a\\\nb"
            << "1";
    // The first backslash escapes the second, which leaves none to join the lines: NAME ends here
    // and VERSION is read as a line of its own.
    QTest::newRow("escaped backslash ends the line")
            << QByteArray("NAME=a\\\\\nVERSION=1\n") << "a\\"
            << "1";
    QTest::newRow("double-quoted value over lines")
            << QByteArray("NAME=\"line one\nline two\"\nVERSION=1\n") << "line one\nline two"
            << "1";
    // Inside the quotes neither the hash nor "VERSION=c" has a meaning of its own. Only the
    // assignment after the closing quote sets VERSION.
    QTest::newRow("single-quoted value over lines")
            << QByteArray("NAME='a\n#b\nVERSION=c'\nVERSION=1\n") << "a\n#b\nVERSION=c"
            << "1";
    QTest::newRow("value over lines holds an equals line")
            << QByteArray("NAME=\"x\nVERSION=9\"\nVERSION=1\n") << "x\nVERSION=9"
            << "1";
    QTest::newRow("export") << QByteArray("export NAME=\"A B\"\nexport VERSION=1\n") << "A B"
                            << "1";
    QTest::newRow("comment with an apostrophe")
            << QByteArray("# it's\nNAME=x\n# \"\nVERSION=1\n") << "x"
            << "1";
}

void tst_VOSRelease::readsAsShellDoes()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, version);
    const QString path = write(content);
    QVERIFY(!path.isEmpty());

    const VOSRelease release(path);
    QCOMPARE(release.name(), name);
    QCOMPARE(release.version(), version);

    // The table's expectations are what sh makes of the same file.
    QProcess sh;
    // printf puts a NUL between the two values and none after them, so the split gives exactly two
    // parts. If sourcing fails, && keeps printf from running and the exit code shows it.
    sh.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"),
                    QStringLiteral(". \"$1\" && printf '%s\\0%s' \"$NAME\" \"$VERSION\""),
                    QStringLiteral("sh"), path });
    QVERIFY(sh.waitForFinished());
    QCOMPARE(sh.exitCode(), 0);
    const QStringList fromShell =
            QString::fromUtf8(sh.readAllStandardOutput()).split(QLatin1Char('\0'));
    QCOMPARE(fromShell, (QStringList { name, version }));
}

void tst_VOSRelease::invalidLineIsReported()
{
    // The debug category has to be on before the object is constructed, since the lines are
    // reported while the file is read. The rules are reset afterwards so that other tests stay
    // quiet.
    QLoggingCategory::setFilterRules(QStringLiteral("vx.tessel.debug=true"));
    const QString path = write("\nNAME=a\njust words\n");
    // The blank first line is reported too, with empty text, and reading goes on to NAME after it.
    QTest::ignoreMessage(QtDebugMsg, "Unexpected/invalid os-release line: \"\"");
    QTest::ignoreMessage(QtDebugMsg, "Unexpected/invalid os-release line: \"just words\"");
    const VOSRelease release(path);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(release.name(), QStringLiteral("a"));
}

void tst_VOSRelease::unreadableFile_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("directory") << QString();
    // Reading this device up to its end would never finish.
    QTest::newRow("endless device") << QStringLiteral("/dev/zero");
    QTest::newRow("FIFO without writer") << QStringLiteral("fifo"); // would block on open
}

void tst_VOSRelease::unreadableFile()
{
    QFETCH(QString, path);
    // Only this row needs a file made for it. Nobody opens the FIFO for writing, so an ordinary
    // blocking open for reading would wait forever.
    if (path == QLatin1String("fifo"))
        QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(path)).constData(), 0600), 0);
    // Relative names are placed in the temporary directory; the device path is used as it is.
    if (!path.startsWith(QLatin1Char('/')))
        path = dir.filePath(path);
    // That the constructor returns at all is part of the test for the device and the FIFO.
    const VOSRelease release(path);
    // Only NAME, ID and PRETTY_NAME have a default text; the other fourteen fields are empty.
    QCOMPARE(fieldValues(release),
            (QStringList { "Linux", "", "linux", "", "", "Linux", "", "", "", "", "", "", "", "",
                    "", "", "" }));
    QVERIFY(release.idLike().isEmpty());
    QVERIFY(release.extraKeys().isEmpty());
}

QTEST_GUILESS_MAIN(tst_VOSRelease)
#include "tst_vosrelease.moc"
