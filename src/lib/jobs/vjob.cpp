// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vjob.h"
#include "vjob_p.h"
#include "vjobuidelegate.h"

#include "private/vtesselglobal_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qpointer.h>

#include <limits>

// Runs the life of a job: start() begins the work, the setters report progress and emitResult()
// ends it, while kill() ends it from outside. Both endings go through finishJob(), which marks the
// job finished, wakes a waiting exec(), emits the signals and schedules deletion. Signal handlers
// may delete the job, so finishJob() and the amount setters check a QPointer before they go on.
// During exec() the private object points to variables on that call's stack, through which the
// destructor can still report.
VJobPrivate::~VJobPrivate() = default;

static void warnInvalidUnit(const char *function, VJob::Unit unit)
{
    qCWarning(lcTessel).nospace() << "VJob::" << function << "() was called on an invalid Unit "
                                  << unit;
}

void VJobPrivate::setAmount(
        const char *function, VJob::Unit unit, qulonglong amount, qulonglong Amounts::*field)
{
    Q_Q(VJob);
    if (!isValidUnit(unit)) {
        warnInvalidUnit(function, unit);
        return;
    }
    Amounts &a = amounts[unit];
    if (a.*field == amount)
        return;
    a.*field = amount;
    const bool isTotal = field == &Amounts::total;
    // Handlers may delete the job: nothing of it is touched after a signal once it is gone.
    QPointer<VJob> alive(q);
    if (isTotal)
        Q_EMIT q->totalAmountChanged(q, unit, amount, VJob::QPrivateSignal());
    else
        Q_EMIT q->processedAmountChanged(q, unit, amount, VJob::QPrivateSignal());
    if (!alive || unit != progressUnit)
        return;
    if (isTotal)
        Q_EMIT q->totalSize(q, amount);
    else
        Q_EMIT q->processedSize(q, amount);
    if (alive)
        q->emitPercent(a.processed, a.total);
}

// With emitResult false, as in a quiet kill, finished() still goes out but result() does not. The
// flag is set before any signal, so a handler that calls kill() or emitResult() cannot finish the
// job a second time.
void VJobPrivate::finishJob(bool emitResult)
{
    Q_Q(VJob);
    isFinished = true;
    if (eventLoop)
        eventLoop->quit();
    // Handlers may delete the job: nothing of it is touched after a signal once it is gone.
    QPointer<VJob> alive(q);
    // finished() first so that trackers unregister before result() handlers run.
    Q_EMIT q->finished(q, VJob::QPrivateSignal());
    if (!alive)
        return;
    if (emitResult) {
        Q_EMIT q->result(q, VJob::QPrivateSignal());
        if (!alive)
            return;
    }
    if (isAutoDelete)
        q->deleteLater();
}

// The timer repeats by default; without the stop it would report a speed of 0 every five seconds.
void VJobPrivate::speedTimeout()
{
    Q_Q(VJob);
    // Stopped first: a handler of speed() may delete the job.
    speedTimer->stop();
    Q_EMIT q->speed(q, 0);
}

VJob::VJob(QObject *parent) : VJob(*new VJobPrivate, parent) { }

VJob::VJob(VJobPrivate &dd, QObject *parent) : QObject(parent), d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

VJob::~VJob()
{
    Q_D(VJob);
    // A job deleted while exec() waits for it ends that wait; exec() then reports this code.
    if (d->eventLoop)
        d->eventLoop->quit();
    if (d->execError)
        *d->execError = d->error;
    // A job deleted early still announces finished(), but not result(). The flag goes first, so a
    // handler that calls kill() returns at once.
    if (!d->isFinished) {
        d->isFinished = true;
        Q_EMIT finished(this, QPrivateSignal());
    }
    delete d->speedTimer;
    d->speedTimer = nullptr;
    delete d->uiDelegate;
    d->uiDelegate = nullptr;
}

VJob::Capabilities VJob::capabilities() const
{
    return d_func()->capabilities;
}

bool VJob::isSuspended() const
{
    return d_func()->suspended;
}

bool VJob::isFinished() const
{
    return d_func()->isFinished;
}

bool VJob::isStartedWithExec() const
{
    return d_func()->startedWithExec;
}

bool VJob::exec()
{
    Q_D(VJob);
    const bool wasAutoDelete = isAutoDelete();
    // Otherwise finishJob() would schedule the deletion and the job could be gone before its error
    // is read below.
    setAutoDelete(false);

    Q_ASSERT(!d->eventLoop);
    // The loop has no parent: a handler that deletes the job must not delete this stack object.
    QEventLoop loop;
    QPointer<VJob> alive(this);
    // Lives on this stack because the private object cannot be read once the job is deleted; the
    // destructor copies the error here.
    int errorAtDeletion = NoJobError;
    d->eventLoop = &loop;
    d->execError = &errorAtDeletion;
    start();
    // start() may have finished the job synchronously; then there is nothing to wait for.
    if (alive && !d->isFinished) {
        d->startedWithExec = true;
        // User input stays queued until the loop ends; timers, sockets and posted events still
        // run.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // From here d dangles when the job is gone, so only local variables may be used.
    if (!alive)
        return errorAtDeletion == NoJobError;
    d->eventLoop = nullptr;
    d->execError = nullptr;

    if (wasAutoDelete)
        deleteLater();
    return d->error == NoJobError;
}

int VJob::error() const
{
    return d_func()->error;
}

QString VJob::errorText() const
{
    return d_func()->errorText;
}

QString VJob::errorString() const
{
    Q_D(const VJob);
    // Without this a program that prints the error of a killed job would print nothing.
    if (d->error == JobKilledError && d->errorText.isEmpty())
        return QCoreApplication::translate("VJob", "The job was killed.");
    return d->errorText;
}

qulonglong VJob::processedAmount(Unit unit) const
{
    // The unit indexes the amounts, so it must be checked before the access.
    if (!VJobPrivate::isValidUnit(unit)) {
        warnInvalidUnit("processedAmount", unit);
        return 0;
    }
    return d_func()->amounts[unit].processed;
}

qulonglong VJob::totalAmount(Unit unit) const
{
    if (!VJobPrivate::isValidUnit(unit)) {
        warnInvalidUnit("totalAmount", unit);
        return 0;
    }
    return d_func()->amounts[unit].total;
}

unsigned long VJob::percent() const
{
    return d_func()->percentage;
}

bool VJob::isAutoDelete() const
{
    return d_func()->isAutoDelete;
}

void VJob::setAutoDelete(bool autoDelete)
{
    d_func()->isAutoDelete = autoDelete;
}

bool VJob::isFinishedNotificationHidden() const
{
    return d_func()->isFinishedNotificationHidden;
}

void VJob::setFinishedNotificationHidden(bool hide)
{
    d_func()->isFinishedNotificationHidden = hide;
}

void VJob::setUiDelegate(VJobUiDelegate *delegate)
{
    Q_D(VJob);
    if (!delegate) {
        delete d->uiDelegate;
        d->uiDelegate = nullptr;
        return;
    }
    // A delegate that refuses leaves the current one in place and is not owned by this job.
    if (!delegate->setJob(this))
        return;
    delete d->uiDelegate;
    d->uiDelegate = delegate;
    delegate->connectJob(this);
}

VJobUiDelegate *VJob::uiDelegate() const
{
    return d_func()->uiDelegate;
}

// True means the job is over, also when it had finished before the call. When doKill() refuses, as
// the default does, the job runs on unchanged.
bool VJob::kill(KillVerbosity verbosity)
{
    Q_D(VJob);
    if (d->isFinished)
        return true;
    if (!doKill())
        return false;
    // doKill() may have finished the job itself; then its own error code stands.
    if (!d->isFinished) {
        setError(JobKilledError);
        d->finishJob(verbosity != Quietly);
    }
    return true;
}

// Suspending twice returns false the second time, without calling doSuspend() or emitting again.
bool VJob::suspend()
{
    Q_D(VJob);
    if (d->suspended || !doSuspend())
        return false;
    d->suspended = true;
    Q_EMIT suspended(this, QPrivateSignal());
    return true;
}

bool VJob::resume()
{
    Q_D(VJob);
    if (!d->suspended || !doResume())
        return false;
    d->suspended = false;
    Q_EMIT resumed(this, QPrivateSignal());
    return true;
}

bool VJob::doKill()
{
    return false;
}

bool VJob::doSuspend()
{
    return false;
}

bool VJob::doResume()
{
    return false;
}

void VJob::setCapabilities(Capabilities capabilities)
{
    d_func()->capabilities = capabilities;
}

void VJob::setError(int errorCode)
{
    d_func()->error = errorCode;
}

void VJob::setErrorText(const QString &errorText)
{
    d_func()->errorText = errorText;
}

void VJob::setProcessedAmount(Unit unit, qulonglong amount)
{
    d_func()->setAmount("setProcessedAmount", unit, amount, &VJobPrivate::Amounts::processed);
}

void VJob::setTotalAmount(Unit unit, qulonglong amount)
{
    d_func()->setAmount("setTotalAmount", unit, amount, &VJobPrivate::Amounts::total);
}

// Does not recompute the percentage; the new unit counts from the next change of an amount.
void VJob::setProgressUnit(Unit unit)
{
    d_func()->progressUnit = unit;
}

void VJob::setPercent(unsigned long percentage)
{
    Q_D(VJob);
    if (d->percentage == percentage)
        return;
    d->percentage = percentage;
    Q_EMIT percentChanged(this, percentage, QPrivateSignal());
}

void VJob::emitPercent(qulonglong processed, qulonglong total)
{
    if (total == 0)
        return;
    // Truncation, not rounding, and no clamping to 100: more than announced gives more than 100.
    // Only the type's range is a limit: converting a double beyond it is undefined behaviour.
    const double percentage = double(processed) * 100.0 / double(total);
    constexpr double limit = double(std::numeric_limits<unsigned long>::max());
    setPercent(percentage >= limit ? std::numeric_limits<unsigned long>::max()
                                   : static_cast<unsigned long>(percentage));
}

// Each call restarts a five-second countdown; when it runs out without a new value, speedTimeout()
// reports 0.
void VJob::emitSpeed(unsigned long value)
{
    Q_D(VJob);
    if (!d->speedTimer) {
        d->speedTimer = new QTimer(this);
        connect(d->speedTimer, &QTimer::timeout, this, [d] { d->speedTimeout(); });
    }
    // Restarted first: a handler of speed() may delete the job.
    d->speedTimer->start(5000);
    Q_EMIT speed(this, value);
}

// Calls after the first do nothing, so a job that was killed or has failed already does not
// deliver a second result.
void VJob::emitResult()
{
    Q_D(VJob);
    if (!d->isFinished)
        d->finishJob(true);
}
