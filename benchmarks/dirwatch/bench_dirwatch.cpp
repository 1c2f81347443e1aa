// SPDX-License-Identifier: LGPL-2.1-or-later
// A recursive VDirWatch (files included) against `inotifywait -r` on trees of 1,000, 10,000 and
// 100,000 files on tmpfs: set-up time, the latency from a write to the event, and the heap that
// VDirWatch needs per watched path beyond the paths' own strings.
//
// Both sides run as child processes and are measured the same way from outside: set-up is the
// time from starting the process to its "ready" line on stderr (for inotifywait "Watches
// established."), latency the time from a write to the line naming the file on stdout. Each side
// watches its own copy of the tree, and the latency samples alternate between the two sides.
//
// Then the cost of names that came and went: a watch of one directory (files included) after
// N = 0, 20,000 and 100,000 names were created and deleted there: the median latency from
// creating a file to its created() and the watcher's CPU time per create+delete; and the
// watcher's resident memory after a churn of 1,000,000 names against that of the fresh watch.
//
// Usage: bench_dirwatch [FILES...]   (default: 1000 10000 100000)
//        bench_dirwatch --churn-only

#include <VDirWatch>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qdir.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qprocess.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include "tessel_config_p.h"
#if TESSEL_HAVE_MALLINFO2
#include <malloc.h>
#endif
#include <unistd.h>

namespace {

constexpr int FilesPerDir = 100;
constexpr int Writes = 200;
constexpr int SetupRuns = 3;

QString dirPath(const QString &root, int d)
{
    return QStringLiteral("%1/d%2").arg(root).arg(d, 4, 10, QLatin1Char('0'));
}

QString filePath(const QString &root, int d, int f)
{
    return QStringLiteral("%1/f%2").arg(dirPath(root, d)).arg(f, 3, 10, QLatin1Char('0'));
}

bool makeTree(const QString &root, int files)
{
    for (int d = 0; d < files / FilesPerDir; ++d) {
        if (!QDir().mkpath(dirPath(root, d)))
            return false;
        for (int f = 0; f < FilesPerDir; ++f) {
            const int fd = ::open(QFile::encodeName(filePath(root, d, f)).constData(),
                    O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            ::close(fd);
        }
    }
    return true;
}

// Heap bytes one QString of this length occupies: array header, UTF-16 data with the
// terminator, the allocator's own word, rounded to its 16-byte granule.
qint64 stringBytes(qsizetype length)
{
    const qint64 request = 16 + 2 * (length + 1);
    return std::max<qint64>(32, (request + 8 + 15) / 16 * 16);
}

// Bytes of heap in use; 0 where the C library does not tell.
size_t heapInUse()
{
#if TESSEL_HAVE_MALLINFO2
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

// The child that holds the VDirWatch. Its ready line carries the in-process figures.
int runWatchChild(const QString &root, int files)
{
    const size_t heapBefore = heapInUse();
    QElapsedTimer timer;
    timer.start();
    VDirWatch watch;
    watch.addDir(root, VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    const qint64 addMs = timer.elapsed();
    const size_t heapAfter = heapInUse();
    Q_UNUSED(files)
    QObject::connect(&watch, &VDirWatch::dirty, &watch, [](const QString &path) {
        const QByteArray line = QFile::encodeName(path) + '\n';
        if (::write(STDOUT_FILENO, line.constData(), line.size()) < 0)
            QCoreApplication::exit(1);
    });
    std::fprintf(stderr, "ready %lld %lld %d\n", qint64(addMs),
            qint64(heapAfter) - qint64(heapBefore), watch.pathCount());
    std::fflush(stderr);
    return QCoreApplication::exec();
}

struct Side
{
    double setupMs = -1; // median of the runs, process start to ready
    double latencyUs = -1; // median
    QList<QByteArray> ready; // the fields of our child's ready line
};

// Starts the process and waits for its ready line on stderr; returns the milliseconds.
double startAndWait(QProcess &p, const QString &program, const QStringList &args,
        const QByteArray &readyMark, QList<QByteArray> *readyFields)
{
    QElapsedTimer timer;
    timer.start();
    p.setReadChannel(QProcess::StandardError);
    p.start(program, args);
    QByteArray err;
    while (p.state() != QProcess::NotRunning || p.bytesAvailable()) {
        if (!p.waitForReadyRead(60000) && p.state() == QProcess::NotRunning)
            break;
        err += p.readAllStandardError();
        const qsizetype at = err.indexOf(readyMark);
        if (at >= 0 && err.indexOf('\n', at) > 0) {
            const double ms = timer.nsecsElapsed() / 1e6;
            if (readyFields)
                *readyFields = err.mid(at, err.indexOf('\n', at) - at).split(' ');
            p.setReadChannel(QProcess::StandardOutput);
            return ms;
        }
    }
    std::fprintf(stderr, "bench_dirwatch: %s did not get ready: %s\n", qPrintable(program),
            err.constData());
    return -1;
}

// Microseconds from a write to @p file to the line naming it on @p p's output; -1 on failure.
double oneLatency(QProcess &p, const QString &file)
{
    const QByteArray name = QFile::encodeName(file);
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || ::write(fd, "x", 1) != 1)
        return -1;
    ::close(fd);
    for (;;) {
        out += p.readAllStandardOutput();
        if (out.indexOf(name) >= 0)
            return timer.nsecsElapsed() / 1000.0;
        if (!p.waitForReadyRead(3000))
            return -1;
    }
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The median latencies of both sides, each on its own copy of the tree, a write to one side
// and then one to the other: the load of a shared machine drifts, and so hits both alike.
bool interleavedLatencies(QProcess &ours, const QStringList &ourFiles, QProcess &peer,
        const QStringList &peerFiles, Side *ourSide, Side *peerSide)
{
    std::vector<double> a;
    std::vector<double> b;
    ours.readAllStandardOutput();
    peer.readAllStandardOutput();
    for (qsizetype i = 0; i < ourFiles.size() && i < peerFiles.size(); ++i) {
        a.push_back(oneLatency(ours, ourFiles.at(i)));
        b.push_back(oneLatency(peer, peerFiles.at(i)));
        if (a.back() < 0 || b.back() < 0)
            return false;
    }
    if (a.empty())
        return false;
    ourSide->latencyUs = median(a);
    peerSide->latencyUs = median(b);
    return true;
}

QStringList sampleFiles(const QString &root, int files)
{
    QStringList out;
    const int dirs = files / FilesPerDir;
    for (int i = 0; i < Writes; ++i)
        out.append(filePath(root, (i * 7) % dirs, (i * 37 + i / dirs) % FilesPerDir));
    out.removeDuplicates();
    return out;
}

// Measures the set-up of one side; the process of its last run is left running in @p live.
bool runSide(bool ours, const QString &root, int files, Side *side, std::unique_ptr<QProcess> *live)
{
    const QString program =
            ours ? QCoreApplication::applicationFilePath() : QStringLiteral("inotifywait");
    // inotifywait as it is meant for this: monitor, recursive, the events a watcher needs.
    const QStringList args = ours
            ? QStringList { QStringLiteral("--child"), root, QString::number(files) }
            : QStringList { QStringLiteral("-m"), QStringLiteral("-r"), QStringLiteral("-e"),
                  QStringLiteral("modify,attrib,move,create,delete"), QStringLiteral("--format"),
                  QStringLiteral("%w%f %e"), root };
    const QByteArray mark = ours ? QByteArray("ready") : QByteArray("Watches established.");
    std::vector<double> setups;
    for (int run = 0; run < SetupRuns; ++run) {
        auto p = std::make_unique<QProcess>();
        const double ms = startAndWait(*p, program, args, mark, &side->ready);
        if (ms < 0)
            return false;
        setups.push_back(ms);
        if (run == SetupRuns - 1) {
            *live = std::move(p);
            break;
        }
        p->kill();
        p->waitForFinished();
    }
    side->setupMs = median(setups);
    return true;
}

// The child of the churn rows: watches one directory and prints the events of the names that
// the parent waits for ("probe..."), so that the churn itself costs no output.
int runChurnChild(const QString &dir)
{
    VDirWatch watch;
    watch.addDir(dir, VDirWatch::IncludeFiles);
    const auto print = [](const char *what, const QString &path) {
        if (!path.contains(QLatin1String("/probe")))
            return;
        const QByteArray line = what + QFile::encodeName(path) + '\n';
        if (::write(STDOUT_FILENO, line.constData(), line.size()) < 0)
            QCoreApplication::exit(1);
    };
    QObject::connect(&watch, &VDirWatch::created, &watch,
            [print](const QString &path) { print("created ", path); });
    std::fprintf(stderr, "ready\n");
    std::fflush(stderr);
    return QCoreApplication::exec();
}

bool touchAndRemove(const QByteArray &path, bool remove = true)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return !remove || ::unlink(path.constData()) == 0;
}

bool churn(const QString &dir, int names, int *serial)
{
    for (int i = 0; i < names; ++i) {
        if (!touchAndRemove(QFile::encodeName(QStringLiteral("%1/n%2").arg(dir).arg((*serial)++))))
            return false;
    }
    return true;
}

// Creates a probe file and waits until the child reports it; returns the microseconds.
double probe(QProcess &p, const QString &dir, int *serial, QByteArray *out)
{
    const QByteArray name =
            QFile::encodeName(QStringLiteral("%1/probe%2").arg(dir).arg((*serial)++));
    const QByteArray line = "created " + name + '\n';
    QElapsedTimer timer;
    timer.start();
    if (!touchAndRemove(name, false))
        return -1;
    for (;;) {
        *out += p.readAllStandardOutput();
        const qsizetype at = out->indexOf(line);
        if (at >= 0) {
            const double us = timer.nsecsElapsed() / 1000.0;
            out->remove(0, at + line.size());
            ::unlink(name.constData());
            return us;
        }
        if (!p.waitForReadyRead(60000))
            return -1;
    }
}

// From /proc: the child's CPU time in clock ticks and its resident memory in kB.
qint64 procField(qint64 pid, bool cpu)
{
    QFile f(QStringLiteral("/proc/%1/%2")
                    .arg(pid)
                    .arg(cpu ? QStringLiteral("stat") : QStringLiteral("status")));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = f.readAll();
    if (cpu) {
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.value(11).toLongLong() + fields.value(12).toLongLong(); // utime, stime
    }
    const qsizetype at = text.indexOf("VmRSS:");
    return at < 0 ? -1
                  : text.mid(at + 6, text.indexOf('\n', at) - at - 6)
                            .trimmed()
                            .split(' ')
                            .value(0)
                            .toLongLong();
}

bool runChurnRows(const QString &base)
{
    constexpr int Probes = 51;
    constexpr int CostPairs = 2000;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    std::printf("\nnames that came and went in one watched directory (files included)\n");
    std::printf("%9s | %16s %18s\n", "N", "latency us", "CPU us per pair");
    double latency0 = -1;
    double latencyLast = -1;
    for (int n : { 0, 20000, 100000 }) {
        QTemporaryDir dir(base + QStringLiteral("/bench_dirwatch-XXXXXX"));
        QProcess p;
        if (!dir.isValid()
                || startAndWait(p, QCoreApplication::applicationFilePath(),
                           { QStringLiteral("--churn-child"), dir.path() }, "ready", nullptr)
                        < 0)
            return false;
        int serial = 0;
        QByteArray out;
        if (!churn(dir.path(), n, &serial) || probe(p, dir.path(), &serial, &out) < 0)
            return false;
        // CPU: many pairs, then a probe, so that the child has handled them all.
        const qint64 before = procField(p.processId(), true);
        if (!churn(dir.path(), CostPairs, &serial) || probe(p, dir.path(), &serial, &out) < 0)
            return false;
        const double cpuUs =
                double(procField(p.processId(), true) - before) * 1e6 / ticks / CostPairs;
        std::vector<double> samples;
        for (int i = 0; i < Probes; ++i) {
            const double us = probe(p, dir.path(), &serial, &out);
            if (us < 0)
                return false;
            samples.push_back(us);
        }
        std::sort(samples.begin(), samples.end());
        const double median = samples[samples.size() / 2];
        if (n == 0)
            latency0 = median;
        latencyLast = median;
        std::printf("%9d | %16.1f %18.2f\n", n, median, cpuUs);
        p.kill();
        p.waitForFinished();
    }

    QTemporaryDir dir(base + QStringLiteral("/bench_dirwatch-XXXXXX"));
    QProcess p;
    if (!dir.isValid()
            || startAndWait(p, QCoreApplication::applicationFilePath(),
                       { QStringLiteral("--churn-child"), dir.path() }, "ready", nullptr)
                    < 0)
        return false;
    int serial = 0;
    QByteArray out;
    if (probe(p, dir.path(), &serial, &out) < 0)
        return false;
    const qint64 fresh = procField(p.processId(), false);
    QElapsedTimer timer;
    timer.start();
    if (!churn(dir.path(), 1000000, &serial) || probe(p, dir.path(), &serial, &out) < 0)
        return false;
    const qint64 after = procField(p.processId(), false);
    std::printf("RSS kB: fresh watch %lld, after 1,000,000 names came and went %lld (%.2fx, "
                "churn took %.1f s)\n",
            fresh, after, double(after) / fresh, timer.elapsed() / 1000.0);
    std::printf("targets: latency at N = 100,000 <= 1.5x N = 0 (%.2fx); RSS after the churn "
                "<= 1.1x the fresh watch's (%.2fx)\n",
            latencyLast / latency0, double(after) / fresh);
    p.kill();
    p.waitForFinished();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--child"))
        return runWatchChild(args.at(2), args.at(3).toInt());
    if (args.size() == 3 && args.at(1) == QLatin1String("--churn-child"))
        return runChurnChild(args.at(2));
    const bool churnOnly = args.size() == 2 && args.at(1) == QLatin1String("--churn-only");

    QList<int> sizes;
    for (int i = churnOnly ? args.size() : 1; i < args.size(); ++i)
        sizes.append(std::max(FilesPerDir, args.at(i).toInt() / FilesPerDir * FilesPerDir));
    if (sizes.isEmpty() && !churnOnly)
        sizes = { 1000, 10000, 100000 };
    if (QStandardPaths::findExecutable(QStringLiteral("inotifywait")).isEmpty()) {
        std::fprintf(stderr, "bench_dirwatch: inotifywait not found (make bench-deps)\n");
        return 1;
    }
    // On tmpfs when there is one, so that the file system's own cost stays small.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
            ? QStringLiteral("/dev/shm")
            : QDir::tempPath();

    std::printf("bench_dirwatch: recursive watch with files, %d files per directory, in %s\n",
            FilesPerDir, qPrintable(base));
    if (!sizes.isEmpty())
        std::printf("%9s %8s | %14s %14s %7s | %13s %13s %7s | %12s %12s\n", "files", "paths",
                "set-up ms", "inotifywait", "ratio", "latency us", "inotifywait", "ratio",
                "addDir ms", "bytes/path");
    double previousSetup = -1;
    QList<double> growth;
    bool ok = true;
    for (int files : std::as_const(sizes)) {
        // One tree for each side, so that a write wakes only the side it measures.
        QTemporaryDir dir(base + QStringLiteral("/bench_dirwatch-XXXXXX"));
        QTemporaryDir peerDir(base + QStringLiteral("/bench_dirwatch-XXXXXX"));
        if (!dir.isValid() || !makeTree(dir.path(), files) || !peerDir.isValid()
                || !makeTree(peerDir.path(), files)) {
            std::fprintf(stderr, "bench_dirwatch: cannot create the tree\n");
            return 1;
        }
        Side ours, peer;
        std::unique_ptr<QProcess> ourProcess;
        std::unique_ptr<QProcess> peerProcess;
        const auto stop = qScopeGuard([&] {
            for (QProcess *p : { ourProcess.get(), peerProcess.get() }) {
                if (p) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        });
        if (!runSide(true, dir.path(), files, &ours, &ourProcess)
                || !runSide(false, peerDir.path(), files, &peer, &peerProcess)
                || !interleavedLatencies(*ourProcess, sampleFiles(dir.path(), files), *peerProcess,
                        sampleFiles(peerDir.path(), files), &ours, &peer)) {
            std::fprintf(stderr, "bench_dirwatch: a run failed at %d files\n", files);
            ok = false;
            continue;
        }
        // The paths' own strings, computed here so that the child's set-up time leaves them out.
        qint64 strings = stringBytes(dir.path().size());
        for (int d = 0; d < files / FilesPerDir; ++d) {
            strings += stringBytes(dirPath(dir.path(), d).size());
            for (int f = 0; f < FilesPerDir; ++f)
                strings += stringBytes(filePath(dir.path(), d, f).size());
        }
        const int paths = ours.ready.value(3).toInt();
        const double extra =
                paths > 0 ? double(ours.ready.value(2).toLongLong() - strings) / paths : -1;
        std::printf("%9d %8d | %14.1f %14.1f %7.2f | %13.1f %13.1f %7.2f | %12s %12.0f\n", files,
                paths, ours.setupMs, peer.setupMs, ours.setupMs / peer.setupMs, ours.latencyUs,
                peer.latencyUs, ours.latencyUs / peer.latencyUs, ours.ready.value(1).constData(),
                extra);
        if (previousSetup > 0)
            growth.append(ours.setupMs / previousSetup);
        previousSetup = ours.setupMs;
    }
    if (!sizes.isEmpty()) {
        std::printf("targets: set-up at the largest size <= 2x inotifywait; each 10x the files "
                    "<= 12x the set-up time");
        for (double g : std::as_const(growth))
            std::printf(" (%.1fx)", g);
        std::printf("; latency <= 1.5x inotifywait; <= 300 bytes per path beyond its string\n");
    }
    if (!runChurnRows(base)) {
        std::fprintf(stderr, "bench_dirwatch: the churn rows failed\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
