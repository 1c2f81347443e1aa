// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole-process wall time and peak memory of `tessel fuzzy` and, when it is installed,
// `fzf --filter`, over the same million paths and patterns; then VFuzzyMatcher on one thread
// against `fzf --filter` held to one core (GOMAXPROCS=1), and the library's time per path as the
// list grows.
//
// Usage: bench_fuzzy TESSEL [PATHS-FILE]
// Without PATHS-FILE the list is built from `find /usr`, repeated under other prefixes until it
// holds a million lines.

#include <VFuzzyMatcher>

#include <QtCore/qbytearray.h>
#include <QtCore/qelapsedtimer.h>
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

Measure runOnce(const std::vector<QByteArray> &argv, const QString &input, bool oneCore = false)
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
        if (oneCore)
            setenv("GOMAXPROCS", "1", 1);
        std::vector<char *> args;
        for (const QByteArray &a : argv)
            args.push_back(const_cast<char *>(a.constData()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in);
    close(pipeFd[1]);
    // Count the output as it comes, like a consumer would.
    char buffer[1 << 16];
    ssize_t n;
    while ((n = read(pipeFd[0], buffer, sizeof buffer)) > 0)
        m.lines += std::count(buffer, buffer + n, '\n');
    close(pipeFd[0]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKiB = usage.ru_maxrss;
    // fzf --filter exits 1 when nothing matches.
    m.ok = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
    return m;
}

Measure median(const std::vector<QByteArray> &argv, const QString &input, bool oneCore = false)
{
    std::vector<Measure> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(runOnce(argv, input, oneCore));
    std::sort(all.begin(), all.end(),
            [](const Measure &a, const Measure &b) { return a.seconds < b.seconds; });
    Measure m = all[runs / 2];
    for (const Measure &r : all)
        m.ok = m.ok && r.ok;
    return m;
}

// What `tessel fuzzy` does per line of a path list, on one thread: widen the line (ASCII) or
// decode it, filter with matchSimple, score with matchPath. Returns the matches; the best of
// three rounds in *seconds.
long matchAll(const QByteArray &pattern8, const std::vector<QByteArray> &lines, size_t count,
        double *seconds)
{
    const QString pattern = QString::fromUtf8(pattern8);
    std::vector<char16_t> wide;
    long matches = 0;
    *seconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        matches = 0;
        long long checksum = 0;
        QElapsedTimer timer;
        timer.start();
        QString converted;
        for (size_t k = 0; k < count; ++k) {
            const QByteArray &line = lines[k];
            const qsizetype n = line.size();
            if (wide.size() < size_t(n))
                wide.resize(n);
            bool ascii = true;
            for (qsizetype i = 0; i < n; ++i) {
                const unsigned char c = line[i];
                ascii &= c < 0x80;
                wide[i] = c;
            }
            QStringView view(wide.data(), n);
            if (!ascii) {
                converted = QString::fromUtf8(line);
                view = converted;
            }
            if (!VFuzzyMatcher::matchSimple(pattern, view))
                continue;
            const VFuzzyMatcher::MatchResult r = VFuzzyMatcher::matchPath(pattern, view);
            matches += r.isMatch;
            checksum += r.score;
        }
        *seconds = std::min(*seconds, timer.nsecsElapsed() / 1e9);
        if (checksum == 42)
            printf(" "); // keeps the scores from being optimised away
    }
    return matches;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_fuzzy TESSEL [PATHS-FILE]\n");
        return 2;
    }
    const QByteArray tessel = argv[1];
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
        const double ratio = t.seconds / f.seconds;
        printf(" %10.3f %10.1f %8ld | %.2f %s\n", f.seconds, f.peakKiB / 1024.0, f.lines, ratio,
                ratio <= 0.5 ? "(target met: at most 0.5)" : "(TARGET MISSED: above 0.5)");
    }

    // The library on one thread against fzf on one core. fzf's time is its whole process
    // (reading the list and writing the matches included); the library's covers the per-line
    // work of the tool, from the bytes of the line to its score.
    std::vector<QByteArray> lines;
    {
        QFile in(paths);
        if (!in.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "bench_fuzzy: cannot read %s\n", qPrintable(paths));
            return 1;
        }
        const QByteArray all = in.readAll();
        for (qsizetype start = 0; start < all.size();) {
            qsizetype end = all.indexOf('\n', start);
            if (end < 0)
                end = all.size();
            lines.push_back(all.mid(start, end - start));
            start = end + 1;
        }
    }
    printf("\none thread, %zu paths:\n", lines.size());
    printf("%-12s %12s %8s | %12s %8s | %s\n", "pattern", "library s", "matches", "fzf 1 core s",
            "lines", "fzf/library");
    for (const char *pattern : patterns) {
        double seconds = 0;
        const long matches = matchAll(pattern, lines, lines.size(), &seconds);
        printf("%-12s %12.3f %8ld |", pattern, seconds, matches);
        if (fzf.isEmpty()) {
            printf("\n");
            continue;
        }
        const Measure f = median({ fzf, "--filter", pattern }, paths, true);
        allOk = allOk && f.ok;
        const double ratio = f.seconds / seconds;
        printf(" %12.3f %8ld | %.2fx %s\n", f.seconds, f.lines, ratio,
                ratio >= 2 ? "(target met: at least 2x)" : "(TARGET MISSED: below 2x)");
    }
    // Every k-th path, so that each size has the same mix of paths as the whole list.
    printf("library time per path by list size (pattern \"conf\", every k-th path):\n");
    for (const size_t count : { size_t(10'000), size_t(100'000), lines.size() }) {
        const size_t stride = std::max<size_t>(1, lines.size() / count);
        std::vector<QByteArray> sample;
        for (size_t k = 0; k < lines.size(); k += stride)
            sample.push_back(lines[k]);
        double seconds = 0;
        matchAll("conf", sample, sample.size(), &seconds);
        printf("  %8zu paths: %.1f ns/path\n", sample.size(),
                seconds * 1e9 / double(sample.size()));
    }

    if (!allOk) {
        fprintf(stderr, "bench_fuzzy: a run failed\n");
        return 1;
    }
    return 0;
}
