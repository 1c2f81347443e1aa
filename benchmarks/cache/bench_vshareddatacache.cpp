// SPDX-License-Identifier: LGPL-2.1-or-later
// Shared data cache throughput beside LMDB, memcached and the machine's own limit (a memcpy under
// one process-shared mutex), for 1, 2, 4, 8 and 16 processes, then the targets checked against
// the same run. Comparisons that are not installed are skipped. BENCH_SECONDS sets the time per
// measurement (default 0.2), BENCH_REPEAT how many measurements each cell takes the best of
// (default 3), BENCH_PROCESSES a comma-separated list of process counts, BENCH_ONLY the backends.
// Run: make bench, or cmake --build build --target run_bench_vshareddatacache

#include <VSharedDataCache>

#include <QtCore/qbytearray.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qstring.h>
#include <QtCore/qtemporarydir.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <tuple>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <sys/mman.h>
#if __has_include(<sys/prctl.h>)
#include <sys/prctl.h>
#endif
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef TESSEL_BENCH_LMDB
#include <lmdb.h>
#endif
#ifdef TESSEL_BENCH_MEMCACHED
#include <libmemcached/memcached.h>
#endif

static constexpr unsigned CacheBytes = 16u << 20;
static double secondsPerCell = 0.2;

static std::vector<QString> keys; // working set first, then as many keys never stored
static std::vector<QByteArray> keys8;
static size_t workingSet = 0;

static double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

class Backend
{
public:
    virtual ~Backend() = default;
    virtual const char *name() const = 0;
    virtual bool open(int valueSize) = 0; // in every process that uses it
    virtual void close() { }
    virtual void reset() { } // empty, before each measurement
    // A new store before each group of rows (one value size and set): what earlier rows left
    // behind, such as a database's free list after millions of evicting stores, would otherwise
    // weigh on one backend and not on another.
    virtual void renew(int /*valueSize*/) { }
    virtual bool put(size_t key, const QByteArray &value) = 0;
    virtual bool get(size_t key, QByteArray *out) = 0;
    // Bytes the store takes in all (file or resident memory), or -1 when unknown.
    virtual qint64 memoryBytes() const { return -1; }
};

// Default settings; with keepCopies false, every find copies out of the shared file (no local
// copies of values found again), which shows what the shared path alone costs.
class CacheBackend : public Backend
{
public:
    explicit CacheBackend(bool keepCopies = true) : keepCopies(keepCopies) { }
    const char *name() const override { return keepCopies ? "cache" : "cache limit 0"; }
    bool open(int valueSize) override
    {
        // One cache per value size: an existing cache keeps the page size it was made with.
        openedSize = valueSize;
        cache = std::make_unique<VSharedDataCache>(
                cacheName(valueSize, keepCopies), CacheBytes, unsigned(valueSize));
        if (!keepCopies)
            cache->setLocalCacheLimit(0);
        return cache->totalSize() > 0;
    }
    void close() override { cache.reset(); }
    void reset() override { cache->clear(); }
    void renew(int valueSize) override
    {
        VSharedDataCache::deleteCache(cacheName(valueSize, keepCopies));
    }
    bool put(size_t key, const QByteArray &value) override
    {
        return cache->insert(keys[key], value);
    }
    bool get(size_t key, QByteArray *out) override { return cache->find(keys[key], out); }
    qint64 memoryBytes() const override
    {
        return QFileInfo(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                       + QLatin1Char('/') + cacheName(openedSize, keepCopies)
                       + QLatin1String(".vcache"))
                .size();
    }
    static QString cacheName(int valueSize, bool keepCopies)
    {
        return QStringLiteral("bench-vsdc-%1-%2%3")
                .arg(suffix)
                .arg(valueSize)
                .arg(QLatin1String(keepCopies ? "" : "-limit0"));
    }
    static QString suffix;

private:
    bool keepCopies;
    int openedSize = 0;
    std::unique_ptr<VSharedDataCache> cache;
};
QString CacheBackend::suffix;

// The limit: the same copy, under one process-shared mutex, into slotCount of a shared region.
class MemcpyBackend : public Backend
{
public:
    MemcpyBackend()
    {
        void *p = mmap(nullptr, sizeof(pthread_mutex_t) + 64 + CacheBytes, PROT_READ | PROT_WRITE,
                MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        mutex = static_cast<pthread_mutex_t *>(p);
        region = static_cast<char *>(p) + 64;
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(mutex, &attr);
    }
    const char *name() const override { return "locked memcpy"; }
    bool open(int valueSize) override
    {
        size = valueSize;
        slotCount = CacheBytes / unsigned(valueSize);
        return true;
    }
    bool put(size_t key, const QByteArray &value) override
    {
        pthread_mutex_lock(mutex);
        memcpy(region + (key % slotCount) * size_t(size), value.constData(), size_t(size));
        pthread_mutex_unlock(mutex);
        return true;
    }
    bool get(size_t key, QByteArray *out) override
    {
        pthread_mutex_lock(mutex);
        out->resize(size);
        memcpy(out->data(), region + (key % slotCount) * size_t(size), size_t(size));
        pthread_mutex_unlock(mutex);
        return true;
    }

private:
    pthread_mutex_t *mutex;
    char *region;
    int size = 0;
    size_t slotCount = 1;
};

#ifdef TESSEL_BENCH_LMDB
class LmdbBackend : public Backend
{
public:
    explicit LmdbBackend(const QString &base) : base(base) { }
    const char *name() const override { return "LMDB"; }
    void renew(int) override
    {
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
        dir = base + QStringLiteral("/env-%1").arg(++generation);
        QDir().mkpath(dir);
    }
    bool open(int) override
    {
        if (mdb_env_create(&env) != 0)
            return false;
        mdb_env_set_mapsize(env, size_t(1) << 30);
        // Its fastest safe-for-a-cache settings: no syncs, writes straight into the map.
        if (mdb_env_open(env, QFile::encodeName(dir).constData(),
                    MDB_NOSYNC | MDB_NOMETASYNC | MDB_WRITEMAP, 0600)
                != 0)
            return false;
        MDB_txn *txn;
        mdb_txn_begin(env, nullptr, 0, &txn);
        mdb_dbi_open(txn, nullptr, 0, &dbi);
        if (mdb_txn_commit(txn) != 0)
            return false;
        // One read transaction per process, reset after each get and renewed for the next,
        // as its documentation recommends for frequent readers.
        return mdb_txn_begin(env, nullptr, MDB_RDONLY, &reader) == 0 && (mdb_txn_reset(reader), true);
    }
    void close() override
    {
        if (reader)
            mdb_txn_abort(reader);
        reader = nullptr;
        if (env)
            mdb_env_close(env);
        env = nullptr;
    }
    void reset() override
    {
        MDB_txn *txn;
        mdb_txn_begin(env, nullptr, 0, &txn);
        mdb_drop(txn, dbi, 0);
        mdb_txn_commit(txn);
    }
    bool put(size_t key, const QByteArray &value) override
    {
        MDB_txn *txn;
        if (mdb_txn_begin(env, nullptr, 0, &txn) != 0)
            return false;
        MDB_val k { size_t(keys8[key].size()), const_cast<char *>(keys8[key].constData()) };
        MDB_val v { size_t(value.size()), const_cast<char *>(value.constData()) };
        if (mdb_put(txn, dbi, &k, &v, 0) != 0) {
            mdb_txn_abort(txn);
            return false;
        }
        return mdb_txn_commit(txn) == 0;
    }
    bool get(size_t key, QByteArray *out) override
    {
        if (mdb_txn_renew(reader) != 0)
            return false;
        MDB_val k { size_t(keys8[key].size()), const_cast<char *>(keys8[key].constData()) };
        MDB_val v;
        const bool found = mdb_get(reader, dbi, &k, &v) == 0;
        if (found) {
            out->resize(qsizetype(v.mv_size));
            memcpy(out->data(), v.mv_data, v.mv_size);
        }
        mdb_txn_reset(reader);
        return found;
    }

private:
    QString base;
    QString dir;
    int generation = 0;
    MDB_env *env = nullptr;
    MDB_txn *reader = nullptr;
    MDB_dbi dbi = 0;
};
#endif

#ifdef TESSEL_BENCH_MEMCACHED
class MemcachedBackend : public Backend
{
public:
    MemcachedBackend(int port, pid_t server) : port(port), server(server) { }
    // The server's resident memory: its items, hash table and buffers.
    qint64 memoryBytes() const override
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(server));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return -1;
    }
    const char *name() const override { return "memcached"; }
    bool open(int) override
    {
        mc = memcached_create(nullptr);
        return memcached_server_add(mc, "127.0.0.1", in_port_t(port)) == MEMCACHED_SUCCESS;
    }
    void close() override
    {
        if (mc)
            memcached_free(mc);
        mc = nullptr;
    }
    void reset() override { memcached_flush(mc, 0); }
    bool put(size_t key, const QByteArray &value) override
    {
        return memcached_set(mc, keys8[key].constData(), size_t(keys8[key].size()),
                       value.constData(), size_t(value.size()), 0, 0)
                == MEMCACHED_SUCCESS;
    }
    bool get(size_t key, QByteArray *out) override
    {
        size_t length = 0;
        uint32_t flags = 0;
        memcached_return_t rc;
        char *value = memcached_get(
                mc, keys8[key].constData(), size_t(keys8[key].size()), &length, &flags, &rc);
        if (!value)
            return false;
        out->resize(qsizetype(length));
        memcpy(out->data(), value, length);
        free(value);
        return true;
    }

private:
    int port;
    pid_t server;
    memcached_st *mc = nullptr;
};

static int freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

static bool serverAnswers(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(in_port_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}
#endif

enum Op { Insert, FindHit, FindMiss, Mix };
static const char *const opNames[] = { "insert", "find-hit", "find-miss", "mix 90/10" };

struct Shared
{
    std::atomic<int> ready;
    std::atomic<int> go;
    long long ops[64];
};
static Shared *shared;

static long long runLoop(Backend &b, Op op, const QByteArray &value, unsigned seed)
{
    quint64 x = 0x9E3779B97F4A7C15ull ^ seed;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    QByteArray out;
    long long count = 0;
    const double end = now() + secondsPerCell;
    for (;;) {
        for (int i = 0; i < 32; ++i, ++count) {
            const quint64 r = next();
            switch (op) {
            case Insert:
                b.put(r % workingSet, value);
                break;
            case FindHit:
                b.get(r % workingSet, &out);
                break;
            case FindMiss:
                b.get(workingSet + r % workingSet, &out);
                break;
            case Mix:
                if ((r >> 40) % 10 == 0)
                    b.put(r % workingSet, value);
                else
                    b.get(r % workingSet, &out);
                break;
            }
        }
        if (now() >= end)
            return count;
    }
}

// Million operations per second over all processes together (aggregate throughput), or -1.
static double measure(Backend &b, Op op, int processes, int valueSize, const QByteArray &value)
{
    b.reset();
    // Misses look for keys never stored in a store that holds the working set: in an empty
    // store a miss costs next to nothing in a tree and tells nothing about lookups.
    if (op == FindHit || op == FindMiss || op == Mix) {
        for (size_t i = 0; i < workingSet; ++i)
            b.put(i, value);
    }
    if (processes == 1)
        return double(runLoop(b, op, value, 1)) / secondsPerCell / 1e6;

    b.close();
    shared->ready = 0;
    shared->go = 0;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (!b.open(valueSize))
                _exit(1);
            ++shared->ready;
            while (!shared->go)
                sched_yield();
            shared->ops[p] = runLoop(b, op, value, unsigned(p + 1));
            b.close();
            _exit(0);
        }
        children.push_back(pid);
    }
    while (shared->ready < processes)
        usleep(100);
    shared->go = 1;
    long long total = 0;
    bool ok = true;
    for (int p = 0; p < processes; ++p) {
        int status = 0;
        waitpid(children[size_t(p)], &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        total += shared->ops[p];
    }
    b.open(valueSize);
    return ok && total > 0 ? double(total) / secondsPerCell / 1e6 : -1;
}

// glibc's large-copy path slows down badly when destination and source differ in alignment by 1
// to 31 bytes modulo 64. A find copies a value stored right after its key (here 8 bytes into a
// page) into a QByteArray (16 bytes into an allocation): exactly such a pair. Pieces of 2 KiB
// keep glibc on its vector loop, which does not care; the cache uses a vector loop of its own.
static void copyTrap()
{
    // Through a pointer, or the compiler merges the pieces into one copy.
    static void *(*const volatile libcCopy)(void *, const void *, size_t) = memcpy;
    std::printf("Copy of one value, GB/s: aligned memcpy | value after an 8-byte key into a "
                "QByteArray: memcpy, in 2 KiB pieces\n");
    void *srcBase = nullptr, *dstBase = nullptr;
    if (posix_memalign(&srcBase, 4096, 1 << 20) != 0
            || posix_memalign(&dstBase, 4096, 1 << 20) != 0)
        return;
    memset(srcBase, 1, 1 << 20);
    memset(dstBase, 2, 1 << 20);
    for (int size : { 4096, 65536 }) {
        double rates[3];
        for (int mode = 0; mode < 3; ++mode) {
            const char *s = static_cast<char *>(srcBase) + (mode ? 8 : 0);
            char *d = static_cast<char *>(dstBase) + (mode ? 16 : 0);
            const double start = now();
            long long n = 0;
            while (now() - start < 0.1) {
                for (int i = 0; i < 64; ++i, ++n) {
                    if (mode < 2) {
                        memcpy(d, s, size_t(size));
                    } else {
                        for (int o = 0; o < size; o += 2048)
                            libcCopy(d + o, s + o, size_t(std::min(2048, size - o)));
                    }
                    asm volatile("" : : "r"(d) : "memory");
                }
            }
            rates[mode] = double(n) * size / (now() - start) / 1e9;
        }
        std::printf("  %6d B: %6.1f | %6.1f %6.1f\n", size, rates[0], rates[1], rates[2]);
    }
    free(srcBase);
    free(dstBase);
    std::printf("\n");
}

// Share of finds that hit, for the working set of keys, under the 90/10 mix of finds and stores of random keys (one process). The store is
// first given as many stores of random keys as there are keys, so that what is measured is the
// steady state of eviction. Sets @p opsPerSecond to the mix's rate.
static double hitRate(Backend &b, int valueSize, double *opsPerSecond)
{
    b.reset();
    const QByteArray value(valueSize, 'h');
    quint64 x = 0x2545F4914F6CDD1Dull;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (size_t i = 0; i < workingSet; ++i)
        b.put(next() % workingSet, value);
    // At least 200,000 measured operations: fewer leave the share a percent or more apart
    // between runs.
    const size_t measured = std::max<size_t>(2 * workingSet, 200000);
    QByteArray out;
    long long finds = 0, hits = 0;
    double start = 0;
    for (size_t i = 0; i < workingSet + measured; ++i) {
        if (i == workingSet) {
            finds = hits = 0;
            start = now();
        }
        const quint64 r = next();
        if ((r >> 40) % 10 == 0) {
            b.put(r % workingSet, value);
        } else {
            ++finds;
            hits += b.get(r % workingSet, &out);
        }
    }
    *opsPerSecond = double(measured) / (now() - start);
    return finds > 0 ? double(hits) / double(finds) : 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsSet("BENCH_SECONDS"))
        secondsPerCell = qEnvironmentVariable("BENCH_SECONDS").toDouble();
    shared = static_cast<Shared *>(mmap(
            nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    CacheBackend::suffix = QString::number(getpid());
    // BENCH_FILTER picks rows by a part of "operation size set processes", e.g. "find-hit 100".
    const QString filter = qEnvironmentVariable("BENCH_FILTER");
    if (filter.isEmpty())
        copyTrap();

    QTemporaryDir lmdbDir;
    std::vector<std::unique_ptr<Backend>> backends;
    backends.push_back(std::make_unique<CacheBackend>());
    backends.push_back(std::make_unique<CacheBackend>(false));
#ifdef TESSEL_BENCH_LMDB
    backends.push_back(std::make_unique<LmdbBackend>(lmdbDir.path()));
#else
    std::printf("LMDB: not found at configure time, skipped\n");
#endif
#ifdef TESSEL_BENCH_MEMCACHED
    pid_t memcachedPid = -1;
    const QString server = QStandardPaths::findExecutable(QStringLiteral("memcached"));
    // A server of its own on a free port with the default settings and CacheBytes for items;
    // -1 when it did not start.
    const auto startServer = [&](int *port) -> pid_t {
        *port = freePort();
        const pid_t pid = fork();
        if (pid == 0) {
#if __has_include(<sys/prctl.h>)
            prctl(PR_SET_PDEATHSIG, SIGTERM); // the server goes when the benchmark does
#endif
            const QByteArray exe = QFile::encodeName(server), p = QByteArray::number(*port);
            const QByteArray mb = QByteArray::number(CacheBytes >> 20);
            // The server refuses to run as root unless told which user to be.
            const char *argv[] = { exe.constData(), "-l", "127.0.0.1", "-p", p.constData(), "-U",
                "0", "-m", mb.constData(), "-t", "4", "-u", "nobody", nullptr };
            if (geteuid() != 0)
                argv[11] = nullptr;
            execv(exe.constData(), const_cast<char **>(argv));
            _exit(127);
        }
        for (int i = 0; i < 200 && !serverAnswers(*port); ++i)
            usleep(10000);
        if (serverAnswers(*port))
            return pid;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    };
    const auto stopServer = [](pid_t pid) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    };
    if (server.isEmpty()) {
        std::printf("memcached: server not installed, skipped\n");
    } else {
        int port = 0;
        memcachedPid = startServer(&port);
        if (memcachedPid > 0)
            backends.push_back(std::make_unique<MemcachedBackend>(port, memcachedPid));
        else
            std::printf("memcached: server did not start, skipped\n");
    }
#else
    std::printf("memcached: client library not found at configure time, skipped\n");
#endif
    backends.push_back(std::make_unique<MemcpyBackend>());

    // BENCH_ONLY keeps the backends whose names it contains, e.g. "cache,LMDB".
    if (qEnvironmentVariableIsSet("BENCH_ONLY")) {
        const QStringList only = qEnvironmentVariable("BENCH_ONLY").split(QLatin1Char(','));
        backends.erase(std::remove_if(backends.begin(), backends.end(),
                               [&](const std::unique_ptr<Backend> &b) {
                                   return !only.contains(QLatin1String(b->name()));
                               }),
                backends.end());
    }
    std::vector<int> processCounts { 1, 2, 4, 8, 16 };
    const int repeats = qEnvironmentVariableIsSet("BENCH_REPEAT")
            ? std::max(1, qEnvironmentVariableIntValue("BENCH_REPEAT"))
            : 3;
    if (qEnvironmentVariableIsSet("BENCH_PROCESSES")) {
        processCounts.clear();
        for (const QString &n : qEnvironmentVariable("BENCH_PROCESSES").split(QLatin1Char(',')))
            processCounts.push_back(std::clamp(n.toInt(), 1, 64));
    }
    // results[op][size][processes] for the cache (index 0) and LMDB, in Mops/s.
    std::map<std::tuple<int, int, int, QString>, double> results;
    std::printf("Million operations per second, all processes together; cache of %u MiB\n",
            CacheBytes >> 20);
    std::printf("%-10s %6s %5s %2s", "operation", "value", "set", "p");
    for (const auto &b : backends)
        std::printf(" %14s", b->name());
    std::printf("   cache / other\n");
    for (int valueSize : { 100, 4096, 65536 }) {
        const QByteArray value(valueSize, 'v');
        // Item bytes of a quarter of the cache, or four times the cache.
        const unsigned page = valueSize < 512 ? 512 : unsigned(valueSize);
        const size_t pages = CacheBytes / page;
        const size_t itemPages = (size_t(valueSize) + 16) / page + 1;
        const size_t fits = std::max<size_t>(8, pages / itemPages / 4);
        const size_t beyond = 4 * size_t(CacheBytes) / size_t(valueSize);
        for (bool evicting : { false, true }) {
            workingSet = evicting ? beyond : fits;
            keys.clear();
            keys8.clear();
            for (size_t i = 0; i < 2 * workingSet; ++i) {
                keys.push_back(QStringLiteral("key-%1").arg(i));
                keys8.push_back(keys.back().toUtf8());
            }
            for (auto &b : backends) {
                b->renew(valueSize);
                b->open(valueSize);
            }
            for (Op op : { FindHit, FindMiss, Insert, Mix }) {
                // Misses also in a full table, at its largest: the key's buckets are then
                // rarely in a processor cache.
                if (evicting && op == FindHit)
                    continue;
                for (int processes : processCounts) {
                    // Stores beyond the cache's size only at two process counts: they measure
                    // eviction, not scaling.
                    if (evicting && processes != 1 && processes != 4)
                        continue;
                    const QString row = QStringLiteral("%1 %2 %3 %4")
                                                .arg(QLatin1String(opNames[op]))
                                                .arg(valueSize)
                                                .arg(QLatin1String(evicting ? "4x" : "fits"))
                                                .arg(processes);
                    if (!row.contains(filter))
                        continue;
                    std::printf("%-10s %6d %5s %2d", opNames[op], valueSize,
                            evicting ? "4x" : "fits", processes);
                    // The best of a few runs: the machine is shared, and every backend is
                    // measured the same way. The backends take turns, so that a slow spell of
                    // the machine (other work on the shared caches and memory) weighs on all
                    // of them rather than on whichever ran then.
                    std::vector<double> rate(backends.size(), -1);
                    for (int run = 0; run < repeats; ++run) {
                        for (size_t i = 0; i < backends.size(); ++i)
                            rate[i] = std::max(rate[i],
                                    measure(*backends[i], op, processes, valueSize, value));
                    }
                    for (size_t i = 0; i < backends.size(); ++i) {
                        if (!evicting)
                            results[{ op, valueSize, processes,
                                    QLatin1String(backends[i]->name()) }] = rate[i];
                        std::printf(" %14.2f", rate[i]);
                    }
                    std::fflush(stdout);
                    std::printf("  ");
                    for (size_t i = 1; i < rate.size(); ++i)
                        std::printf(" %s %.2fx", backends[i]->name(),
                                rate[i] > 0 ? rate[0] / rate[i] : 0.0);
                    std::printf("\n");
                }
            }
            for (auto &b : backends)
                b->close();
        }
    }

    // Hit rate under eviction: the cache made for the value size, beside memcached given the
    // same number of bytes for items (-m), both with their default settings. A working set 4x
    // the cache at most a quarter fits; the growth rows show the cache alone.
    std::map<std::pair<int, QString>, double> hitRates;
    std::printf("\nHit rate, 90/10 finds/stores of random keys, working set a multiple of the "
                "cache's %u MiB (one process)\n",
            CacheBytes >> 20);
    std::printf("%-10s %6s %5s %10s %10s %10s %12s  %s\n", "row", "value", "set", "backend",
            "hit rate", "ideal", "Mops/s", "memory in use");
    for (int valueSize : { 100, 4096, 65536 }) {
        for (int factor : { 2, 4, 8 }) {
            const QString row = QStringLiteral("hit-rate %1 %2x").arg(valueSize).arg(factor);
            if (!row.contains(filter))
                continue;
            workingSet = size_t(factor) * CacheBytes / size_t(valueSize);
            keys.clear();
            keys8.clear();
            for (size_t i = 0; i < workingSet; ++i) {
                keys.push_back(QStringLiteral("key-%1").arg(i));
                keys8.push_back(keys.back().toUtf8());
            }
            for (auto &b : backends) {
                const QLatin1String name(b->name());
                if (name != QLatin1String("cache") && (factor != 4 || name != QLatin1String("memcached")))
                    continue;
                Backend *used = b.get();
#ifdef TESSEL_BENCH_MEMCACHED
                // A fresh server for each row: one that held other item sizes before keeps
                // most of its memory in their slab classes.
                std::unique_ptr<MemcachedBackend> fresh;
                pid_t freshPid = -1;
                if (name == QLatin1String("memcached")) {
                    int port = 0;
                    freshPid = startServer(&port);
                    if (freshPid < 0)
                        continue;
                    fresh = std::make_unique<MemcachedBackend>(port, freshPid);
                    used = fresh.get();
                }
#endif
                used->renew(valueSize);
                used->open(valueSize);
                double rate = 0;
                const double hit = hitRate(*used, valueSize, &rate);
                if (factor == 4)
                    hitRates[{ valueSize, name }] = hit;
                std::printf("%-10s %6d %4dx %10s %9.1f%% %9.1f%% %12.2f  %.1f MiB\n", "hit-rate",
                        valueSize, factor, b->name(), 100 * hit, 100.0 / factor, rate / 1e6,
                        double(used->memoryBytes()) / (1 << 20));
                std::fflush(stdout);
                used->close();
#ifdef TESSEL_BENCH_MEMCACHED
                fresh.reset();
                if (freshPid > 0)
                    stopServer(freshPid);
#endif
            }
        }
    }

    // The targets, each a ratio of two cells of the table above.
    const auto cell = [&](Op op, int size, int processes, const char *backend) {
        const auto it = results.find({ op, size, processes, QLatin1String(backend) });
        return it == results.end() ? -1.0 : it->second;
    };
    int missed = 0;
    const auto target = [&](const char *what, double ratio, double wanted) {
        if (ratio < 0)
            return;
        const bool met = ratio >= wanted;
        missed += !met;
        std::printf("  %-58s %6.2fx  (at least %.1fx)  %s\n", what, ratio, wanted,
                met ? "met" : "MISSED");
    };
    const auto ratio = [&](double a, double b) { return a > 0 && b > 0 ? a / b : -1.0; };
    std::printf("\nTargets (cache / LMDB unless said otherwise, fits set)\n");
    for (int size : { 100, 4096 }) {
        for (int p : { 4, 16 }) {
            const QByteArray what = QStringLiteral("find-hit %1 B, %2 processes").arg(size).arg(p).toUtf8();
            target(what.constData(), ratio(cell(FindHit, size, p, "cache"), cell(FindHit, size, p, "LMDB")), 1.0);
        }
        const QByteArray scale = QStringLiteral("find-hit %1 B, 4 processes / 1 process (cache)").arg(size).toUtf8();
        target(scale.constData(), ratio(cell(FindHit, size, 4, "cache"), cell(FindHit, size, 1, "cache")), 2.5);
        const QByteArray one = QStringLiteral("find-hit %1 B, 1 process").arg(size).toUtf8();
        target(one.constData(), ratio(cell(FindHit, size, 1, "cache"), cell(FindHit, size, 1, "LMDB")), 2.0);
    }
    for (int size : { 100, 4096, 65536 }) {
        const QByteArray what = QStringLiteral("insert %1 B, 1 process").arg(size).toUtf8();
        target(what.constData(), ratio(cell(Insert, size, 1, "cache"), cell(Insert, size, 1, "LMDB")), 2.0);
    }
    for (int size : { 100, 4096, 65536 }) {
        for (int p : processCounts) {
            const QByteArray what = QStringLiteral("mix 90/10 %1 B, %2 processes").arg(size).arg(p).toUtf8();
            target(what.constData(), ratio(cell(Mix, size, p, "cache"), cell(Mix, size, p, "LMDB")), 1.5);
        }
    }
    for (int size : { 100, 4096, 65536 }) {
        const auto c = hitRates.find({ size, QStringLiteral("cache") });
        const auto m = hitRates.find({ size, QStringLiteral("memcached") });
        if (c == hitRates.end() || m == hitRates.end())
            continue;
        const QByteArray what =
                QStringLiteral("hit rate %1 B, 4x set, / memcached").arg(size).toUtf8();
        target(what.constData(), ratio(c->second, m->second), 1.0);
    }
    std::printf("%d target(s) missed\n", missed);

    for (int valueSize : { 100, 4096, 65536 }) {
        for (bool keep : { true, false })
            VSharedDataCache::deleteCache(CacheBackend::cacheName(valueSize, keep));
    }
#ifdef TESSEL_BENCH_MEMCACHED
    if (memcachedPid > 0)
        stopServer(memcachedPid);
#endif
    return 0;
}
