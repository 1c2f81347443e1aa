// SPDX-License-Identifier: LGPL-2.1-or-later
// The text subcommands of the tessel tool, run as a user would.

#include <QtCore/qprocess.h>
#include <QtTest/qtest.h>

// Starts the tessel executable once per data row and checks what a caller of the command line
// sees: exit code, standard output and standard error. run_data() fills a table with arguments,
// bytes for standard input, the expected exit code and the expected output; Qt Test then calls
// run() for each row, which fetches the columns by name. Column names and types must therefore
// stay in step between the two methods. Rows share no process state, as each starts its own
// process. The path of the executable comes from the environment, so TESSEL_TOOL must be set
// beforehand.
class tst_TesselText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void run_data();
    void run();
};

void tst_TesselText::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray lines = "foo_bar\nxyz\nFooBar\nafoob\nfb\n";
    QTest::newRow("fuzzy sorted") << QStringList { "fuzzy", "fb" } << lines << 0
                                  << QByteArray("fb\nFooBar\nfoo_bar\nafoob\n");
    QTest::newRow("fuzzy scores") << QStringList { "fuzzy", "--scores", "fb" } << lines << 0
                                  << QByteArray("140\tfb\n136\tFooBar\n135\tfoo_bar\n92\tafoob\n");
    QTest::newRow("fuzzy ranges") << QStringList { "fuzzy", "--ranges", "bar" }
                                  << QByteArray("FooBar\nb_a_r\n") << 0
                                  << QByteArray("[b]_[a]_[r]\nFoo[Bar]\n");
    QTest::newRow("fuzzy ties keep input order") << QStringList { "fuzzy",
        "a" } << QByteArray("xa\nya\nza") << 0 << QByteArray("xa\nya\nza\n");
    QTest::newRow("fuzzy non-ASCII")
            << QStringList { "fuzzy", "é" } << QByteArray("caf\xc3\x89\nabc\n") << 0
            << QByteArray("caf\xc3\x89\n");
    // Lines that look like paths are ranked as paths, with or without --paths.
    const QByteArray paths = "/usr/share/man/man1/b_a_s_h_r_c.1.gz\n/etc/skel/dot.bashrc\n";
    QTest::newRow("fuzzy paths") << QStringList { "fuzzy", "bashrc" } << paths << 0
                                 << QByteArray("/etc/skel/dot.bashrc\n"
                                               "/usr/share/man/man1/b_a_s_h_r_c.1.gz\n");
    QTest::newRow("fuzzy --paths") << QStringList { "fuzzy", "--paths", "--ranges", "fb" }
                                   << QByteArray("afoob\nfoo_bar\n") << 0
                                   << QByteArray("[f]oo_[b]ar\na[f]oo[b]\n");
    QTest::newRow("fuzzy paths, equal scores") << QStringList { "fuzzy", "ab" }
                                               << QByteArray("/x/yy/ab\n/x/ab\n") << 0
                                               << QByteArray("/x/ab\n/x/yy/ab\n");
    // An empty line is a candidate like any other; only the last line feed ends no line.
    QTest::newRow("fuzzy one empty line")
            << QStringList { "fuzzy", "" } << QByteArray("\n") << 0 << QByteArray("\n");
    QTest::newRow("fuzzy empty lines")
            << QStringList { "fuzzy", "" } << QByteArray("\nx\n\n") << 0 << QByteArray("\nx\n\n");
    QTest::newRow("fuzzy no pattern")
            << QStringList { "fuzzy" } << QByteArray() << 2 << QByteArray();
    QTest::newRow("fuzzy missing file")
            << QStringList { "fuzzy", "a", "/nonexistent/x" } << QByteArray() << 1 << QByteArray();

    QTest::newRow("html") << QStringList { "html", "--emoticons" }
                          << QByteArray("a < b http://example.org :-)\n") << 0
                          << QByteArray("a &lt; b <a href=\"http://example.org\">http://example.org</a> "
                                        "\xf0\x9f\x99\x82<br />\n");
    QTest::newRow("html limits") << QStringList { "html", "--max-url", "5" }
                                 << QByteArray("http://example.org") << 0 << QByteArray("http://example.org");
    QTest::newRow("html phone") << QStringList { "html", "--phone" }
                                << QByteArray("call +49 1234 56789") << 0
                                << QByteArray(
                                           "call <a href=\"tel:+49123456789\">+49 1234 56789</a>");
    QTest::newRow("html bad limit")
            << QStringList { "html", "--max-url", "x" } << QByteArray() << 2 << QByteArray();

    QTest::newRow("random zero") << QStringList { "random", "0" } << QByteArray() << 0
                                 << QByteArray("\n");
    QTest::newRow("random bad") << QStringList { "random", "-3" } << QByteArray() << 2
                                << QByteArray();
    QTest::newRow("squeeze center") << QStringList { "squeeze", "center", "8", "abcdefghij" }
                                    << QByteArray() << 0 << QByteArray("ab...ij\n");
    QTest::newRow("squeeze bad side")
            << QStringList { "squeeze", "up", "8", "x" } << QByteArray() << 2 << QByteArray();
    QTest::newRow("text split") << QStringList { "text", "split", ",", ",a,,b,c,", "--max", "2" }
                                << QByteArray() << 0 << QByteArray("a\n,b,c,\n");
    QTest::newRow("text capwords") << QStringList { "text", "capwords", "hello  world" }
                                   << QByteArray() << 0 << QByteArray("Hello  World\n");
    QTest::newRow("text length") << QStringList { "text", "length",
        "\xe6\xbc\xa2"
        "a" } << QByteArray() << 0
                                 << QByteArray("3\n");
    QTest::newRow("text tagurls") << QStringList { "text", "tagurls", "see http://example.com" }
                                  << QByteArray() << 0
                                  << QByteArray("see <a href=\"http://example.com\">http://example.com</a>\n");
    QTest::newRow("text unknown") << QStringList { "text", "shout", "x" } << QByteArray() << 2
                                  << QByteArray();
}

void tst_TesselText::run()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, expected);

    const QString tool = qEnvironmentVariable("TESSEL_TOOL");
    QVERIFY2(!tool.isEmpty(), "TESSEL_TOOL is not set");
    QProcess p;
    p.start(tool, args);
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    p.write(input);
    // Closing the channel gives the tool end of input; without it, a command that reads standard
    // input to its end would wait until the timeout.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    // Output is compared byte for byte on success. On failure some message must reach standard
    // error, but its wording is left open, and the expected column is not looked at.
    if (status == 0)
        QCOMPARE(p.readAllStandardOutput(), expected);
    else
        QVERIFY(!p.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(tst_TesselText)
#include "tst_tesseltext.moc"
