// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vterminaljobtracker.h"
#include "vterminaljobtracker_p.h"

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qhash.h>
#include <QtCore/qstringlist.h>

#include <cerrno>
#include <deque>
#include <limits>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Only an amount of exactly 1 is singular, so 0 gives "files". Callers wanting the plural
// regardless pass 2.
const char *unitName(VJob::Unit unit, qulonglong amount)
{
    switch (unit) {
    case VJob::Bytes:
        return amount == 1 ? "byte" : "bytes";
    case VJob::Files:
        return amount == 1 ? "file" : "files";
    case VJob::Directories:
        return amount == 1 ? "directory" : "directories";
    default:
        return amount == 1 ? "item" : "items";
    }
}

QString bytes(double amount)
{
    static const char *const units[] = { "B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB" };
    int i = 0;
    // Stops at the last entry of units, so the index stays in range. 1536 is divided once and
    // gives "1.5 KiB"; below 1024 any fraction is cut off.
    while (amount >= 1024 && i < 6) {
        amount /= 1024;
        ++i;
    }
    if (i == 0)
        return QString::number(qulonglong(amount)) + QLatin1String(" B");
    return QString::number(amount, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[i]);
}

// Titles come from jobs, which may pass on file names: nothing in them may steer the terminal.
QString safeTitle(const QString &title)
{
    QString s = title;
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        // Covers control characters, including line breaks and tabs, and the marks that change
        // text direction. Each is replaced one for one, so an escape sequence such as ESC [2J is
        // left as the harmless text "?[2J".
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || (u >= 0x202a && u <= 0x202e)
                || (u >= 0x2066 && u <= 0x2069) || u == 0x200e || u == 0x200f || u == 0x061c)
            c = QLatin1Char('?');
    }
    return s;
}

// Speed over the last few seconds: recent enough to follow changes, long enough to be steady.
constexpr qint64 speedWindowMsecs = 5000;

struct Sample
{
    qint64 msecs;
    qulonglong processed;
};

} // namespace

std::function<qint64()> &vJobTrackerTestClock()
{
    static std::function<qint64()> clock;
    return clock;
}

QString vJobClock(qint64 msecs)
{
    // Rounded without adding first: msecs + 500 overflows near the top of the range.
    const qint64 seconds = qMax<qint64>(0, msecs / 1000 + (msecs % 1000 >= 500 ? 1 : 0));
    const qint64 h = seconds / 3600, m = (seconds / 60) % 60, s = seconds % 60;
    const QString ss = QString::number(s).rightJustified(2, QLatin1Char('0'));
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
                .arg(h)
                .arg(QString::number(m).rightJustified(2, QLatin1Char('0')), ss);
    return QStringLiteral("%1:%2").arg(m).arg(ss);
}

QString vJobAmount(VJob::Unit unit, qulonglong amount, bool withUnit)
{
    // Bytes keep their unit even when withUnit is false, since the two sides of a ratio may be
    // scaled differently, as in "512 B/1.5 KiB". Other units can share one, as in "3/10 files".
    if (unit == VJob::Bytes)
        return bytes(double(amount));
    if (!withUnit)
        return QString::number(amount);
    return QString::number(amount) + QLatin1Char(' ') + QLatin1String(unitName(unit, amount));
}

QString vJobProgressLine(const VJobProgress &p, int maxWidth)
{
    // The parts after the first are dropped from the end when the line is too wide: an amount
    // cut in the middle would show a wrong number.
    QStringList parts;
    QString head = p.title.isEmpty() ? QStringLiteral("Working") : p.title;
    head += QLatin1String(": ");
    if (p.total > 0) {
        const qulonglong shown = qMin(p.processed, p.total);
        const int percent = int(double(shown) * 100.0 / double(p.total));
        head += QString::number(percent) + QLatin1String("% ")
                + vJobAmount(p.unit, p.processed, false) + QLatin1Char('/')
                + vJobAmount(p.unit, p.total);
    } else {
        head += vJobAmount(p.unit, p.processed);
    }
    parts << head;
    if (p.finished) {
        parts << (p.failed ? QLatin1String("stopped after ") : QLatin1String("done in "))
                        + vJobClock(p.elapsedMsecs);
    } else if (p.suspended) {
        parts << QStringLiteral("suspended");
    } else if (p.speed >= 0) {
        const VJob::Unit speedUnit = p.speedUnit.value_or(p.unit);
        if (speedUnit == VJob::Bytes)
            parts << bytes(p.speed) + QLatin1String("/s");
        else
            parts << QString::number(p.speed, 'f', p.speed < 10 ? 1 : 0) + QLatin1Char(' ')
                            + QLatin1String(unitName(speedUnit, 2)) + QLatin1String("/s");
        if (p.total > 0 && p.speed > 0 && p.processed <= p.total && speedUnit == p.unit) {
            const double left = double(p.total - p.processed) / p.speed * 1000.0;
            // Converting a double beyond the range of qint64 is undefined behaviour.
            if (left < double(std::numeric_limits<qint64>::max()))
                parts << vJobClock(qint64(left)) + QLatin1String(" left");
        }
    }
    QString line = parts.join(QLatin1String(", "));
    while (maxWidth > 0 && line.size() > maxWidth && parts.size() > 1) {
        parts.removeLast();
        line = parts.join(QLatin1String(", "));
    }
    if (maxWidth > 0 && line.size() > maxWidth)
        line.truncate(maxWidth);
    return line;
}

class VTerminalJobTrackerPrivate
{
public:
    struct JobState
    {
        QString title;
        qint64 started = 0; // msecs on the tracker's clock
        std::deque<Sample> samples;
        qint64 lastDrawn = -1; // msecs since started
        QString lastLine;
        unsigned long reportedSpeed = 0; // the job's own, valid when hasReportedSpeed
        bool hasReportedSpeed = false;
        bool suspended = false;
    };

    // Why a line may be drawn: a change waits for the interval, the others are drawn at once.
    enum class Event { Change, Suspended, Finished };

    qint64 clockMsecs() const { return testClock ? testClock() : monotonic.elapsed(); }
    VJob::Unit displayUnit(VJob *job) const;
    VJobProgress progress(VJob *job, JobState &state, bool finished);
    void update(VJob *job, Event event);
    void write(const QByteArray &bytes);
    int terminalWidth() const;
    void endLine();

    QElapsedTimer monotonic;
    std::function<qint64()> testClock = vJobTrackerTestClock();
    int fd = 2;
    VTerminalJobTracker::Style style = VTerminalJobTracker::PlainStyle;
    int redrawInterval = 100;
    int plainInterval = 2000;
    QHash<VJob *, JobState> jobs;
    bool lineOpen = false; // a terminal line is drawn and not yet ended
};

VJob::Unit VTerminalJobTrackerPrivate::displayUnit(VJob *job) const
{
    // Bytes are the default progress unit; otherwise the first unit that has a total.
    for (VJob::Unit unit : { VJob::Bytes, VJob::Files, VJob::Directories, VJob::Items }) {
        if (job->totalAmount(unit) > 0)
            return unit;
    }
    // Without any total, the first unit with progress is used. A unit with a total wins even if
    // bytes were processed without one.
    for (VJob::Unit unit : { VJob::Bytes, VJob::Files, VJob::Directories, VJob::Items }) {
        if (job->processedAmount(unit) > 0)
            return unit;
    }
    return VJob::Bytes;
}

VJobProgress VTerminalJobTrackerPrivate::progress(VJob *job, JobState &state, bool finished)
{
    VJobProgress p;
    p.title = state.title;
    p.unit = displayUnit(job);
    p.processed = job->processedAmount(p.unit);
    p.total = job->totalAmount(p.unit);
    p.elapsedMsecs = clockMsecs() - state.started;
    p.finished = finished;
    p.failed = finished && job->error() != 0;
    p.suspended = state.suspended;

    state.samples.push_back({ p.elapsedMsecs, p.processed });
    while (state.samples.size() > 2
            && state.samples.front().msecs < p.elapsedMsecs - speedWindowMsecs)
        state.samples.pop_front();
    if (state.hasReportedSpeed) {
        // The job knows its speed better than the amounts tell, and reports it in bytes.
        p.speed = double(state.reportedSpeed);
        p.speedUnit = VJob::Bytes;
        return p;
    }
    const Sample &first = state.samples.front();
    const qint64 span = p.elapsedMsecs - first.msecs;
    if (span >= 200 && p.processed >= first.processed)
        p.speed = double(p.processed - first.processed) * 1000.0 / double(span);
    return p;
}

int VTerminalJobTrackerPrivate::terminalWidth() const
{
    // Asked again for each drawn line, so a resized terminal is followed. 80 columns are assumed
    // when the descriptor has no size to report.
    struct winsize ws;
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 80;
}

void VTerminalJobTrackerPrivate::write(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // A write may take only part of the data, so the loop continues from where it stopped. An
        // interrupted call is repeated; on any other error the rest of the output is dropped
        // silently.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

void VTerminalJobTrackerPrivate::endLine()
{
    if (lineOpen) {
        write("\n");
        lineOpen = false;
    }
}

void VTerminalJobTrackerPrivate::update(VJob *job, Event event)
{
    auto it = jobs.find(job);
    if (it == jobs.end())
        return;
    JobState &state = *it;
    const bool finished = event == Event::Finished;
    const bool immediate = event != Event::Change;
    const qint64 now = clockMsecs() - state.started;
    const int interval =
            style == VTerminalJobTracker::TerminalStyle ? redrawInterval : plainInterval;
    // The first change starts the interval rather than drawing: short jobs show their end only.
    if (state.lastDrawn < 0 && !immediate && interval > 0) {
        state.lastDrawn = now;
        progress(job, state, false);
        return;
    }
    if (!immediate && now - state.lastDrawn < interval)
        return;
    state.lastDrawn = now;
    const VJobProgress p = progress(job, state, finished);
    // Cut to the width so the line never wraps: a wrapped line cannot be redrawn with \r.
    const QString line = style == VTerminalJobTracker::TerminalStyle
            ? vJobProgressLine(p, terminalWidth() - 1)
            : vJobProgressLine(p);
    // One change often arrives as several signals (amount, then percentage): show it once.
    if (line == state.lastLine && !finished)
        return;
    state.lastLine = line;
    if (style == VTerminalJobTracker::TerminalStyle) {
        write("\r" + line.toUtf8() + "\033[K");
        lineOpen = true;
        // The suspension keeps a line of its own; drawing goes on below it after the resume.
        if (event != Event::Change)
            endLine();
    } else {
        write(line.toUtf8() + '\n');
    }
}

VTerminalJobTracker::VTerminalJobTracker(int fileDescriptor, QObject *parent)
    : VJobTrackerInterface(parent),
      d_ptr(new VTerminalJobTrackerPrivate)
{
    Q_D(VTerminalJobTracker);
    d->fd = fileDescriptor;
    d->monotonic.start();
    setStyle(AutoStyle);
}

VTerminalJobTracker::~VTerminalJobTracker()
{
    Q_D(VTerminalJobTracker);
    // Leaves the cursor on a fresh line if a job was still being drawn. The descriptor is not
    // closed.
    d->endLine();
}

void VTerminalJobTracker::setStyle(Style style)
{
    Q_D(VTerminalJobTracker);
    // AutoStyle is resolved here and never stored, so style() reports the actual choice and a
    // later change of TERM has no effect.
    if (style == AutoStyle) {
        const QByteArray term = qgetenv("TERM");
        style = ::isatty(d->fd) && term != "dumb" ? TerminalStyle : PlainStyle;
    }
    d->style = style;
}

VTerminalJobTracker::Style VTerminalJobTracker::style() const
{
    Q_D(const VTerminalJobTracker);
    return d->style;
}

void VTerminalJobTracker::setRedrawInterval(int msecs)
{
    Q_D(VTerminalJobTracker);
    // Negative values become 0, which turns throttling off: even the first change is drawn at
    // once.
    d->redrawInterval = qMax(0, msecs);
}

int VTerminalJobTracker::redrawInterval() const
{
    Q_D(const VTerminalJobTracker);
    return d->redrawInterval;
}

void VTerminalJobTracker::setPlainInterval(int msecs)
{
    Q_D(VTerminalJobTracker);
    d->plainInterval = qMax(0, msecs);
}

int VTerminalJobTracker::plainInterval() const
{
    Q_D(const VTerminalJobTracker);
    return d->plainInterval;
}

void VTerminalJobTracker::registerJob(VJob *job)
{
    Q_D(VTerminalJobTracker);
    // A second registration changes nothing: the job's clock and speed go on.
    if (d->jobs.contains(job))
        return;
    VTerminalJobTrackerPrivate::JobState &state = d->jobs[job];
    state.started = d->clockMsecs();
    VJobTrackerInterface::registerJob(job);
}

void VTerminalJobTracker::unregisterJob(VJob *job)
{
    Q_D(VTerminalJobTracker);
    d->update(job, VTerminalJobTrackerPrivate::Event::Finished);
    d->jobs.remove(job);
    VJobTrackerInterface::unregisterJob(job);
}

void VTerminalJobTracker::description(VJob *job, const QString &title,
        const std::pair<QString, QString> &, const std::pair<QString, QString> &)
{
    Q_D(VTerminalJobTracker);
    auto it = d->jobs.find(job);
    // Cleaned once when stored, so progress lines can use it as it is. Nothing is drawn; the title
    // appears with the next update.
    if (it != d->jobs.end())
        it->title = safeTitle(title);
}

void VTerminalJobTracker::totalAmount(VJob *job, VJob::Unit, qulonglong)
{
    Q_D(VTerminalJobTracker);
    d->update(job, VTerminalJobTrackerPrivate::Event::Change);
}

void VTerminalJobTracker::processedAmount(VJob *job, VJob::Unit, qulonglong)
{
    Q_D(VTerminalJobTracker);
    d->update(job, VTerminalJobTrackerPrivate::Event::Change);
}

void VTerminalJobTracker::percent(VJob *job, unsigned long)
{
    Q_D(VTerminalJobTracker);
    d->update(job, VTerminalJobTrackerPrivate::Event::Change);
}

void VTerminalJobTracker::speed(VJob *job, unsigned long value)
{
    Q_D(VTerminalJobTracker);
    auto it = d->jobs.find(job);
    if (it == d->jobs.end())
        return;
    it->reportedSpeed = value;
    it->hasReportedSpeed = true;
    d->update(job, VTerminalJobTrackerPrivate::Event::Change);
}

void VTerminalJobTracker::suspended(VJob *job)
{
    Q_D(VTerminalJobTracker);
    auto it = d->jobs.find(job);
    if (it == d->jobs.end() || it->suspended)
        return;
    it->suspended = true;
    d->update(job, VTerminalJobTrackerPrivate::Event::Suspended);
}

void VTerminalJobTracker::resumed(VJob *job)
{
    Q_D(VTerminalJobTracker);
    auto it = d->jobs.find(job);
    if (it == d->jobs.end() || !it->suspended)
        return;
    it->suspended = false;
    // Measured afresh: samples from before the pause would count the pause as time worked.
    it->samples.clear();
    it->lastLine.clear();
    d->update(job, VTerminalJobTrackerPrivate::Event::Change);
}

void VTerminalJobTracker::infoMessage(VJob *job, const QString &message)
{
    Q_D(VTerminalJobTracker);
    if (!d->jobs.contains(job))
        return;
    // Ends an open progress line first, so that the message gets its own line and later progress
    // is drawn below it. Messages are not throttled.
    d->endLine();
    d->write(safeTitle(message).toUtf8() + '\n');
}

void VTerminalJobTracker::warning(VJob *job, const QString &message)
{
    // Goes through the virtual slot, so a subclass overriding infoMessage() receives warnings as
    // well.
    infoMessage(job, message);
}
