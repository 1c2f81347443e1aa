// SPDX-License-Identifier: LGPL-2.1-or-later
// The tool's plugin and about-data commands, run as a user runs them.
#include <QtCore/qprocess.h>
#include <QtTest/qtest.h>

class tst_TesselPlugins : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void run_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");

        QTest::newRow("list") << QStringList { "plugins", "tessel/examples" } << 0
                              << "goodplugin       Good effects             1.2      library "
                              << "";
        QTest::newRow("json") << QStringList { "plugins", "tessel/examples", "--json", "--cache" }
                              << 0 << "\"id\": \"plainplugin\""
                              << "";
        QTest::newRow("one record")
                << QStringList { "plugins", "tessel/examples", "--id", "goodplugin" } << 0
                << "License             LGPL-2.1-or-later (GNU Lesser General "
                   "Public License Version 2.1)"
                << "";
        QTest::newRow("unknown id")
                << QStringList { "plugins", "tessel/examples", "--id", "nope" } << 1 << ""
                << "tessel: no plugin \"nope\" in \"tessel/examples\"";
        QTest::newRow("path as id")
                << QStringList { "plugins", "tessel", "--id", "../tessel/examples/goodplugin" } << 1
                << ""
                << "Refusing the plugin id";
        QTest::newRow("no directory") << QStringList { "plugins" } << 2 << ""
                                      << "tessel: plugins takes one DIRECTORY";
        QTest::newRow("bad option") << QStringList { "plugins", "x", "--bogus" } << 2 << ""
                                    << "tessel: unknown option \"bogus\"";
        QTest::newRow("empty directory") << QStringList { "plugins", "tessel/none" } << 1 << ""
                                         << "tessel: no plugins in \"tessel/none\"";
        QTest::newRow("author") << QStringList { "--author" } << 0
                                << "tessel was written by:\n    The Tessel developers <"
                                << "";
        QTest::newRow("license") << QStringList { "--license" } << 0
                                 << "(c) 2026 The Tessel developers\n\nThis program is distributed "
                                    "under the terms of the LGPL v2.1."
                                 << "";
        QTest::newRow("version") << QStringList { "--version" } << 0 << "6.4.0"
                                 << "";
        QTest::newRow("bad global option") << QStringList { "--bogus" } << 2 << ""
                                           << "tessel: unknown option";
        QTest::newRow("desktopfile") << QStringList { "--desktopfile", "x.y", "tour" } << 0
                                     << "Tessel 6.4.0, desktop file x.y"
                                     << "";
        QTest::newRow("tour") << QStringList { "tour" } << 0
                              << "  goodplugin   Good effects     GNU Lesser General Public "
                                 "License Version 2.1"
                              << "";
    }

    void run()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        QProcess p;
        p.start(qEnvironmentVariable("TESSEL_TOOL"), args);
        // A tool that can't be started also makes waitForFinished() return false, so a wrong or
        // unset TESSEL_TOOL ends the test here.
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // Both streams go into the failure text, since either may explain an unexpected exit code.
        QVERIFY2(p.exitCode() == exitCode, qPrintable(out + err));
        // The expected texts are substrings, and an empty one matches whatever the stream holds.
        QVERIFY2(out.contains(stdoutHas), qPrintable(out));
        QVERIFY2(err.contains(stderrHas), qPrintable(err));
    }

    // The tour loads a library that is no factory on purpose: the library's warning about it is
    // part of the explanation, not a stray line on stderr.
    void tourExplainsFactoryWarning()
    {
        QProcess p;
        p.start(qEnvironmentVariable("TESSEL_TOOL"), { QStringLiteral("tour") });
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 0);
        // The warning is checked on both streams, absent here and quoted on stdout below, so
        // neither losing it nor letting it through would pass.
        QVERIFY2(!err.contains(QLatin1String("Expected a VPluginFactory")), qPrintable(err));
        QVERIFY2(out.contains(QLatin1String("      (an application sees the library warn on "
                                            "stderr: \"Expected a VPluginFactory, got a "
                                            "PlainRoot\")")),
                 qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(tst_TesselPlugins)
#include "tst_tesselplugins.moc"
