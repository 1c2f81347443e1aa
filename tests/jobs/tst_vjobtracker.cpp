// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testjob.h"

#include <VJobTrackerInterface>
#include <VJobUiDelegate>

#include <QtCore/qpointer.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

// Counts what reaches the tracker's hooks; optionally keeps the connections on finish.
class RecordingTracker : public VJobTrackerInterface
{
    Q_OBJECT
public:
    // When true, unregisterJob() only records the call, so the connections made by registerJob()
    // outlive it.
    bool keepConnections = false;
    QStringList calls;
    // Written in the tracker's thread and polled from the test's thread, hence atomic. The calls
    // list has no such protection and may be read across threads only after the tracker's thread
    // has ended.
    std::atomic<QThread *> totalAmountThread { nullptr };

    void unregisterJob(VJob *job) override
    {
        // Recorded before the base class runs, so the entry shows up whether or not the call is
        // passed on.
        calls << QStringLiteral("unregister");
        if (!keepConnections)
            VJobTrackerInterface::unregisterJob(job);
    }

protected:
    void finished(VJob *) override { calls << QStringLiteral("finished"); }
    void suspended(VJob *) override { calls << QStringLiteral("suspended"); }
    void infoMessage(VJob *, const QString &m) override { calls << QStringLiteral("info:") + m; }
    void totalAmount(VJob *, VJob::Unit, qulonglong a) override
    {
        // Stored before the entry is appended, so a reader that sees this pointer cannot yet count
        // on finding the entry in calls.
        totalAmountThread = QThread::currentThread();
        calls << QStringLiteral("total:%1").arg(a);
    }
    void processedAmount(VJob *, VJob::Unit, qulonglong a) override
    {
        calls << QStringLiteral("processed:%1").arg(a);
    }
    void percent(VJob *, unsigned long p) override { calls << QStringLiteral("percent:%1").arg(p); }
    void speed(VJob *, unsigned long v) override { calls << QStringLiteral("speed:%1").arg(v); }
};

class RecordingDelegate : public VJobUiDelegate
{
    Q_OBJECT
public:
    using VJobUiDelegate::VJobUiDelegate;
    int errorsShown = 0;
    QStringList warnings;
    void showErrorMessage() override
    {
        // Counts calls, not visible messages: the base class may stay silent, as the killed row of
        // delegateShowsErrors_data() expects.
        ++errorsShown;
        VJobUiDelegate::showErrorMessage();
    }

protected:
    // The base class is not called, so a warning ends up in the list and nowhere else.
    void slotWarning(VJob *, const QString &message) override { warnings << message; }
};

// Emits the signals directly, so a test can send a warning or a message without running a job.
class WarningJob : public TestJob
{
    Q_OBJECT
public:
    void sendWarning(const QString &m) { Q_EMIT warning(this, m); }
    void sendInfo(const QString &m) { Q_EMIT infoMessage(this, m); }
};

class tst_VJobTracker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trackerReceivesProgress_data();
    void trackerReceivesProgress();
    void finishedNeedsUnregisterOverride_data();
    void finishedNeedsUnregisterOverride();
    void unregisterRemovesForeignConnections();
    void queuedDeliveryAcrossThreads();
    void delegateFlags_data();
    void delegateFlags();
    void delegateShowsErrors_data();
    void delegateShowsErrors();
    void delegateWarnings();
    void delegateReattachment();
    void delegateReplacedAndDeleted();
};

void tst_VJobTracker::trackerReceivesProgress_data()
{
    QTest::addColumn<int>("registrations");
    QTest::newRow("registered once") << 1;
    // A second registration is a no-op: each update still arrives once.
    QTest::newRow("registered twice") << 2;
    QTest::newRow("registered three times") << 3;
}

void tst_VJobTracker::trackerReceivesProgress()
{
    QFETCH(int, registrations);
    RecordingTracker tracker;
    WarningJob job;
    job.setAutoDelete(false);
    for (int i = 0; i < registrations; ++i)
        tracker.registerJob(&job);
    job.setTotalAmount(VJob::Bytes, 4);
    job.setProcessedAmount(VJob::Bytes, 1);
    job.emitSpeed(9);
    job.suspend();
    job.sendInfo(QStringLiteral("hi"));
    QCOMPARE(tracker.calls,
            (QStringList { QStringLiteral("total:4"), QStringLiteral("processed:1"),
                    QStringLiteral("percent:25"), QStringLiteral("speed:9"),
                    QStringLiteral("suspended"), QStringLiteral("info:hi") }));
}

void tst_VJobTracker::finishedNeedsUnregisterOverride_data()
{
    QTest::addColumn<bool>("keepConnections");
    QTest::addColumn<int>("registrations");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("base unregister") << false << 1 << QStringList { QStringLiteral("unregister") };
    QTest::newRow("overridden unregister")
            << true << 1
            << QStringList { QStringLiteral("unregister"), QStringLiteral("finished") };
    QTest::newRow("overridden unregister, registered twice")
            << true << 2
            << QStringList { QStringLiteral("unregister"), QStringLiteral("finished") };
}

void tst_VJobTracker::finishedNeedsUnregisterOverride()
{
    QFETCH(bool, keepConnections);
    QFETCH(int, registrations);
    QFETCH(QStringList, calls);
    RecordingTracker tracker;
    tracker.keepConnections = keepConnections;
    TestJob job;
    job.setAutoDelete(false);
    for (int i = 0; i < registrations; ++i)
        tracker.registerJob(&job);
    job.emitResult();
    QCOMPARE(tracker.calls, calls);
}

void tst_VJobTracker::unregisterRemovesForeignConnections()
{
    RecordingTracker tracker;
    TestJob job;
    job.setAutoDelete(false);
    int own = 0;
    // Passing the tracker as context makes it the receiver of this connection, although the
    // tracker did not make it. Unregistering is expected to drop it as well, so own stays 0 even
    // though the job later moves from nothing to 1 of 2.
    connect(&job, &VJob::percentChanged, &tracker, [&own] { ++own; });
    tracker.registerJob(&job);
    tracker.unregisterJob(&job);
    // Drops the "unregister" entry recorded by the call above, so that the final check sees only
    // what arrives afterwards.
    tracker.calls.clear();
    job.setTotalAmount(VJob::Bytes, 2);
    job.setProcessedAmount(VJob::Bytes, 1);
    QCOMPARE(own, 0);
    QVERIFY(tracker.calls.isEmpty());
}

void tst_VJobTracker::queuedDeliveryAcrossThreads()
{
    // The tracker registers the meta-types that queued job signals carry.
    RecordingTracker tracker;
    QThread thread;
    // From here on the tracker and the job belong to different threads, so the job's signals are
    // queued and the hooks run in the tracker's thread.
    tracker.moveToThread(&thread);
    thread.start();
    TestJob job;
    job.setAutoDelete(false);
    tracker.registerJob(&job);
    job.setTotalAmount(VJob::Files, 3);
    // Delivery is asynchronous, so the check is repeated until the hook has stored its thread or
    // the time runs out.
    QTRY_COMPARE(tracker.totalAmountThread.load(), &thread);
    // quit() lets a running hook return before the event loop ends, and wait() joins the thread.
    // Only then is it sound to read calls from this thread.
    thread.quit();
    thread.wait();
    QCOMPARE(tracker.calls, QStringList { QStringLiteral("total:3") });
    tracker.moveToThread(QThread::currentThread());
}

void tst_VJobTracker::delegateFlags_data()
{
    QTest::addColumn<VJobUiDelegate::Flags>("flags");
    QTest::addColumn<bool>("errors");
    // The rows wrap the enumerators in Flags because streamed values must have exactly the type
    // given to addColumn().
    QTest::newRow("none") << VJobUiDelegate::Flags(VJobUiDelegate::NoAutoHandling) << false;
    QTest::newRow("errors") << VJobUiDelegate::Flags(VJobUiDelegate::AutoErrorHandling) << true;
    QTest::newRow("warnings") << VJobUiDelegate::Flags(VJobUiDelegate::AutoWarningHandling)
                              << false;
}

void tst_VJobTracker::delegateFlags()
{
    QFETCH(VJobUiDelegate::Flags, flags);
    QFETCH(bool, errors);
    VJobUiDelegate delegate(flags);
    QCOMPARE(delegate.isAutoErrorHandlingEnabled(), errors);
    QVERIFY(delegate.isAutoWarningHandlingEnabled()); // on in every case
}

void tst_VJobTracker::delegateShowsErrors_data()
{
    QTest::addColumn<bool>("autoErrors");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("warningLogged");
    // An ordinary error leads to one call of showErrorMessage() and one logged warning.
    QTest::newRow("failure shown") << true << 5 << 1 << true;
    // Error 1 still reaches showErrorMessage(), so shown is 1, but no log message is announced for
    // it.
    QTest::newRow("killed: called, silent") << true << 1 << 1 << false;
    QTest::newRow("success") << true << 0 << 0 << false;
    // The same error 5 as in the first row: without the flag, showErrorMessage() is not even
    // called.
    QTest::newRow("auto off") << false << 5 << 0 << false;
}

void tst_VJobTracker::delegateShowsErrors()
{
    QFETCH(bool, autoErrors);
    QFETCH(int, error);
    QFETCH(int, shown);
    QFETCH(bool, warningLogged);
    TestJob job;
    job.setAutoDelete(false);
    auto *delegate = new RecordingDelegate(
            autoErrors ? VJobUiDelegate::AutoErrorHandling : VJobUiDelegate::NoAutoHandling);
    // The job becomes the delegate's parent, as checked below, so the test must not delete the
    // delegate itself.
    job.setUiDelegate(delegate);
    QCOMPARE(job.uiDelegate(), delegate);
    QCOMPARE(delegate->parent(), &job);
    // Must be announced before finish(). The test also fails if the message never comes, so this
    // checks the output too. The quotes are part of the logged text.
    if (warningLogged)
        QTest::ignoreMessage(QtWarningMsg, "\"disk on fire\"");
    job.finishError = error;
    job.finishText = QStringLiteral("disk on fire");
    job.finish();
    QCOMPARE(delegate->errorsShown, shown);
}

void tst_VJobTracker::delegateWarnings()
{
    WarningJob job;
    job.setAutoDelete(false);
    auto *delegate = new RecordingDelegate;
    delegate->setAutoWarningHandlingEnabled(false); // the flag is for subclasses only
    job.setUiDelegate(delegate);
    // The warning is expected in slotWarning() although automatic handling was switched off above.
    job.sendWarning(QStringLiteral("low space"));
    QCOMPARE(delegate->warnings, QStringList { QStringLiteral("low space") });
}

void tst_VJobTracker::delegateReattachment()
{
    TestJob first;
    TestJob second;
    first.setAutoDelete(false);
    second.setAutoDelete(false);
    auto *delegate = new RecordingDelegate;
    auto *other = new RecordingDelegate;
    first.setUiDelegate(delegate);
    second.setUiDelegate(other);

    const QRegularExpression warning(QStringLiteral(
            "^Trying to attach UI delegate: .* to job .* but this delegate is already attached to "
            "a different job .*"));
    // Each call covers a single message, so the second refusal below needs its own.
    QTest::ignoreMessage(QtWarningMsg, warning);
    // A refused delegate changes nothing on either side: the second job keeps the one it had, and
    // the delegate stays with the first job.
    second.setUiDelegate(delegate);
    QCOMPARE(second.uiDelegate(), other);
    QCOMPARE(delegate->job(), &first);

    QTest::ignoreMessage(QtWarningMsg, warning);
    first.setUiDelegate(delegate); // the same job again is refused too
    QCOMPARE(first.uiDelegate(), delegate);
}

void tst_VJobTracker::delegateReplacedAndDeleted()
{
    // On the heap because the last step deletes the job while the test still watches its delegate.
    auto *job = new TestJob;
    job->setAutoDelete(false);
    // A QPointer turns null when its object is destroyed, which is how the checks below see the
    // deletion.
    QPointer<RecordingDelegate> first = new RecordingDelegate;
    job->setUiDelegate(first);
    QPointer<RecordingDelegate> second = new RecordingDelegate;
    // Replacing a delegate deletes the old one at once; no event loop runs before the check.
    job->setUiDelegate(second);
    QVERIFY(!first);
    QCOMPARE(job->uiDelegate(), second.data());
    // Null removes the delegate and deletes it, leaving the job free to take another.
    job->setUiDelegate(nullptr);
    QVERIFY(!second);
    QPointer<RecordingDelegate> third = new RecordingDelegate;
    job->setUiDelegate(third);
    delete job;
    QVERIFY(!third);
}

QTEST_GUILESS_MAIN(tst_VJobTracker)
#include "tst_vjobtracker.moc"
