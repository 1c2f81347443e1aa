// SPDX-License-Identifier: LGPL-2.1-or-later
// Listing a directory of 200 plugin libraries: every listing reads each library's metadata,
// while a listing with CacheMetaData after the first only checks each file's modification time.
// Then a churn of plugins that come and go: the cache must not keep the records of vanished files.
#include <VPluginMetaData>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Fills a temporary directory with copies of one plugin library and times how long findPlugins()
// takes to list them: plainly, with the cache, and with the cache from 1 to 16 threads. Each stage
// checks the number found, so an incomplete listing ends the run with code 1 instead of a
// flattering time. The order matters: the library path is set before the first listing, and the
// cache is filled between the uncached and the cached timing.
constexpr int pluginCount = 200;
constexpr int rounds = 7;
// Relative to a library path. main() creates the same subdirectory under the temporary directory,
// so both uses have to agree.
const QString directory = QStringLiteral("bench/plugins");

// Resident memory in KiB, from /proc/self/status; 0 where it cannot be read.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Takes a copy to sort and needs at least one sample. With seven samples it picks index 3; 2500000
// ns comes out as 2.5 ms.
double medianMs(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return double(ns[ns.size() / 2]) / 1e6;
}

template <typename F> double timeMedian(F &&listing)
{
    std::vector<qint64> samples;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        listing();
        samples.push_back(t.nsecsElapsed());
    }
    return medianMs(samples);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        std::fprintf(stderr, "bench_plugins: no temporary directory\n");
        return 1;
    }
    const QString dir = tmp.path() + QLatin1Char('/') + directory;
    QDir().mkpath(dir);
    for (int i = 0; i < pluginCount; ++i) {
        const QString target = dir + QStringLiteral("/plugin%1.so").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFile::copy(QStringLiteral(BENCH_PLUGIN_FILE), target)) {
            std::fprintf(stderr, "bench_plugins: cannot copy %s\n", BENCH_PLUGIN_FILE);
            return 1;
        }
    }
    QCoreApplication::setLibraryPaths({ tmp.path() });

    qsizetype found = 0;
    const double uncached =
            timeMedian([&] { found = VPluginMetaData::findPlugins(directory).size(); });
    if (found != pluginCount) {
        std::fprintf(stderr, "bench_plugins: found %lld plugins, expected %d\n", qlonglong(found),
                pluginCount);
        return 1;
    }

    // The first cached listing fills the cache; the timed ones are the repeated listings.
    VPluginMetaData::findPlugins(directory, {}, VPluginMetaData::CacheMetaData);
    const double cached = timeMedian([&] {
        found = VPluginMetaData::findPlugins(directory, {}, VPluginMetaData::CacheMetaData).size();
    });
    if (found != pluginCount) {
        std::fprintf(
                stderr, "bench_plugins: cached listing found %lld plugins\n", qlonglong(found));
        return 1;
    }

    // Cached listings from several threads at once: the cache's lock serialises them, so the
    // listings per second stay about those of one thread while each one waits longer.
    constexpr int listingsPerThread = 20;
    std::vector<std::pair<int, double>> perSecond;
    for (int threads : { 1, 2, 4, 8, 16 }) {
        std::atomic<int> wrong { 0 };
        QElapsedTimer t;
        t.start();
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i) {
            pool.emplace_back([&] {
                for (int k = 0; k < listingsPerThread; ++k) {
                    if (VPluginMetaData::findPlugins(directory, {}, VPluginMetaData::CacheMetaData)
                                    .size()
                            != pluginCount)
                        ++wrong;
                }
            });
        }
        for (std::thread &thread : pool)
            thread.join();
        if (wrong) {
            std::fprintf(stderr, "bench_plugins: %d wrong listings with %d threads\n", wrong.load(),
                    threads);
            return 1;
        }
        perSecond.emplace_back(threads, threads * listingsPerThread / (t.nsecsElapsed() / 1e9));
    }

    // Churn: a plugin is added, the directory listed with the cache, the plugin removed.
    constexpr int churnRounds = 3000;
    const QString churnDirectory = QStringLiteral("bench/churn");
    const QString churnDir = tmp.path() + QLatin1Char('/') + churnDirectory;
    QDir().mkpath(churnDir);
    const auto churn = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const QString file = churnDir + QStringLiteral("/churn%1.so").arg(i);
            QFile::copy(QStringLiteral(BENCH_PLUGIN_FILE), file);
            VPluginMetaData::findPlugins(churnDirectory, {}, VPluginMetaData::CacheMetaData);
            QFile::remove(file);
        }
    };
    churn(0, churnRounds / 10); // allocator warm-up
    const long rssBefore = residentKiB();
    churn(churnRounds / 10, churnRounds);
    const long rssGrowth = residentKiB() - rssBefore;

    const double ratio = uncached / cached;
    std::printf("bench_plugins: %d plugin libraries, median of %d listings\n", pluginCount, rounds);
    std::printf("  without CacheMetaData:              %8.3f ms\n", uncached);
    std::printf("  with CacheMetaData (second listing): %8.3f ms\n", cached);
    std::printf(
            "  speed-up: %.1fx (target: at least 20x) %s\n", ratio, ratio >= 20 ? "met" : "MISSED");
    for (const auto &[threads, rate] : perSecond)
        std::printf("  cached listings, %2d threads:        %8.0f listings/s\n", threads, rate);
    std::printf("  churn of %d added, listed and removed plugins: resident memory %+ld KiB "
                "(%.2f KiB per round)\n",
            churnRounds - churnRounds / 10, rssGrowth,
            double(rssGrowth) / (churnRounds - churnRounds / 10));
    return 0;
}
