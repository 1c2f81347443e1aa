// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VTERMINALJOBTRACKER_H
#define VTERMINALJOBTRACKER_H

#include "tessel_export.h"
#include "vjobtrackerinterface.h"

#include <memory>

class VTerminalJobTrackerPrivate;

/**
 * @class VTerminalJobTracker vterminaljobtracker.h <VTerminalJobTracker>
 * Shows the progress of jobs to the user of a terminal program. On a terminal it keeps one line
 * up to date: the job's title, the percentage, the processed and total amounts in the job's
 * units, the speed and the time left. When the output is not a terminal (a log, a pipe) it
 * writes a plain line now and then instead, and one when the job ends, so that logs stay small.
 *
 * The speed shown is the job's own when the job reports one with VJob::emitSpeed(): the last
 * value reported, in bytes per second as VJob's convention has it (so 0 once the job has been
 * silent for five seconds), with the time left computed from it when the job counts bytes. A job
 * that never reports a speed gets the tracker's estimate: the growth of the processed amount
 * over the last five seconds. While a job is suspended its line shows "suspended" instead of a
 * speed and time left; the suspension is written as a line of its own when it begins, and the
 * estimate starts afresh after the resume, so the pause never counts as time worked.
 *
 * The tracker writes to a file descriptor (standard error by default, keeping standard output
 * for results) and never closes it. Write errors are ignored: progress is not a result.
 * Control and bidirectional-override characters of job titles are shown as "?".
 *
 * @sa VJobTrackerInterface, VJob
 */
class TESSEL_EXPORT VTerminalJobTracker : public VJobTrackerInterface
{
    Q_OBJECT

public:
    /** How progress is drawn. */
    enum Style {
        AutoStyle = 0, ///< TerminalStyle when the descriptor is a terminal, else PlainStyle
        TerminalStyle = 1, ///< one line, redrawn in place
        PlainStyle = 2, ///< whole lines now and then, and one at the end
    };
    Q_ENUM(Style)

    /** Creates a tracker that writes to @p fileDescriptor. */
    explicit VTerminalJobTracker(int fileDescriptor = 2, QObject *parent = nullptr);
    ~VTerminalJobTracker() override;

    /** Sets the style; AutoStyle is decided when set. */
    void setStyle(Style style);
    /** The style in effect: TerminalStyle or PlainStyle. */
    Style style() const;

    /** The shortest time between two redraws of the terminal line; 100 ms by default. */
    void setRedrawInterval(int msecs);
    /** The shortest time between two redraws of the terminal line, in milliseconds. */
    int redrawInterval() const;
    /** The time between two plain lines; 2000 ms by default, 0 for a line at every change. */
    void setPlainInterval(int msecs);
    /** The time between two plain lines, in milliseconds. */
    int plainInterval() const;

public Q_SLOTS:
    /** Follows @p job; its clock starts now. A job followed already is left as it is. */
    void registerJob(VJob *job) override;
    /** Draws the job's last state, ends its line and stops following it. */
    void unregisterJob(VJob *job) override;

protected Q_SLOTS:
    /** Takes @p title as the start of the job's line; the fields are not shown. */
    void description(VJob *job, const QString &title, const std::pair<QString, QString> &field1,
            const std::pair<QString, QString> &field2) override;
    /** Redraws when the interval has passed. */
    void totalAmount(VJob *job, VJob::Unit unit, qulonglong amount) override;
    /** Redraws when the interval has passed. */
    void processedAmount(VJob *job, VJob::Unit unit, qulonglong amount) override;
    /** Redraws when the interval has passed. */
    void percent(VJob *job, unsigned long percent) override;
    /** Takes @p value as the job's own speed from now on. */
    void speed(VJob *job, unsigned long value) override;
    /** Writes the job's line with "suspended" as a line of its own. */
    void suspended(VJob *job) override;
    /** Starts the speed estimate afresh and redraws when the interval has passed. */
    void resumed(VJob *job) override;
    /** Writes @p message on a line of its own, above the progress line. */
    void infoMessage(VJob *job, const QString &message) override;
    /** Writes @p message on a line of its own, as infoMessage() does. */
    void warning(VJob *job, const QString &message) override;

private:
    Q_DISABLE_COPY(VTerminalJobTracker)
    Q_DECLARE_PRIVATE(VTerminalJobTracker)
    const std::unique_ptr<VTerminalJobTrackerPrivate> d_ptr;
};

#endif
