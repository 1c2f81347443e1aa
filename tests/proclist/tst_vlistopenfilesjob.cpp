// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qprocess.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <VListOpenFilesJob>

using VProcessList::VProcessInfo;

class tst_VListOpenFilesJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void findsChildHoldingFile();
    void emptyDirectory();
    void errors_data();
    void errors();
    void lsofOutput();
    void lsofFailures_data();
    void lsofFailures();
    void optionLikeDirectory_data();
    void optionLikeDirectory();
    void autoDeletes();
};

// QtTest runs no other slot once initTestCase() has failed, so a machine without lsof gives this
// one message.
void tst_VListOpenFilesJob::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("lsof")).isEmpty())
        QFAIL("lsof is a dependency of these tests and of the job");
}

// Two sleep processes hold a file as standard input, one directly in the directory and one a level
// below; the job must report the first and leave out the second.
void tst_VListOpenFilesJob::findsChildHoldingFile()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString held = dir.filePath(QStringLiteral("held.txt"));
    const QString nested = dir.filePath(QStringLiteral("sub/nested.txt"));
    // Both files must exist before the children start: QProcess opens them for reading and fails
    // to start otherwise.
    for (const QString &path : { held, nested }) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QProcess direct;
    QProcess inSubDirectory;
    // A failed check returns early, so the guard ends the sleeps on every way out. It is declared
    // after the processes and the directory and therefore runs before they are destroyed.
    const auto stop = qScopeGuard([&] {
        for (QProcess *p : { &direct, &inSubDirectory }) {
            p->kill();
            p->waitForFinished();
        }
    });
    direct.setStandardInputFile(held);
    direct.start(sleep, { QStringLiteral("1000") });
    inSubDirectory.setStandardInputFile(nested);
    inSubDirectory.start(sleep, { QStringLiteral("1001") });
    QVERIFY(direct.waitForStarted());
    QVERIFY(inSubDirectory.waitForStarted());
    // Wait until the children run sleep, so lsof sees them under their own name.
    QTRY_COMPARE(VProcessList::processInfo(direct.processId()).name(), QStringLiteral("sleep"));

    auto *job = new VListOpenFilesJob(dir.path());
    job->setAutoDelete(false);
    const auto cleanup = qScopeGuard([job] { delete job; });
    // The spy must be connected before start(), because a job may emit its result before start()
    // returns, as autoDeletes() shows.
    QSignalSpy result(job, &VJob::result);
    job->start();
    QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 60000);
    QCOMPARE(job->error(), 0);
    QVERIFY(job->errorText().isEmpty());

    const QList<VProcessInfo> found = job->processInfoList();
    // Look the child up by pid, since unrelated processes may have the directory open as well.
    const auto it = std::find_if(found.cbegin(), found.cend(),
            [&](const VProcessInfo &info) { return info.pid() == direct.processId(); });
    QVERIFY2(it != found.cend(), "the child holding a file was not found");
    QCOMPARE(it->name(), QStringLiteral("sleep"));
    // QProcess passes the program path as the first argument, so the command starts with the full
    // path while the name is just "sleep".
    QCOMPARE(it->command(), sleep + QStringLiteral(" 1000"));
    for (const VProcessInfo &info : found)
        QVERIFY2(info.pid() != inSubDirectory.processId(), "+d must not descend");
}

// Leaves auto-deletion at its default. The missing directory ends the job inside start(), so the
// result is counted without running the event loop.
void tst_VListOpenFilesJob::autoDeletes()
{
    QPointer<VListOpenFilesJob> job = new VListOpenFilesJob(QStringLiteral("/nonexistent/dir"));
    QSignalSpy result(job.data(), &VJob::result);
    job->start();
    QCOMPARE(result.count(), 1);
    // QPointer turns null when the job is destroyed; QTRY_VERIFY runs the event loop meanwhile,
    // which a deferred deletion needs.
    QTRY_VERIFY(job.isNull());
}

void tst_VListOpenFilesJob::emptyDirectory()
{
    // lsof exits with 1 when nothing is open: that is an empty result, not an error.
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    auto *job = new VListOpenFilesJob(dir.path());
    job->setAutoDelete(false);
    const auto cleanup = qScopeGuard([job] { delete job; });
    QVERIFY(job->exec());
    QCOMPARE(job->error(), 0);
    QVERIFY(job->processInfoList().isEmpty());
}

// Runs the job with PATH set to a directory holding only a "lsof" with the given script body
// (none when null), so the job's view of lsof is under the test's control.
static VListOpenFilesJob *runWithFakeLsof(
        QTemporaryDir &bin, const QByteArray &script, const QString &path)
{
    if (!script.isNull()) {
        // The file is closed at the end of this block. Linux refuses to execute a file that is
        // still open for writing.
        QFile lsof(bin.filePath(QStringLiteral("lsof")));
        if (!lsof.open(QIODevice::WriteOnly) || lsof.write(script) != script.size())
            return nullptr;
        lsof.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray savedPath = qgetenv("PATH");
    // PATH has two entries so that the error text can be checked for the whole variable. With
    // nothing else reachable, the scripts name /bin/sh in full and use shell builtins.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/nonexistent/bin");
    auto *job = new VListOpenFilesJob(path);
    job->setAutoDelete(false);
    // exec() returns only when the job has ended, so PATH can be restored right after it. The
    // caller owns the returned job.
    job->exec();
    qputenv("PATH", savedPath);
    return job;
}

void tst_VListOpenFilesJob::errors_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("missingDirectory");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text"); // %1: the directory, %2: PATH

    QTest::newRow("missing directory")
            << QByteArray("#!/bin/sh\necho 1\n") << true << 111 << "Path %1 doesn't exist";
    QTest::newRow("lsof not in PATH")
            << QByteArray() << false << 102 << "Could not find lsof executable in PATH: %2";
    // The file is found and executable but its interpreter is missing. The last digit of the text
    // matches QProcess::FailedToStart (0), in the next row QProcess::Crashed (1).
    QTest::newRow("lsof fails to start") << QByteArray("#!/nonexistent/interpreter\n") << false
                                         << 102 << "Failed to execute `lsof'. Error code 0";
    // Prints a pid before it kills itself; errors() still expects an empty list, so output of a
    // crashed lsof must not be used.
    QTest::newRow("lsof crashes") << QByteArray("#!/bin/sh\necho 1\nkill -SEGV $$\n") << false
                                  << 102 << "Failed to execute `lsof'. Error code 1";
}

void tst_VListOpenFilesJob::errors()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, missingDirectory);
    QFETCH(int, error);
    QFETCH(QString, text);
    QTemporaryDir bin;
    QVERIFY2(bin.isValid(), qPrintable(bin.errorString()));
    const QString path = missingDirectory ? bin.filePath(QStringLiteral("nowhere")) : bin.path();
    VListOpenFilesJob *job = runWithFakeLsof(bin, script, path);
    QVERIFY(job);
    const auto cleanup = qScopeGuard([job] { delete job; });
    QCOMPARE(job->error(), error);
    text.replace(QLatin1String("%1"), path)
            .replace(QLatin1String("%2"), bin.path() + QStringLiteral(":/nonexistent/bin"));
    QCOMPARE(job->errorText(), text);
    QVERIFY(job->processInfoList().isEmpty());
}

void tst_VListOpenFilesJob::lsofOutput()
{
    // Only non-zero integers count; records of ended processes are kept (invalid).
    QTemporaryDir bin;
    QVERIFY2(bin.isValid(), qPrintable(bin.errorString()));
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    // The output splits into 1, abc, 0, 4194305 and this process's pid. Dropping abc and 0 leaves
    // the three records checked below, in output order.
    const QByteArray script =
            "#!/bin/sh\nprintf '1\\n' ; printf '  abc 0 4194305\\t" + self + "\\n'\n";
    VListOpenFilesJob *job = runWithFakeLsof(bin, script, bin.path());
    QVERIFY(job);
    const auto cleanup = qScopeGuard([job] { delete job; });
    QCOMPARE(job->error(), 0);
    const QList<VProcessInfo> found = job->processInfoList();
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.at(0).pid(), qint64(1));
    // 4194305 is one above the highest pid Linux can give out, so no process can match it.
    QVERIFY(!found.at(1).isValid());
    QCOMPARE(found.at(2).pid(), QCoreApplication::applicationPid());
    // The name has 21 characters, more than the 15 the kernel keeps in stat, so it must arrive
    // uncut.
    QCOMPARE(found.at(2).name(), QStringLiteral("tst_vlistopenfilesjob"));
}

void tst_VListOpenFilesJob::lsofFailures_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing open") << QByteArray("#!/bin/sh\nexit 1\n") << 0 << "";
    QTest::newRow("warnings only") << QByteArray(
            "#!/bin/sh\necho 'lsof: WARNING: cannot stat() fuse file system "
            "/run/x' >&2\necho '      Output information may be incomplete.' "
            ">&2\nexit 1\n") << 0 << "";
    QTest::newRow("usage error") << QByteArray(
            "#!/bin/sh\necho 'lsof: unknown option: -x' >&2\necho ' usage: "
            "[-?ab]' >&2\nexit 1\n")
                                 << 102 << "`lsof' failed: lsof: unknown option: -x";
    QTest::newRow("message with success")
            << QByteArray("#!/bin/sh\necho 'odd' >&2\necho 7\n") << 0 << "";
}

void tst_VListOpenFilesJob::lsofFailures()
{
    QFETCH(QByteArray, script);
    QFETCH(int, error);
    QFETCH(QString, text);
    QTemporaryDir bin;
    QVERIFY2(bin.isValid(), qPrintable(bin.errorString()));
    VListOpenFilesJob *job = runWithFakeLsof(bin, script, bin.path());
    QVERIFY(job);
    const auto cleanup = qScopeGuard([job] { delete job; });
    QCOMPARE(job->error(), error);
    QCOMPARE(job->errorText(), text);
}

void tst_VListOpenFilesJob::optionLikeDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("minus") << "-x";
    QTest::newRow("plus") << "+y";
    QTest::newRow("plus d") << "+d";
}

// A relative directory that looks like an option is still the directory, for the real lsof.
void tst_VListOpenFilesJob::optionLikeDirectory()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(QDir(dir.path()).mkdir(name));
    const QString held = dir.filePath(name + QStringLiteral("/held.txt"));
    {
        QFile f(held);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QProcess holder;
    const auto stop = qScopeGuard([&] {
        holder.kill();
        holder.waitForFinished();
    });
    holder.setStandardInputFile(held);
    holder.start(
            QStandardPaths::findExecutable(QStringLiteral("sleep")), { QStringLiteral("1000") });
    QVERIFY(holder.waitForStarted());
    QTRY_COMPARE(VProcessList::processInfo(holder.processId()).name(), QStringLiteral("sleep"));

    const QString savedCwd = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(savedCwd); });
    QVERIFY(QDir::setCurrent(dir.path()));
    auto *job = new VListOpenFilesJob(name);
    job->setAutoDelete(false);
    const auto cleanup = qScopeGuard([job] { delete job; });
    QVERIFY2(job->exec(), qPrintable(job->errorText()));
    const QList<VProcessInfo> found = job->processInfoList();
    QVERIFY2(std::any_of(found.cbegin(), found.cend(),
                     [&](const VProcessInfo &info) { return info.pid() == holder.processId(); }),
            "the process holding a file in the directory was not found");
}

QTEST_GUILESS_MAIN(tst_VListOpenFilesJob)
#include "tst_vlistopenfilesjob.moc"
