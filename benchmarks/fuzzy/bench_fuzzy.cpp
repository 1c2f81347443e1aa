// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole-process wall time and peak memory of `tessel fuzzy` and, when it is installed,
// `fzf --filter`, over the same million paths and patterns.
//
// Usage: bench_fuzzy TESSEL [PATHS-FILE]
// Without PATHS-FILE the list is built from `find /usr`, repeated under other prefixes until it
// holds a million lines.

#include <QtCore/qbytearray.h>
#include <QtCore/qfile.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qstring.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Prepares one list of paths, then runs each program on it as a child process and prints time,
// peak memory and output lines side by side. main() hands every command line to median(), which
// calls runOnce() several times and keeps the middle run by time. runOnce() feeds the list to the
// child's standard input and drains its output through a pipe. A failed run clears the ok flag,
// which travels back through Measure and makes the exit code 1.
constexpr int targetLines = 1000000;
constexpr int runs = 5;

bool buildPaths(const QString &fileName)
{
    FILE *find = popen("find /usr 2>/dev/null", "r");
    if (!find)
        return false;
    std::vector<QByteArray> base;
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t n;
    // getline() keeps the newline, so every stored path already ends its own line. It also reuses
    // and enlarges one buffer, which is why a single free() after the loop is enough.
    while ((n = getline(&line, &capacity, find)) > 0)
        base.emplace_back(line, n);
    free(line);
    pclose(find);
    // Without this check an empty list would keep the copy loop below running forever, as nothing
    // would ever be written.
    if (base.empty())
        return false;

    QFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray buffer;
    int written = 0;
    // With 400000 base paths, copy 0 writes them unchanged, copy 1 writes them as /copy1/usr...,
    // and copy 2 stops after 200000, at exactly one million lines.
    for (int copy = 0; written < targetLines; ++copy) {
        const QByteArray prefix = copy == 0 ? QByteArray() : "/copy" + QByteArray::number(copy);
        for (const QByteArray &path : base) {
            if (written == targetLines)
                break;
            buffer += prefix + path;
            ++written;
        }
        out.write(buffer);
        buffer.clear();
    }
    return true;
}

struct Measure
{
    double seconds = 0;
    long peakKiB = 0;
    long lines = 0;
    // Starts as false, so a run that returns early counts as failed.
    bool ok = false;
};

// argv[0] has to be a path, since execv() does not search PATH. The time covers fork, program
// start, the whole output and the wait for the exit.
Measure runOnce(const std::vector<QByteArray> &argv, const QString &input)
{
    Measure m;
    const int in = ::open(QFile::encodeName(input).constData(), O_RDONLY);
    int pipeFd[2];
    if (in < 0 || pipe(pipeFd) != 0)
        return m;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in, STDIN_FILENO);
        dup2(pipeFd[1], STDOUT_FILENO);
        close(pipeFd[0]);
        std::vector<char *> args;
        for (const QByteArray &a : argv)
            args.push_back(const_cast<char *>(a.constData()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv() fails. _exit() skips the exit handlers and stdio buffers copied
        // from the parent, and 127 fails the status check below.
        _exit(127);
    }
    close(in);
    // The parent has to give up its write end, or read() would never report the end of the output.
    close(pipeFd[1]);
    // Count the output as it comes, like a consumer would.
    char buffer[1 << 16];
    ssize_t n;
    while ((n = read(pipeFd[0], buffer, sizeof buffer)) > 0)
        m.lines += std::count(buffer, buffer + n, '\n');
    close(pipeFd[0]);
    int status = 0;
    rusage usage {};
    // wait4() reports the usage of this one child, whereas getrusage(RUSAGE_CHILDREN) would give
    // the largest peak of all children so far. Linux counts ru_maxrss in KiB.
    wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKiB = usage.ru_maxrss;
    // fzf --filter exits 1 when nothing matches.
    m.ok = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
    return m;
}

Measure median(const std::vector<QByteArray> &argv, const QString &input)
{
    std::vector<Measure> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(runOnce(argv, input));
    std::sort(all.begin(), all.end(),
            [](const Measure &a, const Measure &b) { return a.seconds < b.seconds; });
    // Of five runs sorted by time this is index 2. Memory and line count come from that same run,
    // while ok requires all five to have succeeded.
    Measure m = all[runs / 2];
    for (const Measure &r : all)
        m.ok = m.ok && r.ok;
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_fuzzy TESSEL [PATHS-FILE]\n");
        return 2;
    }
    const QByteArray tessel = argv[1];
    // The default name is relative, so the list is written to the current directory and replaces a
    // paths.txt already there.
    QString paths = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("paths.txt");
    if (argc <= 2 && !buildPaths(paths)) {
        fprintf(stderr, "bench_fuzzy: cannot build the path list\n");
        return 1;
    }
    const QString fzfPath = QStandardPaths::findExecutable(QStringLiteral("fzf"));
    const QByteArray fzf = QFile::encodeName(fzfPath);
    if (fzf.isEmpty())
        printf("fzf not found: measuring tessel only (install fzf to compare)\n");

    const char *const patterns[] = { "conf", "usrsharedoc", "libqt6core", "pyc", "xyzzyq" };
    printf("%-12s %10s %10s %8s | %10s %10s %8s | %s\n", "pattern", "tessel s", "peak MiB", "lines",
            "fzf s", "peak MiB", "lines", "tessel/fzf");
    bool allOk = true;
    for (const char *pattern : patterns) {
        const Measure t = median({ tessel, "fuzzy", pattern }, paths);
        allOk = allOk && t.ok;
        printf("%-12s %10.3f %10.1f %8ld |", pattern, t.seconds, t.peakKiB / 1024.0, t.lines);
        if (fzf.isEmpty()) {
            printf("\n");
            continue;
        }
        const Measure f = median({ fzf, "--filter", pattern }, paths);
        allOk = allOk && f.ok;
        // 0.4 s against 1.0 s gives 0.40 and meets the target. A missed target is only printed;
        // the exit code depends on failed runs alone.
        const double ratio = t.seconds / f.seconds;
        printf(" %10.3f %10.1f %8ld | %.2f %s\n", f.seconds, f.peakKiB / 1024.0, f.lines, ratio,
                ratio <= 0.5 ? "(target met: at most 0.5)" : "(TARGET MISSED: above 0.5)");
    }
    if (!allOk) {
        fprintf(stderr, "bench_fuzzy: a run failed\n");
        return 1;
    }
    return 0;
}
