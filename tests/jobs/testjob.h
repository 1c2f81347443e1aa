// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTJOB_H
#define TESTJOB_H

#include <VJob>

#include <QtCore/qtimer.h>

#include <functional>

// A job whose behaviour each test sets: finish in start() or later, accept or refuse kill etc.
class TestJob : public VJob
{
    Q_OBJECT
public:
    // Never leaves the job running until the test ends it, Synchronously ends it inside start(),
    // and Queued ends it from the event loop.
    enum class Finish { Never, Synchronously, Queued };

    explicit TestJob(QObject *parent = nullptr) : VJob(parent) { }

    Finish finishMode = Finish::Never;
    int finishError = 0;
    QString finishText;
    bool acceptKill = true;
    // Works only together with acceptKill: doKill() then finishes the job itself with error 42
    // before it returns true.
    bool emitResultInKill = false;
    bool acceptSuspend = true;
    int killCalls = 0;
    // Run from the event loop after start(), when set.
    std::function<void()> step;

    void start() override
    {
        // The timer is bound to this job, so the step is dropped if the job is deleted first.
        if (step)
            QTimer::singleShot(0, this, step);
        if (finishMode == Finish::Synchronously)
            finish();
        else if (finishMode == Finish::Queued)
            QTimer::singleShot(0, this, &TestJob::finish);
    }

    void finish()
    {
        // Error and text are set first because signal handlers read them. Nothing may follow
        // emitResult(), as a handler may have deleted the job.
        setError(finishError);
        setErrorText(finishText);
        emitResult();
    }

    using VJob::d_ptr;
    using VJob::emitPercent;
    using VJob::emitResult;
    using VJob::emitSpeed;
    using VJob::setError;
    using VJob::setErrorText;
    using VJob::setPercent;
    using VJob::setProcessedAmount;
    using VJob::setProgressUnit;
    using VJob::setTotalAmount;

protected:
    bool doKill() override
    {
        ++killCalls;
        if (acceptKill && emitResultInKill) {
            setError(42);
            emitResult();
        }
        return acceptKill;
    }
    bool doSuspend() override { return acceptSuspend; }
    bool doResume() override { return acceptSuspend; }
};

#endif
