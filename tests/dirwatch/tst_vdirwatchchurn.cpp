// SPDX-License-Identifier: LGPL-2.1-or-later
// Names that come and go in a followed directory leave nothing behind: after a churn of a few
// hundred thousand names the registry holds what it held before, under each method.

#include "dirwatchtesthelpers.h"
#include "private/vdirwatch_p.h"

#include <VDirWatch>

#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <fcntl.h>
#include <unistd.h>

static constexpr int Timeout = 60000;

class tst_VDirWatchChurn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registryReturnsToItsSize_data();
    void registryReturnsToItsSize();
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

QTEST_GUILESS_MAIN(tst_VDirWatchChurn)
#include "tst_vdirwatchchurn.moc"
