// SPDX-License-Identifier: LGPL-2.1-or-later
// A recursive VDirWatch against a plain QFileSystemWatcher on the same 10,000 files in 100
// directories: set-up time, resident memory, and the latency from a write to the signal.
// Each side runs in a child process of its own so that neither inherits the other's heap.

#include <VDirWatch>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qdir.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qeventloop.h>
#include <QtCore/qfile.h>
#include <QtCore/qfilesystemwatcher.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtextstream.h>
#include <QtCore/qtimer.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

constexpr int Dirs = 100;
constexpr int FilesPerDir = 100;
constexpr int Writes = 200;

QString filePath(const QString &root, int d, int f)
{
    return QStringLiteral("%1/d%2/f%3")
            .arg(root)
            .arg(d, 3, 10, QLatin1Char('0'))
            .arg(f, 3, 10, QLatin1Char('0'));
}

// The files written for the latency samples, spread over all directories, each written once
// (a second write within the same second would not count as a change).
QStringList sampleFiles(const QString &root)
{
    QStringList files;
    for (int i = 0; i < Writes; ++i)
        files.append(filePath(root, i % Dirs, (i * 37 + i / Dirs) % FilesPerDir));
    return files;
}

bool makeTree(const QString &root)
{
    for (int d = 0; d < Dirs; ++d) {
        if (!QDir().mkpath(QStringLiteral("%1/d%2").arg(root).arg(d, 3, 10, QLatin1Char('0'))))
            return false;
        for (int f = 0; f < FilesPerDir; ++f) {
            QFile file(filePath(root, d, f));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Waits until the wall clock has left the second in which the tree's stamps were taken: the
// watcher compares whole seconds, so a write in that second would not count as a change.
void crossSecond()
{
    const qint64 until = (QDateTime::currentSecsSinceEpoch() + 1) * 1000 + 30;
    while (QDateTime::currentMSecsSinceEpoch() < until)
        usleep(5000);
}

// Writes each sample file once and returns the median time until signalled() saw it, in µs.
template <typename Sender, typename Signal>
double medianLatency(Sender *sender, Signal signal, const QStringList &files)
{
    std::vector<double> samples;
    QEventLoop loop;
    QString expected;
    QElapsedTimer timer;
    qint64 elapsed = 0;
    QObject::connect(sender, signal, &loop, [&](const QString &path) {
        if (path == expected && elapsed == 0) {
            elapsed = timer.nsecsElapsed();
            loop.quit();
        }
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (const QString &file : files) {
        expected = file;
        elapsed = 0;
        QFile f(file);
        timer.start();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write("x", 1) != 1)
            return -1;
        f.close();
        timeout.start(2000);
        if (elapsed == 0)
            loop.exec();
        timeout.stop();
        if (elapsed == 0)
            return -1;
        samples.push_back(elapsed / 1000.0);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

int runChild(const QString &mode, const QString &root)
{
    QStringList paths { root };
    for (int d = 0; d < Dirs; ++d) {
        paths.append(QStringLiteral("%1/d%2").arg(root).arg(d, 3, 10, QLatin1Char('0')));
        for (int f = 0; f < FilesPerDir; ++f)
            paths.append(filePath(root, d, f));
    }
    const QStringList samples = sampleFiles(root);
    QTextStream out(stdout);

    const qint64 rssBefore = residentKiB();
    QElapsedTimer setup;
    double latency = -1;
    qint64 setupMs = 0;
    qint64 rssAfter = 0;
    if (mode == QLatin1String("--plain")) {
        setup.start();
        QFileSystemWatcher watcher;
        watcher.addPaths(paths);
        setupMs = setup.elapsed();
        rssAfter = residentKiB();
        crossSecond();
        latency = medianLatency(&watcher, &QFileSystemWatcher::fileChanged, samples);
    } else {
        paths.clear(); // built by the watch itself
        paths.squeeze();
        const qint64 rssStart = residentKiB();
        setup.start();
        VDirWatch watch;
        watch.addDir(root, VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
        setupMs = setup.elapsed();
        rssAfter = residentKiB() - (rssStart - rssBefore);
        crossSecond();
        latency = medianLatency(&watch, &VDirWatch::dirty, samples);
    }
    out << setupMs << ' ' << (rssAfter - rssBefore) << ' ' << latency << Qt::endl;
    return latency < 0 ? 1 : 0;
}

bool runSide(const QString &mode, const QString &root, QList<double> *figures)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { mode, root });
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3)
        return false;
    for (const QByteArray &f : fields)
        figures->append(f.toDouble());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3)
        return runChild(args.at(1), args.at(2));

    QTemporaryDir dir;
    if (!dir.isValid() || !makeTree(dir.path())) {
        std::fprintf(stderr, "bench_dirwatch: cannot create the tree\n");
        return 1;
    }
    const int paths = 1 + Dirs + Dirs * FilesPerDir;
    QList<double> plain, ours;
    if (!runSide(QStringLiteral("--plain"), dir.path(), &plain)
            || !runSide(QStringLiteral("--vdirwatch"), dir.path(), &ours)) {
        std::fprintf(stderr, "bench_dirwatch: a run failed (inotify limits?)\n");
        return 1;
    }
    std::printf("bench_dirwatch: %d paths (%d files in %d directories), %d writes\n", paths,
            Dirs * FilesPerDir, Dirs, Writes);
    std::printf("%-22s %12s %12s\n", "", "plain QFSW", "VDirWatch");
    std::printf("%-22s %12.0f %12.0f   ratio %.2f (target <= 1.5)\n", "set-up (ms)", plain[0],
            ours[0], ours[0] / std::max(1.0, plain[0]));
    std::printf("%-22s %12.0f %12.0f   extra %.0f bytes/path (target < 1024)\n",
            "resident growth (KiB)", plain[1], ours[1], (ours[1] - plain[1]) * 1024 / paths);
    std::printf("%-22s %12.1f %12.1f   ratio %.2f (target <= 1.5)\n", "median latency (us)",
            plain[2], ours[2], ours[2] / plain[2]);
    return 0;
}
