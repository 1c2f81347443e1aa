// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VJOB_H
#define VJOB_H

#include "tessel_export.h"

#include <QtCore/qobject.h>
#include <QtCore/qpair.h>
#include <QtCore/qstring.h>

#include <memory>
#include <utility>

class VJobPrivate;
class VJobUiDelegate;

/**
 * @class VJob vjob.h <VJob>
 * Base class of asynchronous operations with an error, progress, kill, suspend and resume.
 *
 * Create an instance of a subclass, connect to result(), and call start() (or exec() to wait in
 * a nested event loop). A job finishes exactly once: finished() is emitted first, then result()
 * (unless it was killed quietly). With auto-delete on, the default, the job deletes itself when
 * control returns to the event loop after it finished; turn it off to read the job afterwards.
 *
 * error() and errorText() are valid once result() was emitted; 0 (NoJobError) means success and
 * 1 (JobKilledError) that the job was killed. Subclasses number their own codes from
 * UserDefinedError on.
 *
 * A handler of any of the job's signals may delete the job (`delete job`), with or without
 * auto-delete and also while exec() waits for it; exec() then returns what error() was when the
 * job was deleted. The one exception is finished() emitted by the destructor of a job deleted
 * unfinished: that job is being deleted already.
 *
 * Every job holds a QEventLoopLocker from construction to destruction. In an application that
 * uses Qt's quit lock (QCoreApplication::isQuitLockEnabled(), on by default) the last
 * QEventLoopLocker to go quits the application: a program whose only work is a job, such as a
 * daemon between two scans, ends when its last job is deleted. Turn the quit lock off, or keep
 * a QEventLoopLocker of your own, to stay alive without a job.
 *
 * Not thread-safe: a job belongs to the thread of its QObject, where all its operations, signals
 * and timers run, and it takes no locks. The job owns its UI delegate.
 *
 * @sa VCompositeJob, VJobTrackerInterface, VJobUiDelegate, VTerminalJobTracker
 */
class TESSEL_EXPORT VJob : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int error READ error NOTIFY result)
    Q_PROPERTY(QString errorText READ errorText NOTIFY result)
    Q_PROPERTY(QString errorString READ errorString NOTIFY result)
    Q_PROPERTY(unsigned long percent READ percent NOTIFY percentChanged)
    Q_PROPERTY(Capabilities capabilities READ capabilities CONSTANT)

public:
    /** The units in which progress amounts are counted. */
    enum Unit {
        Bytes = 0, ///< bytes; the default progress unit
        Files = 1, ///< files
        Directories = 2, ///< directories
        Items = 3, ///< anything else
        UnitsCount = 4, ///< the number of units, not a unit
    };
    Q_ENUM(Unit)

    /** What a job can do beyond running to its end. Informational: kill() does not check it. */
    enum Capability {
        NoCapabilities = 0x0000, ///< neither kill nor suspend
        Killable = 0x0001, ///< doKill() is implemented
        Suspendable = 0x0002, ///< doSuspend() and doResume() are implemented
    };
    Q_DECLARE_FLAGS(Capabilities, Capability)
    Q_FLAG(Capabilities)

    /** Whether kill() emits result() after finished(). */
    enum KillVerbosity {
        Quietly = 0, ///< finished() only
        EmitResult = 1, ///< finished() and then result()
    };
    Q_ENUM(KillVerbosity)

    /** Error codes the base class knows; subclasses use UserDefinedError and above. */
    enum {
        NoJobError = 0, ///< success
        JobKilledError = 1, ///< the job was killed
        UserDefinedError = 100, ///< the first code for a subclass's own errors
    };

    /** Creates a job; nothing starts until start() or exec(). */
    explicit VJob(QObject *parent = nullptr);
    /** Destroys the job; a job that has not finished emits finished() (never result()). */
    ~VJob() override;

    /** The capabilities the subclass advertised. */
    Capabilities capabilities() const;
    /** Whether the job is suspended. */
    bool isSuspended() const;
    /** Whether the job has finished (it never becomes unfinished again). */
    bool isFinished() const;
    /** Whether exec() entered its event loop for this job. */
    bool isStartedWithExec() const;

    /**
     * Starts the job; subclasses begin their work, usually asynchronously, and call emitResult()
     * when done. Call it once.
     */
    Q_SCRIPTABLE virtual void start() = 0;

    /**
     * Runs the job synchronously: starts it and waits in a nested event loop (user input is
     * excluded) until it finished. Returns true when error() is 0. With auto-delete on before the
     * call, the job is deleted later, once control returns to the outer event loop.
     */
    bool exec();

    /** The job's error code: 0 on success, 1 when killed, the subclass's code otherwise. */
    int error() const;
    /** The error text as the subclass set it. */
    QString errorText() const;
    /**
     * A text for the error to show to users; the base returns errorText(), or a translated text
     * saying the job was killed when it was killed and has no error text.
     */
    virtual QString errorString() const;

    /** The processed amount of @p unit; 0 and a warning for an invalid unit. */
    Q_SCRIPTABLE qulonglong processedAmount(Unit unit) const;
    /** The total amount of @p unit; 0 and a warning for an invalid unit. */
    Q_SCRIPTABLE qulonglong totalAmount(Unit unit) const;
    /**
     * The last percentage set; may exceed 100 when more was processed than announced, and is at
     * most ULONG_MAX.
     */
    unsigned long percent() const;

    /** Whether the job deletes itself after it finished (default true). */
    bool isAutoDelete() const;
    /** Sets whether the job deletes itself (with deleteLater()) after it finished. */
    void setAutoDelete(bool autoDelete);

    /** A hint for trackers that the job's end need not be announced; the job ignores it. */
    bool isFinishedNotificationHidden() const;
    /** Sets the hint of isFinishedNotificationHidden(). */
    void setFinishedNotificationHidden(bool hide);

    /**
     * Gives the job a UI delegate, which the job then owns. Null deletes the current one. A
     * delegate already attached to a job (this one included) is refused with a warning and the
     * current delegate stays.
     */
    void setUiDelegate(VJobUiDelegate *delegate);
    /** The job's UI delegate, or null. */
    VJobUiDelegate *uiDelegate() const;

public Q_SLOTS:
    /**
     * Kills the job through doKill(). Returns false, changing nothing, when doKill() refuses;
     * true when the job was killed (error 1) or had finished already. With EmitResult, result()
     * follows finished().
     */
    bool kill(VJob::KillVerbosity verbosity = Quietly);
    /** Suspends the job through doSuspend(); false when already suspended or refused. */
    bool suspend();
    /** Resumes the job through doResume(); false when not suspended or refused. */
    bool resume();

Q_SIGNALS:
    /** The job ended, however it ended (also when destroyed unfinished). Emitted once. */
    void finished(VJob *job, QPrivateSignal);
    /** The job was suspended. */
    void suspended(VJob *job, QPrivateSignal);
    /** The job was resumed. */
    void resumed(VJob *job, QPrivateSignal);
    /** The job delivered its result; error() tells whether it succeeded. Emitted at most once. */
    void result(VJob *job, QPrivateSignal);
    /** What the job does: a title and up to two label/value fields. */
    void description(VJob *job, const QString &title,
            const std::pair<QString, QString> &field1 = std::pair<QString, QString>(),
            const std::pair<QString, QString> &field2 = std::pair<QString, QString>());
    /** A message about the job's progress. */
    void infoMessage(VJob *job, const QString &message);
    /** A warning that does not end the job. */
    void warning(VJob *job, const QString &message);
    /** The total amount of @p unit changed. */
    void totalAmountChanged(VJob *job, VJob::Unit unit, qulonglong amount, QPrivateSignal);
    /** The processed amount of @p unit changed. */
    void processedAmountChanged(VJob *job, VJob::Unit unit, qulonglong amount, QPrivateSignal);
    /** The total amount of the progress unit changed. */
    void totalSize(VJob *job, qulonglong size);
    /** The processed amount of the progress unit changed. */
    void processedSize(VJob *job, qulonglong size);
    /** The percentage changed. */
    void percentChanged(VJob *job, unsigned long percent, QPrivateSignal);
    /** The job's speed (bytes per second by convention); 0 five seconds after the last report. */
    void speed(VJob *job, unsigned long speed);

protected:
    /** For subclasses that extend the private object. The job takes ownership of @p dd. */
    VJob(VJobPrivate &dd, QObject *parent);

    /** Kills the work; return true when done. The base refuses (returns false). */
    virtual bool doKill();
    /** Suspends the work; return true when done. The base refuses. */
    virtual bool doSuspend();
    /** Resumes the work; return true when done. The base refuses. */
    virtual bool doResume();

    /** Sets the advertised capabilities. */
    void setCapabilities(Capabilities capabilities);
    /** Sets the error code; no signal. */
    void setError(int errorCode);
    /** Sets the error text; no signal. */
    void setErrorText(const QString &errorText);
    /** Sets the processed amount of @p unit; signals only on change. */
    void setProcessedAmount(Unit unit, qulonglong amount);
    /** Sets the total amount of @p unit; signals only on change. */
    void setTotalAmount(Unit unit, qulonglong amount);
    /** Chooses the unit whose amounts drive totalSize(), processedSize() and the percentage. */
    void setProgressUnit(Unit unit);
    /** Sets the percentage; emits percentChanged() when it changed. */
    void setPercent(unsigned long percentage);
    /**
     * Sets the percentage from @p processed and @p total (truncated; ULONG_MAX when the quotient
     * does not fit); nothing when total is 0.
     */
    void emitPercent(qulonglong processed, qulonglong total);
    /** Reports the speed; a speed of 0 follows 5 s after the last report. */
    void emitSpeed(unsigned long speed);
    /** Finishes the job: finished(), then result(); nothing when it finished already. */
    void emitResult();

    /// @cond internal
    std::unique_ptr<VJobPrivate> const d_ptr;
    /// @endcond

private:
    Q_DECLARE_PRIVATE(VJob)
    Q_DISABLE_COPY(VJob)
    friend class VJobUiDelegate;
    friend class VCompositeJob;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VJob::Capabilities)

#endif
