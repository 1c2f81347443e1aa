// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VSandbox>

#include "private/vsandbox_p.h"

#include <QtCore/qprocess.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

// Checks how VSandbox detects Snap and Flatpak and how it rewrites a QProcess command to run on
// the host through `flatpak-spawn`. Detection results are cached, so a change to SNAP or to the
// Flatpak info file takes effect only after `vtesselResetSandbox()`, which also names the file to
// look at. `init()` puts every test and data row outside any sandbox, and `cleanup()` undoes what
// the test left. Tests that need Flatpak write their own info file first and reset afterwards.
class tst_VSandbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void snap();
    void notInFlatpak();
    void hostContext_data();
    void hostContext();
    void hostileProgram_data();
    void hostileProgram();
    void startHostProcess();

private:
    // Lives as long as the test object, so the rows share it and rewrite the same `flatpak-info`.
    // The name `missing` is never created in it.
    QTemporaryDir dir;
};

void tst_VSandbox::init()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    // Clears a value inherited from the surroundings before the reset, so that the next detection
    // cannot pick it up.
    qunsetenv("SNAP");
    vtesselResetSandbox(dir.filePath(QStringLiteral("missing")));
}

void tst_VSandbox::cleanup()
{
    // `snap()` leaves SNAP set, and this runs after a failed test as well, so the value cannot
    // leak into the next one.
    qunsetenv("SNAP");
    vtesselResetSandbox(QString());
}

void tst_VSandbox::snap()
{
    QVERIFY(!VSandbox::isSnap());
    QVERIFY(!VSandbox::isInside());
    // Set only after the first queries, so the check that follows can tell a cached answer from a
    // fresh one.
    qputenv("SNAP", "/snap/x/1");
    QVERIFY(!VSandbox::isSnap()); // computed once
    // The path is the same as in `init()`; the call is here to drop the cached answer so that SNAP
    // is read again.
    vtesselResetSandbox(dir.filePath(QStringLiteral("missing")));
    QVERIFY(VSandbox::isSnap());
    QVERIFY(VSandbox::isInside());
    QVERIFY(!VSandbox::isFlatpak());
}

void tst_VSandbox::notInFlatpak()
{
    QProcess p;
    p.setProgram(QStringLiteral("ls"));
    p.setArguments({ QStringLiteral("-l") });
    p.setWorkingDirectory(QStringLiteral("/tmp"));
    // Outside a sandbox the command comes back as it was, and the working directory adds no option
    // to the arguments.
    const VSandbox::HostCommand c = VSandbox::makeHostContext(p);
    QCOMPARE(c.program, QStringLiteral("ls"));
    QCOMPARE(c.arguments, QStringList { QStringLiteral("-l") });
    QVERIFY(!VSandbox::isFlatpak());
}

void tst_VSandbox::hostContext_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<bool>("talk");
    QTest::newRow("talk permission") << QByteArray(
            "[Application]\nname=x\n\n[Session Bus Policy]\norg.freedesktop.Flatpak=talk\n")
                                     << true;
    QTest::newRow("no permission") << QByteArray("[Application]\nname=x\n") << false;
    QTest::newRow("other permission")
            << QByteArray("[Session Bus Policy]\norg.freedesktop.Flatpak=see\n") << false;
    QTest::newRow("not on a line of its own")
            << QByteArray("[Session Bus Policy]\nxorg.freedesktop.Flatpak=talk\n") << false;
    QTest::newRow("no final newline")
            << QByteArray("[Session Bus Policy]\norg.freedesktop.Flatpak=talk") << true;
    QTest::newRow("CRLF") << QByteArray("[Application]\r\nname=x\r\n[Session Bus Policy]\r\n"
                                        "org.freedesktop.Flatpak=talk\r\n")
                          << true;
    QTest::newRow("blanks around =")
            << QByteArray("[Session Bus Policy]\n  org.freedesktop.Flatpak = talk \n") << true;
    QTest::newRow("own grants talk")
            << QByteArray("[Session Bus Policy]\norg.freedesktop.Flatpak=own\n") << true;
    QTest::newRow("in another section")
            << QByteArray("[System Bus Policy]\norg.freedesktop.Flatpak=talk\n") << false;
    QTest::newRow("first section first line")
            << QByteArray("org.freedesktop.Flatpak=talk\n[Session Bus Policy]\n") << false;
}

void tst_VSandbox::hostContext()
{
    QFETCH(QByteArray, info);
    QFETCH(bool, talk);
    const QString path = dir.filePath(QStringLiteral("flatpak-info"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(info);
    f.close();
    vtesselResetSandbox(path);
    QVERIFY(VSandbox::isFlatpak());
    QVERIFY(VSandbox::isInside());

    QProcess p;
    p.setProgram(QStringLiteral("ls"));
    p.setArguments({ QStringLiteral("-l"), QStringLiteral("a b") });
    p.setWorkingDirectory(QStringLiteral("/tmp"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("X"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    if (!talk)
        QTest::ignoreMessage(
                QtWarningMsg, "Process execution expects 'org.freedesktop.Flatpak=talk' \"ls\"");
    const VSandbox::HostCommand c = VSandbox::makeHostContext(p);
    if (!talk) {
        QCOMPARE(c.program, QStringLiteral("ls"));
        QCOMPARE(c.arguments, (QStringList { "-l", "a b" }));
        return;
    }
    QCOMPARE(c.program, QStringLiteral("/usr/bin/flatpak-spawn"));
    QCOMPARE(c.arguments,
            (QStringList { "--watch-bus", "--host", "--forward-fd=1", "--forward-fd=2",
                    "--directory=/tmp", "--env=X=1", "--", "ls", "-l", "a b" }));

    // A variable the process removed is removed on the host too; the others are inherited.
    qputenv("TESSEL_SANDBOX_GONE", "1");
    const auto unset = qScopeGuard([] { qunsetenv("TESSEL_SANDBOX_GONE"); });
    QProcess removed;
    removed.setProgram(QStringLiteral("ls"));
    QProcessEnvironment lacking = QProcessEnvironment::systemEnvironment();
    lacking.remove(QStringLiteral("TESSEL_SANDBOX_GONE"));
    removed.setProcessEnvironment(lacking);
    QCOMPARE(VSandbox::makeHostContext(removed).arguments,
            (QStringList { "--watch-bus", "--host", "--forward-fd=1", "--forward-fd=2",
                    "--unset-env=TESSEL_SANDBOX_GONE", "--", "ls" }));

    // Without a working directory or environment of its own, only the fixed options.
    QProcess bare;
    bare.setProgram(QStringLiteral("ls"));
    QCOMPARE(VSandbox::makeHostContext(bare).arguments,
            (QStringList {
                    "--watch-bus", "--host", "--forward-fd=1", "--forward-fd=2", "--", "ls" }));
}

void tst_VSandbox::hostileProgram_data()
{
    QTest::addColumn<bool>("inFlatpak");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // The spawner's arguments after its fixed options; empty: refused.
    QTest::addColumn<QStringList>("expected");

    // Looks like one of the spawner's own options, so it shows whether words from the caller stay
    // behind the `--`.
    const QString preload = QStringLiteral("--env=LD_PRELOAD=/tmp/x.so");
    QTest::newRow("option as program")
            << true << preload << QStringList { "ls" } << QStringList { "--", preload, "ls" };
    QTest::newRow("option as argument") << true << "ls" << QStringList { "--directory=/", preload }
                                        << QStringList { "--", "ls", "--directory=/", preload };
    // With no program there is nothing to wrap, even though arguments are present, so both fields
    // of the result must be empty.
    QTest::newRow("empty program") << true << "" << QStringList { preload, "ls" } << QStringList();
    QTest::newRow("empty program, outside")
            << false << "" << QStringList { preload, "ls" } << QStringList();
}

void tst_VSandbox::hostileProgram()
{
    QFETCH(bool, inFlatpak);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);

    // The other rows keep the state from `init()`, outside any sandbox, and must refuse an empty
    // program just the same.
    if (inFlatpak) {
        const QString path = dir.filePath(QStringLiteral("flatpak-info"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Session Bus Policy]\norg.freedesktop.Flatpak=talk\n");
        f.close();
        vtesselResetSandbox(path);
    }
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (expected.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, "VSandbox::makeHostContext: no program to run");
    const VSandbox::HostCommand c = VSandbox::makeHostContext(p);
    if (expected.isEmpty()) {
        QCOMPARE(c.program, QString());
        QCOMPARE(c.arguments, QStringList());
        return;
    }
    QCOMPARE(c.program, QStringLiteral("/usr/bin/flatpak-spawn"));
    // Skips the four fixed options: `--watch-bus`, `--host` and two `--forward-fd`. The process
    // has no directory or environment of its own, so `--` must come directly after them.
    QCOMPARE(c.arguments.mid(4), expected);
}

void tst_VSandbox::startHostProcess()
{
    QProcess p;
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments({ QStringLiteral("-c"), QStringLiteral("printf hi") });
    // `init()` left no sandbox, so `/bin/sh` runs directly, and the caller's own QProcess is the
    // one to wait on and read from.
    VSandbox::startHostProcess(p);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.readAllStandardOutput(), QByteArray("hi"));
}

QTEST_GUILESS_MAIN(tst_VSandbox)
#include "tst_vsandbox.moc"
