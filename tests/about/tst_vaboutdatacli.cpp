// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QtCore/qprocess.h>
#include <QtTest/qtest.h>

class tst_VAboutDataCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void run_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");

        QTest::newRow("authors") << QStringList { "authors", "--author" } << 0
                                 << "aboutcli_helper was written by:\n"
                                    "    Ann <ann@x.example>\n"
                                    "    Bob\n"
                                    "Please use https://issues.vorn.dev/tessel to report bugs.\n";
        QTest::newRow("own bug address") << QStringList { "ownbugs", "--author" } << 0
                                         << "aboutcli_helper was written by:\n    Ann\nPlease "
                                            "report bugs to bugs@x.example.\n";
        QTest::newRow("anonymous, no bug address")
                << QStringList { "anonymous", "--author" } << 0
                << "This application was written by somebody who wants to remain anonymous.\n";
        QTest::newRow("custom author text")
                << QStringList { "custom", "--author" } << 0
                << "This application was written by somebody who wants to remain anonymous.\n"
                   "Written by the team.\n";
        QTest::newRow("licenses") << QStringList { "licenses", "--license" } << 0
                                  << "first licence\nsecond licence\n";
        QTest::newRow("author wins over license")
                << QStringList { "anonymous", "--license", "--author" } << 0
                << "This application was written by somebody who wants to remain anonymous.\n";
        // Rows with exit code 0 expect the option's text and nothing after it. The 3 here goes
        // with the helper's own "added=" line, so this option is taken in and the helper runs on.
        QTest::newRow("desktopfile does not exit") << QStringList { "plain", "--desktopfile",
            "org.example.x" } << 3 << "added=1 desktop=org.example.x\n";
        QTest::newRow("no options") << QStringList { "plain" } << 3 << "added=1 desktop=vorn.cli\n";
        QTest::newRow("refused option stops the rest") << QStringList { "clash",
            "--license" } << 4 << "added=0 error=Unknown option 'license'.\n";
        QTest::newRow("registered before the application")
                << QStringList { "noapp" } << 3 << "registered=early\n";
    }

    // Each case runs through processCommandLine(), which ends the process after printing, and
    // through handleCommandLine(), which prints the same and returns true instead (exit 5).
    void run()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcess p;
        p.start(qEnvironmentVariable("ABOUTCLI_HELPER"), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()), output);
        QCOMPARE(p.exitCode(), exitCode);

        QProcess returning;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ABOUTCLI_RETURNING"), QStringLiteral("1"));
        returning.setProcessEnvironment(environment);
        returning.start(qEnvironmentVariable("ABOUTCLI_HELPER"), args);
        QVERIFY(returning.waitForFinished(30000));
        QCOMPARE(returning.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromLocal8Bit(returning.readAllStandardOutput()), output);
        QCOMPARE(returning.exitCode(), exitCode == 0 ? 5 : exitCode);
        if (args.first() == QLatin1String("noapp"))
            QVERIFY(p.readAllStandardError().contains(
                    "Could not initialize the equivalent properties of Q*Application: no instance "
                    "(yet) existing."));
    }
};

QTEST_GUILESS_MAIN(tst_VAboutDataCli)
#include "tst_vaboutdatacli.moc"
