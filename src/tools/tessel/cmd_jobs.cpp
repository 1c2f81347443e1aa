// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel job: a demonstration job that reports progress and delivers its result.

#include "commands.h"

#include <VJob>
#include <VJobTrackerInterface>
#include <VTerminalJobTracker>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qtimer.h>

#include <unistd.h>

namespace {

// Processes STEPS items on a timer; fails at the last step when asked to.
class StepJob : public VJob
{
public:
    // The item count is the work to do, and stepTime is the pause in milliseconds before each
    // item, so 5 steps of 10 ms take about 50 ms.
    StepJob(int steps, bool fail, int stepTime = 10)
        : m_steps(steps),
          m_stepTime(stepTime),
          m_fail(fail)
    {
        setCapabilities(Killable);
        setProgressUnit(Items);
    }

    // Announces the job and arms the timer, then returns at once. The counting happens in step(),
    // which needs a running event loop; the callers in this file get one through exec().
    void start() override
    {
        Q_EMIT description(this, QStringLiteral("Counting"),
                           { QStringLiteral("Items"), QString::number(m_steps) });
        setTotalAmount(Items, qulonglong(m_steps));
        m_timer.setInterval(m_stepTime);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start();
    }

protected:
    // All the work is done in timer ticks, so stopping the timer is enough to end it, and the kill
    // can be accepted at any point.
    bool doKill() override
    {
        m_timer.stop();
        return true;
    }

private:
    // Handles one item per tick. The processed amount kept by the job is the counter, so there is
    // no separate member to keep in step with it.
    void step()
    {
        const qulonglong done = processedAmount(Items) + 1;
        // The last item is never counted when it fails: with 5 steps the amounts reach 4, and the
        // fifth tick reports "step 5 of 5". The error is set before emitResult() so that handlers
        // of the result can read it.
        if (m_fail && done == qulonglong(m_steps)) {
            m_timer.stop();
            setError(UserDefinedError);
            setErrorText(QStringLiteral("step %1 of %2 failed on purpose").arg(done).arg(m_steps));
            emitResult();
            return;
        }
        setProcessedAmount(Items, done);
        if (done >= qulonglong(m_steps)) {
            // Stopped before the result goes out, so that no further tick can count past the end
            // or deliver a second result.
            m_timer.stop();
            emitResult();
        }
    }

    QTimer m_timer;
    int m_steps;
    int m_stepTime;
    bool m_fail;
};

// Prints what a tracker sees of a job.
class PrintingTracker : public VJobTrackerInterface
{
public:
    explicit PrintingTracker(QTextStream &out) : m_out(out) { }

protected:
    // The second field is ignored, since StepJob::start() fills in just one.
    void description(VJob *, const QString &title, const std::pair<QString, QString> &field1,
                     const std::pair<QString, QString> &) override
    {
        m_out << "  " << title << ": " << field1.first << ' ' << field1.second << Qt::endl;
    }
    void percent(VJob *job, unsigned long percent) override
    {
        m_out << "  processed " << job->processedAmount(VJob::Items) << '/'
              << job->totalAmount(VJob::Items) << " items (" << percent << "%)" << Qt::endl;
    }

    QTextStream &m_out;
};

// Runs one job to its end and prints the outcome. The tracker and the captured locals live on this
// stack, which works because exec() blocks until the job is over.
bool runDemo(QTextStream &s, int steps, bool fail)
{
    PrintingTracker tracker(s);
    auto *job = new StepJob(steps, fail);
    tracker.registerJob(job);
    int error = -1;
    QString errorText;
    QObject::connect(job, &VJob::result, [&](VJob *j) {
        // Copied while the job is delivering its result, so the job is not touched again after
        // exec().
        error = j->error();
        errorText = j->errorString();
    });
    const bool ok = job->exec();
    if (ok)
        s << "  result: success" << Qt::endl;
    else
        s << "  result: error " << error << ": " << errorText << Qt::endl;
    return ok;
}

// Limits that keep a demonstration a demonstration: at most a day, and counts a display can show.
constexpr int maxSteps = 10000000;
constexpr int maxStepTime = 60000;
// The LL suffix makes the last multiplication 64-bit; the value is 86400000.
constexpr qint64 maxRunMsecs = 24 * 3600 * 1000LL;

} // namespace

int runJob(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption steps(QStringLiteral("steps"),
            QStringLiteral("Number of items to process (1-10000000)"), QStringLiteral("N"),
            QStringLiteral("5"));
    const QCommandLineOption stepTime(QStringLiteral("step-time"),
            QStringLiteral("Milliseconds per item (0-60000, default 10)"), QStringLiteral("MS"),
            QStringLiteral("10"));
    const QCommandLineOption fail(QStringLiteral("fail"),
                                  QStringLiteral("Fail at the last step"));
    parser.addOption(steps);
    parser.addOption(stepTime);
    parser.addOption(fail);
    int status = ExitOk;
    if (!parseCommand(parser, "job", args, &status))
        return status;
    if (!parser.positionalArguments().isEmpty())
        return usageError("job", QStringLiteral("job takes no arguments"));
    bool ok = false;
    const int n = parser.value(steps).toInt(&ok);
    // toInt() clears ok for text that is no number and for values beyond int, so both end up here
    // with the out-of-range counts.
    if (!ok || n < 1 || n > maxSteps)
        return usageError("job", QStringLiteral("bad --steps value \"%1\"").arg(parser.value(steps)));
    const int ms = parser.value(stepTime).toInt(&ok);
    if (!ok || ms < 0 || ms > maxStepTime)
        return usageError(
                "job", QStringLiteral("bad --step-time value \"%1\"").arg(parser.value(stepTime)));
    // Widened before multiplying, because the largest accepted values give 10000000 * 60000, far
    // beyond int. The limit itself is allowed: 1440 steps of 60000 ms pass, 1441 are refused.
    if (qint64(n) * ms > maxRunMsecs)
        return usageError("job",
                QStringLiteral("%1 steps of %2 ms would run longer than a day").arg(n).arg(ms));

    // Progress goes to stderr, drawn in place on a terminal; the result goes to stdout.
    VTerminalJobTracker tracker;
    auto *job = new StepJob(n, parser.isSet(fail), ms);
    tracker.registerJob(job);
    int error = 0;
    QString errorText;
    QObject::connect(job, &VJob::result, [&](VJob *j) {
        error = j->error();
        errorText = j->errorString();
    });
    if (job->exec()) {
        out() << "result: success" << Qt::endl;
        return ExitOk;
    }
    out() << "result: error " << error << ": " << errorText << Qt::endl;
    return ExitFailure;
}

bool tourJob(QTextStream &s)
{
    s << "A job processing 4 items, followed by a tracker, run with exec():" << Qt::endl;
    if (!runDemo(s, 4, false))
        return false;
    s << "The same job followed by the terminal tracker, which redraws one line on a terminal"
      << Qt::endl
      << "and writes plain lines otherwise (here: at every change):" << Qt::endl;
    // The tracker below writes to the descriptor and not through s, so text still buffered in s
    // has to leave first to keep the order.
    s.flush();
    VTerminalJobTracker tracker(STDOUT_FILENO);
    tracker.setStyle(VTerminalJobTracker::PlainStyle);
    // With an interval of 0 and a job without pauses, the output shows each change and the section
    // still ends quickly.
    tracker.setPlainInterval(0);
    auto *job = new StepJob(4, false, 0);
    tracker.registerJob(job);
    return job->exec();
}
