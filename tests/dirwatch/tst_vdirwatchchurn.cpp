// SPDX-License-Identifier: LGPL-2.1-or-later
// Names that come and go in a followed directory leave nothing behind: after a churn of a few
// hundred thousand names the registry holds what it held before, under each method. After
// storms of changes, some lost with an overflowing inotify queue, it holds what a listing finds.

#include "dirwatchtesthelpers.h"
#include "private/vdirwatch_p.h"

#include <VDirWatch>

#include <QtCore/qfileinfo.h>
#include <QtCore/qrandom.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static constexpr int Timeout = 60000;

class tst_VDirWatchChurn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registryReturnsToItsSize_data();
    void registryReturnsToItsSize();
    void stormsAfterOverflow_data();
    void stormsAfterOverflow();
};

void tst_VDirWatchChurn::registryReturnsToItsSize_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("dirs");

    QTest::newRow("files") << 200000 << 0;
    QTest::newRow("directories") << 0 << 5000; // each one a kernel watch while it lives
}

void tst_VDirWatchChurn::registryReturnsToItsSize()
{
    QFETCH(int, files);
    QFETCH(int, dirs);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QTemporaryDir scratch;
    QVERIFY2(scratch.isValid(), qPrintable(scratch.errorString()));
    QVERIFY(writeFile(dir.filePath("kept")));

    VDirWatch watch;
    EventLog log(&watch, dir.path());
    watch.addDir(dir.path(), VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    const int paths = watch.pathCount();
    const int kernelWatches = vDirWatchKernelWatchCount();
    const QString before = statistics(watch);

    const QByteArray base = QFile::encodeName(dir.path()) + "/n";
    for (int i = 0; i < files + dirs; ++i) {
        const QByteArray name = base + QByteArray::number(i);
        if (i < files) {
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
            QVERIFY(::unlink(name.constData()) == 0);
        } else {
            QVERIFY(::mkdir(name.constData(), 0700) == 0);
            QVERIFY(::rmdir(name.constData()) == 0);
        }
        // Let the watch see some of them live, as it would under a build or an editor.
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    // The kernel's queue may have overflowed on the way; its warning is expected then.
    QStringList settledEvents;
    QVERIFY(settled(&watch, log, scratch.path(), &settledEvents, Timeout));
    QCOMPARE(watch.pathCount(), paths);
    QCOMPARE(vDirWatchKernelWatchCount(), kernelWatches);
    QCOMPARE(statistics(watch), before);

    // And it still watches.
    log.clear();
    QVERIFY(createFile(dir.filePath("late")));
    QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains(QLatin1String("created late")),
            qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
}

namespace {

// Every name below @p dir, relative to @p base, directories before what they hold.
void listTree(const QString &base, const QString &dir, QStringList *out)
{
    DIR *d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return;
    QStringList dirs;
    while (const dirent *ent = ::readdir(d)) {
        if (ent->d_name[0] == '.')
            continue;
        const QString path = dir + QLatin1Char('/') + QFile::decodeName(ent->d_name);
        struct stat buf;
        if (::lstat(QFile::encodeName(path).constData(), &buf) != 0)
            continue;
        out->append(QDir(base).relativeFilePath(path));
        if (S_ISDIR(buf.st_mode))
            dirs.append(path);
    }
    ::closedir(d);
    for (const QString &sub : std::as_const(dirs))
        listTree(base, sub, out);
}

QStringList listing(const QString &base)
{
    QStringList out;
    listTree(base, base, &out);
    out.sort();
    return out;
}

// What the watch holds that the listing lacks, and the reverse; empty when they agree.
QString registryDiff(const VDirWatch &watch, const QString &base, const QStringList &tree)
{
    QStringList missing;
    for (const QString &p : tree) {
        if (!watch.contains(base + QLatin1Char('/') + p))
            missing.append(p);
    }
    if (missing.isEmpty() && watch.pathCount() == tree.size() + 1)
        return QString();
    return QStringLiteral("not watched: %1; %2 paths watched for %3 listed\n%4")
            .arg(missing.join(QLatin1Char(' ')))
            .arg(watch.pathCount())
            .arg(tree.size() + 1)
            .arg(statistics(watch));
}

QAtomicInt overflowWarnings;
QtMessageHandler previousHandler = nullptr;

void overflowHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "vx.tessel.vdirwatch") == 0
            && message.contains(QLatin1String("queue overflowed"))) {
        overflowWarnings.ref();
        return;
    }
    previousHandler(type, context, message);
}

} // namespace

void tst_VDirWatchChurn::stormsAfterOverflow_data()
{
    // The steps a storm draws from: c creates a file, d deletes one, r renames a name (a file or
    // a directory with all below it) to another place in the tree, m makes a directory, x
    // removes one with all below it.
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<quint32>("seed");

    QTest::newRow("create") << QByteArray("c") << 1u;
    QTest::newRow("create-delete") << QByteArray("cd") << 2u;
    QTest::newRow("rename") << QByteArray("r") << 3u;
    QTest::newRow("mkdir") << QByteArray("mc") << 4u;
    QTest::newRow("mkdir-rmdir") << QByteArray("mxc") << 5u;
    QTest::newRow("rename-mkdir-rmdir") << QByteArray("rmx") << 6u;
    QTest::newRow("mix") << QByteArray("cdrmx") << 7u;
    QTest::newRow("mix-rename-heavy") << QByteArray("cdrrrmx") << 8u;
}

void tst_VDirWatchChurn::stormsAfterOverflow()
{
    QFETCH(QByteArray, steps);
    QFETCH(quint32, seed);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString base = dir.path();
    for (const char *d : { "d0/s0", "d1/s1/t1", "d2", "d3" })
        QVERIFY(QDir().mkpath(dir.filePath(d)));
    for (const char *f : { "f0", "d0/f1", "d0/s0/f2", "d1/s1/f3", "d1/s1/t1/f4", "d2/f5" })
        QVERIFY(createFile(dir.filePath(f)));

    VDirWatch watch;
    watch.addDir(base, VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    const bool inotify = watch.internalMethod() == VDirWatch::INotify;
    // A queue of three events: nearly every batch of the storm overflows.
    vDirWatchSetINotifyReadLimit(3);
    auto restore = qScopeGuard([] { vDirWatchSetINotifyReadLimit(-1); });
    overflowWarnings.storeRelaxed(0);
    previousHandler = qInstallMessageHandler(overflowHandler);
    auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(previousHandler); });

    QRandomGenerator random(seed);
    const auto pick = [&random](const QStringList &from) {
        return from.isEmpty() ? QString() : from.at(random.bounded(int(from.size())));
    };
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < 30; ++i) {
            const QStringList tree = listing(base);
            QStringList files;
            QStringList dirs { QString() };
            for (const QString &p : tree)
                (QFileInfo(dir.filePath(p)).isDir() ? dirs : files).append(p);
            const auto fresh = [&] {
                const QString parent = pick(dirs);
                const QString name = QStringLiteral("n%1").arg(random.bounded(40));
                return parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
            };
            const char step = steps.at(random.bounded(int(steps.size())));
            switch (step) {
            case 'c':
                createFile(dir.filePath(fresh()));
                break;
            case 'd':
                if (!files.isEmpty())
                    QFile::remove(dir.filePath(pick(files)));
                break;
            case 'r': {
                const QString from = pick(tree);
                const QString to = fresh();
                // Never into itself, nor over a name that is there.
                if (!from.isEmpty() && !to.startsWith(from + QLatin1Char('/'))
                        && !QFileInfo::exists(dir.filePath(to)))
                    QFile::rename(dir.filePath(from), dir.filePath(to));
                break;
            }
            case 'm':
                QDir().mkdir(dir.filePath(fresh()));
                break;
            case 'x': {
                const QString victim = pick(dirs);
                if (!victim.isEmpty())
                    QDir(dir.filePath(victim)).removeRecursively();
                break;
            }
            }
        }
        // Some batches are read while the storm goes on, some after it.
        if (round % 3 != 2)
            QCoreApplication::processEvents();
    }

    const QStringList tree = listing(base);
    QTRY_VERIFY2_WITH_TIMEOUT(registryDiff(watch, base, tree).isEmpty(),
            qPrintable(registryDiff(watch, base, tree)), Timeout);
    if (inotify)
        QVERIFY(overflowWarnings.loadRelaxed() > 0);

    // The rescans left every directory watched: a name made in the deepest one is reported.
    vDirWatchSetINotifyReadLimit(-1);
    EventLog log(&watch, base);
    QString deepest;
    for (const QString &p : tree) {
        if (QFileInfo(dir.filePath(p)).isDir()
                && p.count(QLatin1Char('/')) >= deepest.count(QLatin1Char('/')))
            deepest = p;
    }
    const QString late =
            deepest.isEmpty() ? QStringLiteral("late") : deepest + QStringLiteral("/late");
    QVERIFY(createFile(dir.filePath(late)));
    QTRY_VERIFY2_WITH_TIMEOUT(log.events().contains(QLatin1String("created ") + late),
            qPrintable(log.events().join(QStringLiteral(", "))), Timeout);
}

QTEST_GUILESS_MAIN(tst_VDirWatchChurn)
#include "tst_vdirwatchchurn.moc"
