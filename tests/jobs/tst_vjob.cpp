// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testjob.h"
#include "private/vjob_p.h"

#include <QtCore/qpointer.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <limits>

// Records the order in which a job's signals arrive, and what the job looked like then.
struct SignalLog
{
    // The two lists grow together, so entry i of errorsSeen is the error code the job had when
    // event i arrived.
    QStringList events;
    QList<int> errorsSeen;

    // The handlers hold a pointer to this log and stay connected for the job's whole life, so the
    // log has to outlive the job or at least its last signal.
    void attach(VJob *job)
    {
        QObject::connect(job, &VJob::finished, [this](VJob *j) {
            events << QStringLiteral("finished");
            errorsSeen << j->error();
        });
        QObject::connect(job, &VJob::result, [this](VJob *j) {
            events << QStringLiteral("result");
            errorsSeen << j->error();
        });
    }
};

// Jobs on the stack switch auto-delete off, because a finished job otherwise schedules its own
// delete. Jobs made with new are mostly watched through a QPointer, which shows whether and when
// they were deleted.
class tst_VJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emitResultOnce();
    void kill_data();
    void kill();
    void killRefused();
    void killWhenDoKillFinishes();
    void killFinishedJob();
    void deleteRunningJob();
    void execSynchronousFinish_data();
    void execSynchronousFinish();
    void execQueuedFinish();
    void execQuitsBeforeSignals();
    void suspendResume();
    void amountsAndSizes();
    void equalAmountsEmitNothing();
    void otherUnitEmitsAmountOnly();
    void percentage_data();
    void percentage();
    void invalidUnit_data();
    void invalidUnit();
    void speedResetsToZero();
    void metaObjectInterface();
    void deleteInOwnSignal_data();
    void deleteInOwnSignal();
    void errorString_data();
    void errorString();
};

void tst_VJob::emitResultOnce()
{
    auto *job = new TestJob;
    SignalLog log;
    log.attach(job);
    QPointer<TestJob> guard(job);
    job->emitResult();
    // The second call has to do nothing, so the log holds one finished followed by one result.
    job->emitResult();
    QCOMPARE(log.events, (QStringList { QStringLiteral("finished"), QStringLiteral("result") }));
    QVERIFY(job->isFinished());
    QVERIFY(guard); // deletion is deferred to the event loop
    QTRY_VERIFY(!guard);
}

void tst_VJob::kill_data()
{
    QTest::addColumn<VJob::KillVerbosity>("verbosity");
    QTest::addColumn<QStringList>("events");
    // A quiet kill holds back only the result. The finished signal still goes out, so code that
    // tracks running jobs does not miss the end.
    QTest::newRow("quietly") << VJob::Quietly << QStringList { QStringLiteral("finished") };
    QTest::newRow("emit-result") << VJob::EmitResult
                                 << QStringList { QStringLiteral("finished"),
                                        QStringLiteral("result") };
}

void tst_VJob::kill()
{
    QFETCH(VJob::KillVerbosity, verbosity);
    QFETCH(QStringList, events);
    auto *job = new TestJob;
    QPointer<TestJob> guard(job);
    SignalLog log;
    log.attach(job);
    job->start();
    // The job's finish mode is Never, so start() leaves it running and the kill is what ends it.
    QVERIFY(job->kill(verbosity));
    QCOMPARE(log.events, events);
    // The error code is set before any signal goes out.
    for (int e : std::as_const(log.errorsSeen))
        QCOMPARE(e, int(VJob::JobKilledError));
    QCOMPARE(job->error(), int(VJob::JobKilledError));
    // Killing leads to auto-delete just as a normal finish does.
    QTRY_VERIFY(!guard);
}

void tst_VJob::killRefused()
{
    SignalLog log; // outlives the job, whose destructor may still signal
    TestJob job;
    job.setAutoDelete(false);
    job.acceptKill = false;
    log.attach(&job);
    // A refusal by doKill() leaves the job as it was: still running, with no error and no signal
    // sent.
    QVERIFY(!job.kill(VJob::EmitResult));
    QVERIFY(log.events.isEmpty());
    QCOMPARE(job.error(), 0);
    QVERIFY(!job.isFinished());
}

void tst_VJob::killWhenDoKillFinishes()
{
    SignalLog log; // outlives the job, whose destructor may still signal
    TestJob job;
    job.setAutoDelete(false);
    job.emitResultInKill = true;
    log.attach(&job);
    // doKill() has already set error 42 and sent both signals when it returns true. kill() must
    // notice this, or it would signal a second time and replace 42 with JobKilledError.
    QVERIFY(job.kill(VJob::EmitResult));
    QCOMPARE(log.events, (QStringList { QStringLiteral("finished"), QStringLiteral("result") }));
    QCOMPARE(job.error(), 42); // the subclass's code stands
}

void tst_VJob::killFinishedJob()
{
    TestJob job;
    job.setAutoDelete(false);
    job.emitResult();
    // Killing a finished job counts as success, but doKill() is not called and the error stays 0.
    QVERIFY(job.kill());
    QCOMPARE(job.killCalls, 0);
    QCOMPARE(job.error(), 0);
}

void tst_VJob::deleteRunningJob()
{
    auto *job = new TestJob;
    SignalLog log;
    log.attach(job);
    job->start();
    // The destructor of a running job emits finished but no result, as there is none to report.
    delete job;
    QCOMPARE(log.events, QStringList { QStringLiteral("finished") });
}

void tst_VJob::execSynchronousFinish_data()
{
    QTest::addColumn<bool>("autoDelete");
    QTest::newRow("auto-delete") << true;
    QTest::newRow("no-auto-delete") << false;
}

void tst_VJob::execSynchronousFinish()
{
    QFETCH(bool, autoDelete);
    auto *job = new TestJob;
    job->setAutoDelete(autoDelete);
    // The job ends inside start(), before exec() would have to wait for anything, so exec() must
    // see that it is already finished instead of waiting for a signal that has passed.
    job->finishMode = TestJob::Finish::Synchronously;
    job->finishError = 7;
    QPointer<TestJob> guard(job);
    QVERIFY(!job->exec());
    QVERIFY(!job->isStartedWithExec());
    QVERIFY(!job->isAutoDelete()); // exec() leaves auto-delete off
    // exec() switched auto-delete off to keep the job readable after it returns, but the caller's
    // wish still counts: once events are handled, the job is gone exactly when auto-delete was on
    // before.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCOMPARE(guard.isNull(), autoDelete);
    delete guard.data();
}

void tst_VJob::execQueuedFinish()
{
    auto *job = new TestJob;
    job->finishMode = TestJob::Finish::Queued;
    QPointer<TestJob> guard(job);
    QVERIFY(job->exec());
    // Here exec() really had to wait, and the flag stays set after it returns; in the synchronous
    // case above it ends up false.
    QVERIFY(job->isStartedWithExec());
    QVERIFY(guard); // not deleted inside exec()
    QTRY_VERIFY(!guard);
}

void tst_VJob::execQuitsBeforeSignals()
{
    // A result handler that spins its own loop must not keep exec() from returning.
    TestJob job;
    job.setAutoDelete(false);
    job.finishMode = TestJob::Finish::Queued;
    bool loopRecordedAtResult = true;
    // Reads the private loop pointer while the result is being delivered. It has to be set at that
    // moment and null again after exec() has returned.
    connect(&job, &VJob::result, this,
            [&](VJob *) { loopRecordedAtResult = job.d_ptr->eventLoop != nullptr; });
    QVERIFY(job.exec());
    QVERIFY(loopRecordedAtResult);
    QVERIFY(!job.d_ptr->eventLoop);
}

void tst_VJob::suspendResume()
{
    TestJob job;
    job.setAutoDelete(false);
    QSignalSpy suspended(&job, &VJob::suspended);
    QSignalSpy resumed(&job, &VJob::resumed);
    QVERIFY(!job.resume()); // not suspended
    QVERIFY(job.suspend());
    QVERIFY(job.isSuspended());
    QVERIFY(!job.suspend()); // already suspended
    QCOMPARE(suspended.count(), 1);
    // A refused resume has to leave the job suspended and emit nothing, so the later successful
    // one is the only one counted.
    job.acceptSuspend = false;
    QVERIFY(!job.resume());
    QVERIFY(job.isSuspended());
    job.acceptSuspend = true;
    QVERIFY(job.resume());
    QCOMPARE(resumed.count(), 1);
    QVERIFY(!job.isSuspended());
}

void tst_VJob::amountsAndSizes()
{
    TestJob job;
    job.setAutoDelete(false);
    QSignalSpy totalChanged(&job, &VJob::totalAmountChanged);
    QSignalSpy processedChanged(&job, &VJob::processedAmountChanged);
    QSignalSpy processedSize(&job, &VJob::processedSize);
    QSignalSpy percent(&job, &VJob::percentChanged);

    job.setTotalAmount(VJob::Bytes, 0); // already 0
    QCOMPARE(totalChanged.count(), 0);
    // The total is still 0, so the amount signals go out but no percentage can be worked out.
    job.setProcessedAmount(VJob::Bytes, 10);
    QCOMPARE(processedChanged.count(), 1);
    QCOMPARE(processedSize.count(), 1);
    QCOMPARE(processedSize.at(0).at(1).toULongLong(), 10ULL);
    QCOMPARE(percent.count(), 0); // total 0: no percentage

    // Setting the total also recomputes the percentage, from the 10 bytes stored earlier: 10 * 100
    // / 40 = 25.
    job.setTotalAmount(VJob::Bytes, 40);
    QCOMPARE(percent.count(), 1);
    QCOMPARE(job.percent(), 25UL);
    QCOMPARE(job.processedAmount(VJob::Bytes), 10ULL);
    QCOMPARE(job.totalAmount(VJob::Bytes), 40ULL);
}

void tst_VJob::equalAmountsEmitNothing()
{
    TestJob job;
    job.setAutoDelete(false);
    job.setTotalAmount(VJob::Bytes, 100);
    job.setProcessedAmount(VJob::Bytes, 50);
    // The spies are created after the first amounts were set, so they count only what the repeated
    // values cause. The stored percentage is already 50, since 50 of 100 bytes are done.
    QSignalSpy processedChanged(&job, &VJob::processedAmountChanged);
    QSignalSpy processedSize(&job, &VJob::processedSize);
    QSignalSpy percent(&job, &VJob::percentChanged);
    job.setProcessedAmount(VJob::Bytes, 50);
    job.setPercent(50);
    QCOMPARE(processedChanged.count(), 0);
    QCOMPARE(processedSize.count(), 0);
    QCOMPARE(percent.count(), 0);
}

void tst_VJob::otherUnitEmitsAmountOnly()
{
    TestJob job;
    job.setAutoDelete(false);
    QSignalSpy processedChanged(&job, &VJob::processedAmountChanged);
    QSignalSpy processedSize(&job, &VJob::processedSize);
    QSignalSpy totalSize(&job, &VJob::totalSize);
    QSignalSpy percent(&job, &VJob::percentChanged);
    // Files is not the progress unit at this point. The general amount signals go out, while the
    // byte-only size signals and the percentage stay silent.
    job.setTotalAmount(VJob::Files, 4);
    job.setProcessedAmount(VJob::Files, 2);
    QCOMPARE(processedChanged.count(), 1);
    QCOMPARE(processedChanged.at(0).at(1).value<VJob::Unit>(), VJob::Files);
    QCOMPARE(processedSize.count() + totalSize.count() + percent.count(), 0);

    // Switching the progress unit recomputes nothing until the next amount arrives.
    job.setProgressUnit(VJob::Files);
    QCOMPARE(percent.count(), 0);
    // The next amount uses the new unit together with the total set before the switch: 3 of 4
    // files is 75.
    job.setProcessedAmount(VJob::Files, 3);
    QCOMPARE(job.percent(), 75UL);
}

void tst_VJob::percentage_data()
{
    QTest::addColumn<qulonglong>("processed");
    QTest::addColumn<qulonglong>("total");
    QTest::addColumn<unsigned long>("expected");
    QTest::newRow("1/3 truncates") << 1ULL << 3ULL << 33UL;
    QTest::newRow("2/3 truncates") << 2ULL << 3ULL << 66UL;
    QTest::newRow("all") << 7ULL << 7ULL << 100UL;
    QTest::newRow("more than total") << 3ULL << 2ULL << 150UL;
    QTest::newRow("huge") << (~0ULL) << (~0ULL) << 100UL;
    QTest::newRow("far above total, still in range")
            << (1ULL << 57) << 8ULL << 1801439850948198400UL;
    // The quotient no longer fits: the largest percentage, not an undefined conversion.
    QTest::newRow("far above total, out of range")
            << (1ULL << 62) << 1ULL << std::numeric_limits<unsigned long>::max();
    QTest::newRow("largest over 1") << (~0ULL) << 1ULL << std::numeric_limits<unsigned long>::max();
}

void tst_VJob::percentage()
{
    QFETCH(qulonglong, processed);
    QFETCH(qulonglong, total);
    QFETCH(unsigned long, expected);
    TestJob job;
    job.setAutoDelete(false);
    job.setTotalAmount(VJob::Bytes, total);
    job.setProcessedAmount(VJob::Bytes, processed);
    QCOMPARE(job.percent(), expected);

    TestJob direct;
    direct.setAutoDelete(false);
    // Calling emitPercent() directly has to give the same number as going through the stored
    // amounts.
    direct.emitPercent(processed, total);
    QCOMPARE(direct.percent(), expected);
}

void tst_VJob::invalidUnit_data()
{
    QTest::addColumn<int>("unit");
    // UnitsCount is the first value past the valid units; the other rows lie below and far above
    // the range.
    QTest::newRow("count") << int(VJob::UnitsCount);
    QTest::newRow("negative") << -1;
    QTest::newRow("large") << 99;
}

void tst_VJob::invalidUnit()
{
    QFETCH(int, unit);
    const auto u = VJob::Unit(unit);
    TestJob job;
    job.setAutoDelete(false);
    QSignalSpy processedChanged(&job, &VJob::processedAmountChanged);
    const QRegularExpression warning(QStringLiteral(
            "^VJob::(set)?([Pp]rocessed|[Tt]otal)Amount\\(\\) was called on an invalid Unit "));
    // One expected warning for each of the four calls below, two setters and two getters. They
    // have to be announced beforehand, and Qt Test fails the case if one of them does not appear.
    // The pattern accepts the names with and without "set".
    for (int i = 0; i < 4; ++i)
        QTest::ignoreMessage(QtWarningMsg, warning);
    job.setProcessedAmount(u, 5);
    job.setTotalAmount(u, 5);
    // Reading an invalid unit gives 0, and the 5 passed to the setter is not stored anywhere.
    QCOMPARE(job.processedAmount(u), 0ULL);
    QCOMPARE(job.totalAmount(u), 0ULL);
    QCOMPARE(processedChanged.count(), 0);
}

void tst_VJob::speedResetsToZero()
{
    TestJob job;
    job.setAutoDelete(false);
    QSignalSpy speed(&job, &VJob::speed);
    job.emitSpeed(100);
    job.emitSpeed(200);
    // The timer is private state of the job, reached through d_ptr, which TestJob makes public. It
    // exists once a speed has been emitted.
    QTimer *timer = job.d_ptr->speedTimer;
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 5000);
    QCOMPARE(speed.count(), 2);
    // Run the pending reset now instead of waiting five seconds.
    timer->start(1);
    QTRY_COMPARE(speed.count(), 3);
    QCOMPARE(speed.at(2).at(1).value<unsigned long>(), 0UL);
    QVERIFY(!timer->isActive()); // once only
    job.emitSpeed(300);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 5000);
}

void tst_VJob::metaObjectInterface()
{
    // Checks what code that looks members up by name at run time relies on: the order of the
    // signals and the names of properties, enums and methods. Renaming or reordering them in VJob
    // shows up here.
    const QMetaObject &mo = VJob::staticMetaObject;
    const char *signalOrder[] = { "finished", "suspended", "resumed", "result", "description",
        "infoMessage", "warning", "totalAmountChanged", "processedAmountChanged", "totalSize",
        "processedSize", "percentChanged", "speed" };
    QStringList names;
    // Starting at methodOffset() leaves out what is inherited from QObject.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        // A signal with default arguments is listed once per possible argument count, so repeated
        // names are collapsed into their first place.
        if (m.methodType() == QMetaMethod::Signal && !names.contains(QLatin1String(m.name())))
            names << QString::fromLatin1(m.name());
    }
    QStringList expected;
    for (const char *s : signalOrder)
        expected << QString::fromLatin1(s);
    QCOMPARE(names, expected);

    for (const char *p : { "error", "errorText", "errorString", "percent", "capabilities" })
        QVERIFY2(mo.indexOfProperty(p) >= 0, p);
    QVERIFY(mo.property(mo.indexOfProperty("capabilities")).isConstant());
    QVERIFY(mo.indexOfEnumerator("Unit") >= 0);
    QVERIFY(mo.indexOfEnumerator("Capabilities") >= 0);
    QVERIFY(mo.indexOfEnumerator("KillVerbosity") >= 0);
    // These strings have to match the recorded signatures exactly, including whether the type is
    // written as Unit or with its VJob:: prefix.
    QVERIFY(mo.indexOfMethod("processedAmount(Unit)") >= 0);
    QVERIFY(mo.indexOfMethod("totalAmount(Unit)") >= 0);
    QVERIFY(mo.indexOfMethod("start()") >= 0);
    QVERIFY(mo.indexOfSlot("kill(VJob::KillVerbosity)") >= 0);
}

QTEST_GUILESS_MAIN(tst_VJob)
#include "tst_vjob.moc"

// How each signal is brought about from within the running job, and whether the job has an error
// (7) by then, which exec() must report even though the job is gone when it returns.
struct SignalCase
{
    const char *name;
    // Runs inside the job's step and makes the signal happen. The call that emits it has to be the
    // last use of the job, since the job is deleted during that call.
    std::function<void(TestJob *)> trigger;
    // Connects the given callback to the signal under test. Each case has its own function because
    // the signals differ in type; Qt drops the arguments the callback does not take.
    std::function<void(TestJob *, const std::function<void()> &)> connectDeleter;
    // Tells what exec() should return: false when this is true.
    bool failed;
};

// Builds the table afresh on each call. The data function stores only an index into it and the
// test looks the case up again, so the order must not vary between calls.
static QList<SignalCase> signalCases()
{
    const auto failWith7 = [](TestJob *j) {
        j->finishError = 7;
        j->finish();
    };
    return {
        { "finished", failWith7,
          [](TestJob *j, const std::function<void()> &del) {
              // finished comes before result, so here the job is destroyed while emitResult()
              // still has a signal to send.
              QObject::connect(j, &VJob::finished, del);
          },
          true },
        { "result", failWith7,
          [](TestJob *j, const std::function<void()> &del) {
              QObject::connect(j, &VJob::result, del);
          },
          true },
        { "result of kill", [](TestJob *j) { j->kill(VJob::EmitResult); },
          [](TestJob *j, const std::function<void()> &del) {
              // The error is JobKilledError here and not 7, set by kill() before it emits, so
              // exec() has to report failure as well.
              QObject::connect(j, &VJob::result, del);
          },
          true },
        { "processedAmountChanged",
          [](TestJob *j) {
              // The total goes first so that the signal under test comes from the second call,
              // after which the job is not used again.
              j->setTotalAmount(VJob::Bytes, 10);
              j->setProcessedAmount(VJob::Bytes, 5);
          },
          [](TestJob *j, const std::function<void()> &del) {
              QObject::connect(j, &VJob::processedAmountChanged, del);
          },
          false },
        { "processedSize",
          [](TestJob *j) {
              j->setTotalAmount(VJob::Bytes, 10);
              j->setProcessedAmount(VJob::Bytes, 5);
          },
          [](TestJob *j, const std::function<void()> &del) {
              QObject::connect(j, &VJob::processedSize, del);
          },
          false },
        { "totalAmountChanged",
          [](TestJob *j) {
              // The order is reversed here: the total has to be set last, because that call
              // deletes the job and a later setProcessedAmount() would use freed memory.
              j->setProcessedAmount(VJob::Bytes, 5);
              j->setTotalAmount(VJob::Bytes, 10);
          },
          [](TestJob *j, const std::function<void()> &del) {
              QObject::connect(j, &VJob::totalAmountChanged, del);
          },
          false },
        { "totalSize",
          [](TestJob *j) {
              // Same reason as for totalAmountChanged: the deleting call has to come last.
              j->setProcessedAmount(VJob::Bytes, 5);
              j->setTotalAmount(VJob::Bytes, 10);
          },
          [](TestJob *j, const std::function<void()> &del) {
              QObject::connect(j, &VJob::totalSize, del);
          },
          false },
        { "percentChanged",
          [](TestJob *j) {
              // With nothing processed yet the percentage stays 0 and is not announced. The second
              // call moves it to 5 * 100 / 10 = 50 and so emits the signal.
              j->setTotalAmount(VJob::Bytes, 10);
              j->setProcessedAmount(VJob::Bytes, 5);
          },
          [](TestJob *j, const std::function<void()> &del) {
              QObject::connect(j, &VJob::percentChanged, del);
          },
          false },
        { "speed", [](TestJob *j) { j->emitSpeed(100); },
          [](TestJob *j, const std::function<void()> &del) {
              QObject::connect(j, &VJob::speed, del);
          },
          false },
        { "speed reset to 0",
          [](TestJob *j) {
              j->emitSpeed(100);
              // Calls the timer's handler directly instead of waiting for the five-second reset.
              j->d_ptr->speedTimeout();
          },
          [](TestJob *j, const std::function<void()> &del) {
              QObject::connect(j, &VJob::speed, [del](VJob *, unsigned long s) {
                  // emitSpeed(100) sends this signal too. Deleting at that point would leave the
                  // trigger calling speedTimeout() on a freed job, so only the reset value 0
                  // deletes.
                  if (s == 0)
                      del();
              });
          },
          false },
        { "suspended", [](TestJob *j) { j->suspend(); },
          [](TestJob *j, const std::function<void()> &del) {
              QObject::connect(j, &VJob::suspended, del);
          },
          false },
        { "resumed",
          [](TestJob *j) {
              // resume() is refused unless the job is suspended, so it has to be suspended first.
              j->suspend();
              j->resume();
          },
          [](TestJob *j, const std::function<void()> &del) {
              QObject::connect(j, &VJob::resumed, del);
          },
          false },
    };
}

void tst_VJob::deleteInOwnSignal_data()
{
    QTest::addColumn<int>("caseIndex");
    QTest::addColumn<bool>("autoDelete");
    QTest::addColumn<bool>("useExec");
    const QList<SignalCase> cases = signalCases();
    for (int i = 0; i < cases.size(); ++i) {
        for (bool autoDelete : { true, false }) {
            for (bool useExec : { false, true }) {
                // Twelve cases with two auto-delete settings and two ways to start give 48 rows,
                // each named after its combination.
                QTest::addRow("%s, %s, %s", cases.at(i).name,
                              autoDelete ? "auto-delete" : "no auto-delete",
                              useExec ? "exec" : "start")
                        << i << autoDelete << useExec;
            }
        }
    }
}

// Deletes a running job from a handler of one of its own signals. Whatever the job or exec() does
// after that signal must not touch the job's members, and the outcome still has to be reported
// correctly.
void tst_VJob::deleteInOwnSignal()
{
    QFETCH(int, caseIndex);
    QFETCH(bool, autoDelete);
    QFETCH(bool, useExec);
    const SignalCase c = signalCases().at(caseIndex);

    auto *job = new TestJob;
    job->setAutoDelete(autoDelete);
    QPointer<TestJob> guard(job);
    int finishedCount = 0;
    // Connected before the deleter, so that in the "finished" case this handler runs first and is
    // not lost with the job.
    connect(job, &VJob::finished, this, [&finishedCount] { ++finishedCount; });
    int deletions = 0;
    c.connectDeleter(job, [job, &deletions] {
        ++deletions;
        delete job;
    });
    // The trigger runs from the event loop after start() has returned, so with exec() the delete
    // happens while exec() is waiting.
    job->step = [job, c] { c.trigger(job); };

    if (useExec) {
        // The job no longer exists here, so exec() needs to have kept the outcome outside it. A
        // job deleted without an error, for instance in its speed signal, counts as success.
        QCOMPARE(job->exec(), !c.failed);
        QVERIFY(!guard);
    } else {
        job->start();
        QTRY_VERIFY(!guard);
    }
    QCOMPARE(deletions, 1);
    // One finished in every case: sent by emitResult() or kill() where the job really ended, and
    // by the destructor where it was deleted while running.
    QCOMPARE(finishedCount, 1);
    // Nothing may be left to run against the freed job.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A timer or deferred delete still pointing at the job would run here, inside this test, and
    // not in a later one.
    QCoreApplication::processEvents();
}

void tst_VJob::errorString_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<bool>("kill");
    QTest::addColumn<QString>("expected");
    // A killed job without a text of its own gets a standard sentence; the next row shows that its
    // own text takes precedence.
    QTest::newRow("killed") << 0 << QString() << true << QStringLiteral("The job was killed.");
    QTest::newRow("killed, own text") << 0 << QStringLiteral("Stopped at file 3") << true
                                      << QStringLiteral("Stopped at file 3");
    QTest::newRow("subclass error") << int(VJob::UserDefinedError) << QStringLiteral("No disk")
                                    << false << QStringLiteral("No disk");
    // The standard sentence is for killed jobs only; another error without a text gives an empty
    // string.
    QTest::newRow("subclass error, no text") << int(VJob::UserDefinedError) << QString() << false
                                             << QString();
    QTest::newRow("success") << 0 << QString() << false << QString();
}

void tst_VJob::errorString()
{
    QFETCH(int, error);
    QFETCH(QString, errorText);
    QFETCH(bool, kill);
    QFETCH(QString, expected);
    TestJob job;
    job.setAutoDelete(false);
    job.setErrorText(errorText);
    if (kill) {
        // doKill() sets no text here, so the one set above has to survive the kill unchanged.
        QVERIFY(job.kill(VJob::EmitResult));
        QCOMPARE(job.error(), int(VJob::JobKilledError));
    } else {
        job.finishError = error;
        // finish() overwrites the error text with finishText, so the row's text has to be passed
        // here as well or it would be lost.
        job.finishText = errorText;
        job.finish();
    }
    QCOMPARE(job.errorString(), expected);
    QCOMPARE(job.errorText(), errorText); // the job produces no error text of its own
    // Reading through the property system has to give the same string as the direct call.
    QCOMPARE(job.property("errorString").toString(), expected);
}
