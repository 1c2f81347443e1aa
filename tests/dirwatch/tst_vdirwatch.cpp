// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs under each method: the default (inotify), VDIRWATCH_METHOD=Stat (short poll interval) and
// VDIRWATCH_METHOD=QFSWatch, with the same expectations.

#include "dirwatchtesthelpers.h"
#include "private/vdirwatch_p.h"

#include <VDirWatch>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <memory>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

// Drives VDirWatch against real files in temporary directories and compares the signals that an
// EventLog records with the expected lines. The usual path is to prepare the files, create the
// watch and its log, add paths, change the disk, and then run the event loop until the log matches
// or Timeout runs out. Where a change shows in its time stamp, the test first lets the clock leave
// the old second. Tests that depend on one method ask internalMethod() and skip under the others.
// Watches of one thread share a registry, so several tests check what one watch sees of another's
// paths or stopped state.
static constexpr int Timeout = 30000; // generous: the machine may be loaded, under sanitizers too

class tst_VDirWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fileEvents_data();
    void fileEvents();
    void relativePaths();
    void recursive_data();
    void recursive();
    void treeGrows_data();
    void treeGrows();
    void recreatedRootIsWatchedAgain();
    void movedAwayAndRemadeAtOnce_data();
    void movedAwayAndRemadeAtOnce();
    void replacedByOtherType_data();
    void replacedByOtherType();
    void treeLeaves_data();
    void treeLeaves();
    void rewriteWithinSecond_data();
    void rewriteWithinSecond();
    void undecodableNames_data();
    void undecodableNames();
    void queueOverflowRescans();
    void watchLimitFallsBackToPolling();
    void referenceCounting();
    void sharedEntryOutlivesWatch();
    void stopAndRestartDirScan();
    void stopAndStartScan();
    void deletedWhileStopped();
    void ignoredPaths_data();
    void ignoredPaths();
    void refusedPathIsReportedOnce_data();
    void refusedPathIsReportedOnce();
    void eventsAfterPassInPathOrder();
    void slotMayChangePaths();
    void slotMayDeleteTheLastWatch();
    void twoThreads();
    void moveToThread();
    void processWideWatch();

private:
    // A member and not a local, because HOME points into it until the last test has run.
    QTemporaryDir home;
};

// Checks the numbering of object names before another test can use up a number, then gives the
// process a home directory of its own.
void tst_VDirWatch::initTestCase()
{
    // The first watch of the process is number 1.
    {
        VDirWatch first;
        QCOMPARE(first.objectName(), QStringLiteral("VDirWatch-1"));
        VDirWatch second;
        QCOMPARE(second.objectName(), QStringLiteral("VDirWatch-2"));
    }
    QVERIFY2(home.isValid(), qPrintable(home.errorString()));
    // The network-mount settings must come from an empty, private configuration.
    qputenv("HOME", QFile::encodeName(home.path()));
    // Test mode gives QStandardPaths separate directories, and these lie below the HOME that was
    // just set.
    QStandardPaths::setTestModeEnabled(true);
}

// What fileEvents() does to the path once it is watched. The table carries the value as an int.
enum Action {
    Write,
    Remove,
    Create,
    CreateWithParents,
    RenameOver,
    MoveAwayAndBack,
    Link,
    CreateInside,
    MakeDir,
    RemoveDir,
    MoveOut,
    MoveIn,
    WriteLinkTarget
};

// `isDir` chooses between addDir() and addFile(), `exists` tells whether the path is made before
// the watch, and `expected` is the collapsed log with names relative to the temporary directory.
// The row "file-created", for example, starts without f, creates it and expects the single line
// "created f".
void tst_VDirWatch::fileEvents_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("file-written") << "f" << false << true << int(Write)
                                  << QStringList { "dirty f" };
    QTest::newRow("file-deleted") << "f" << false << true << int(Remove)
                                  << QStringList { "deleted f" };
    QTest::newRow("file-created") << "f" << false << false << int(Create)
                                  << QStringList { "created f" };
    // Shares its action with "file-deleted". The two expected lines, instead of one, are what
    // makes fileEvents() create the file again.
    QTest::newRow("file-deleted-recreated")
            << "f" << false << true << int(Remove) << QStringList { "deleted f", "created f" };
    // The path gets another inode in one step, which has to be reported as a deletion and a
    // creation, not as a change.
    QTest::newRow("file-renamed-over")
            << "f" << false << true << int(RenameOver) << QStringList { "deleted f", "created f" };
    // The same inode comes back under the path: a change, and it must stay watched.
    QTest::newRow("file-moved-away-and-back")
            << "f" << false << true << int(MoveAwayAndBack) << QStringList { "dirty f" };
    // A new link count alone is a change, even within the second of the last one.
    QTest::newRow("file-linked") << "f" << false << true << int(Link) << QStringList { "dirty f" };
    // None of a, a/b and a/b/c exists when the file is added. They are not reported themselves,
    // because the file alone was asked for.
    QTest::newRow("file-created-with-parents")
            << "a/b/c/f" << false << false << int(CreateWithParents)
            << QStringList { "created a/b/c/f" };
    QTest::newRow("dir-content-changed")
            << "d" << true << true << int(CreateInside) << QStringList { "dirty d" };
    QTest::newRow("dir-created") << "d" << true << false << int(MakeDir)
                                 << QStringList { "created d" };
    QTest::newRow("dir-deleted") << "d" << true << true << int(RemoveDir)
                                 << QStringList { "deleted d" };
    QTest::newRow("file-moved-out") << "f" << false << true << int(MoveOut)
                                    << QStringList { "deleted f" };
    QTest::newRow("file-moved-in") << "f" << false << false << int(MoveIn)
                                   << QStringList { "created f" };
    QTest::newRow("dir-moved-out") << "d" << true << true << int(MoveOut)
                                   << QStringList { "deleted d" };
    // The directory arrives with an entry already inside it, and that must not add a "dirty d"
    // after the creation.
    QTest::newRow("dir-moved-in") << "d" << true << false << int(MoveIn)
                                  << QStringList { "created d" };
    // A link elsewhere: its target's changes are the link's.
    QTest::newRow("link-target-written") << "l" << false << true << int(WriteLinkTarget)
                                         << QStringList { "dirty l" };
    QTest::newRow("file-name-with-newline") << "new\nline" << false << true << int(Write)
                                            << QStringList { "dirty new\nline" };
}

// Runs one row: prepares the path, watches it, performs the action, and checks the events three
// times: as they arrive, after a sentinel has shown that nothing else is pending, and after one
// more write.
void tst_VDirWatch::fileEvents()
{
    QFETCH(QString, path);
    QFETCH(bool, isDir);
    QFETCH(bool, exists);
    QFETCH(int, action);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QTemporaryDir outside; // on the same file system, for moves
    QVERIFY2(outside.isValid(), qPrintable(outside.errorString()));
    const QString full = dir.filePath(path);
    const QString away = outside.filePath(QStringLiteral("away"));
    const QString target = outside.filePath(QStringLiteral("target"));
    // Tested before `exists`, which is true for the link row as well: that branch would put a
    // plain file where the link has to be.
    if (action == WriteLinkTarget)
        QVERIFY(writeFile(target) && QFile::link(target, full));
    else if (exists)
        QVERIFY(isDir ? QDir().mkpath(full) : writeFile(full));
    // The thing to be moved in is prepared before the watch exists, so the rename is the one step
    // left to observe.
    if (action == MoveIn)
        QVERIFY(isDir ? QDir().mkpath(away + QStringLiteral("/inside")) : writeFile(away));

    VDirWatch watch;
    EventLog log(&watch, dir.path());
    if (isDir)
        watch.addDir(full);
    else
        watch.addFile(full);
    // This holds for the rows without a file too: a missing path is registered and waited for.
    QVERIFY(watch.contains(full));

    switch (action) {
    case Write:
        // The file was written a moment ago. A second write within the same second could leave its
        // time stamp equal in whole seconds and go unseen.
        QVERIFY(waitPastSecondOf(full));
        QVERIFY(writeFile(full, "changed"));
        break;
    case Remove:
        QVERIFY(QFile::remove(full));
        // The deletion must be in the log before the file returns. Otherwise a poll pass could
        // find f present both times and have no deletion to report.
        if (expected.size() == 2) {
            QTRY_COMPARE_WITH_TIMEOUT(log.events(), expected.mid(0, 1), Timeout);
            QVERIFY(createFile(full));
        }
        break;
    case Create:
        QVERIFY(createFile(full));
        break;
    case CreateWithParents:
        QVERIFY(QDir().mkpath(QFileInfo(full).absolutePath()));
        QVERIFY(createFile(full));
        break;
    case RenameOver:
        // The replacement is built under a neighbouring name that is not watched, so writing it
        // adds no line to the log.
        QVERIFY(writeFile(full + QStringLiteral(".new"), "replacement"));
        // The system call is used because QFile::rename() refuses to replace an existing file.
        QVERIFY(::rename(QFile::encodeName(full + QStringLiteral(".new")).constData(),
                        QFile::encodeName(full).constData())
                == 0);
        break;
    case MoveAwayAndBack:
        QVERIFY(waitPastSecondOf(full));
        // Both renames follow each other without running the event loop, so the watch learns of
        // them when the file is already back.
        QVERIFY(QFile::rename(full, full + QStringLiteral(".away")));
        QVERIFY(QFile::rename(full + QStringLiteral(".away"), full));
        break;
    case Link:
        // There is no wait here on purpose: the link count going from 1 to 2 has to be enough by
        // itself.
        QVERIFY(::link(QFile::encodeName(full).constData(),
                        QFile::encodeName(full + QStringLiteral(".link")).constData())
                == 0);
        break;
    case CreateInside:
        QVERIFY(waitPastSecondOf(full));
        QVERIFY(writeFile(full + QStringLiteral("/inside")));
        break;
    case MakeDir:
        QVERIFY(QDir().mkdir(full));
        break;
    case RemoveDir:
        QVERIFY(QDir().rmdir(full));
        break;
    case MoveOut:
        QVERIFY(QFile::rename(full, away));
        break;
    case MoveIn:
        QVERIFY(QFile::rename(away, full));
        break;
    case WriteLinkTarget:
        // The wait is for the target, whose time stamp the write changes, and not for the link.
        QVERIFY(waitPastSecondOf(target));
        QVERIFY(writeFile(target, "changed"));
        break;
    }
    // Repeats in a row are collapsed because truncating and writing a file are two steps, which
    // can be reported separately.
    QTRY_COMPARE_WITH_TIMEOUT(log.collapsed(), expected, Timeout);
    // Nothing more follows once the change is settled.
    QStringList settledEvents;
    // The sentinel is created in the outside directory, so that making it changes nothing in the
    // directory under test.
    QVERIFY(settled(&watch, log, outside.path(), &settledEvents, Timeout));
    QVERIFY2(settledEvents == expected, qPrintable(settledEvents.join(QStringLiteral(", "))));
    QVERIFY(watch.contains(full));

    // Whatever happened, the path is still watched: the next change is reported too.
    if (!isDir && QFile::exists(full)) {
        // The log starts empty again, so the comparison below sees the new write alone. In the
        // link row both the wait and the write follow the link and reach its target.
        log.clear();
        QVERIFY(waitPastSecondOf(full));
        QVERIFY(writeFile(full, "again"));
        QTRY_COMPARE_WITH_TIMEOUT(log.collapsed(), QStringList { "dirty " + path }, Timeout);
    }
}

// Makes the temporary directory the current one and uses bare file names, which the watch has to
// resolve to the same place as the log's base.
void tst_VDirWatch::relativePaths()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // A failing check returns from the test early, and the guard restores the directory then too.
    // It is declared after `dir`, so it runs before the temporary directory is deleted.
    auto restore = qScopeGuard([&] { QDir::setCurrent(oldCurrent); });

    VDirWatch watch;
    EventLog log(&watch, dir.path());
    // A missing relative path waits in (and must be taken out of) the same parent entry.
    watch.addFile(QStringLiteral("gone"));
    watch.removeFile(QStringLiteral("gone"));
    // contains() answers for the path itself. The statistics text also shows a name left behind in
    // the parent's entry.
    QVERIFY(!statistics(watch).contains(QLatin1String("gone")));

    watch.addFile(QStringLiteral("later"));
    // This file was taken out of the watch before it appears, so it must not show up in the log
    // beside "later".
    QVERIFY(createFile(QStringLiteral("gone")));
    QVERIFY(createFile(QStringLiteral("later")));
    QTRY_VERIFY2_WITH_TIMEOUT(log.events() == QStringList { "created later" },
                              qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
    QStringList settledEvents;
    QVERIFY(settled(&watch, log, dir.path(), &settledEvents, Timeout));
    QVERIFY2(settledEvents == QStringList { "created later" },
            qPrintable(settledEvents.join(QStringLiteral(", "))));
}

// `watched` lists what addDir() must add besides the directory itself, and `notWatched` what must
// stay out. The names refer to the tree that recursive() builds.
void tst_VDirWatch::recursive_data()
{
    QTest::addColumn<int>("modes");
    QTest::addColumn<QStringList>("watched");
    QTest::addColumn<QStringList>("notWatched");

    const QStringList all { "top", "sub", "sub/deep", "sub/deep/leaf" };
    QTest::newRow("directory-only") << int(VDirWatch::DirectoryOnly) << QStringList {} << all;
    // Without the subdirectory mode the search stays in the top directory, so neither sub nor what
    // lies in it is added.
    QTest::newRow("files") << int(VDirWatch::IncludeFiles) << QStringList { "top" }
                           << QStringList { "sub", "sub/deep", "sub/deep/leaf", "sub/up" };
    // The link sub/up leads to a directory and counts as a subdirectory, but the search does not
    // go through it: sub/up/sub stays out.
    QTest::newRow("subdirectories")
            << int(VDirWatch::IncludeSubdirectories) << QStringList { "sub", "sub/deep", "sub/up" }
            << QStringList { "top", "sub/deep/leaf", "sub/up/sub" };
    // The four names and the link make five watched paths. The hidden file is left out although
    // files are included.
    QTest::newRow("files-and-subdirectories")
            << int(VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories)
            << (all + QStringList { "sub/up" }) << QStringList { ".hidden", "sub/up/top" };
}

// Builds a tree with a hidden file and a link that points upwards, adds its top with the row's
// modes, and checks both lists against the registry.
void tst_VDirWatch::recursive()
{
    QFETCH(int, modes);
    QFETCH(QStringList, watched);
    QFETCH(QStringList, notWatched);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(QDir().mkpath(dir.filePath("sub/deep")));
    QVERIFY(writeFile(dir.filePath("top")));
    QVERIFY(writeFile(dir.filePath(".hidden")));
    QVERIFY(writeFile(dir.filePath("sub/deep/leaf")));
    // A link back up the tree: watched as a file, never followed.
    QVERIFY(QFile::link(QStringLiteral(".."), dir.filePath("sub/up")));

    VDirWatch watch;
    EventLog log(&watch, dir.path());
    watch.addDir(dir.path(), VDirWatch::WatchModes(modes));
    // The extra one is the directory itself: the row "subdirectories" has three watched names and
    // so a count of 4. An exact count also catches an added path that neither list names.
    QCOMPARE(watch.pathCount(), watched.size() + 1);
    QVERIFY(watch.contains(dir.path()));
    for (const QString &p : watched)
        QVERIFY2(watch.contains(dir.filePath(p)), qPrintable(p));
    for (const QString &p : notWatched)
        QVERIFY2(!watch.contains(dir.filePath(p)), qPrintable(p));

    // Being registered is not enough, so the deepest file is written to as well. This applies to
    // the row that includes files and subdirectories.
    if (watched.contains(QLatin1String("sub/deep/leaf"))) {
        QVERIFY(waitPastSecondOf(dir.filePath("sub/deep/leaf")));
        QVERIFY(writeFile(dir.filePath("sub/deep/leaf"), "changed"));
        QTRY_COMPARE_WITH_TIMEOUT(log.collapsed(), QStringList { "dirty sub/deep/leaf" }, Timeout);
    }

    // Removing the top directory leaves what the recursion added.
    watch.removeDir(dir.path() + QLatin1Char('/'));
    // The trailing slash given to removeDir() must not hide the entry that was added without one.
    QVERIFY(!watch.contains(dir.path()));
    for (const QString &p : watched)
        QVERIFY2(watch.contains(dir.filePath(p)), qPrintable(p));
}

namespace {
// The events of one kind, sorted: several directories may be reported in one batch.
QStringList sortedEvents(const EventLog &log, const QString &kind)
{
    // The pattern is anchored to the start of the line, so a path that contains the kind does not
    // match. Order and number of the events are lost here: tests that depend on them compare
    // log.events() instead.
    QStringList out = log.events().filter(QRegularExpression(QLatin1Char('^') + kind + ' '));
    out.removeDuplicates();
    out.sort();
    return out;
}

// Builds the expected side for sortedEvents(), sorted in the same way, so that callers may list
// the names in any order. The kind "created" with "x/y" and "x" gives "created x", "created x/y".
QStringList prefixed(const QString &kind, const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out.append(kind + QLatin1Char(' ') + n);
    out.sort();
    return out;
}
} // namespace

void tst_VDirWatch::treeGrows_data()
{
    QTest::addColumn<int>("modes");
    QTest::addColumn<QStringList>("steps"); // "mkdir PATH", "file PATH", "link PATH TARGET", "movein"
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QString>("probe"); // a file that must be watched afterwards

    const int all = int(VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    QTest::newRow("file") << all << QStringList { "file f" } << QStringList { "f" } << "f";
    QTest::newRow("directory-with-file")
            << all << QStringList { "mkdir new", "file new/f" } << QStringList { "new", "new/f" }
            << "new/f";
    QTest::newRow("nested-directories")
            << all << QStringList { "mkdir a/b/c", "file a/b/c/f" }
            << QStringList { "a", "a/b", "a/b/c", "a/b/c/f" } << "a/b/c/f";
    QTest::newRow("tree-moved-in") << all << QStringList { "movein" }
                                   << QStringList { "x", "x/y", "x/y/f" } << "x/y/f";
    QTest::newRow("hidden-name-left-out")
            << all << QStringList { "file .hidden", "file v" } << QStringList { "v" } << "v";
    QTest::newRow("link-loop-not-followed")
            << all << QStringList { "mkdir d", "link d/up .." } << QStringList { "d", "d/up" }
            << QString();
    // A link is reported when it is made, wherever (and whether) it leads.
    QTest::newRow("dangling-link")
            << all << QStringList { "link l missing" } << QStringList { "l" } << QString();
    QTest::newRow("links-to-each-other") << all << QStringList { "link x y", "link y x" }
                                         << QStringList { "x", "y" } << QString();
    QTest::newRow("subdirectories-only")
            << int(VDirWatch::IncludeSubdirectories) << QStringList { "mkdir a/b", "file a/b/f" }
            << QStringList { "a", "a/b" } << QString();
}

// Performs the row's steps below a directory that is already watched and checks that what appears
// is reported and then watched itself.
void tst_VDirWatch::treeGrows()
{
    QFETCH(int, modes);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, created);
    QFETCH(QString, probe);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QTemporaryDir outside;
    QVERIFY2(outside.isValid(), qPrintable(outside.errorString()));
    // It is there before the watch, so it is watched without a "created" line where files are
    // included. The row "nested-directories" thus ends with 4 created paths, the root and this
    // file, 6 in all, and "subdirectories-only" with 2 + 1 = 3.
    QVERIFY(writeFile(dir.filePath("old")));
    QVERIFY(QDir().mkpath(outside.filePath("x/y")));
    QVERIFY(writeFile(outside.filePath("x/y/f")));

    VDirWatch watch;
    EventLog log(&watch, dir.path());
    watch.addDir(dir.path(), VDirWatch::WatchModes(modes));
    // The event loop does not run between steps, so later files can land in directories that the
    // watch does not know yet.
    for (const QString &step : steps) {
        // Steps are split at spaces, so the names in the table must not contain one.
        const QStringList words = step.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("mkdir"))
            QVERIFY(QDir().mkpath(dir.filePath(words[1])));
        else if (words[0] == QLatin1String("file"))
            QVERIFY(createFile(dir.filePath(words[1])));
        else if (words[0] == QLatin1String("link"))
            QVERIFY(QFile::link(words[2], dir.filePath(words[1])));
        else
            QVERIFY(QFile::rename(outside.filePath("x"), dir.filePath("x")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(sortedEvents(log, "created"), prefixed("created", created), Timeout);
    for (const QString &p : created)
        QVERIFY2(watch.contains(dir.filePath(p)), qPrintable(p));
    // Nothing was followed through the link, and nothing reported twice.
    QCOMPARE(watch.pathCount(), created.size() + 1 + (modes & VDirWatch::IncludeFiles ? 1 : 0));

    if (!probe.isEmpty()) {
        // This proves that a path found on the way delivers events and is not merely registered.
        QVERIFY(waitPastSecondOf(dir.filePath(probe)));
        QVERIFY(writeFile(dir.filePath(probe), "changed"));
        QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains("dirty " + probe),
                qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
    }
}

// Deletes a recursively watched directory with its contents and builds it again. The modes given
// for the root must survive its absence, or the file "new", which was not there the first time,
// would be missed.
void tst_VDirWatch::recreatedRootIsWatchedAgain()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString root = dir.filePath("w");
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sub")));
    QVERIFY(writeFile(root + QStringLiteral("/sub/f")));

    VDirWatch watch;
    EventLog log(&watch, dir.path());
    watch.addDir(root, VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    QVERIFY(QDir(root).removeRecursively());
    // Waits for all three deletions before rebuilding, so that the absence has been noticed for
    // every old name.
    QTRY_COMPARE_WITH_TIMEOUT(sortedEvents(log, "deleted"),
            prefixed("deleted", { "w", "w/sub", "w/sub/f" }), Timeout);

    // The old names come back and a new one appears: all of them are watched again.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sub")));
    QVERIFY(createFile(root + QStringLiteral("/sub/f")));
    QVERIFY(createFile(root + QStringLiteral("/new")));
    // The deletions are still in the log, and the filter on the kind keeps them out of this
    // comparison.
    QTRY_COMPARE_WITH_TIMEOUT(sortedEvents(log, "created"),
            prefixed("created", { "w", "w/new", "w/sub", "w/sub/f" }), Timeout);
    for (const QString &name : { QStringLiteral("w/new"), QStringLiteral("w/sub/f") }) {
        QVERIFY(waitPastSecondOf(dir.filePath(name)));
        QVERIFY(writeFile(dir.filePath(name), "changed"));
        QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains("dirty " + name),
                qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
    }
}

void tst_VDirWatch::movedAwayAndRemadeAtOnce_data()
{
    QTest::addColumn<bool>("relative");    // how the second watch spells its paths
    QTest::addColumn<bool>("parentWaits"); // it also waits for the (missing) top directory

    QTest::newRow("absolute") << false << false;
    QTest::newRow("absolute-parent-waits") << false << true;
    QTest::newRow("relative") << true << false;
    QTest::newRow("relative-parent-waits") << true << true;
    // Found by the fuzzer: a watch on "a/b/" and on the absolute "a", files below, then "a"
    // moved to "h" and remade with more levels, all before the registry looked.
    QTest::newRow("both-spellings") << false << true;
}

void tst_VDirWatch::movedAwayAndRemadeAtOnce()
{
    QFETCH(bool, relative);
    QFETCH(bool, parentWaits);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    auto restore = qScopeGuard([&] { QDir::setCurrent(oldCurrent); });
    const auto spelt = [&](const char *name) {
        return relative ? QString::fromLatin1(name) : dir.filePath(QLatin1String(name));
    };

    VDirWatch observer;
    EventLog log(&observer, dir.path());
    observer.addDir(dir.path(), VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    VDirWatch other;
    if (parentWaits)
        other.addFile(dir.filePath("a"));
    if (QByteArray(QTest::currentDataTag()) == "both-spellings")
        other.addDir(QStringLiteral("a/b/"),
                VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    // The registry sees none of these steps on its own: they all fall into one batch (or pass).
    QVERIFY(QDir().mkpath(dir.filePath("a/b")));
    other.addDir(spelt("a"));
    other.addFile(spelt("a/b/c/f"));
    QVERIFY(QFile::rename(dir.filePath("a"), dir.filePath("h")));
    QVERIFY(QDir().mkpath(dir.filePath("a/b/c/f")));

    // The observer follows what is there now: the new levels, and the moved ones under "h".
    const QStringList tree { "a", "a/b", "a/b/c", "a/b/c/f", "h", "h/b" };
    const auto holdsTree = [&] {
        for (const QString &p : tree) {
            if (!observer.contains(dir.filePath(p)))
                return false;
        }
        return observer.pathCount() == tree.size() + 1;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(holdsTree(), qPrintable(statistics(observer)), Timeout);
    // Its watches are on the new directories, not on the moved ones.
    QVERIFY(createFile(dir.filePath("a/b/c/f/x")));
    QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains(QLatin1String("created a/b/c/f/x")),
            qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
}

void tst_VDirWatch::replacedByOtherType_data()
{
    QTest::addColumn<bool>("wasDir");
    QTest::addColumn<QStringList>("created"); // at least these
    QTest::addColumn<QString>("probe");

    // Quick enough that the watch may see only the new object under the old name.
    QTest::newRow("file-by-directory") << false << QStringList { "x/sub", "x/sub/f" } << "x/sub/f";
    QTest::newRow("directory-by-file") << true << QStringList {} << "x";
}

void tst_VDirWatch::replacedByOtherType()
{
    QFETCH(bool, wasDir);
    QFETCH(QStringList, created);
    QFETCH(QString, probe);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString x = dir.filePath("x");
    QVERIFY(wasDir ? QDir().mkpath(x + QStringLiteral("/f")) : writeFile(x));

    VDirWatch watch;
    EventLog log(&watch, dir.path());
    watch.addDir(dir.path(), VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    if (wasDir) {
        QVERIFY(QDir(x).removeRecursively());
        QVERIFY(writeFile(x));
    } else {
        QVERIFY(QFile::remove(x));
        QVERIFY(QDir().mkpath(x + QStringLiteral("/sub")));
        QVERIFY(createFile(x + QStringLiteral("/sub/f")));
    }
    const auto allCreated = [&] {
        const QStringList seen = log.events();
        for (const QString &p : std::as_const(created)) {
            if (!seen.contains("created " + p))
                return false;
        }
        return true;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(allCreated(), qPrintable(log.events().join(QStringLiteral(", "))),
            Timeout);
    if (wasDir)
        QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains(QLatin1String("deleted x/f")),
                qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
    QVERIFY(watch.contains(dir.filePath(probe)));
    QVERIFY(waitPastSecondOf(dir.filePath(probe)));
    QVERIFY(writeFile(dir.filePath(probe), "changed"));
    QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains("dirty " + probe),
            qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
}

void tst_VDirWatch::treeLeaves_data()
{
    QTest::addColumn<QString>("leaving"); // moved out or deleted, with all below it
    QTest::addColumn<bool>("move");
    QTest::addColumn<QStringList>("deleted");

    const QStringList tree { "t", "t/a", "t/a/b", "t/a/b/f", "t/a/f", "t/f", "t/l" };
    QTest::newRow("tree-moved-out") << "t" << true << tree;
    QTest::newRow("tree-deleted") << "t" << false << tree;
    QTest::newRow("subtree-moved-out")
            << "t/a" << true << QStringList { "t/a", "t/a/b", "t/a/b/f", "t/a/f" };
}

void tst_VDirWatch::treeLeaves()
{
    QFETCH(QString, leaving);
    QFETCH(bool, move);
    QFETCH(QStringList, deleted);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QTemporaryDir outside;
    QVERIFY2(outside.isValid(), qPrintable(outside.errorString()));
    QVERIFY(writeFile(dir.filePath("keep")));

    VDirWatch watch;
    EventLog log(&watch, dir.path());
    watch.addDir(dir.path(), VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    const int fresh = watch.pathCount();
    const int freshKernelWatches = vDirWatchKernelWatchCount();

    QVERIFY(QDir().mkpath(dir.filePath("t/a/b")));
    for (const char *f : { "t/f", "t/a/f", "t/a/b/f" })
        QVERIFY(createFile(dir.filePath(f)));
    QVERIFY(QFile::link(QStringLiteral("missing"), dir.filePath("t/l")));
    const QStringList tree { "t", "t/a", "t/a/b", "t/a/b/f", "t/a/f", "t/f", "t/l" };
    QTRY_COMPARE_WITH_TIMEOUT(sortedEvents(log, "created"), prefixed("created", tree), Timeout);
    const int kernelWatchesPerDir = vDirWatchKernelWatchCount() > freshKernelWatches ? 1 : 0;

    log.clear();
    if (move)
        QVERIFY(QFile::rename(dir.filePath(leaving), outside.filePath("away")));
    else
        QVERIFY(QDir(dir.filePath(leaving)).removeRecursively());
    QTRY_COMPARE_WITH_TIMEOUT(sortedEvents(log, "deleted"), prefixed("deleted", deleted), Timeout);
    // What left is forgotten: no entries, no kernel watches, nothing reported twice.
    QStringList settledEvents;
    QVERIFY(settled(&watch, log, outside.path(), &settledEvents, Timeout));
    QCOMPARE(sortedEvents(log, "deleted"), prefixed("deleted", deleted));
    QCOMPARE(watch.pathCount(), fresh + tree.size() - deleted.size());
    const int dirsLeft = leaving == QLatin1String("t") ? 0 : 1;
    QCOMPARE(vDirWatchKernelWatchCount(), freshKernelWatches + dirsLeft * kernelWatchesPerDir);
    for (const QString &p : deleted)
        QVERIFY2(!watch.contains(dir.filePath(p)), qPrintable(p));
    // The moved copy is not watched: changes there say nothing.
    if (move) {
        QVERIFY(createFile(outside.filePath(leaving == QLatin1String("t") ? "away/a/new"
                                                                          : "away/new")));
    }

    // The same names, made again, are new paths: watched and reported.
    log.clear();
    QVERIFY(QDir().mkpath(dir.filePath("t/a/b")));
    QVERIFY(createFile(dir.filePath("t/a/b/f")));
    const QStringList again = leaving == QLatin1String("t")
            ? QStringList { "t", "t/a", "t/a/b", "t/a/b/f" }
            : QStringList { "t/a", "t/a/b", "t/a/b/f" };
    QTRY_COMPARE_WITH_TIMEOUT(sortedEvents(log, "created"), prefixed("created", again), Timeout);
    QVERIFY(waitPastSecondOf(dir.filePath("t/a/b/f")));
    QVERIFY(writeFile(dir.filePath("t/a/b/f"), "changed"));
    QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains(QLatin1String("dirty t/a/b/f")),
            qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
    QVERIFY(!log.events().contains(QLatin1String("created t/a/new")));
    QVERIFY(!log.events().contains(QLatin1String("created t/new")));
}

void tst_VDirWatch::rewriteWithinSecond_data()
{
    QTest::addColumn<QByteArray>("second");

    QTest::newRow("longer") << QByteArray("longer text");
    QTest::newRow("shorter") << QByteArray("s");
    QTest::newRow("same-size") << QByteArray("other");
}

void tst_VDirWatch::rewriteWithinSecond()
{
    QFETCH(QByteArray, second);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString file = dir.filePath("f");
    QVERIFY(writeFile(file, "first"));
    VDirWatch watch;
    EventLog log(&watch, dir.path());
    watch.addFile(file);

    QVERIFY(waitPastSecondOf(file));
    QVERIFY(writeFile(file, "write"));
    QTRY_VERIFY_WITH_TIMEOUT(log.events().contains(QLatin1String("dirty f")), Timeout);
    // Within the same second, and past the kernel's coarse clock tick.
    log.clear();
    QTest::qWait(20);
    QVERIFY(writeFile(file, second));
    QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains(QLatin1String("dirty f")),
            qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
}

void tst_VDirWatch::undecodableNames_data()
{
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("latin-1") << QByteArray("caf\xe9");
    QTest::newRow("lone-byte") << QByteArray("\xff");
    QTest::newRow("truncated-sequence") << QByteArray("a\xc3");
    QTest::newRow("encoded-surrogate") << QByteArray("\xed\xa0\x80z");
}

namespace {
QAtomicInt undecodableWarnings;
QtMessageHandler previousUndecodableHandler = nullptr;

void undecodableHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "vx.tessel.vdirwatch") == 0
            && message.contains(QLatin1String("file name encoding"))) {
        undecodableWarnings.ref();
        return;
    }
    previousUndecodableHandler(type, context, message);
}
} // namespace

void tst_VDirWatch::undecodableNames()
{
    QFETCH(QByteArray, name);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    auto make = [&](const QByteArray &n, bool directory) {
        const QByteArray path = base + n;
        if (directory)
            return ::mkdir(path.constData(), 0700) == 0;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        return fd >= 0 && ::close(fd) == 0;
    };
    QVERIFY(writeFile(dir.filePath("ok")));
    QVERIFY(make(name, false));
    QVERIFY(make(name + "-dir", true));
    // QTemporaryDir cannot remove what it cannot name.
    auto cleanUp = qScopeGuard([&] {
        for (const QByteArray &n : { name, name + "2" })
            ::unlink((base + n).constData());
        ::rmdir((base + name + "-dir").constData());
    });

    undecodableWarnings = 0;
    previousUndecodableHandler = qInstallMessageHandler(undecodableHandler);
    auto restore = qScopeGuard([] { qInstallMessageHandler(previousUndecodableHandler); });
    VDirWatch watch;
    EventLog log(&watch, dir.path());
    watch.addDir(dir.path(), VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    QCOMPARE(watch.pathCount(), 2); // the directory and "ok"
    QCOMPARE(undecodableWarnings.loadRelaxed(), 1);

    // Whatever happens to such names, nothing is reported deleted, and watching goes on.
    QVERIFY(::truncate((base + name).constData(), 0) == 0);
    QVERIFY(::unlink((base + name).constData()) == 0);
    QVERIFY(make(name + "2", false));
    QVERIFY(::rmdir((base + name + "-dir").constData()) == 0);
    QVERIFY(waitPastSecondOf(dir.filePath("ok")));
    QVERIFY(writeFile(dir.filePath("ok"), "changed"));
    QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains(QLatin1String("dirty ok")),
            qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
    QTemporaryDir scratch;
    QVERIFY2(scratch.isValid(), qPrintable(scratch.errorString()));
    QStringList settledEvents;
    QVERIFY(settled(&watch, log, scratch.path(), &settledEvents, Timeout));
    QVERIFY2(settledEvents.filter(QRegularExpression(QStringLiteral("^(deleted|created) "))).isEmpty(),
            qPrintable(settledEvents.join(QStringLiteral(", "))));
    QCOMPARE(watch.pathCount(), 2);
    QCOMPARE(undecodableWarnings.loadRelaxed(), 1);
}

void tst_VDirWatch::queueOverflowRescans()
{
    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    QVERIFY(limitFile.open(QIODevice::ReadOnly));
    const int queueLimit = limitFile.readAll().trimmed().toInt();
    if (queueLimit <= 0 || queueLimit > 200000)
        QSKIP("The kernel's event queue is too long to fill quickly");

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    for (const char *name : { "a", "b", "c" })
        QVERIFY(createFile(dir.filePath(name)));

    VDirWatch watch;
    if (watch.internalMethod() != VDirWatch::INotify)
        QSKIP("Only inotify has an event queue of its own");
    EventLog log(&watch, dir.path());
    watch.addDir(dir.path(), VDirWatch::IncludeFiles);

    // Fill the queue without reading it (alternating names, so the kernel merges nothing); the
    // deletion that follows is lost with the overflow and must be found by the rescan.
    QFile a(dir.filePath("a"));
    QFile b(dir.filePath("b"));
    QVERIFY(a.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QVERIFY(b.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    for (int i = 0; i < queueLimit / 2 + 100; ++i) {
        QVERIFY(a.write("x", 1) == 1);
        QVERIFY(b.write("x", 1) == 1);
    }
    QVERIFY(QFile::remove(dir.filePath("c")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("queue overflowed")));
    QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains(QLatin1String("deleted c")),
            qPrintable(log.events().join(QStringLiteral(", "))), Timeout);

    // Watching goes on (the directory's own change may be reported as well).
    log.clear();
    QVERIFY(createFile(dir.filePath("c")));
    QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains(QLatin1String("created c")),
            qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
}

namespace {
// These are globals because a Qt message handler is a plain function and cannot carry data of its
// own.
QStringList limitWarnings;
QtMessageHandler previousLimitHandler = nullptr;

// Keeps the warnings of the watch's own category for the test to inspect and passes other messages
// on to the handler that was installed before.
void limitHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "vx.tessel.vdirwatch") == 0) {
        limitWarnings.append(message);
        return;
    }
    previousLimitHandler(type, context, message);
}
} // namespace

// Lowers the limit on kernel watches so that a small tree exceeds it, then checks that the
// remaining paths are polled and still report their changes.
void tst_VDirWatch::watchLimitFallsBackToPolling()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QStringList files { "s1/f", "s2/f", "s3/f", "s4/f" };
    for (const QString &f : files) {
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(f)).path()));
        QVERIFY(writeFile(dir.filePath(f)));
    }

    // Gives the polled entries a short interval, so the test need not wait for the usual one. The
    // guard puts the old value back when the test ends.
    EnvGuard interval("VDIRWATCH_POLLINTERVAL", "50");
    VDirWatch watch;
    if (watch.internalMethod() != VDirWatch::INotify)
        QSKIP("Only inotify has a limit on watches");
    EventLog log(&watch, dir.path());
    // Two kernel watches: the root and one subdirectory; the rest must be polled.
    vDirWatchSetKernelWatchLimit(2);
    limitWarnings.clear();
    // The handler is in place just while the tree is added, because that is when the limit is
    // reached.
    previousLimitHandler = qInstallMessageHandler(limitHandler);
    watch.addDir(dir.path(), VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    qInstallMessageHandler(previousLimitHandler);

    // One warning, although more than one directory finds no kernel watch left.
    QCOMPARE(limitWarnings.size(), 1);
    QVERIFY2(limitWarnings.constFirst().contains(QLatin1String("fs.inotify.max_user_watches")),
            qPrintable(limitWarnings.constFirst()));
    QCOMPARE(vDirWatchKernelWatchCount(), 2);
    QVERIFY(statistics(watch).contains(QLatin1String("using Stat")));
    // The root, four subdirectories and four files: 1 + 2 * 4 = 9. Reaching the limit must not
    // cost a path its entry.
    QCOMPARE(watch.pathCount(), 1 + 2 * files.size());

    // Every file is watched, whichever way.
    for (const QString &f : files)
        QVERIFY(waitPastSecondOf(dir.filePath(f)));
    for (const QString &f : files)
        QVERIFY(writeFile(dir.filePath(f), "changed"));
    // The second filter keeps the lines of the files and leaves out those of directories.
    QTRY_VERIFY2_WITH_TIMEOUT(sortedEvents(log, "dirty").filter(QLatin1String("/f"))
                    == prefixed("dirty", files),
            qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
}

// Checks that adds and removals of a path are counted, and which answers belong to one watch and
// which to the registry that watches of a thread share.
void tst_VDirWatch::referenceCounting()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString file = dir.filePath("f");
    QVERIFY(writeFile(file));

    VDirWatch watch;
    watch.addFile(file);
    watch.addFile(file);
    // Two adds need two removals: after the first the count is still 1 and the path stays.
    watch.removeFile(file);
    QVERIFY(watch.contains(file));
    watch.removeFile(file);
    QVERIFY(!watch.contains(file));
    QVERIFY(!watch.ctime(file).isValid());

    // A second add with modes does not change an existing entry.
    watch.addDir(dir.path());
    // The first add made an entry for the directory alone. If the modes of the second were
    // applied, the file would now be watched.
    watch.addDir(dir.path(), VDirWatch::IncludeFiles);
    QVERIFY(!watch.contains(file));

    VDirWatch other;
    other.addFile(file);
    QVERIFY(other.contains(file));
    QVERIFY(!watch.contains(file));
    // contains() is false for this watch, yet ctime() has an answer: it comes from the shared
    // entry that `other` has just created. Before that the same call gave an invalid time.
    QCOMPARE(watch.ctime(file).toSecsSinceEpoch(),
            QFileInfo(file).metadataChangeTime().toSecsSinceEpoch());
}

// Two watches share the entry of one file, and the one that created it goes away first. The entry
// must stay and keep reporting to the other.
void tst_VDirWatch::sharedEntryOutlivesWatch()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString file = dir.filePath("shared");
    QVERIFY(writeFile(file));

    VDirWatch survivor;
    EventLog log(&survivor, dir.path());
    {
        // Added first and destroyed at the end of this block, while `survivor` still uses the
        // entry.
        VDirWatch leaving;
        leaving.addFile(file);
        survivor.addFile(file);
    }
    QVERIFY(survivor.contains(file));
    // When polling, the shared timer must run at the interval of the entry that is left after the
    // other watch has gone.
    if (survivor.internalMethod() == VDirWatch::Stat)
        QCOMPARE(vDirWatchTimerInterval(), vDirWatchEntryInterval(file));

    QVERIFY(waitPastSecondOf(file));
    QVERIFY(writeFile(file, "changed"));
    QTRY_COMPARE_WITH_TIMEOUT(log.collapsed(), QStringList { "dirty shared" }, Timeout);
}

// Stops and restarts a single directory. The return values tell whether the call changed
// something.
void tst_VDirWatch::stopAndRestartDirScan()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString d = dir.filePath("d");
    QVERIFY(QDir().mkdir(d));
    QVERIFY(writeFile(dir.filePath("file")));

    VDirWatch watch;
    EventLog log(&watch, dir.path());
    watch.addDir(d);
    watch.addFile(dir.filePath("file"));

    // A watched file is refused as well: this call works on directories.
    QVERIFY(!watch.stopDirScan(dir.filePath("file")));
    QVERIFY(!watch.stopDirScan(dir.filePath("unknown")));
    QVERIFY(!watch.restartDirScan(d)); // not stopped

    // The trailing slash must lead to the entry that was added without it.
    QVERIFY(watch.stopDirScan(d + QLatin1Char('/')));
    QVERIFY(waitPastSecondOf(d));
    QVERIFY(writeFile(d + QStringLiteral("/while-stopped")));
    QVERIFY(watch.restartDirScan(d));
    // The first restart ended the stopped state, so the second has nothing to do and returns
    // false.
    QVERIFY(!watch.restartDirScan(d));

    // Puts the next write into a later second than the one made while stopped, so that it has a
    // time stamp of its own.
    QVERIFY(waitPastSecondOf(d));
    QVERIFY(writeFile(d + QStringLiteral("/after-restart")));
    QTRY_COMPARE_WITH_TIMEOUT(log.collapsed(), QStringList { "dirty d" }, Timeout);
}

// Stopping applies to all watches of the thread, whichever of them is asked: `first` stops the
// scan and `second` starts it again for both.
void tst_VDirWatch::stopAndStartScan()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString file = dir.filePath("f");
    QVERIFY(writeFile(file));

    VDirWatch first;
    VDirWatch second;
    EventLog log(&second, dir.path());
    first.stopScan();
    QVERIFY(first.isStopped());
    QVERIFY(second.isStopped());

    // Paths added while the thread is stopped start stopped.
    second.addFile(file);
    // The statistics show the state of the entry itself, which must have taken over the stopped
    // state of the thread.
    QVERIFY(statistics(second).contains(QLatin1String(", stopped")));
    QVERIFY(waitPastSecondOf(file));
    QVERIFY(writeFile(file, "while stopped"));

    second.startScan();
    QVERIFY(!first.isStopped());
    QVERIFY(waitPastSecondOf(file));
    QVERIFY(writeFile(file, "after start"));
    QTRY_COMPARE_WITH_TIMEOUT(log.collapsed(), QStringList { "dirty f" }, Timeout);
}

// A deletion that happens while stopped is noted in the entry but not signalled. After the start,
// the path must be treated as missing and not as an unchanged file.
void tst_VDirWatch::deletedWhileStopped()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString file = dir.filePath("f");
    QVERIFY(createFile(file));

    VDirWatch watch;
    EventLog log(&watch, dir.path());
    watch.addFile(file);
    watch.stopScan();
    QVERIFY(QFile::remove(file));
    // Let the deletion be seen (and not reported) while stopped.
    QTRY_VERIFY_WITH_TIMEOUT(statistics(watch).contains(QLatin1String("non-existent")), Timeout);
    watch.startScan();

    // The path must still be waited for: its creation is reported.
    QVERIFY(createFile(file));
    // Compared without collapsing: the log holds the creation and no late report of the deletion.
    QTRY_COMPARE_WITH_TIMEOUT(log.events(), QStringList { "created f" }, Timeout);
}

// Paths in /dev are turned away, except for hidden names there and what lies below /dev/shm. The
// empty path and resource paths are turned away too.
void tst_VDirWatch::ignoredPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("watched");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dev") << "/dev" << false;
    QTest::newRow("dev-null") << "/dev/null" << false;
    QTest::newRow("dev-hidden") << "/dev/.tessel-test" << true;
    QTest::newRow("dev-shm") << "/dev/shm/tessel-test-missing" << true;
    QTest::newRow("qrc") << ":/some/resource" << false;
}

// Adds a path and asks whether it was registered. The test creates nothing, so the accepted paths
// need not exist.
void tst_VDirWatch::ignoredPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, watched);

    // The warning must be announced before addFile() is called, because it is written during that
    // call.
    if (path.startsWith(QLatin1Char(':')))
        QTest::ignoreMessage(
                QtWarningMsg, qPrintable("Cannot watch QRC-like path \"" + path + '"'));
    VDirWatch watch;
    watch.addFile(path);
    QCOMPARE(watch.contains(path), watched);
}

namespace {
// Atomic because Qt may call a message handler from any thread.
QAtomicInt dirWatchWarnings;
QtMessageHandler previousHandler = nullptr;

// Counts and swallows the warnings of the watch's category, drops the one that Qt writes for the
// same refusal, and passes everything else on.
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "vx.tessel.vdirwatch") == 0) {
        dirWatchWarnings.ref();
        return;
    }
    if (!message.startsWith(QLatin1String("inotify_add_watch"))) // Qt's own warning
        previousHandler(type, context, message);
}
} // namespace

void tst_VDirWatch::refusedPathIsReportedOnce_data()
{
    QTest::addColumn<bool>("directories");
    QTest::addColumn<int>("inotifyWarnings"); // Qt's watcher refuses both kinds

    // inotify watches a file through its directory, which it may read: nothing is refused.
    QTest::newRow("unreadable-files") << false << 0;
    QTest::newRow("unreadable-directories") << true << 1;
}

void tst_VDirWatch::refusedPathIsReportedOnce()
{
    QFETCH(bool, directories);
    QFETCH(int, inotifyWarnings);

    if (::geteuid() == 0)
        QSKIP("The kernel refuses no watch to root");
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QStringList paths { dir.filePath("a"), dir.filePath("b") };
    for (const QString &p : paths) {
        QVERIFY(directories ? QDir().mkdir(p) : createFile(p));
        QVERIFY(QFile::setPermissions(p, QFileDevice::Permissions()));
    }
    auto restore = qScopeGuard([&] {
        for (const QString &p : paths)
            QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                            | QFileDevice::ExeOwner);
    });

    EnvGuard interval("VDIRWATCH_POLLINTERVAL", "50");
    VDirWatch watch;
    if (watch.internalMethod() == VDirWatch::Stat)
        QSKIP("Polling refuses nothing");
    EventLog log(&watch, dir.path());
    dirWatchWarnings = 0;
    previousHandler = qInstallMessageHandler(countingHandler);
    for (const QString &p : paths) {
        if (directories)
            watch.addDir(p);
        else
            watch.addFile(p);
    }
    qInstallMessageHandler(previousHandler);
    // Refused paths stay registered, and the first refusal of the thread is reported.
    for (const QString &p : paths)
        QVERIFY(watch.contains(p));
    QCOMPARE(dirWatchWarnings.loadRelaxed(),
            watch.internalMethod() == VDirWatch::INotify ? inotifyWarnings : 1);

    // Refused or not, every path is still watched (polled when refused).
    QVERIFY(waitPastSecondOf(paths.constLast()));
    for (const QString &p : paths)
        QVERIFY(QFile::setPermissions(p, QFileDevice::ReadOther));
    QTRY_COMPARE_WITH_TIMEOUT(sortedEvents(log, "dirty"), prefixed("dirty", { "a", "b" }), Timeout);
}

// The names are added and removed in the order c, a, b and expected as a, b, c, so neither order
// of the calls can pass for the order of the paths.
void tst_VDirWatch::eventsAfterPassInPathOrder()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QStringList names { "c", "a", "b" };
    for (const QString &n : names)
        QVERIFY(writeFile(dir.filePath(n)));

    VDirWatch watch;
    EventLog log(&watch, dir.path());
    for (const QString &n : names)
        watch.addFile(dir.filePath(n));
    if (watch.internalMethod() != VDirWatch::Stat)
        QSKIP("Only a poll pass finds several changes at once");

    // Removed between two passes: one pass finds all three and reports them in path order.
    QVERIFY(QTest::qWaitFor([&] { return vDirWatchTimerInterval() > 0; }, Timeout));
    // The event loop does not run between these removals, so the poll timer cannot fire until the
    // last file is gone.
    for (const QString &n : names)
        QVERIFY(QFile::remove(dir.filePath(n)));
    QTRY_COMPARE_WITH_TIMEOUT(
            log.events(), (QStringList { "deleted a", "deleted b", "deleted c" }), Timeout);
}

// Changes the set of watched paths from inside a slot of the same watch, while it is still
// reporting the entry that is removed.
void tst_VDirWatch::slotMayChangePaths()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString a = dir.filePath("a");
    const QString b = dir.filePath("b");
    QVERIFY(writeFile(a));

    VDirWatch watch;
    // Connected before the slot below, and Qt calls slots in the order of their connection: the
    // deletion is in the log before the entry is removed.
    EventLog log(&watch, dir.path());
    watch.addFile(a);
    // On a's deletion, stop watching it and watch b instead, from inside the slot.
    connect(&watch, &VDirWatch::deleted, this, [&](const QString &path) {
        watch.removeFile(path);
        watch.addFile(b);
    });
    QVERIFY(QFile::remove(a));
    // b must be watched before it is created, or its creation would come too early to be reported.
    QTRY_VERIFY_WITH_TIMEOUT(watch.contains(b), Timeout);
    QVERIFY(!watch.contains(a));
    QVERIFY(createFile(b));
    QTRY_COMPARE_WITH_TIMEOUT(log.events(), (QStringList { "deleted a", "created b" }), Timeout);
}

void tst_VDirWatch::slotMayDeleteTheLastWatch()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString a = dir.filePath("a");
    const QString b = dir.filePath("b");
    QVERIFY(writeFile(a));

    // The thread's only watch: deleting it deletes the registry that delivers the event.
    auto *watch = new VDirWatch;
    watch->addFile(a);
    bool gone = false;
    connect(watch, &VDirWatch::deleted, this, [&](const QString &) {
        delete std::exchange(watch, nullptr);
        gone = true;
    });
    QVERIFY(QFile::remove(a));
    QTRY_VERIFY_WITH_TIMEOUT(gone, Timeout);

    // A new watch gets a new registry, which watches.
    VDirWatch again;
    EventLog log(&again, dir.path());
    again.addFile(b);
    QVERIFY(createFile(b));
    QTRY_COMPARE_WITH_TIMEOUT(log.events(), QStringList { "created b" }, Timeout);
}

// A watch created in a thread of its own, with its events recorded there.
struct ThreadWatch
{
    QThread thread;
    // An object that lives in the thread. Calls queued to it run there, which is how the test
    // reaches the thread's registry.
    QObject *context = nullptr;
    // Not owned: finish() leaves it alive, and the test deletes it afterwards.
    VDirWatch *watch = nullptr;
    std::unique_ptr<EventLog> log;
    QThread *signalThread = nullptr;

    // Returns once the watch exists and has its file. The blocking call keeps the referenced
    // arguments alive while the other thread uses them.
    void start(const QString &base, const QString &file)
    {
        // The thread must be running before the blocking call below, which waits for its event
        // loop.
        thread.start();
        context = new QObject;
        context->moveToThread(&thread);
        QMetaObject::invokeMethod(
                context,
                [&] {
                    watch = new VDirWatch;
                    log = std::make_unique<EventLog>(watch, base);
                    QObject::connect(watch, &VDirWatch::dirty, watch,
                            [this] { signalThread = QThread::currentThread(); });
                    watch->addFile(file);
                },
                Qt::BlockingQueuedConnection);
    }
    // Runs `f` in the thread and returns its result, which needs a type that can be
    // default-constructed. It must be called from another thread, since a blocking call to its own
    // thread would wait for itself, and before finish(), which clears the context.
    template <typename F> auto run(F f)
    {
        decltype(f()) result;
        QMetaObject::invokeMethod(
                context, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
    // Ends the thread and waits for it. A second call does nothing, so a test may call it itself
    // and again from its cleanup.
    void finish()
    {
        if (!context)
            return;
        // Posted while the thread still runs. Qt carries out pending deferred deletions when a
        // thread finishes.
        std::exchange(context, nullptr)->deleteLater();
        thread.quit();
        thread.wait();
    }
};

// Runs two watches in threads of their own and checks that stopping, entries and signals of one do
// not reach the other.
void tst_VDirWatch::twoThreads()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(writeFile(dir.filePath("one")));
    QVERIFY(writeFile(dir.filePath("two")));

    ThreadWatch one;
    ThreadWatch two;
    one.start(dir.path(), dir.filePath("one"));
    two.start(dir.path(), dir.filePath("two"));
    // Both threads are ended before the watches are deleted, because the deletion happens here, in
    // the test's thread.
    auto cleanup = qScopeGuard([&] {
        one.finish();
        two.finish();
        delete one.watch;
        delete two.watch;
    });

    // Each thread has its own registry: its own stopped state and its own entries.
    QVERIFY(one.run([&] {
        one.watch->stopScan();
        return one.watch->isStopped();
    }));
    QVERIFY(!two.run([&] { return two.watch->isStopped(); }));
    // The statistics describe the registry of the calling thread, so the text has to be made in
    // the second thread.
    QVERIFY(!two.run([&] { return statistics(*two.watch).contains(QLatin1String("one")); }));
    QVERIFY(one.run([&] {
        one.watch->startScan();
        return !one.watch->isStopped();
    }));

    QVERIFY(waitPastSecondOf(dir.filePath("one")));
    QVERIFY(writeFile(dir.filePath("one"), "changed"));
    QVERIFY(writeFile(dir.filePath("two"), "changed"));
    QTRY_COMPARE_WITH_TIMEOUT(one.log->collapsed(), QStringList { "dirty one" }, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(two.log->collapsed(), QStringList { "dirty two" }, Timeout);
    // The signal arrives in the thread that created the watch, not in the one that wrote the file.
    QCOMPARE(one.signalThread, &one.thread);
    QCOMPARE(two.signalThread, &two.thread);

    // The registry dies with its thread; the watch that outlives it is detached.
    one.finish();
    // Calls on a detached watch must return false instead of reaching for the registry that is
    // gone.
    QVERIFY(!one.watch->contains(dir.filePath("one")));
    QVERIFY(!one.watch->stopDirScan(dir.path()));
}

// Moves a watch that has a path to another thread. The path is not taken along, and the watch must
// accept it again over there.
void tst_VDirWatch::moveToThread()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString file = dir.filePath("f");
    QVERIFY(writeFile(file));

    QThread thread;
    thread.start();
    auto *context = new QObject;
    context->moveToThread(&thread);
    auto stop = qScopeGuard([&] {
        context->deleteLater();
        thread.quit();
        thread.wait();
    });

    // On the heap, because after the move it has to be deleted in the other thread.
    auto *watch = new VDirWatch;
    watch->addFile(file);
    QTest::ignoreMessage(
            QtCriticalMsg, QRegularExpression(QStringLiteral("^VDirwatch is moving its thread")));
    watch->moveToThread(&thread);
    // The path is gone as soon as moveToThread() returns, before the new thread has done anything
    // with the watch.
    QVERIFY(!watch->contains(file));

    // Once the move is complete the watch works in the new thread's registry.
    bool watchedThere = false;
    // The add is repeated until it takes effect, since the test cannot tell from here when the new
    // thread has completed the move.
    QVERIFY(QTest::qWaitFor(
            [&] {
                QMetaObject::invokeMethod(
                        context,
                        [&] {
                            watch->addFile(file);
                            watchedThere = watch->contains(file);
                        },
                        Qt::BlockingQueuedConnection);
                return watchedThere;
            },
            Timeout));
    // Deletes the watch in the thread it now belongs to, and before the guard above ends that
    // thread.
    QMetaObject::invokeMethod(
            context, [&] { delete watch; }, Qt::BlockingQueuedConnection);
}

// exists() must report the shared watch without creating it, and self() must create it once and
// return the same pointer from then on.
void tst_VDirWatch::processWideWatch()
{
    QVERIFY(!VDirWatch::exists());
    VDirWatch *self = VDirWatch::self();
    QVERIFY(self);
    QCOMPARE(VDirWatch::self(), self);
    QVERIFY(VDirWatch::exists());
    VDirWatch later;
    // The number after the dash comes from one counter, which the shared watch uses as well: a
    // watch made right after it has the next number.
    QCOMPARE(later.objectName().section(QLatin1Char('-'), 1).toInt(),
            self->objectName().section(QLatin1Char('-'), 1).toInt() + 1);
}

// Provides a QCoreApplication, whose event loop the watch needs, without asking for a display.
QTEST_GUILESS_MAIN(tst_VDirWatch)
#include "tst_vdirwatch.moc"
