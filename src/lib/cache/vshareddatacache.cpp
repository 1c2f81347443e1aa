// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vshareddatacache.h"
#include "vshareddatacache_p.h"

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qendian.h>
#include <QtCore/qfile.h>
#include <QtCore/qrandom.h>
#include <QtCore/qscopeguard.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>
#include <sys/stat.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

void (*vsdcTestHook)(VsdcStage stage) = nullptr;

// Shared words that lock-free readers look at while a writer may change them.
template <typename T> static inline T loadShared(const T &word)
{
    return __atomic_load_n(&word, __ATOMIC_RELAXED);
}
template <typename T> static inline void storeShared(T &word, T value)
{
    __atomic_store_n(&word, value, __ATOMIC_RELAXED);
}

// Pages an item of @p bytes takes; 64-bit so that a damaged size cannot wrap.
static inline quint64 pagesFor(const CacheGeometry &g, quint64 bytes)
{
    return (bytes + g.pageSize - 1) >> g.pageShift;
}

// Whether slot @p slot's item lies in the pages that the page table gives it, no more, no less.
static bool itemExtentOk(const CacheGeometry &g, quint32 slot, qint32 start, quint32 bytes)
{
    if (start < 0 || quint32(start) >= g.pages)
        return false;
    const quint64 count = pagesFor(g, bytes);
    if (count == 0 || quint64(start) + count > g.pages)
        return false;
    const quint32 last = quint32(start) + quint32(count) - 1;
    return loadShared(g.pageTable[start]) == qint32(slot)
            && loadShared(g.pageTable[last]) == qint32(slot)
            && (last + 1 == g.pages || loadShared(g.pageTable[last + 1]) != qint32(slot));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSEL_CACHE_VECTOR_COPY
// Unaligned loads, stores aligned to the destination: the speed no longer depends on how far
// apart source and destination are modulo 64. A value stored right after its key is skewed
// against the caller's buffer by a few bytes, and for such pairs the C library's string-move
// path for blocks of a few KiB and more runs at half speed or less on some processors.
// Requires length >= 64 and buffers that do not overlap.
__attribute__((target("avx2"))) static void copyVectors(
        char *destination, const char *source, size_t length)
{
    using Vector = __m256i;
    const Vector head = _mm256_loadu_si256(reinterpret_cast<const Vector *>(source));
    const Vector tail = _mm256_loadu_si256(reinterpret_cast<const Vector *>(source + length - 32));
    char *const end = destination + length;
    _mm256_storeu_si256(reinterpret_cast<Vector *>(destination), head);
    const size_t advance = 32 - (quintptr(destination) & 31);
    destination += advance;
    source += advance;
    length -= advance;
    for (; length >= 128; length -= 128, destination += 128, source += 128) {
        const Vector a = _mm256_loadu_si256(reinterpret_cast<const Vector *>(source));
        const Vector b = _mm256_loadu_si256(reinterpret_cast<const Vector *>(source + 32));
        const Vector c = _mm256_loadu_si256(reinterpret_cast<const Vector *>(source + 64));
        const Vector d = _mm256_loadu_si256(reinterpret_cast<const Vector *>(source + 96));
        _mm256_store_si256(reinterpret_cast<Vector *>(destination), a);
        _mm256_store_si256(reinterpret_cast<Vector *>(destination + 32), b);
        _mm256_store_si256(reinterpret_cast<Vector *>(destination + 64), c);
        _mm256_store_si256(reinterpret_cast<Vector *>(destination + 96), d);
    }
    for (; length > 32; length -= 32, destination += 32, source += 32) {
        _mm256_store_si256(reinterpret_cast<Vector *>(destination),
                _mm256_loadu_si256(reinterpret_cast<const Vector *>(source)));
    }
    // The last 0 to 32 bytes, overlapping what the loop stored.
    _mm256_storeu_si256(reinterpret_cast<Vector *>(end - 32), tail);
}
static const bool haveVectorCopy = __builtin_cpu_supports("avx2");
#endif

// Values between an item and a caller's buffer. Below 1 KiB the C library is at its best; from
// 16 KiB its string move is again at least as fast as the loop, whatever the skew, and into
// pages that are not in this core's caches twice as fast: it writes whole lines without first
// reading them.
static inline void copyBytes(char *destination, const char *source, size_t length)
{
#ifdef TESSEL_CACHE_VECTOR_COPY
    if (length >= 1024 && length < 16384 && haveVectorCopy) {
        copyVectors(destination, source, length);
        return;
    }
#endif
    memcpy(destination, source, length);
}

CacheKey::CacheKey(const QString &key) : text(key)
{
    const qsizetype count = key.size();
    if (count < qsizetype(sizeof inlineBytes)) {
        // ASCII keys are narrowed and hashed four characters at a time, each word kept in a
        // register: hashing bytes just stored one by one would stall on store forwarding.
        const char16_t *chars = reinterpret_cast<const char16_t *>(key.constData());
        quint32 h = keyHashStart(quint32(count));
        qsizetype i = 0;
        char16_t any = 0;
        for (; i + 4 <= count; i += 4) {
            const quint32 c0 = chars[i], c1 = chars[i + 1], c2 = chars[i + 2], c3 = chars[i + 3];
            any |= char16_t(c0 | c1 | c2 | c3);
            const quint32 word = c0 | c1 << 8 | c2 << 16 | c3 << 24;
            qToUnaligned(qToLittleEndian(word), inlineBytes + i);
            h = keyHashStep(h, word);
        }
        if (i < count) {
            // One to three characters are left; missing ones count as zero.
            const qsizetype left = count - i;
            const quint32 c0 = chars[i];
            const quint32 c1 = left > 1 ? chars[i + 1] : 0;
            const quint32 c2 = left > 2 ? chars[i + 2] : 0;
            any |= char16_t(c0 | c1 | c2);
            const quint32 word = c0 | c1 << 8 | c2 << 16;
            // The fourth byte lands where the terminator goes or inside the buffer's slack.
            qToUnaligned(qToLittleEndian(word), inlineBytes + i);
            h = keyHashStep(h, word);
        }
        if (any < 0x80) {
            inlineBytes[count] = '\0';
            bytes = inlineBytes;
            length = quint32(count);
            hash = keyHashFinish(h);
            return;
        }
    }
    encoded = key.toUtf8();
    bytes = encoded.constData();
    length = quint32(encoded.size());
    hash = keyHashOf(utf8());
}


CacheWriteMarks::~CacheWriteMarks()
{
    for (int i = 0; i < count; ++i) {
        auto &version = g.buckets[marked[i]].version;
        version.storeRelease(version.loadRelaxed() + 1);
    }
    if (whole)
        header->sequence.storeRelease(header->sequence.loadRelaxed() + 1);
}

void CacheWriteMarks::bucket(quint32 b)
{
    if (whole)
        return;
    for (int i = 0; i < count; ++i) {
        if (marked[i] == b)
            return;
    }
    if (count == int(std::size(marked))) {
        all();
        return;
    }
    marked[count++] = b;
    // Odd before any of the bucket's bytes change. Only a lock holder makes it odd, so one that
    // is odd already was left by a holder that died: it stays odd, and the end of this change
    // makes it even.
    auto &version = g.buckets[b].version;
    const quint32 now = version.loadRelaxed();
    if (!(now & 1))
        version.storeRelaxed(now + 1);
    std::atomic_thread_fence(std::memory_order_release);
}

void CacheWriteMarks::all()
{
    if (whole)
        return;
    whole = true;
    // As for a bucket: a sequence left odd stays odd until this change ends, then is even.
    const quint32 now = header->sequence.loadRelaxed();
    if (!(now & 1))
        header->sequence.storeRelaxed(now + 1);
    std::atomic_thread_fence(std::memory_order_release);
}

CacheLockGuard::CacheLockGuard(SharedCacheCore &core) : core(core)
{
    for (int recoveries = 0; recoveries < 6; ++recoveries) {
        if (!core.header) {
            qCWarning(lcTessel) << "Lost the connection to shared memory for cache" << core.name;
            return;
        }
        CacheSegmentHeader *header = core.header;
        const quint32 generation = header->generation.loadAcquire();
        if (generation == DeadGeneration) {
            // Another process gave this file up; its replacement is at the cache's path.
            core.attachSegment();
            continue;
        }
        if (header->lockKind != core.mapping->expectedKind) {
            const qint32 kind = lockKindOf(header->lockKind);
            if (kind != LockNone && kind <= LockSpin && lockKindUsable(kind)) {
                // Another process set the lock up again, perhaps of another kind.
                core.mapping->lock.reset(makeLock(kind, header->lockArea));
                core.mapping->lock->setOwnerWords(&header->lockOwner, &header->lockOwnerNamespace);
                core.mapping->expectedKind = header->lockKind;
            } else if (core.headerLooksSaneApartFromLock()) {
                core.reinitialiseLock(generation);
                continue;
            } else {
                core.replaceFile();
                continue;
            }
        }
        VSDCLock *candidate = core.mapping->lock.get();
        if (candidate->acquire()) {
            lock = candidate;
            // Namespace first: a waiter that reads the new pid must not pair it with the
            // namespace of the previous holder.
            header->lockOwnerNamespace.storeRelaxed(vsdcPidNamespace());
            header->lockOwner.storeRelease(vsdcProcessId());
            died = candidate->ownerDied();
            return;
        }
        // Without the lock the operation must not touch the tables: another process may be
        // writing them. Only a damaged header or a dead lock justifies rebuilding.
        if (!candidate->unrecoverable() && core.headerLooksSane()) {
            qCWarning(lcTessel) << "Timed out waiting for the lock of cache" << core.name;
            return;
        }
        if (core.headerLooksSaneApartFromLock())
            core.reinitialiseLock(generation);
        else
            core.replaceFile();
    }
    qCCritical(lcTessel) << "There is a very serious problem with the Vorn data cache" << core.name
                         << "giving up trying to access cache.";
}

CacheLockGuard::~CacheLockGuard()
{
    if (lock) {
        core.header->lockOwner.storeRelaxed(0);
        lock->release();
    }
}

// Runs @p body under the cache lock. Damage fails the operation; the tables are then emptied in
// place, still under the lock, so that every process stays on the one file. Only a header that
// describes no tables gives the file up.
template <typename Result, typename Body>
static Result underLock(SharedCacheCore *core, Result failed, Body body)
{
    if (!core)
        return failed;
    bool unusable = false;
    try {
        CacheLockGuard guard(*core);
        if (!guard.held())
            return failed;
        try {
            if (Q_UNLIKELY(vsdcTestHook))
                vsdcTestHook(VsdcStage::Locked);
            core->followGeneration();
            if (guard.ownerDied() || (core->header->sequence.loadRelaxed() & 1))
                core->salvage();
            if (Q_UNLIKELY(!core->tablesChecked)) {
                // Once per attachment: a file zeroed or scribbled over while nobody had it
                // mapped would otherwise fail every store without ever being rebuilt.
                core->checkTables(core->geometry());
                core->tablesChecked = true;
            }
            return body();
        } catch (const VSDCCorrupted &) {
            unusable = !core->rebuildInPlace();
        }
    } catch (const VSDCCorrupted &) {
        unusable = true;
    }
    if (unusable)
        core->replaceFile();
    return failed;
}

void SharedCacheCore::salvage()
{
    const CacheGeometry g = geometry();
    if (header->sequence.loadRelaxed() & 1) {
        // Eviction, compaction or clear() moves items across the whole table: nothing in it
        // can be trusted.
        qCWarning(lcTessel) << "Clearing cache" << name
                            << "after its lock holder died changing the whole table";
        rebuildInPlace();
        return;
    }
    bool dropped = false;
    {
        CacheWriteMarks marks(header, g);
        std::vector<bool> lost;
        for (quint32 b = 0; b < g.bucketCount; ++b) {
            if (!(g.buckets[b].version.loadRelaxed() & 1))
                continue;
            // The holder was changing this bucket: its slots, and the pages they or the
            // holder's half-made item claim, go.
            if (lost.empty())
                lost.assign(g.bucketCount, false);
            lost[b] = true;
            dropped = true;
            marks.bucket(b);
            CacheBucket &bucket = g.buckets[b];
            for (quint32 t = 0; t < SlotsPerBucket; ++t) {
                const quint32 s = g.slotAt(b, t);
                bucket.tags[t] = 0;
                g.index[s] = CacheIndexSlot {};
                g.setStart(s, -1);
            }
        }
        if (dropped) {
            qCWarning(lcTessel) << "Dropping what the dead lock holder of cache" << name
                                << "was changing";
            quint32 freeCount = 0;
            for (quint32 page = 0; page < g.pages; ++page) {
                qint32 &owner = g.pageTable[page];
                if (owner >= 0 && (quint32(owner) >= g.slotCount || lost[g.bucketOf(quint32(owner))]))
                    owner = -1;
                freeCount += owner == -1;
            }
            header->freePages = freeCount;
            header->firstFreePage = 0;
            quint32 top = g.pages;
            while (top > 0 && g.pageTable[top - 1] == -1)
                --top;
            header->topFreePage = top;
            // The holder may have been setting a summary bit in a bucket it had marked.
            marks.all();
            rebuildSummaries(g);
        }
    }
    // Everything kept must be whole; otherwise the caller empties the tables.
    checkTables(g);
    if (dropped)
        advanceGeneration();
}

void SharedCacheCore::noteUse(CacheIndexSlot &slot, quint32 hitsSeen)
{
    const qint64 now = time(nullptr);
    if (loadShared(slot.lastAccessAt) == now || hitsSeen == 0)
        return;
    // Only an item still in use (hits > 0) is counted, so a slot freed meanwhile stays free.
    if (__atomic_compare_exchange_n(&slot.hits, &hitsSeen, hitsSeen + (hitsSeen < 0xFFFFFFFFu),
                false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        storeShared(slot.lastAccessAt, now);
}

// A buffer of the right size that is the caller's alone is reused; otherwise one is allocated
// uninitialised, as resizing a shared one would first copy its old bytes.
inline void SharedCacheCore::copyValue(QByteArray *result, const char *value, quint32 length)
{
    if (length == 0)
        result->resize(0);
    else if (result->size() != qsizetype(length) || !result->isDetached())
        *result = QByteArray(qsizetype(length), Qt::Uninitialized);
    copyBytes(result->data(), value, length);
}

// Hash and length of the key are compared as well: a serial that damage made equal to another
// item's does not hand out a value stored under another key.
const QByteArray *SharedCacheCore::keptCopy(quint64 serial, const CacheKey &key, quint32 length) const
{
    if (!kept)
        return nullptr;
    const KeptCopy &entry = kept[serial % KeptSlots];
    return entry.serial == serial && entry.value.size() == qsizetype(length)
                    && entry.keyHash == key.hash && entry.keyLength == key.size()
            ? &entry.value
            : nullptr;
}

void SharedCacheCore::noteCopied(quint64 serial, const CacheKey &key, const QByteArray &value) const
{
    if (!kept)
        kept.reset(new KeptCopy[KeptSlots]);
    KeptCopy &entry = kept[serial % KeptSlots];
    if (entry.serial != serial || entry.keyHash != key.hash || entry.keyLength != key.size()) {
        // The first copy of this value: noted, in place of an older entry.
        keptBytes -= entry.value.size();
        entry = KeptCopy { serial, key.hash, key.size(), QByteArray() };
        return;
    }
    if (!entry.value.isNull())
        return;
    // Room is made from the oldest entries a sweep meets, whatever their age (a newer value of
    // the same slot replaces an older one anyway).
    for (quint32 swept = 0; keptBytes + value.size() > keptLimit && swept < KeptSlots; ++swept) {
        KeptCopy &other = kept[sweep];
        sweep = (sweep + 1) % KeptSlots;
        keptBytes -= other.value.size();
        other.value = QByteArray();
    }
    if (keptBytes + value.size() > keptLimit)
        return;
    entry.value = value;
    keptBytes += value.size();
}

void SharedCacheCore::forget(const char *item) const
{
    if (!kept)
        return;
    const quint64 serial = *reinterpret_cast<const quint64 *>(item);
    KeptCopy &entry = kept[serial % KeptSlots];
    if (entry.serial == serial) {
        keptBytes -= entry.value.size();
        entry = KeptCopy {};
    }
}

void SharedCacheCore::forgetAll() const
{
    kept.reset();
    keptBytes = 0;
}

void SharedCacheCore::setKeptLimit(qsizetype bytes) const
{
    keptLimit = std::max<qsizetype>(bytes, 0);
    for (quint32 i = 0; kept && i < KeptSlots && keptBytes > keptLimit; ++i) {
        keptBytes -= kept[i].value.size();
        kept[i].value = QByteArray();
    }
}

namespace {
// Waits for writers within one lookup, 50 microseconds in all at most.
class WriterWait
{
public:
    bool untilEven(const QBasicAtomicInteger<quint32> &version)
    {
        while (version.loadAcquire() & 1) {
            cpuRelax();
            // The clock only now and then: most waits end within a few pauses.
            if ((++spins & 63) == 0) {
                if (!timer.isValid())
                    timer.start();
                else if (timer.nsecsElapsed() > 50000)
                    return false;
            }
        }
        return true;
    }

private:
    quint32 spins = 0;
    QElapsedTimer timer;
};
} // namespace

namespace {
// The places of bucket @p bucket whose tag is @p tag, as a bit mask. The tags are read while a
// writer may change them; the bucket's version tells the reader whether to trust what it saw.
static inline quint32 tagMatches(const CacheBucket &bucket, quint16 tag)
{
#if defined(__x86_64__)
    // Tags 0 to 14 and the first reserved word, which the mask drops.
    const auto *tags = reinterpret_cast<const __m128i *>(bucket.tags);
    const __m128i wanted = _mm_set1_epi16(short(tag));
    const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(tags), wanted);
    const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(tags + 1), wanted);
    return quint32(_mm_movemask_epi8(_mm_packs_epi16(low, high))) & ((1u << SlotsPerBucket) - 1);
#else
    quint32 mask = 0;
    for (quint32 t = 0; t < SlotsPerBucket; ++t)
        mask |= quint32(loadShared(bucket.tags[t]) == tag) << t;
    return mask;
#endif
}

// The places of @p bucket that hold an item (a tag other than 0), for the lock holder.
static inline quint32 usedPlaces(const CacheBucket &bucket)
{
    return ~tagMatches(bucket, 0) & ((1u << SlotsPerBucket) - 1);
}

// The one probe of a key's buckets, for lookups with and without the lock. A key lives in one
// of two buckets (bucketsOf()), in the first unless that was full; the first bucket's summary
// says whether the second may hold it, so that most misses read one cache line.
struct KeyProbe
{
    KeyProbe(const CacheGeometry &g, quint32 hash)
        : tag(tagOf(hash)),
          summaryBit(summaryBitOf(hash))
    {
        bucketsOf(hash, g.bucketCount, &ids[0], &ids[1]);
        count = ids[0] == ids[1] ? 1 : 2;
        // The second line holds the start pages, which a hit needs next.
        const char *line = reinterpret_cast<const char *>(&g.buckets[ids[0]]);
        __builtin_prefetch(line);
        __builtin_prefetch(line + 64);
    }
    // Calls enter(i) before the slots of bucket ids[i] (false ends the probe) and
    // match(i, slot, place) for each of them that carries the key's tag (true: found, which ends
    // it). The second bucket is entered only when the first one's summary has the key's bit, or
    // with @p everywhere. Returns the slot found, or -1.
    template <typename Enter, typename Match>
    qint64 run(const CacheGeometry &g, bool everywhere, Enter enter, Match match) const
    {
        for (int i = 0; i < count; ++i) {
            if (!enter(i))
                return -1;
            const CacheBucket &bucket = g.buckets[ids[i]];
            for (quint32 mask = tagMatches(bucket, tag); mask; mask &= mask - 1) {
                const quint32 t = quint32(__builtin_ctz(mask));
                const quint32 s = CacheGeometry::slotAt(ids[i], t);
                if (match(i, s, t))
                    return s;
            }
            if (i == 0 && count == 2 && !everywhere && !(loadShared(bucket.summary) & summaryBit))
                return -1;
        }
        return -1;
    }
    const CacheBucket &bucket(const CacheGeometry &g, int i) const { return g.buckets[ids[i]]; }

    quint32 ids[2];
    int count;
    quint16 tag;
    quint32 summaryBit;
};
} // namespace

int SharedCacheCore::optimisticFind(
        const CacheKey &key, QByteArray *result, bool countUse, bool *wroteResult) const
{
    const CacheGeometry *geometry = readerGeometry();
    if (!geometry)
        return -1;
    const CacheGeometry &g = *geometry;
    // A header changed under the mapping is damage; a locked operation rebuilds the cache.
    if (Q_UNLIKELY(quint32(header->pageBytes.loadRelaxed()) != g.pageSize
                || loadShared(header->cacheBytes) >> g.pageShift != g.pages
                || loadShared(header->itemPages) != g.itemPages))
        return -1;
    const KeyProbe probe(g, key.hash);
    const quint32 head = itemHeadBytes(key);

    // A version a writer holds odd is waited for (a store of a large value takes microseconds),
    // but only so long: one that stays odd was left by a writer that died, which the locked path
    // deals with. Reads that a writer changed under the reader are retried a few times.
    WriterWait wait;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (attempt > 0)
            cpuRelax();
        const quint32 sequence = header->sequence.loadAcquire();
        if (sequence & 1) {
            if (!wait.untilEven(header->sequence))
                return -1;
            continue;
        }
        // Cleared or rebuilt since this object last looked (or given up): kept copies and the
        // checked geometry may be stale, so the locked path takes over once.
        if (Q_UNLIKELY(header->generation.loadRelaxed() != attachedGeneration))
            return -1;
        quint32 versions[2] = {};
        int entered = 0;
        int busy = -1;
        bool suspicious = false;
        int foundIn = 0;
        qint32 start = 0;
        quint32 bytes = 0;
        const qint64 found = probe.run(
                g, false,
                [&](int i) {
                    entered = i + 1;
                    versions[i] = probe.bucket(g, i).version.loadAcquire();
                    if (versions[i] & 1) {
                        busy = i;
                        return false;
                    }
                    return true;
                },
                [&](int i, quint32 s, quint32 t) {
                    const CacheIndexSlot &slot = g.index[s];
                    __builtin_prefetch(&slot);
                    start = loadShared(probe.bucket(g, i).starts[t]);
                    if (start >= 0 && quint32(start) < g.pages)
                        __builtin_prefetch(g.pageArea + (quint64(start) << g.pageShift));
                    bytes = loadShared(slot.itemBytes);
                    if (loadShared(slot.startPage) != start || !itemExtentOk(g, s, start, bytes)
                            || !itemHeadMatches(g.pageArea + (quint64(start) << g.pageShift),
                                    bytes, loadShared(slot.keyHash))) {
                        suspicious = true;
                        return false;
                    }
                    if (bytes < head
                            || memcmp(g.pageArea + (quint64(start) << g.pageShift) + ItemFixedBytes,
                                       key.data(), key.size() + 1)
                                    != 0)
                        return false;
                    foundIn = i;
                    return true;
                });
        if (busy >= 0) {
            if (!wait.untilEven(probe.bucket(g, busy).version))
                return -1;
            continue;
        }
        const auto unchanged = [&](int from, int to) {
            std::atomic_thread_fence(std::memory_order_acquire);
            for (int i = from; i < to; ++i) {
                if (probe.bucket(g, i).version.loadRelaxed() != versions[i])
                    return false;
            }
            return header->sequence.loadRelaxed() == sequence;
        };
        if (found < 0) {
            if (!unchanged(0, entered))
                continue;
            // Damage is for a locked operation to find and repair.
            return suspicious ? -1 : 0;
        }
        if (result) {
            const char *item = g.pageArea + (quint64(start) << g.pageShift);
            const quint32 length = bytes - head;
            const bool keepable = keeps(length);
            const quint64 serial =
                    keepable ? loadShared(*reinterpret_cast<const quint64 *>(item)) : 0;
            if (const QByteArray *copy = keepable ? keptCopy(serial, key, length) : nullptr) {
                if (!unchanged(foundIn, foundIn + 1))
                    continue;
                *result = *copy;
            } else {
                copyValue(result, item + head, length);
                *wroteResult = true;
                if (!unchanged(foundIn, foundIn + 1))
                    continue;
                if (keepable)
                    noteCopied(serial, key, *result);
            }
        } else if (!unchanged(foundIn, foundIn + 1)) {
            continue;
        }
        if (countUse) {
            CacheIndexSlot &slot = g.index[found];
            noteUse(slot, loadShared(slot.hits));
        }
        return 1;
    }
    return -1;
}

int SharedCacheCore::lookupSlot(const CacheGeometry &g, const CacheKey &key, char **item) const
{
    const KeyProbe probe(g, key.hash);
    const quint32 head = itemHeadBytes(key);
    char *page = nullptr;
    // Both buckets: a summary is trusted only as far as the checks of the tables go.
    const qint64 found = probe.run(
            g, true,
            [&](int i) {
                // Only lock holders make a version odd; one left odd was left by a writer that
                // died.
                if (probe.bucket(g, i).version.loadRelaxed() & 1)
                    throw VSDCCorrupted("Cache bucket was left half written");
                return true;
            },
            [&](int i, quint32 s, quint32 t) {
                const CacheIndexSlot &slot = g.index[s];
                const qint32 start = probe.bucket(g, i).starts[t];
                if (start >= 0 && quint32(start) < g.pages)
                    __builtin_prefetch(g.pageArea + (quint64(start) << g.pageShift));
                if (slot.hits == 0 || tagOf(slot.keyHash) != probe.tag || start != slot.startPage
                        || !itemExtentOk(g, s, slot.startPage, slot.itemBytes))
                    throw VSDCCorrupted("Cache slot does not match its item");
                page = pageAddress(g, slot.startPage);
                if (!itemHeadMatches(page, slot.itemBytes, slot.keyHash))
                    throw VSDCCorrupted("Cache item does not match its slot");
                return slot.itemBytes >= head
                        && memcmp(page + ItemFixedBytes, key.data(), key.size() + 1) == 0;
            });
    if (found >= 0 && item)
        *item = page;
    return int(found);
}

quint32 SharedCacheCore::findFreeRun(const CacheGeometry &g, quint32 count) const
{
    if (count > g.pages)
        return g.pages;
    // No page below the hint is free; a damaged hint only costs one scan from the start.
    const quint32 hint = header->firstFreePage < g.pages ? header->firstFreePage : 0;
    for (quint32 from : { hint, 0u }) {
        quint32 run = 0;
        quint32 first = 0;
        bool seenFree = false;
        for (quint32 page = from; page < g.pages; ++page) {
            // Used pages are skipped eight at a time: the sign bits of all eight at once say
            // whether any is free.
            if (run == 0) {
                while (page + 8 <= g.pages) {
                    const PageOwner *p = g.pageTable + page;
                    if ((p[0] | p[1] | p[2] | p[3] | p[4] | p[5] | p[6] | p[7]) < 0)
                        break;
                    page += 8;
                }
                if (page >= g.pages)
                    break;
            }
            if (g.pageTable[page] >= 0) {
                run = 0;
                continue;
            }
            if (!seenFree) {
                seenFree = true;
                header->firstFreePage = page;
            }
            if (run == 0)
                first = page;
            if (++run == count)
                return first;
        }
        if (from == 0)
            break;
    }
    return g.pages;
}

void SharedCacheCore::dropSlot(const CacheGeometry &g, quint32 slot, CacheWriteMarks &marks)
{
    if (slot >= g.slotCount || header->freePages > g.pages)
        throw VSDCCorrupted();
    marks.slot(slot);
    CacheIndexSlot &entry = g.index[slot];
    const qint32 start = entry.startPage;
    if (start < 0 || quint32(start) >= g.pages) {
        qCDebug(lcTessel) << "Trying to remove an entry which is already invalid. This "
                          << "cache is likely corrupt.";
        throw VSDCCorrupted();
    }
    if (g.pageTable[start] != qint32(slot)) {
        qCCritical(lcTessel) << "Removing entry" << slot << "but the matching data"
                             << "doesn't link back -- cache is corrupt, clearing.";
        throw VSDCCorrupted();
    }
    quint32 freed = 0;
    for (quint32 page = quint32(start); page < g.pages && g.pageTable[page] == qint32(slot);
            ++page) {
        g.pageTable[page] = -1;
        ++header->freePages;
        ++freed;
    }
    const quint64 expected = pagesFor(g, entry.itemBytes);
    if (freed != expected) {
        qCCritical(lcTessel) << "We somehow did not remove" << expected << "when removing entry"
                             << slot << ", instead we removed" << freed;
        throw VSDCCorrupted();
    }
    if (quint32(start) < header->firstFreePage)
        header->firstFreePage = quint32(start);
    if (quint32(start) + freed == header->topFreePage)
        header->topFreePage = quint32(start);
    // The item's bytes stay: readers that looked at them see the bucket's version move.
    g.tag(slot) = 0;
    storeShared(entry.hits, 0u);
    entry.keyHash = 0;
    entry.itemBytes = 0;
    entry.insertedAt = 0;
    entry.lastAccessAt = 0;
    g.setStart(slot, -1);
}

void SharedCacheCore::checkTables(const CacheGeometry &g) const
{
    if (header->freePages > g.pages || (header->sequence.loadRelaxed() & 1))
        throw VSDCCorrupted("Cache header does not match its tables");
    quint32 freeCount = 0;
    for (quint32 page = 0; page < g.pages; ++page) {
        const qint32 owner = g.pageTable[page];
        if (owner == -1) {
            ++freeCount;
            continue;
        }
        if (owner < 0 || quint32(owner) >= g.slotCount)
            throw VSDCCorrupted("Cache page table is damaged");
        const CacheIndexSlot &slot = g.index[owner];
        if (slot.hits == 0 || slot.startPage < 0 || quint32(slot.startPage) > page
                || page - quint32(slot.startPage) >= pagesFor(g, slot.itemBytes))
            throw VSDCCorrupted("Cache page table is damaged");
    }
    if (freeCount != header->freePages)
        throw VSDCCorrupted("Cache free page count is damaged");
    for (quint32 b = 0; b < g.bucketCount; ++b) {
        if (g.buckets[b].version.loadRelaxed() & 1)
            throw VSDCCorrupted("Cache bucket was left half written");
        for (quint32 t = 0; t < SlotsPerBucket; ++t) {
            const quint32 s = g.slotAt(b, t);
            const CacheIndexSlot &slot = g.index[s];
            const quint16 tag = g.buckets[b].tags[t];
            if (slot.hits == 0) {
                if (tag != 0)
                    throw VSDCCorrupted("Cache index is damaged");
                continue;
            }
            if (tag != tagOf(slot.keyHash) || g.buckets[b].starts[t] != slot.startPage
                    || !itemExtentOk(g, s, slot.startPage, slot.itemBytes))
                throw VSDCCorrupted("Cache index is damaged");
            // A key outside its two buckets is never found; one in its second bucket only
            // through its first bucket's summary.
            quint32 first, second;
            bucketsOf(slot.keyHash, g.bucketCount, &first, &second);
            if (b != first
                    && (b != second || !(g.buckets[first].summary & summaryBitOf(slot.keyHash))))
                throw VSDCCorrupted("Cache index is damaged");
            for (quint32 p = quint32(slot.startPage), n = quint32(pagesFor(g, slot.itemBytes));
                    n > 0; --n, ++p) {
                if (g.pageTable[p] != qint32(s))
                    throw VSDCCorrupted("Cache index is damaged");
            }
        }
    }
}

// The policy's key: the lowest goes first.
static qint64 evictionRank(const CacheIndexSlot &s, int policy)
{
    return policy == VSharedDataCache::EvictByLastUse ? loadShared(s.lastAccessAt)
            : policy == VSharedDataCache::EvictByAge  ? s.insertedAt
                                                      : qint64(loadShared(s.hits));
}

void SharedCacheCore::compactPages(const CacheGeometry &g, CacheWriteMarks &marks)
{
    // However it ends, the free pages are one run at the top.
    const auto packed = qScopeGuard([&] {
        header->topFreePage = g.pages - std::min(header->freePages, g.pages);
    });
    if (header->freePages == g.pages)
        return;
    qCDebug(lcTessel) << "Defragmenting the shared cache";
    if (g.pages == 0)
        throw VSDCCorrupted();
    // Items move: every reader must look again.
    marks.all();
    if (Q_UNLIKELY(vsdcTestHook))
        vsdcTestHook(VsdcStage::WholeTable);
    header->firstFreePage = 0;
    quint32 free = 0;
    while (free < g.pages && g.pageTable[free] >= 0)
        ++free;
    if (free == g.pages)
        return;

    // Holes are filled with the items at the top of the used area first: that moves about as
    // many pages as are free below the top, where sliding everything down moves all pages
    // above the lowest hole, the whole cache at worst. Sliding takes over when the top item
    // is larger than the lowest hole.
    quint32 top = g.pages;
    for (;;) {
        while (top > 0 && g.pageTable[top - 1] < 0)
            --top;
        if (free >= top)
            return;
        quint32 holeEnd = free;
        while (holeEnd < top && g.pageTable[holeEnd] < 0)
            ++holeEnd;
        const qint32 owner = g.pageTable[top - 1];
        if (owner < 0 || quint32(owner) >= g.slotCount)
            throw VSDCCorrupted();
        const qint32 start = g.index[owner].startPage;
        if (start < qint32(holeEnd) || quint32(start) >= top || g.pageTable[start - 1] == owner)
            throw VSDCCorrupted();
        for (quint32 page = quint32(start); page < top; ++page) {
            if (g.pageTable[page] != owner)
                throw VSDCCorrupted();
        }
        const quint32 length = top - quint32(start);
        if (length > holeEnd - free)
            break;
        // One copy for the whole item: the hole lies below it and is at least as long.
        char *source = pageAddress(g, start);
        char *destination = pageAddress(g, free);
        if (!source || !destination)
            throw VSDCCorrupted();
        checkRange(source, quint64(length) * g.pageSize);
        memcpy(destination, source, size_t(length) * g.pageSize);
        for (quint32 i = 0; i < length; ++i) {
            g.pageTable[free + i] = owner;
            g.pageTable[quint32(start) + i] = -1;
        }
        g.setStart(quint32(owner), qint32(free));
        top = quint32(start);
        free += length;
        while (free < g.pages && g.pageTable[free] >= 0)
            ++free;
        if (free == g.pages)
            return;
    }

    quint32 scan = free;
    auto ownerOf = [&](quint32 page) {
        const qint32 owner = g.pageTable[page];
        if (owner < 0 || quint32(owner) >= g.slotCount || g.index[owner].startPage != qint32(page))
            throw VSDCCorrupted();
        return owner;
    };
    for (;;) {
        while (scan < g.pages && g.pageTable[scan] < 0)
            ++scan;
        if (scan == g.pages)
            return;
        qint32 owner = ownerOf(scan);
        g.setStart(quint32(owner), qint32(free));
        for (;;) {
            char *source = pageAddress(g, scan);
            char *destination = pageAddress(g, free);
            if (!source || !destination || source < destination)
                throw VSDCCorrupted();
            memcpy(destination, source, g.pageSize);
            g.pageTable[free] = owner;
            g.pageTable[scan] = -1;
            ++scan;
            ++free;
            if (scan >= g.pages)
                return;
            const qint32 next = g.pageTable[scan];
            if (next < 0)
                break;
            if (next != owner) {
                owner = ownerOf(scan);
                g.setStart(quint32(owner), qint32(free));
            }
        }
    }
}

void SharedCacheCore::evictPages(const CacheGeometry &g, quint32 targetFree, CacheWriteMarks &marks)
{
    qCDebug(lcTessel) << "Removing old entries until" << targetFree << "pages are free,"
                      << header->freePages << "are already";

    // Ranked in private memory: the shared table must keep its order for the other processes.
    // A heap hands out the used slots in ascending order of the policy's key, as a sort would,
    // but costs only as many steps as entries are taken.
    using Candidate = EvictionCandidate;
    marks.all();
    if (Q_UNLIKELY(vsdcTestHook))
        vsdcTestHook(VsdcStage::WholeTable);
    const int policy = header->policy.loadRelaxed();
    // The buffer stays with this object: a full cache evicts on most stores, and a fresh one
    // each time would be memory the kernel hands out and takes back again. The tags tell the
    // used slots apart at a fraction of the slot table's bytes.
    std::vector<Candidate> &heap = evictionHeap;
    heap.clear();
    for (quint32 b = 0; b < g.bucketCount; ++b) {
        for (quint32 used = usedPlaces(g.buckets[b]); used; used &= used - 1) {
            const quint32 i = g.slotAt(b, quint32(__builtin_ctz(used)));
            if (g.index[i].hits != 0)
                heap.push_back({ evictionRank(g.index[i], policy), qint32(i) });
        }
    }
    const auto later = [](const Candidate &x, const Candidate &y) { return x.key > y.key; };
    std::make_heap(heap.begin(), heap.end(), later);
    bool displacedWent = false;
    while (header->freePages < targetFree && !heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const qint32 slot = heap.back().slot;
        heap.pop_back();
        quint32 firstBucket, secondBucket;
        bucketsOf(g.index[slot].keyHash, g.bucketCount, &firstBucket, &secondBucket);
        displacedWent = displacedWent || CacheGeometry::bucketOf(quint32(slot)) != firstBucket;
        dropSlot(g, quint32(slot), marks);
    }
    // The whole table is marked anyway: the bits of keys that went from their second bucket
    // go too.
    if (displacedWent)
        rebuildSummaries(g);
}

void SharedCacheCore::rebuildSummaries(const CacheGeometry &g) const
{
    for (quint32 b = 0; b < g.bucketCount; ++b)
        g.buckets[b].summary = 0;
    for (quint32 b = 0; b < g.bucketCount; ++b) {
        for (quint32 used = usedPlaces(g.buckets[b]); used; used &= used - 1) {
            const quint32 hash = g.index[g.slotAt(b, quint32(__builtin_ctz(used)))].keyHash;
            quint32 first, second;
            bucketsOf(hash, g.bucketCount, &first, &second);
            if (first != b)
                g.buckets[first].summary |= summaryBitOf(hash);
        }
    }
}

// A slot's fields for an item just stored: a store counts as the item's first use.
static void stampStored(CacheIndexSlot &slot, quint32 itemBytes)
{
    const qint64 now = time(nullptr);
    slot.itemBytes = itemBytes;
    slot.insertedAt = now;
    slot.lastAccessAt = now;
    storeShared(slot.hits, 1u);
}

bool SharedCacheCore::insert(const CacheKey &key, const QByteArray &data)
{
    const CacheGeometry g = geometry();
    // Refused before anything changes, so a too-large value leaves an older one in place.
    const quint64 wide = quint64(itemHeadBytes(key)) + quint64(data.size());
    if (wide >= quint64(g.pages) * g.pageSize) {
        qCWarning(lcTessel) << key.text << "is too large to be cached.";
        return false;
    }
    const quint32 itemBytes = quint32(wide);
    const quint32 needed = quint32(pagesFor(g, itemBytes));
    const quint32 hash = key.hash;
    CacheWriteMarks marks(header, g);

    char *oldItem = nullptr;
    const int old = lookupSlot(g, key, &oldItem);
    if (old >= 0 && pagesFor(g, g.index[old].itemBytes) == needed) {
        // The same number of pages again: the item keeps its slot and pages, and only the
        // slot's fields and the item's bytes change.
        forget(oldItem);
        marks.slot(quint32(old));
        stampStored(g.index[old], itemBytes);
        writeItem(oldItem, itemBytes, key, data);
        return true;
    }
    // A replacement that fits where the old value was goes there: no search for free pages.
    quint32 first = g.pages;
    if (old >= 0) {
        forget(oldItem);
        const CacheIndexSlot &previous = g.index[old];
        if (pagesFor(g, previous.itemBytes) >= needed)
            first = quint32(previous.startPage);
        dropSlot(g, quint32(old), marks);
    }

    // The key's first bucket while it has a free slot, else its second: a key in its first
    // bucket is found, or missed, in one cache line. Only when both are full does one of their
    // items make room, the one the policy ranks lowest.
    quint32 bucketIds[2];
    bucketsOf(hash, g.bucketCount, &bucketIds[0], &bucketIds[1]);
    bool anyFree = false;
    for (quint32 b : bucketIds) {
        for (quint32 t = 0; t < SlotsPerBucket; ++t)
            anyFree = anyFree || g.buckets[b].tags[t] == 0;
    }
    if (!anyFree) {
        const int policy = header->policy.loadRelaxed();
        qint64 victim = -1;
        for (quint32 b : bucketIds) {
            for (quint32 t = 0; t < SlotsPerBucket; ++t) {
                const quint32 s = g.slotAt(b, t);
                if (victim < 0 || evictionRank(g.index[s], policy) < evictionRank(g.index[victim], policy))
                    victim = s;
            }
        }
        qCDebug(lcTessel) << "Overwriting existing cached entry due to collision.";
        // Its pages too, when they are enough: in a full cache, a search for other free pages
        // would mostly scan the page table for the one just freed.
        const CacheIndexSlot &dropped = g.index[victim];
        if (first >= g.pages && pagesFor(g, dropped.itemBytes) >= needed)
            first = quint32(dropped.startPage);
        dropSlot(g, quint32(victim), marks);
    }
    quint32 position = g.slotCount;
    for (quint32 b : bucketIds) {
        for (quint32 t = 0; t < SlotsPerBucket && position == g.slotCount; ++t) {
            if (g.buckets[b].tags[t] == 0)
                position = g.slotAt(b, t);
        }
    }
    if (position == g.slotCount)
        throw VSDCCorrupted("Cache bucket has no free slot after making room");

    // The free run at the top first: in a full cache the holes that single items leave are
    // scattered, and searching for them from the lowest one would scan most of the page table
    // for every store.
    const auto freeRun = [&] {
        const quint32 top = header->topFreePage;
        if (top < g.pages && g.pages - top >= needed
                && std::all_of(g.pageTable + top, g.pageTable + top + needed,
                        [](PageOwner owner) { return owner == -1; }))
            return top;
        return findFreeRun(g, needed);
    };
    if (first >= g.pages && needed <= header->freePages)
        first = freeRun();
    if (first >= g.pages) {
        // Enough free but scattered: compaction alone makes the run. Otherwise items go until
        // this one fits, or until 1/256 of the pages are free when that is more: ranking every
        // item for each store of a full cache would cost more than the room held back saves.
        // Items of one size mostly leave holes that fit the next one, so compaction, which
        // moves items, runs only when the holes do not.
        if (header->freePages < needed) {
            const quint32 batch = std::min(std::max(needed, g.pages / 256), g.pages);
            evictPages(g, batch, marks);
            first = freeRun();
        }
        if (first >= g.pages) {
            compactPages(g, marks);
            first = freeRun();
        }
        if (first >= g.pages) {
            // Tables that compaction could not pack are damaged and were reported there; this
            // is only a value that did not fit.
            qCWarning(lcTessel) << "Unable to free up memory for" << key.text;
            return false;
        }
    }

    if (CacheGeometry::bucketOf(position) != bucketIds[0]) {
        // Before the tag: a reader must never see the key where its summary does not send it.
        marks.bucket(bucketIds[0]);
        g.buckets[bucketIds[0]].summary |= summaryBitOf(hash);
    }
    marks.slot(position);
    std::fill_n(g.pageTable + first, needed, qint32(position));
    if (first == header->firstFreePage)
        header->firstFreePage = first + needed;
    if (first + needed > header->topFreePage)
        header->topFreePage = first + needed;
    g.index[position].keyHash = hash;
    g.setStart(position, qint32(first));
    stampStored(g.index[position], itemBytes);
    g.tag(position) = tagOf(hash);
    header->freePages -= needed;
    char *page = pageAddress(g, first);
    if (!page)
        throw VSDCCorrupted();
    writeItem(page, itemBytes, key, data);
    return true;
}

void SharedCacheCore::writeItem(
        char *page, quint32 itemBytes, const CacheKey &key, const QByteArray &data)
{
    checkRange(page, itemBytes);
    storeShared(*reinterpret_cast<quint64 *>(page), header->nextSerial++);
    storeShared(*reinterpret_cast<quint32 *>(page + 8), itemBytes);
    storeShared(*reinterpret_cast<quint32 *>(page + 12), key.hash);
    memcpy(page + ItemFixedBytes, key.data(), size_t(key.size()) + 1);
    if (Q_UNLIKELY(vsdcTestHook))
        vsdcTestHook(VsdcStage::ItemHalfWritten);
    copyBytes(page + itemHeadBytes(key), data.constData(), size_t(data.size()));
}

bool SharedCacheCore::find(const CacheKey &key, QByteArray *result)
{
    const CacheGeometry g = geometry();
    char *page = nullptr;
    const int found = lookupSlot(g, key, &page);
    if (found < 0)
        return false;
    CacheIndexSlot &slot = g.index[found];
    checkRange(page, slot.itemBytes);
    noteUse(slot, loadShared(slot.hits));
    if (result) {
        const quint32 length = slot.itemBytes - itemHeadBytes(key);
        const bool keepable = keeps(length);
        const quint64 serial = *reinterpret_cast<const quint64 *>(page);
        if (const QByteArray *copy = keepable ? keptCopy(serial, key, length) : nullptr) {
            *result = *copy;
        } else {
            copyValue(result, page + itemHeadBytes(key), length);
            if (keepable)
                noteCopied(serial, key, *result);
        }
    }
    return true;
}

bool SharedCacheCore::remove(const CacheKey &key)
{
    const CacheGeometry g = geometry();
    char *item = nullptr;
    const int found = lookupSlot(g, key, &item);
    if (found < 0)
        return false;
    forget(item);
    CacheWriteMarks marks(header, g);
    dropSlot(g, quint32(found), marks);
    return true;
}

VSharedDataCache::VSharedDataCache(
        const QString &name, unsigned int cacheSize, unsigned int itemSize)
{
    if (!isValidCacheName(name)) {
        qCWarning(lcTessel) << "Refusing cache name" << name
                            << "- it must not be empty or contain \"/\", \"..\" or NUL";
        return;
    }
    d = std::make_unique<SharedCacheCore>(name, cacheSize, itemSize);
    try {
        d->attachSegment();
    } catch (const VSDCCorrupted &) {
        qCCritical(lcTessel) << "Failed to initialize VSharedDataCache!";
        d.reset();
    }
}

VSharedDataCache::~VSharedDataCache() = default;

bool VSharedDataCache::insert(const QString &key, const QByteArray &data)
{
    if (!d)
        return false;
    const CacheKey prepared(key);
    return underLock(d.get(), false, [&] { return d->insert(prepared, data); });
}

bool VSharedDataCache::find(const QString &key, QByteArray *result) const
{
    if (!d)
        return false;
    const CacheKey prepared(key);
    bool wroteResult = false;
    int seen = d->optimisticFind(prepared, result, true, &wroteResult);
    if (seen < 0)
        seen = underLock(d.get(), false, [&] { return d->find(prepared, result); }) ? 1 : 0;
    // A copy that a store tore under the reader is never handed out.
    if (seen == 0 && wroteResult)
        result->clear();
    return seen == 1;
}

bool VSharedDataCache::contains(const QString &key) const
{
    if (!d)
        return false;
    const CacheKey prepared(key);
    bool unused = false;
    const int seen = d->optimisticFind(prepared, nullptr, false, &unused);
    if (seen >= 0)
        return seen == 1;
    return underLock(d.get(), false, [&] { return d->lookupSlot(d->geometry(), prepared) >= 0; });
}

bool VSharedDataCache::remove(const QString &key)
{
    if (!d)
        return false;
    const CacheKey prepared(key);
    return underLock(d.get(), false, [&] { return d->remove(prepared); });
}

bool VSharedDataCache::clear()
{
    return underLock(d.get(), false, [&] {
        d->forgetAll();
        d->resetTables();
        return true;
    });
}

void VSharedDataCache::deleteCache(const QString &name)
{
    if (!isValidCacheName(name)) {
        qCWarning(lcTessel) << "Refusing cache name" << name;
        return;
    }
    const QString path = cacheFilePath(name);
    qCDebug(lcTessel) << "Removing cache at" << path;
    QFile::remove(path);
}

unsigned VSharedDataCache::totalSize() const
{
    return underLock(d.get(), 0u, [&] {
        // A size the tables no longer fit is damage, repaired instead of reported.
        d->geometry();
        return d->header->cacheBytes;
    });
}

unsigned VSharedDataCache::freeSize() const
{
    return underLock(d.get(), 0u, [&] { return d->header->freePages * d->checkedPageSize(); });
}

unsigned VSharedDataCache::pageSize() const
{
    return underLock(d.get(), 0u, [&] { return d->checkedPageSize(); });
}

unsigned VSharedDataCache::itemCount() const
{
    return underLock(d.get(), 0u, [&] {
        const CacheGeometry g = d->geometry();
        unsigned count = 0;
        for (quint32 b = 0; b < g.bucketCount; ++b) {
            for (quint16 tag : g.buckets[b].tags)
                count += tag != 0;
        }
        return count;
    });
}

VSharedDataCache::EvictionPolicy VSharedDataCache::evictionPolicy() const
{
    if (!d || !d->header)
        return EvictByDefault;
    return EvictionPolicy(d->header->policy.loadRelaxed());
}

void VSharedDataCache::setEvictionPolicy(EvictionPolicy value)
{
    if (d && d->header)
        d->header->policy.storeRelaxed(int(value));
}

unsigned VSharedDataCache::generation() const
{
    if (!d || !d->header)
        return 0;
    const quint32 now = d->header->generation.loadAcquire();
    if (now != DeadGeneration)
        return now;
    // The file was given up: the answer is the new one's.
    return underLock(d.get(), 0u, [&] { return d->header->generation.loadRelaxed(); });
}

unsigned VSharedDataCache::timestamp() const
{
    if (!d || !d->header)
        return 0;
    return d->header->stamp.loadRelaxed();
}

void VSharedDataCache::setTimestamp(unsigned value)
{
    if (d && d->header)
        d->header->stamp.storeRelaxed(value);
}

qsizetype VSharedDataCache::localCacheLimit() const
{
    return d ? d->keptLimit : 0;
}

void VSharedDataCache::setLocalCacheLimit(qsizetype bytes)
{
    if (d)
        d->setKeptLimit(bytes);
}

bool vsdcCompactForTest(const QString &name)
{
    SharedCacheCore core(name, 0, 0);
    core.attachSegment();
    return underLock(&core, false, [&] {
        const CacheGeometry g = core.geometry();
        CacheWriteMarks marks(core.header, g);
        core.compactPages(g, marks);
        return true;
    });
}
