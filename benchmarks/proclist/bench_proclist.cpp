// SPDX-License-Identifier: LGPL-2.1-or-later
// VProcessList::processInfoList() against `ps -e -o pid,user,comm,args`, with a few hundred
// extra processes running. Both sides are timed in one run, alternating, and compared by median.
// Usage: bench_proclist [EXTRA_PROCESSES [ROUNDS]]

#include <VProcessList>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qlist.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a batch of idle sleep processes, then times the library's process listing and a complete
// ps run in turn and prints their medians, minimums and ratio. spawn() launches both the sleepers
// and ps. runPs() reports failure as -1, which main() uses for a trial run that skips the
// comparison when ps does not work. The sleepers stay alive through all rounds and are stopped and
// reaped on either way out.
extern char **environ;

namespace {

// Looks the program up in PATH and returns its process id, or -1 on failure. A negative stdoutFd
// leaves the child with the caller's standard output.
pid_t spawn(const char *const argv[], int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char *const *>(argv), environ)
            != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs ps as a caller would: through a pipe, reading all its output. Returns the line count.
long runPs()
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    static const char *const argv[] = { "ps", "-e", "-o", "pid,user,comm,args", nullptr };
    const pid_t pid = spawn(argv, fds[1]);
    // With this end left open, read() would never see the end of the output. If ps did not start,
    // closing it makes the first read() return 0, and the check of pid below yields -1.
    close(fds[1]);
    long lines = 0;
    char buf[65536];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof(buf))) > 0)
        lines += std::count(buf, buf + n, '\n');
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status))
        return -1;
    return lines;
}

// Sorts its own copy. For an even count it takes the upper middle value: with 40 samples, index
// 20. The vector must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int extra = argc > 1 ? std::atoi(argv[1]) : 300;
    // Has to be at least 1, because the medians and minimums need a sample.
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 40;

    std::vector<pid_t> sleepers;
    // The sleepers end on their own after 600 seconds, even if this program dies early. The rounds
    // have to finish within that time for the extra processes to count.
    static const char *const sleepArgv[] = { "sleep", "600", nullptr };
    for (int i = 0; i < extra; ++i) {
        const pid_t pid = spawn(sleepArgv, -1);
        if (pid > 0)
            sleepers.push_back(pid);
    }

    if (runPs() < 0) {
        std::printf("bench_proclist: ps is not available, skipping the comparison\n");
        for (const pid_t pid : sleepers)
            kill(pid, SIGTERM);
        for (const pid_t pid : sleepers)
            waitpid(pid, nullptr, 0);
        return 0;
    }

    std::vector<double> ours, theirs;
    qsizetype listed = 0;
    long psLines = 0;
    // With 40 rounds the loop runs 43 times and drops the first three results of each side.
    for (int i = 0; i < rounds + 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        listed = VProcessList::processInfoList().size();
        const double a = timer.nsecsElapsed() / 1e6;
        timer.restart();
        psLines = runPs();
        const double b = timer.nsecsElapsed() / 1e6;
        if (i >= 3) { // warm-up rounds fill the caches of both
            ours.push_back(a);
            theirs.push_back(b);
        }
    }

    // All sleepers are signalled before any is waited for, so they end side by side; waitpid()
    // then leaves no zombies.
    for (const pid_t pid : sleepers)
        kill(pid, SIGTERM);
    for (const pid_t pid : sleepers)
        waitpid(pid, nullptr, 0);

    const double m1 = median(ours), m2 = median(theirs);
    // One line is subtracted for the header that ps prints. Only sleepers that really started are
    // counted, as failed spawns were never added.
    std::printf("processes: %lld listed, %ld lines from ps (%zu extra sleep processes)\n",
            static_cast<long long>(listed), psLines - 1, sleepers.size());
    std::printf("processInfoList(): median %.2f ms, min %.2f ms over %d rounds\n", m1,
            *std::min_element(ours.begin(), ours.end()), rounds);
    std::printf("ps -e -o pid,user,comm,args: median %.2f ms, min %.2f ms\n", m2,
            *std::min_element(theirs.begin(), theirs.end()));
    // The time of ps is divided by that of the library, so 10 ms against 4 ms gives 2.50x.
    std::printf("speed-up: %.2fx (target at least 2.5x)\n", m2 / m1);
    return 0;
}
