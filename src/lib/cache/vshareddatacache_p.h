// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VSHAREDDATACACHE_P_H
#define VSHAREDDATACACHE_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vsdclock_p.h"
#include "vshareddatacache.h"

#include <QtCore/qatomic.h>
#include <QtCore/qbytearrayview.h>
#include <QtCore/qstring.h>

#include <cstddef>
#include <memory>
#include <vector>

class QFile;

// The segment format. Every process built from this library reads these bytes directly, so the
// layout must never change without a new format version. Integers are in machine byte order;
// offsets are from the start of the segment, which starts on a system page boundary.
//
// Header, 256 bytes, four cache lines kept apart by who writes them:
//     0  i32  initState      0 fresh, 1 being set up, 2 ready (atomic)
//     4  u8   formatVersion  CacheFormatVersion; 0 in a fresh file
//     8  64   lockArea       the lock of kind lockKind
//    72  i32  lockKind       kind | formatVersion << 8: an older version reads it as an unknown
//                            kind and keeps off a segment it would misread
//    76  u32  cacheBytes     cache size as set up
//    80  u32  itemPages      pages of a typical item, from the item size hint (1 without one),
//                            1 to MaxItemPages: sets the number of slots
//    84  i32  policy         eviction policy (atomic)
//    88  i32  pageBytes      a power of two from 64 to 262144 (atomic)
//    92  u32  stamp          seconds since 1970 at set-up, or what a caller set (atomic)
//    96  16   bootId         the kernel's boot id at set-up: a lock state from an earlier boot
//                            is stale whatever it says
//   128  u32  freePages      pages that no item holds           } written by every store
//   132  u32  lockOwner      pid of the lock holder, 0 when free  }
//   136  u32  firstFreePage  no page below it is free (a hint)    }
//   140  u32  lockOwnerNamespace  inode of the holder's pid namespace: its pid means
//                            something only to a process of the same namespace
//   144  u64  nextSerial     serial of the next stored item       }
//                            (starts at a random value: a segment set up again repeats none)
//   152  u32  topFreePage    no page from it on is used (a hint,   }
//                            checked before a store takes pages there)
//   192  u32  sequence       odd while a writer changes many buckets at once (atomic)
//   196  u32  generation     moves on whenever the tables are emptied or rebuilt (clear, recovery);
//                            DeadGeneration once the file was given up for a new one (atomic)
// Bucket table at 256: bucketCount buckets of 128 bytes (two cache lines). The first line is what
// a lookup reads: a u32 version (odd while a writer changes the bucket's slots or their items), a
// u32 summary of the keys whose first bucket this is but which live in their second one (bit
// summaryBitOf(hash) of each; a bit may stay set after its key went, never is one missing), then
// SlotsPerBucket u16 tags (tagOf() of the key hash; 0 marks a free slot) and 26 zero bytes. The
// second line holds SlotsPerBucket i32 start pages (the slots' startPage, so that a hit reads slot
// and item at once; -1 when free) and 4 reserved bytes. A key lives in one of two buckets
// (bucketsOf()), in its first one unless that is full: a miss whose summary bit is clear is
// answered from one line.
// Slot table: bucketCount * SlotsPerBucket CacheIndexSlot of 32 bytes; slot s belongs to bucket
// s / SlotsPerBucket.
// Page table: pages PageOwner (i32): the slot whose item holds the page, -1 when free.
// Page area: from the first multiple of pageBytes after the page table; an item takes
// ceil(itemBytes / pageBytes) consecutive pages from startPage: a u64 serial, unique to the store
// that wrote the item (a reader that kept a copy of a value knows by it that the item is unchanged),
// a u32 copy of the slot's itemBytes and a u32 copy of its keyHash (a damaged slot size or hash
// shows as a mismatch instead of a value cut short or read past its end), then the key in UTF-8,
// NUL, and the value.
// Derived, never stored: pages = cacheBytes / pageBytes, bucketCount = max(1, ceil(pages / b))
// with b = max(15, min(12 * itemPages, 15 * 512 / pageBytes)): 1.25 slots for each item of the
// hinted size, but at least one per 512 bytes, and no more than one per page.
//
// Lock-free reads (find(), contains()). Writers hold the lock; readers never take it on the
// fast path and never write anything but use statistics.
// - A writer makes a bucket's version odd (CacheWriteMarks::bucket(), release fence) before it
//   changes any of that bucket's tags, starts, slots, their items' pages or the page-table
//   entries of those items, and even again (release store) when it is done. Work on many
//   buckets at once (eviction, compaction, clear, recovery) makes the header's sequence odd
//   instead. So: while a reader saw both even and unchanged before and after its reads, no
//   writer changed what it read in between.
// - A reader loads sequence and the bucket version (acquire), reads tags, slot, extent and the
//   item, copies the value, and loads both again (acquire fence); any change, or an odd value,
//   discards the copy and retries. An odd value is waited for up to 50 us in all (a 64 KiB store
//   takes about a microsecond); one that stays odd was left by a dead writer, and the locked
//   path repairs it.
// - Every address a reader forms is bounded by the geometry that a locked operation checked
//   against this mapping (readerGeometry()), and every page index by the page count, whatever
//   the shared bytes say; a torn read can give wrong bytes but never a wild address. Extents are
//   checked against the page table and the item's own copy of its size and hash before a copy.
// - generation is compared on every lookup: a reader that sees it move drops its kept copies and
//   goes to the locked path, which re-attaches when the file was given up (DeadGeneration).
// - The lock itself is the only thing a reader never touches.
static constexpr quint8 CacheFormatVersion = 17;
static constexpr quint32 MinimumCacheBytes = 4096;
static constexpr quint32 HeaderBytes = 256;
static constexpr quint32 SlotsPerBucket = 15;
// The item's fixed head: serial, itemBytes, keyHash.
static constexpr quint32 ItemFixedBytes = 16;
static constexpr quint32 DeadGeneration = 0xFFFFFFFFu;
static constexpr quint32 MinimumPageBytes = 64;
static constexpr quint32 MaxItemPages = 1024;

struct CacheSegmentHeader
{
    QBasicAtomicInt initState;
    quint8 formatVersion;
    quint8 padding[3];
    alignas(8) unsigned char lockArea[64];
    qint32 lockKind;
    quint32 cacheBytes;
    quint32 itemPages;
    QBasicAtomicInt policy;
    QBasicAtomicInt pageBytes;
    QBasicAtomicInteger<quint32> stamp;
    unsigned char bootId[16];
    unsigned char reserved112[16];
    alignas(64) quint32 freePages;
    QBasicAtomicInteger<quint32> lockOwner;
    quint32 firstFreePage;
    QBasicAtomicInteger<quint32> lockOwnerNamespace;
    quint64 nextSerial;
    quint32 topFreePage;
    alignas(64) QBasicAtomicInteger<quint32> sequence;
    QBasicAtomicInteger<quint32> generation;
};

struct alignas(128) CacheBucket
{
    QBasicAtomicInteger<quint32> version;
    quint32 summary;
    quint16 tags[SlotsPerBucket];
    quint16 reserved38[13];
    qint32 starts[SlotsPerBucket];
    quint32 reserved124;
};

struct CacheIndexSlot
{
    quint32 keyHash;
    quint32 itemBytes;
    quint32 hits; // use count: seconds in which the item was stored or found; 0 in a free slot
    qint32 startPage; // -1 in a free slot
    qint64 insertedAt;
    qint64 lastAccessAt;
};

using PageOwner = qint32;

static_assert(sizeof(CacheSegmentHeader) == HeaderBytes);
static_assert(offsetof(CacheSegmentHeader, formatVersion) == 4);
static_assert(offsetof(CacheSegmentHeader, lockArea) == 8);
static_assert(offsetof(CacheSegmentHeader, lockKind) == 72);
static_assert(offsetof(CacheSegmentHeader, cacheBytes) == 76);
static_assert(offsetof(CacheSegmentHeader, itemPages) == 80);
static_assert(offsetof(CacheSegmentHeader, policy) == 84);
static_assert(offsetof(CacheSegmentHeader, pageBytes) == 88);
static_assert(offsetof(CacheSegmentHeader, stamp) == 92);
static_assert(offsetof(CacheSegmentHeader, bootId) == 96);
static_assert(offsetof(CacheSegmentHeader, freePages) == 128);
static_assert(offsetof(CacheSegmentHeader, lockOwner) == 132);
static_assert(offsetof(CacheSegmentHeader, firstFreePage) == 136);
static_assert(offsetof(CacheSegmentHeader, lockOwnerNamespace) == 140);
static_assert(offsetof(CacheSegmentHeader, nextSerial) == 144);
static_assert(offsetof(CacheSegmentHeader, topFreePage) == 152);
static_assert(offsetof(CacheSegmentHeader, sequence) == 192);
static_assert(offsetof(CacheSegmentHeader, generation) == 196);
static_assert(sizeof(CacheBucket) == 128);
static_assert(offsetof(CacheBucket, summary) == 4);
static_assert(offsetof(CacheBucket, tags) == 8);
static_assert(offsetof(CacheBucket, starts) == 64);
static_assert(sizeof(CacheIndexSlot) == 32);
static_assert(offsetof(CacheIndexSlot, insertedAt) == 16);
static_assert(sizeof(pthread_mutex_t) <= 64 && sizeof(sem_t) <= 64);

inline qint32 storedLockKind(qint32 kind)
{
    return kind | qint32(CacheFormatVersion) << 8;
}
// The kind a stored lockKind names, or LockNone when it was not written by this version.
inline qint32 lockKindOf(qint32 stored)
{
    return (stored & ~0xFF) == qint32(CacheFormatVersion) << 8 ? stored & 0xFF : qint32(LockNone);
}

// The two buckets a key may live in; the same bucket twice only in a one-bucket cache. A
// multiply and shift maps a hash onto the buckets (no division on the lookup path); the first
// bucket follows the high bits of the hash, the second a mix of all of them.
inline quint32 bucketRange(quint32 x, quint32 bucketCount)
{
    return quint32((quint64(x) * bucketCount) >> 32);
}
inline void bucketsOf(quint32 hash, quint32 bucketCount, quint32 *first, quint32 *second)
{
    *first = bucketRange(hash, bucketCount);
    quint32 other = bucketRange(((hash >> 16) | (hash << 16)) * 0x9E3779B1u, bucketCount);
    if (other == *first && bucketCount > 1)
        other = other + 1 == bucketCount ? 0 : other + 1;
    *second = other;
}
// The low bits of the hash: the bucket follows the high ones.
inline quint16 tagOf(quint32 hash)
{
    const quint16 low = quint16(hash);
    return low ? low : 1;
}
// A key's bit in its first bucket's summary: low bits, which differ between the keys of one
// bucket however many buckets there are.
inline quint32 summaryBitOf(quint32 hash)
{
    return 1u << (hash & 31);
}

// Sizing rules and the key hash; exported for the tests.
TESSEL_AUTOTEST_EXPORT quint32 ceilDiv(quint32 a, quint32 b);
TESSEL_AUTOTEST_EXPORT quint32 segmentBytes(
        quint32 cacheSize, quint32 pageSize, quint32 itemPages = 1);
TESSEL_AUTOTEST_EXPORT quint32 pageSizeForItem(quint32 itemSize);
// The itemPages of a cache made for items of @p itemSize in pages of @p pageSize.
TESSEL_AUTOTEST_EXPORT quint32 itemPagesFor(quint32 itemSize, quint32 pageSize);
// The size a cache for items of @p itemSize has at least.
TESSEL_AUTOTEST_EXPORT quint32 minimumCacheBytesFor(quint32 itemSize);
TESSEL_AUTOTEST_EXPORT quint32 keyHashOf(QByteArrayView key);

// The steps of keyHashOf(), shared with CacheKey, which hashes while it converts the key.
// Each word is four key bytes read as little-endian, the last one zero-padded.
static constexpr quint32 KeyHashMultiplier = 0xC6A4A793;
inline quint32 keyHashStart(quint32 length)
{
    return 0xF0F00F0Fu ^ (length * KeyHashMultiplier);
}
inline quint32 keyHashStep(quint32 h, quint32 word)
{
    h += word;
    h *= KeyHashMultiplier;
    return h ^ (h >> 16);
}
inline quint32 keyHashFinish(quint32 h)
{
    h *= KeyHashMultiplier;
    h ^= h >> 10;
    h *= KeyHashMultiplier;
    return h ^ (h >> 17);
}
TESSEL_AUTOTEST_EXPORT QString cacheFilePath(const QString &name);
// Whether @p name is safe to turn into a file name below the cache directory.
TESSEL_AUTOTEST_EXPORT bool isValidCacheName(const QString &name);

// Test hooks: number of segments this process has set up; a function called at each stage below
// (to stop or kill a writer there).
enum class VsdcStage {
    Locked, // lock just taken, nothing changed yet
    ItemHalfWritten, // insert() linked an item and copied its key, not yet its value
    WholeTable, // eviction, compaction or clear() marked the whole table
};
TESSEL_AUTOTEST_EXPORT int vsdcSegmentsInitialised();
TESSEL_AUTOTEST_EXPORT extern void (*vsdcTestHook)(VsdcStage stage);
// Runs the defragmentation under the lock on an attachment of its own to cache @p name.
TESSEL_AUTOTEST_EXPORT bool vsdcCompactForTest(const QString &name);
// The kernel's id of the running boot, 16 bytes (zeros when it cannot be read).
TESSEL_AUTOTEST_EXPORT QByteArray currentBootId();

// One attached segment and its lock object.
class CacheMapping
{
public:
    ~CacheMapping();
    // Maps @p file (or anonymous memory when null) and waits until the segment is set up.
    // Raises VSDCCorrupted; the result may have no segment when not even memory could be had.
    static std::unique_ptr<CacheMapping> create(
            QFile *file, quint32 size, quint32 cacheSize, quint32 pageSize, quint32 itemPages);
    void detach(bool flush);

    char *segment = nullptr;
    std::unique_ptr<VSDCLock> lock;
    quint32 mapSize = 0;
    qint32 expectedKind = LockNone;
    // The mapped file, so that recovery removes only the file it found damaged.
    quint64 device = 0;
    quint64 inode = 0;

private:
    CacheMapping() = default;
    void waitUntilReady(quint32 cacheSize, quint32 pageSize, quint32 itemPages);
};

// The tables of a segment, derived from its header and checked against the mapping, so that a
// damaged header gives a corruption signal instead of a wild address.
struct CacheGeometry
{
    quint32 pageSize = 0;
    quint32 pageShift = 0;
    quint32 pages = 0;
    quint32 itemPages = 0;
    quint32 bucketCount = 0;
    quint32 slotCount = 0;
    CacheBucket *buckets = nullptr;
    CacheIndexSlot *index = nullptr;
    PageOwner *pageTable = nullptr;
    char *pageArea = nullptr;

    // The index arithmetic, here only: slot s is place s % SlotsPerBucket of bucket
    // s / SlotsPerBucket, and its tag and start page sit in that bucket.
    static quint32 slotAt(quint32 bucket, quint32 place) { return bucket * SlotsPerBucket + place; }
    static quint32 bucketOf(quint32 s) { return s / SlotsPerBucket; }
    static quint32 placeOf(quint32 s) { return s % SlotsPerBucket; }
    quint16 &tag(quint32 s) const { return buckets[bucketOf(s)].tags[placeOf(s)]; }
    // Sets slot @p s's first page, in the slot and in its bucket.
    void setStart(quint32 s, qint32 page) const
    {
        index[s].startPage = page;
        buckets[bucketOf(s)].starts[placeOf(s)] = page;
    }
};

// A key in UTF-8, NUL-terminated, with its hash: prepared before the lock is taken so that the
// lock is held for the table work alone.
struct TESSEL_AUTOTEST_EXPORT CacheKey
{
    explicit CacheKey(const QString &key);
    QByteArrayView utf8() const { return QByteArrayView(bytes, qsizetype(length)); }
    const char *data() const { return bytes; }
    quint32 size() const { return length; }

    const QString &text;
    const char *bytes;
    quint32 length;
    quint32 hash;

private:
    Q_DISABLE_COPY(CacheKey)
    char inlineBytes[256];
    QByteArray encoded; // keys that are long or not ASCII
};

// Bytes before an item's value: fixed head, key, NUL.
inline quint32 itemHeadBytes(const CacheKey &key)
{
    return ItemFixedBytes + key.size() + 1;
}
// Whether the item's own copies of its size and key hash agree with its slot's.
inline bool itemHeadMatches(const char *item, quint32 itemBytes, quint32 keyHash)
{
    return __atomic_load_n(reinterpret_cast<const quint32 *>(item + 8), __ATOMIC_RELAXED) == itemBytes
            && __atomic_load_n(reinterpret_cast<const quint32 *>(item + 12), __ATOMIC_RELAXED)
            == keyHash;
}

// A copy of a value that find() made, kept so that finding it again while its item is unchanged
// costs no copy; with a null value, a note that the value of this serial was copied once (only
// values found twice are kept, so that lookups without repeats keep reusing the caller's buffer).
// Only values of a memory page and more are kept: below, a copy costs about what a lookup does.
struct KeptCopy
{
    quint64 serial = 0;
    quint32 keyHash = 0;
    quint32 keyLength = 0;
    QByteArray value;
};
static constexpr quint32 KeepFrom = 4096;
static constexpr qsizetype DefaultKeptLimit = 4 << 20;
// Entries by serial modulo this; consecutive stores have consecutive serials.
static constexpr quint32 KeptSlots = 1024;

// Marks buckets (or, for work on many, the whole table) as being changed, so that lock-free
// readers retry; every mark is undone when the writer's operation ends.
class CacheWriteMarks
{
public:
    CacheWriteMarks(CacheSegmentHeader *header, const CacheGeometry &g) : header(header), g(g) { }
    ~CacheWriteMarks();
    void bucket(quint32 b);
    void slot(quint32 s) { bucket(CacheGeometry::bucketOf(s)); }
    void all();

private:
    Q_DISABLE_COPY(CacheWriteMarks)
    CacheSegmentHeader *header;
    const CacheGeometry &g;
    quint32 marked[4] = {};
    int count = 0;
    bool whole = false;
};

struct EvictionCandidate
{
    qint64 key; // the policy's rank
    qint32 slot;
};

class SharedCacheCore
{
public:
    SharedCacheCore(const QString &name, quint32 cacheSize, quint32 itemSize)
        : name(name),
          requestedCacheSize(cacheSize),
          itemSizeHint(itemSize)
    {
    }

    void attachSegment();
    // Recovery, each under the lock unless said otherwise. Empties the tables in place and moves
    // the generation on; false when the header is too damaged to derive tables from.
    bool rebuildInPlace();
    // After a holder died with the lock: keeps every bucket it was not changing, drops the ones
    // it was (all when it was working on the whole table).
    void salvage();
    // Without the lock: sets the lock up again in place when nobody rebuilt the segment since
    // @p seenGeneration, emptying the tables (what the lost holder did is unknown).
    void reinitialiseLock(quint32 seenGeneration);
    // Without the lock: gives the file up for a new one (marking it dead for every process
    // attached to it) and attaches to the new one.
    void replaceFile();
    // Notices another process's clear or rebuild: kept copies belong to the tables they came from.
    void followGeneration()
    {
        const quint32 now = header->generation.loadAcquire();
        if (Q_UNLIKELY(now != attachedGeneration)) {
            forgetAll();
            attachedGeneration = now;
        }
    }
    void advanceGeneration();
    // Whether the header describes this mapping's tables; with @p lockToo, and a lock kind.
    bool headerLooksSane(bool lockToo = true) const;
    bool headerLooksSaneApartFromLock() const { return headerLooksSane(false); }
    quint32 checkedPageSize() const;
    // Checked against the header on every call under the lock: a memo of the last result
    // stands only while every input it was derived from is unchanged.
    CacheGeometry geometry() const
    {
        if (header && memo.segment == mapping->segment && memo.mapSize == mapping->mapSize
                && memo.pageBytes == quint32(header->pageBytes.loadRelaxed())
                && memo.cacheBytes == header->cacheBytes && memo.itemPages == header->itemPages)
            return memo.geometry;
        return computeGeometry();
    }
    // The geometry lock-free readers use: checked against this mapping once, so every address
    // derived from it lies inside the mapping whatever the shared bytes say. Null when no
    // locked operation has checked the current mapping yet.
    const CacheGeometry *readerGeometry() const
    {
        return header && memo.segment == mapping->segment && memo.mapSize == mapping->mapSize
                ? &memo.geometry
                : nullptr;
    }
    CacheGeometry computeGeometry() const;
    void checkRange(const void *address, quint64 length) const
    {
        const auto start = quintptr(mapping->segment);
        const auto a = quintptr(address);
        if (a < start || a - start > mapping->mapSize || length > mapping->mapSize - (a - start))
            rangeError();
    }
    char *pageAddress(const CacheGeometry &g, qint64 page) const
    {
        if (page < 0 || page >= qint64(g.pages))
            return nullptr;
        return g.pageArea + quint64(page) * g.pageSize;
    }
    void resetTables();
    // Raises VSDCCorrupted unless page table, slots, tags and free count agree.
    void checkTables(const CacheGeometry &g) const;

    // The key's slot, or -1; @p item, when given, receives the address of the slot's item.
    int lookupSlot(const CacheGeometry &g, const CacheKey &key, char **item = nullptr) const;
    quint32 findFreeRun(const CacheGeometry &g, quint32 count) const;
    // These change the tables; @p marks keeps lock-free readers away from what they change.
    void dropSlot(const CacheGeometry &g, quint32 slot, CacheWriteMarks &marks);
    // Drops items in the policy's order until @p targetFree pages are free or none is left.
    void evictPages(const CacheGeometry &g, quint32 targetFree, CacheWriteMarks &marks);
    // Sets every bucket's summary from the slots in use again, dropping the bits of keys that
    // went; the caller has marked the whole table.
    void rebuildSummaries(const CacheGeometry &g) const;
    void compactPages(const CacheGeometry &g, CacheWriteMarks &marks);
    bool insert(const CacheKey &key, const QByteArray &data);
    // Serial, key and value into the item at @p page, whose slot is already set.
    void writeItem(char *page, quint32 itemBytes, const CacheKey &key, const QByteArray &data);
    bool find(const CacheKey &key, QByteArray *result);
    bool remove(const CacheKey &key);
    // Without the lock: 1 found, 0 absent, -1 could not tell (a writer was busy). Sets
    // @p wroteResult when it copied into @p result, even a copy it then found torn.
    int optimisticFind(
            const CacheKey &key, QByteArray *result, bool countUse, bool *wroteResult) const;
    // Counts a use: at most one shared write per item and second.
    static void noteUse(CacheIndexSlot &slot, quint32 hitsSeen);
    static void copyValue(QByteArray *result, const char *value, quint32 length);
    // The copy this object kept of the value with @p serial, or null.
    const QByteArray *keptCopy(quint64 serial, const CacheKey &key, quint32 length) const;
    // Notes a value just copied out of the item with @p serial; keeps it when copied before.
    void noteCopied(quint64 serial, const CacheKey &key, const QByteArray &value) const;
    // Drops the copy of @p item's value, which this object is about to replace or remove.
    void forget(const char *item) const;
    void forgetAll() const;
    void setKeptLimit(qsizetype bytes) const;
    bool keeps(quint32 length) const
    {
        return length >= KeepFrom && qsizetype(length) <= keptLimit;
    }

    QString name;
    CacheSegmentHeader *header = nullptr;
    std::unique_ptr<CacheMapping> mapping;
    quint32 requestedCacheSize = 0;
    quint32 itemSizeHint = 0;
    bool tablesChecked = false;
    quint32 attachedGeneration = 0;
    // KeptSlots entries, made when the first value large enough is copied.
    mutable std::unique_ptr<KeptCopy[]> kept;
    mutable qsizetype keptBytes = 0; // of the values kept
    mutable qsizetype keptLimit = DefaultKeptLimit;
    mutable quint32 sweep = 0; // where making room goes on
    std::vector<EvictionCandidate> evictionHeap; // evictPages()' buffer

private:
    [[noreturn]] static void rangeError();
    struct GeometryMemo
    {
        char *segment = nullptr;
        quint32 mapSize = 0;
        quint32 pageBytes = 0;
        quint32 cacheBytes = 0;
        quint32 itemPages = 0;
        CacheGeometry geometry;
    };
    mutable GeometryMemo memo;
};

// Holds the cache lock for one operation, or nothing when it could not be had.
class CacheLockGuard
{
public:
    explicit CacheLockGuard(SharedCacheCore &core);
    ~CacheLockGuard();
    bool held() const { return lock != nullptr; }
    bool ownerDied() const { return died; }

private:
    Q_DISABLE_COPY(CacheLockGuard)
    VSDCLock *lock = nullptr;
    SharedCacheCore &core;
    bool died = false;
};

#endif
