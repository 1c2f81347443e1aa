// SPDX-License-Identifier: LGPL-2.1-or-later
// What following a job costs it: nanoseconds per progress update with no tracker, with a
// terminal tracker in plain style and in terminal style (both writing to /dev/null), for 1 to 16
// jobs followed at once and 10,000 to 1,000,000 updates. Updates between two draws must stay
// cheap: a job that reports every item must not slow down for being watched.

#include <VJob>
#include <VTerminalJobTracker>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qelapsedtimer.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

class CountingJob : public VJob
{
public:
    CountingJob() { setProgressUnit(Items); }
    void start() override { }
    using VJob::emitResult;
    using VJob::setProcessedAmount;
    using VJob::setTotalAmount;
};

enum class Mode { None, Plain, Terminal };

// Median of three runs of UPDATES updates spread over JOBS jobs, in nanoseconds per update.
double nsPerUpdate(Mode mode, int jobs, qulonglong updates, int fd)
{
    std::vector<double> runs;
    for (int r = 0; r < 3; ++r) {
        std::unique_ptr<VTerminalJobTracker> tracker;
        if (mode != Mode::None) {
            tracker = std::make_unique<VTerminalJobTracker>(fd);
            tracker->setStyle(mode == Mode::Plain ? VTerminalJobTracker::PlainStyle
                                                  : VTerminalJobTracker::TerminalStyle);
        }
        std::vector<CountingJob *> list;
        for (int j = 0; j < jobs; ++j) {
            auto *job = new CountingJob;
            job->setAutoDelete(false);
            job->setTotalAmount(VJob::Items, updates);
            if (tracker)
                tracker->registerJob(job);
            list.push_back(job);
        }
        QElapsedTimer timer;
        timer.start();
        for (qulonglong i = 1; i <= updates; ++i)
            list[i % list.size()]->setProcessedAmount(VJob::Items, i);
        runs.push_back(double(timer.nsecsElapsed()) / double(updates));
        for (CountingJob *job : list)
            delete job;
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    std::printf("%-9s %5s %9s %10s\n", "tracker", "jobs", "updates", "ns/update");
    for (const Mode mode : { Mode::None, Mode::Plain, Mode::Terminal }) {
        const char *name = mode == Mode::None ? "none" : mode == Mode::Plain ? "plain" : "terminal";
        for (const int jobs : { 1, 4, 16 }) {
            for (const qulonglong updates : { 10000ull, 100000ull, 1000000ull })
                std::printf("%-9s %5d %9llu %10.1f\n", name, jobs, updates,
                        nsPerUpdate(mode, jobs, updates, fd));
        }
    }
    ::close(fd);
    return 0;
}
