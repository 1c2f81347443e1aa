// SPDX-License-Identifier: LGPL-2.1-or-later
// How the environment and the network-mount settings choose methods and poll intervals.

#include "dirwatchtesthelpers.h"
#include "private/vdirwatch_p.h"

#include <VDirWatch>
#include <VNetworkMounts>

#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <optional>

// Checks which watch method and poll interval a VDirWatch ends up with, given four environment
// variables and the paths that VNetworkMounts lists as NFS. initTestCase() prepares two ordinary
// directories and registers one of them as an NFS path, so no real mount is needed. The data rows
// then vary the variables or the mount switches, and each row builds a fresh watch and inspects
// it. The environment and the VNetworkMounts singleton are shared by the whole process, so a test
// sets its inputs before it constructs the watch.
class tst_VDirWatchMethod : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void internalMethod_data();
    void internalMethod();
    void methodChoice_data();
    void methodChoice();
    void nfsPathsArePolledAtTheirInterval();
    void dontAddWatches_data();
    void dontAddWatches();

private:
    QTemporaryDir home;
    QString nfsDir;
    QString localDir;
};

void tst_VDirWatchMethod::initTestCase()
{
    QVERIFY2(home.isValid(), qPrintable(home.errorString()));
    // Has to come before the first use of VNetworkMounts or QStandardPaths below, so that paths
    // derived from the home directory land in the temporary one.
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    // Values inherited from the calling shell would otherwise decide the rows that expect
    // defaults.
    for (const char *name : { "VDIRWATCH_METHOD", "VDIRWATCH_NFSMETHOD", "VDIRWATCH_POLLINTERVAL",
                 "VDIRWATCH_NFSPOLLINTERVAL" })
        qunsetenv(name);

    nfsDir = home.filePath("nfs");
    localDir = home.filePath("local");
    QVERIFY(QDir().mkdir(nfsDir));
    QVERIFY(QDir().mkdir(localDir));
    // The registration lives in the singleton and lasts for all tests here; it alone makes nfsDir
    // differ from localDir.
    VNetworkMounts::self()->setPaths({ nfsDir }, VNetworkMounts::NfsPaths);
}

void tst_VDirWatchMethod::internalMethod_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<VDirWatch::Method>("expected");

    // Only the exact names of the other two methods select them.
    QTest::newRow("unset") << QByteArray() << VDirWatch::INotify;
    QTest::newRow("Stat") << QByteArray("Stat") << VDirWatch::Stat;
    QTest::newRow("stat-lower-case") << QByteArray("stat") << VDirWatch::INotify;
    QTest::newRow("QFSWatch") << QByteArray("QFSWatch") << VDirWatch::QFSWatch;
    QTest::newRow("qfswatch-lower-case") << QByteArray("qfswatch") << VDirWatch::INotify;
    QTest::newRow("inotify") << QByteArray("inotify") << VDirWatch::INotify;
    QTest::newRow("empty") << QByteArray("") << VDirWatch::INotify;
}

void tst_VDirWatchMethod::internalMethod()
{
    QFETCH(QByteArray, value);
    QFETCH(VDirWatch::Method, expected);

    EnvGuard env("VDIRWATCH_METHOD", value);
    VDirWatch watch;
    QCOMPARE(watch.internalMethod(), expected);
}

void tst_VDirWatchMethod::methodChoice_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("nfsMethod");
    QTest::addColumn<QByteArray>("pollInterval");
    QTest::addColumn<QByteArray>("nfsPollInterval");
    QTest::addColumn<bool>("nfs");
    QTest::addColumn<QString>("expectedMethod");
    QTest::addColumn<int>("expectedInterval"); // -1: not polled

    const QByteArray unset;
    QTest::newRow("default-local") << unset << unset << unset << unset << false << "INotify" << -1;
    QTest::newRow("qfswatch-local")
            << QByteArray("QFSWatch") << unset << unset << unset << false << "QFSWatch" << -1;
    // With no variable set, the path alone changes the result: the same defaults give INotify for
    // a local file, but Stat every 5000 ms below nfsDir.
    QTest::newRow("default-nfs") << unset << unset << unset << unset << true << "Stat" << 5000;
    QTest::newRow("nfs-method-qfswatch")
            << unset << QByteArray("QFSWatch") << unset << unset << true << "QFSWatch" << -1;
    QTest::newRow("stat-local") << QByteArray("Stat") << unset << unset << unset << false << "Stat"
                                << 500;
    // Same method as the row before, but the interval follows the path: 500 for local files, 5000
    // for NFS ones.
    QTest::newRow("stat-nfs") << QByteArray("Stat") << unset << unset << unset << true << "Stat"
                              << 5000;
    // The NFS variable overrules Stat here, yet the entry is expected to use QFSWatch, so the
    // result is neither of the two methods named.
    QTest::newRow("stat-nfs-method-inotify") << QByteArray("Stat") << QByteArray("inotify") << unset
                                             << unset << true << "QFSWatch" << -1;
    QTest::newRow("nfs-interval") << unset << unset << unset << QByteArray("1234") << true << "Stat"
                                  << 1234;
    QTest::newRow("local-interval")
            << QByteArray("Stat") << unset << QByteArray("120") << unset << false << "Stat" << 120;
    // Zero or garbage would make the poll timer spin; the default applies instead.
    QTest::newRow("interval-not-a-number")
            << QByteArray("Stat") << unset << QByteArray("soon") << unset << false << "Stat" << 500;
    QTest::newRow("interval-zero")
            << QByteArray("Stat") << unset << QByteArray("0") << unset << false << "Stat" << 500;
    // A rejected NFS interval falls back to the NFS default of 5000, not to the local 500.
    QTest::newRow("nfs-interval-negative")
            << unset << unset << unset << QByteArray("-5") << true << "Stat" << 5000;
}

void tst_VDirWatchMethod::methodChoice()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, nfsMethod);
    QFETCH(QByteArray, pollInterval);
    QFETCH(QByteArray, nfsPollInterval);
    QFETCH(bool, nfs);
    QFETCH(QString, expectedMethod);
    QFETCH(int, expectedInterval);

    EnvGuard env1("VDIRWATCH_METHOD", method);
    EnvGuard env2("VDIRWATCH_NFSMETHOD", nfsMethod);
    EnvGuard env3("VDIRWATCH_POLLINTERVAL", pollInterval);
    EnvGuard env4("VDIRWATCH_NFSPOLLINTERVAL", nfsPollInterval);

    const QString file = (nfs ? nfsDir : localDir) + QStringLiteral("/file");
    QVERIFY(writeFile(file));
    VDirWatch watch;
    watch.addFile(file);
    // Matching "using " together with the name ties the check to the method reported as in use;
    // the full statistics are printed on failure.
    QVERIFY2(statistics(watch).contains(QLatin1String("using ") + expectedMethod),
            qPrintable(statistics(watch)));
    QCOMPARE(vDirWatchEntryInterval(file), expectedInterval);
    // This helper takes neither a watch nor a path, so -1 in an unpolled row also requires that no
    // polled entry from an earlier row keeps the timer going.
    QCOMPARE(vDirWatchTimerInterval(), expectedInterval);
}

void tst_VDirWatchMethod::nfsPathsArePolledAtTheirInterval()
{
    EnvGuard env1("VDIRWATCH_METHOD", "Stat");
    // One hour for local files against 50 ms for NFS: a change seen within the 10 second limit
    // below can only come from the NFS interval.
    EnvGuard env2("VDIRWATCH_POLLINTERVAL", "3600000");
    EnvGuard env3("VDIRWATCH_NFSPOLLINTERVAL", "50");

    const QString file = nfsDir + QStringLiteral("/polled");
    QVERIFY(writeFile(file));
    VDirWatch watch;
    EventLog log(&watch, nfsDir);
    watch.addFile(file);
    // Moves the second write into a later second, so the change shows even in a timestamp compared
    // by whole seconds.
    QVERIFY(waitPastSecondOf(file));
    QVERIFY(writeFile(file, "changed"));
    QTRY_COMPARE_WITH_TIMEOUT(log.collapsed(), QStringList { "dirty polled" }, 10000);
}

void tst_VDirWatchMethod::dontAddWatches_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("nfs");
    QTest::addColumn<bool>("watched");

    QTest::newRow("optimisations-off") << false << true << true << true;
    // The only row that expects no watch: it takes the master switch, the option and a path under
    // the prefix together.
    QTest::newRow("below-prefix") << true << true << true << false;
    QTest::newRow("option-off") << true << false << true << true;
    QTest::newRow("outside-prefix") << true << true << false << true;
}

void tst_VDirWatchMethod::dontAddWatches()
{
    QFETCH(bool, enabled);
    QFETCH(bool, option);
    QFETCH(bool, nfs);
    QFETCH(bool, watched);

    VNetworkMounts *mounts = VNetworkMounts::self();
    mounts->setEnabled(enabled);
    mounts->setOption(VNetworkMounts::VDirWatchDontAddWatches, option);
    // QCOMPARE returns from the function on failure, so a scope guard is what keeps the master
    // switch from staying on for later rows.
    auto restore = qScopeGuard([mounts] { mounts->setEnabled(false); });

    const QString dir = nfs ? nfsDir : localDir;
    VDirWatch watch;
    watch.addDir(dir);
    // The file is never created; a watch normally keeps an entry for a missing path too, so
    // contains() tells a refused path from an absent file.
    watch.addFile(dir + QStringLiteral("/missing"));
    QCOMPARE(watch.contains(dir), watched);
    QCOMPARE(watch.contains(dir + QStringLiteral("/missing")), watched);
}

QTEST_GUILESS_MAIN(tst_VDirWatchMethod)
#include "tst_vdirwatchmethod.moc"
