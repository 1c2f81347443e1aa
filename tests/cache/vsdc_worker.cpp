// SPDX-License-Identifier: LGPL-2.1-or-later
// Worker processes for the shared data cache tests.
//   vsdc_worker mix NAME ITERATIONS SEED   finds and stores derived values, reports what it saw
//   vsdc_worker rewrite NAME MILLIS SEED [SHORTEST]
//                                          stores new versions of keys k0..k63 for MILLIS
//   vsdc_worker read NAME MILLIS SEED [SHORTEST]
//                                          finds keys k0..k63 for MILLIS, checks every value;
//                                          values are SHORTEST (16) to 6,000 bytes longer
//   vsdc_worker hold NAME [STAGE]          stops for good with the lock held: half way through a
//                                          store (item, the default), before changing anything
//                                          (locked), or inside eviction (evict), compaction
//                                          (compact) or clear() (clear)
//   vsdc_worker attach NAME                waits for a line on stdin, then attaches and stores;
//                                          reports whether it found "before" as stored
//   vsdc_worker fsize NAME BYTES           under a file-size limit of BYTES: stores and finds,
//                                          reports whether the cache file exists

#include "cachevalues.h"
#include "private/vshareddatacache_p.h"

#include <VSharedDataCache>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qrandom.h>
#include <QtCore/qstandardpaths.h>

#include <QtCore/qfile.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

static VsdcStage stopAt = VsdcStage::ItemHalfWritten;
static bool armed = false;

static void stopHoldingTheLock(VsdcStage stage)
{
    if (!armed || stage != stopAt)
        return;
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

// What a worker saw: stores that succeeded or failed, values found, and found values that
// were not the ones derived from their key.
struct Tally
{
    int corrupt = 0, found = 0, inserted = 0, failed = 0;
    qsizetype shortest = 16;

    void store(VSharedDataCache &cache, const QString &key, quint32 version)
    {
        ++(cache.insert(key, valueFor(key, version, shortest)) ? inserted : failed);
    }
    void check(const VSharedDataCache &cache, const QString &key)
    {
        QByteArray value;
        if (cache.find(key, &value)) {
            ++found;
            if (!isValueOf(key, value, shortest))
                ++corrupt;
        }
    }
    int report() const
    {
        std::printf("corrupt=%d found=%d inserted=%d failed=%d\n", corrupt, found, inserted, failed);
        return 0;
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1);
    const QString name = args.at(2);

    if (mode == QLatin1String("mix") && args.size() == 5) {
        VSharedDataCache cache(name, 256 * 1024, 1024);
        QRandomGenerator random(args.at(4).toUInt());
        const int iterations = args.at(3).toInt();
        Tally tally;
        for (int i = 0; i < iterations; ++i) {
            const QString key = QStringLiteral("k%1").arg(random.bounded(64));
            if (random.bounded(10) < 3)
                tally.store(cache, key, random.generate());
            else
                tally.check(cache, key);
        }
        return tally.report();
    }
    if ((mode == QLatin1String("rewrite") || mode == QLatin1String("read"))
            && (args.size() == 5 || args.size() == 6)) {
        VSharedDataCache cache(name, 256 * 1024, 1024);
        QRandomGenerator random(args.at(4).toUInt());
        QElapsedTimer timer;
        timer.start();
        const qint64 millis = args.at(3).toLongLong();
        const bool writer = mode == QLatin1String("rewrite");
        Tally tally;
        if (args.size() == 6)
            tally.shortest = args.at(5).toLongLong();
        quint32 version = random.generate();
        while (timer.elapsed() < millis) {
            for (int i = 0; i < 64; ++i) {
                const QString key = QStringLiteral("k%1").arg(random.bounded(64));
                if (writer)
                    tally.store(cache, key, ++version);
                else
                    tally.check(cache, key);
            }
        }
        return tally.report();
    }
    if (mode == QLatin1String("hold") && args.size() <= 4) {
        const QString stage = args.value(3, QStringLiteral("item"));
        VSharedDataCache cache(name, 256 * 1024, 1024);
        vsdcTestHook = stopHoldingTheLock;
        stopAt = stage == QLatin1String("item") ? VsdcStage::ItemHalfWritten
                : stage == QLatin1String("locked")  ? VsdcStage::Locked
                                                    : VsdcStage::WholeTable;
        armed = true;
        if (stage == QLatin1String("item") || stage == QLatin1String("locked")) {
            cache.insert(QStringLiteral("held"), valueFor(QStringLiteral("held"), 1));
        } else if (stage == QLatin1String("evict")) {
            // Larger than what is free: the store evicts.
            cache.insert(QStringLiteral("held"), QByteArray(qsizetype(cache.freeSize()) + 4096, 'h'));
        } else if (stage == QLatin1String("compact")) {
            vsdcCompactForTest(name);
        } else if (stage == QLatin1String("clear")) {
            cache.clear();
        }
        return 1;
    }
    if (mode == QLatin1String("attach")) {
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 2;
        VSharedDataCache cache(name, 256 * 1024, 1024);
        const QString key = QStringLiteral("p%1").arg(getpid());
        QByteArray value;
        const bool ok = cache.insert(key, valueFor(key, 7)) && cache.find(key, &value)
                && isValueOf(key, value);
        const QString before = QStringLiteral("before");
        const bool seen = cache.find(before, &value) && value == valueFor(before, 1);
        std::printf("init=%d ok=%d seen=%d\n", vsdcSegmentsInitialised(), ok ? 1 : 0, seen ? 1 : 0);
        return 0;
    }
    if (mode == QLatin1String("fsize") && args.size() == 4) {
        // Going past the limit fails with EFBIG instead of raising SIGXFSZ.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { rlim_t(args.at(3).toLongLong()), rlim_t(args.at(3).toLongLong()) };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        VSharedDataCache cache(name, 1 << 20, 4096);
        int stored = 0;
        QByteArray value;
        for (int i = 0; i < 200; ++i) {
            const QString key = QStringLiteral("k%1").arg(i);
            stored += cache.insert(key, valueFor(key, 1, 4000)) && cache.find(key, &value)
                    && isValueOf(key, value, 4000);
        }
        std::printf("stored=%d file=%d\n", stored, QFile::exists(cacheFilePath(name)) ? 1 : 0);
        return 0;
    }
    return 2;
}
