// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VFileSystemType>
#include <VNetworkMounts>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qsettings.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <atomic>
#include <memory>
#include <vector>

class tst_VNetworkMounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void emptyConfiguration();
    void optionsForPaths_data();
    void optionsForPaths();
    void pathLists();
    void fileEditedElsewhere();
    void canonicalSymlinkPath_data();
    void canonicalSymlinkPath();
    void canonicalSymlinkPathCache();
    void fileSystemType_data();
    void fileSystemType();
    void fileSystemName_data();
    void fileSystemName();
    void usableFromSeveralThreads();

private:
    QTemporaryDir home;
    // The file the singleton itself reads and writes; pathLists() opens it again to see what was
    // stored.
    QString configFile;
};

void tst_VNetworkMounts::initTestCase()
{
    QVERIFY2(home.isValid(), qPrintable(home.errorString()));
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    // Stops the run if the configuration directory is not inside the temporary home, since the
    // next steps write there.
    QVERIFY(configDir.startsWith(home.path()));
    QVERIFY(QDir().mkpath(configDir));
    configFile = configDir + QStringLiteral("/network_mounts");

    // Written by hand, without trailing slashes: the first use corrects and stores the list.
    {
        // The enclosing block matters: the QSettings destructor writes the file out, and that has
        // to happen before self() is called for the first time.
        QSettings file(configFile, QSettings::IniFormat);
        file.setValue(QStringLiteral("NfsPaths"), QStringList { "/mnt/nfs", "/srv/data/" });
    }
    VNetworkMounts *mounts = VNetworkMounts::self();
    // Only the entry lacking a slash changes: "/mnt/nfs" becomes "/mnt/nfs/", while "/srv/data/"
    // is kept as it is.
    QCOMPARE(mounts->paths(VNetworkMounts::NfsPaths), (QStringList { "/mnt/nfs/", "/srv/data/" }));
    // The corrected list has to reach the disk before the file is read again below.
    mounts->sync();
    QSettings reread(configFile, QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("NfsPaths")).toStringList(),
            (QStringList { "/mnt/nfs/", "/srv/data/" }));
}

// QtTest calls this before each test function and again before each data row. It leaves the master
// switch off but every option in the loop on, so a test that wants an option to act only has to
// add paths and call setEnabled(true).
void tst_VNetworkMounts::init()
{
    VNetworkMounts *mounts = VNetworkMounts::self();
    mounts->setEnabled(false);
    // Also drops the NFS paths that initTestCase() loaded from the file, which
    // emptyConfiguration() relies on.
    for (auto type : { VNetworkMounts::NfsPaths, VNetworkMounts::SmbPaths,
                 VNetworkMounts::SymlinkDirectory, VNetworkMounts::SymlinkToNetworkMount })
        mounts->setPaths({}, type);
    // Walks the enumerators by value, so it covers an option only if it lies between these two;
    // one added outside that range would keep its setting from test to test.
    for (int o = VNetworkMounts::LowSideEffectsOptimizations;
            o <= VNetworkMounts::SymlinkPathsUseCache; ++o)
        mounts->setOption(VNetworkMounts::VNetworkMountOption(o), true);
    mounts->clearCache();
}

void tst_VNetworkMounts::emptyConfiguration()
{
    VNetworkMounts *mounts = VNetworkMounts::self();
    QVERIFY(!mounts->isEnabled());
    QVERIFY(mounts->paths(VNetworkMounts::Any).isEmpty());
    QVERIFY(!mounts->isSlowPath(QStringLiteral("/mnt/nfs/a"), VNetworkMounts::Any));
    QVERIFY(!mounts->isOptionEnabledForPath(
            QStringLiteral("/mnt/nfs/a"), VNetworkMounts::VDirWatchDontAddWatches));
}

void tst_VNetworkMounts::optionsForPaths_data()
{
    QTest::addColumn<QStringList>("prefixes");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("option");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");

    const QStringList nfs { "/mnt/nfs" };
    QTest::newRow("below") << nfs << true << true << "/mnt/nfs/a" << true;
    // The stored prefix is "/mnt/nfs/", longer than this path, yet the directory itself must count
    // as a match.
    QTest::newRow("prefix-itself") << nfs << true << true << "/mnt/nfs" << true;
    // The slash added to the stored prefix is what separates this sibling from "/mnt/nfs".
    QTest::newRow("sibling-with-same-start") << nfs << true << true << "/mnt/nfsx" << false;
    QTest::newRow("master-switch-off") << nfs << false << true << "/mnt/nfs/a" << false;
    QTest::newRow("option-off") << nfs << true << false << "/mnt/nfs/a" << false;
    QTest::newRow("case-sensitive") << nfs << true << true << "/mnt/NFS/a" << false;
    // A stray empty element must not hide the prefixes after it.
    QTest::newRow("empty-element-first")
            << QStringList { "", "/mnt/nfs" } << true << true << "/mnt/nfs/a" << true;
    QTest::newRow("only-empty-element")
            << QStringList { "" } << true << true << "/mnt/nfs/a" << false;
}

void tst_VNetworkMounts::optionsForPaths()
{
    QFETCH(QStringList, prefixes);
    QFETCH(bool, enabled);
    QFETCH(bool, option);
    QFETCH(QString, path);
    QFETCH(bool, expected);

    VNetworkMounts *mounts = VNetworkMounts::self();
    mounts->setPaths(prefixes, VNetworkMounts::NfsPaths);
    mounts->setEnabled(enabled);
    mounts->setOption(VNetworkMounts::VDirWatchDontAddWatches, option);
    QCOMPARE(mounts->isOptionEnabledForPath(path, VNetworkMounts::VDirWatchDontAddWatches),
            expected);
    // isSlowPath() looks at the lists only and ignores both switches. For "option-off", expected
    // is false but !option is true, so the path is still slow; for the sibling row all three terms
    // are false, so it is not.
    QCOMPARE(mounts->isSlowPath(path, VNetworkMounts::NfsPaths), expected || !enabled || !option);
    // The prefixes were set for NFS only, so asking about another type must not find them.
    QVERIFY(!mounts->isSlowPath(path, VNetworkMounts::SmbPaths));
}

void tst_VNetworkMounts::pathLists()
{
    VNetworkMounts *mounts = VNetworkMounts::self();
    mounts->addPath(QStringLiteral("/net/a"), VNetworkMounts::SmbPaths);
    // Added twice on purpose: the list keeps duplicates, and both copies reach the file.
    mounts->addPath(QStringLiteral("/net/a"), VNetworkMounts::SmbPaths);
    mounts->addPath(QStringLiteral("/nfs/"), VNetworkMounts::NfsPaths);
    // The empty element stays empty instead of becoming "/", which as a prefix would cover every
    // absolute path.
    mounts->setPaths({ "/links", "" }, VNetworkMounts::SymlinkDirectory);
    mounts->addPath(QStringLiteral("/link"), VNetworkMounts::SymlinkToNetworkMount);

    QCOMPARE(mounts->paths(VNetworkMounts::SmbPaths), (QStringList { "/net/a/", "/net/a/" }));
    // Any joins the lists in a fixed order of types, not in the order of the calls: the NFS path
    // comes first although the SMB ones were added before it.
    QCOMPARE(mounts->paths(VNetworkMounts::Any),
            (QStringList { "/nfs/", "/net/a/", "/net/a/", "/links/", "", "/link/" }));

    // What another process reads from the file.
    mounts->sync();
    QSettings file(configFile, QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("SmbPaths")).toStringList(),
            (QStringList { "/net/a/", "/net/a/" }));
    QCOMPARE(file.value(QStringLiteral("SymlinkToNetworkMount")).toStringList(),
            QStringList { "/link/" });
}

void tst_VNetworkMounts::fileEditedElsewhere()
{
    // Another process stores a prefix without its slash; rereading must not let it match a
    // sibling that merely starts with the same characters.
    {
        QSettings file(configFile, QSettings::IniFormat);
        file.setValue(QStringLiteral("EnableOptimizations"), true);
        file.setValue(QStringLiteral("NfsPaths"), QStringList { "/mnt/nfs", "" });
        file.sync();
    }
    VNetworkMounts *mounts = VNetworkMounts::self();
    mounts->sync();
    QCOMPARE(mounts->paths(VNetworkMounts::NfsPaths), (QStringList { "/mnt/nfs/", "" }));
    QVERIFY(mounts->isSlowPath(QStringLiteral("/mnt/nfs"), VNetworkMounts::NfsPaths));
    QVERIFY(mounts->isSlowPath(QStringLiteral("/mnt/nfs/a"), VNetworkMounts::NfsPaths));
    QVERIFY(!mounts->isSlowPath(QStringLiteral("/mnt/nfs2/a"), VNetworkMounts::NfsPaths));
    QVERIFY(!mounts->isOptionEnabledForPath(
            QStringLiteral("/mnt/nfs2"), VNetworkMounts::VDirWatchDontAddWatches));
}

// Paths are relative to the temporary directory, which is new for each row; the test adds it to
// both columns.
void tst_VNetworkMounts::canonicalSymlinkPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("through-child-link") << "net/srv/a/b"
                                        << "mnt/srv/a/b";
    QTest::newRow("child-link-itself") << "net/srv"
                                       << "mnt/srv";
    // A path that is the configured directory itself has no child link to follow, so it comes back
    // unchanged, with or without its trailing slash.
    QTest::newRow("directory-itself") << "net"
                                      << "net";
    QTest::newRow("directory-with-slash") << "net/"
                                          << "net/";
    QTest::newRow("child-not-a-link") << "net/plain/x"
                                      << "net/plain/x";
    // Here the configured path is itself the link, so it is replaced directly: "link/x/y" becomes
    // "mnt/srv/x/y".
    QTest::newRow("through-mount-link") << "link/x/y"
                                        << "mnt/srv/x/y";
    // Already the target of both links, and below neither configured path, so nothing is
    // rewritten.
    QTest::newRow("unconfigured") << "mnt/srv/x"
                                  << "mnt/srv/x";
}

void tst_VNetworkMounts::canonicalSymlinkPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(QDir().mkpath(dir.filePath("mnt/srv/a/b")));
    QVERIFY(QDir().mkpath(dir.filePath("net/plain")));
    // QFile::link() takes the target first and the link name second.
    QVERIFY(QFile::link(dir.filePath("mnt/srv"), dir.filePath("net/srv")));
    QVERIFY(QFile::link(dir.filePath("mnt/srv"), dir.filePath("link")));

    VNetworkMounts *mounts = VNetworkMounts::self();
    // The two types differ in where the link sits: the entries inside "net" may be links, whereas
    // "link" is one itself. The master switch is still off from init(), so the resolution does not
    // depend on it.
    mounts->setPaths({ dir.filePath("net") }, VNetworkMounts::SymlinkDirectory);
    mounts->setPaths({ dir.filePath("link") }, VNetworkMounts::SymlinkToNetworkMount);
    QCOMPARE(mounts->canonicalSymlinkPath(dir.filePath(path)), dir.filePath(expected));
}

void tst_VNetworkMounts::canonicalSymlinkPathCache()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(QDir().mkpath(dir.filePath("old")));
    QVERIFY(QDir().mkpath(dir.filePath("new")));
    QVERIFY(QDir().mkpath(dir.filePath("net")));
    const QString link = dir.filePath("net/srv");
    QVERIFY(QFile::link(dir.filePath("old"), link));

    VNetworkMounts *mounts = VNetworkMounts::self();
    mounts->setPaths({ dir.filePath("net") }, VNetworkMounts::SymlinkDirectory);
    const QString path = dir.filePath("net/srv/x");
    // The first call resolves the link and fills the cache that the following steps depend on.
    QCOMPARE(mounts->canonicalSymlinkPath(path), dir.filePath("old/x"));

    // Answers are kept until the cache is cleared, unless caching is switched off.
    QVERIFY(QFile::remove(link));
    // QFile::link() does not replace an existing name, so the old link has to be removed first.
    QVERIFY(QFile::link(dir.filePath("new"), link));
    QCOMPARE(mounts->canonicalSymlinkPath(path), dir.filePath("old/x"));
    mounts->setOption(VNetworkMounts::SymlinkPathsUseCache, false);
    QCOMPARE(mounts->canonicalSymlinkPath(path), dir.filePath("new/x"));
    mounts->setOption(VNetworkMounts::SymlinkPathsUseCache, true);
    // The old answer returns, so the lookup made with caching off neither stored its result nor
    // discarded the kept one.
    QCOMPARE(mounts->canonicalSymlinkPath(path), dir.filePath("old/x"));
    mounts->clearCache();
    QCOMPARE(mounts->canonicalSymlinkPath(path), dir.filePath("new/x"));
}

void tst_VNetworkMounts::fileSystemType_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("nfs");
    QTest::addColumn<QStringList>("smb");
    QTest::addColumn<VFileSystemType::Type>("expected");

    QTest::newRow("missing") << "/nonexistent/tessel" << QStringList() << QStringList()
                             << VFileSystemType::Unknown;
    // Needs a system that provides /proc, an existing path of a kind without a type of its own
    // here.
    QTest::newRow("proc") << "/proc" << QStringList() << QStringList() << VFileSystemType::Other;
    // The path does not exist, so the answer can only come from the configured list; without the
    // list it would be Unknown, as in the first row.
    QTest::newRow("configured-nfs") << "/nonexistent/nfs/a" << QStringList { "/nonexistent/nfs" }
                                    << QStringList() << VFileSystemType::Nfs;
    QTest::newRow("configured-smb") << "/nonexistent/smb" << QStringList()
                                    << QStringList { "/nonexistent/smb" } << VFileSystemType::Smb;
    // With the same prefix in both lists, SMB wins.
    QTest::newRow("smb-before-nfs") << "/nonexistent/both/a" << QStringList { "/nonexistent/both" }
                                    << QStringList { "/nonexistent/both" } << VFileSystemType::Smb;
}

void tst_VNetworkMounts::fileSystemType()
{
    QFETCH(QString, path);
    QFETCH(QStringList, nfs);
    QFETCH(QStringList, smb);
    QFETCH(VFileSystemType::Type, expected);

    VNetworkMounts *mounts = VNetworkMounts::self();
    mounts->setPaths(nfs, VNetworkMounts::NfsPaths);
    mounts->setPaths(smb, VNetworkMounts::SmbPaths);
    QCOMPARE(VFileSystemType::fileSystemType(path), expected);
}

void tst_VNetworkMounts::fileSystemName_data()
{
    QTest::addColumn<VFileSystemType::Type>("type");
    QTest::addColumn<QString>("name");

    // QtTest stores a streamed string literal as a QString, which is why the column has that type.
    QTest::newRow("unknown") << VFileSystemType::Unknown << "Unknown";
    QTest::newRow("nfs") << VFileSystemType::Nfs << "NFS";
    QTest::newRow("smb") << VFileSystemType::Smb << "SMB";
    QTest::newRow("fat") << VFileSystemType::Fat << "FAT";
    QTest::newRow("ramfs") << VFileSystemType::Ramfs << "RAMFS";
    QTest::newRow("other") << VFileSystemType::Other << "Other";
    QTest::newRow("ntfs") << VFileSystemType::Ntfs << "NTFS";
    QTest::newRow("exfat") << VFileSystemType::Exfat << "ExFAT";
    QTest::newRow("fuse") << VFileSystemType::Fuse << "FUSE";
}

void tst_VNetworkMounts::fileSystemName()
{
    QFETCH(VFileSystemType::Type, type);
    QFETCH(QString, name);
    QCOMPARE(VFileSystemType::fileSystemName(type), name);
}

void tst_VNetworkMounts::usableFromSeveralThreads()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    VNetworkMounts *mounts = VNetworkMounts::self();
    mounts->setEnabled(true);
    mounts->setPaths({ dir.filePath("net") }, VNetworkMounts::SymlinkDirectory);

    // Readers race a writer that keeps replacing the lists and a cache that keeps being cleared.
    std::atomic<bool> stop { false };
    std::atomic<int> answers { 0 };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop changes it while threads are starting;
        // the other locals are shared by reference.
        threads.emplace_back(QThread::create([&, i] {
            while (!stop.load()) {
                const QString p = dir.filePath(QStringLiteral("net/c%1/x").arg(i));
                // Nothing exists under "net", so the path must come back unchanged, for example
                // "net/c2/x" for the third thread. Only such correct answers are counted.
                if (mounts->canonicalSymlinkPath(p) == p)
                    ++answers;
                // The results of this call and the next are ignored; they are here to read the
                // lists while the main thread changes them.
                mounts->isOptionEnabledForPath(p, VNetworkMounts::LowSideEffectsOptimizations);
                VFileSystemType::fileSystemType(p);
            }
        }));
        threads.back()->start();
    }
    for (int round = 0; round < 200; ++round) {
        // setPaths() replaces, so the NFS list holds one entry at a time, while addPath() lets the
        // SMB list grow to 200.
        mounts->setPaths({ QStringLiteral("/mnt/%1").arg(round) }, VNetworkMounts::NfsPaths);
        mounts->addPath(QStringLiteral("/smb/%1").arg(round), VNetworkMounts::SmbPaths);
        mounts->clearCache();
    }
    // The writer may finish before the readers have done much, so the test waits for more than 100
    // correct answers in total.
    QVERIFY(QTest::qWaitFor([&] { return answers.load() > 100; }, 10000));
    // Readers test the flag once per pass, so each finishes its current lookups before wait()
    // returns for it.
    stop = true;
    for (auto &t : threads)
        t->wait();
}

QTEST_GUILESS_MAIN(tst_VNetworkMounts)
#include "tst_vnetworkmounts.moc"
