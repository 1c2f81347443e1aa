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

class QFile;

// The segment format. Every process built from this library reads these bytes directly, so the
// layout must never change without a new format version.
static constexpr quint8 CacheFormatVersion = 12;
static constexpr quint32 MinimumCacheBytes = 4096;

struct CacheSegmentHeader
{
    QBasicAtomicInt initState; // 0 fresh, 1 being set up, 2 ready
    quint8 formatVersion;
    quint8 padding[3];
    alignas(8) unsigned char lockArea[64];
    qint32 lockKind;
    quint32 cacheBytes;
    quint32 freePages;
    QBasicAtomicInt policy;
    QBasicAtomicInt pageBytes;
    QBasicAtomicInteger<quint32> stamp;
};

struct CacheIndexSlot
{
    quint32 keyHash;
    quint32 itemBytes;
    quint32 hits;
    quint32 padding;
    qint64 insertedAt;
    qint64 lastAccessAt;
    qint32 startPage;
    qint32 padding2;
};

using PageOwner = qint32;

static_assert(sizeof(CacheSegmentHeader) == 96);
static_assert(offsetof(CacheSegmentHeader, formatVersion) == 4);
static_assert(offsetof(CacheSegmentHeader, lockArea) == 8);
static_assert(offsetof(CacheSegmentHeader, lockKind) == 72);
static_assert(offsetof(CacheSegmentHeader, cacheBytes) == 76);
static_assert(offsetof(CacheSegmentHeader, freePages) == 80);
static_assert(offsetof(CacheSegmentHeader, policy) == 84);
static_assert(offsetof(CacheSegmentHeader, pageBytes) == 88);
static_assert(offsetof(CacheSegmentHeader, stamp) == 92);
static_assert(sizeof(CacheIndexSlot) == 40);
static_assert(offsetof(CacheIndexSlot, insertedAt) == 16);
static_assert(offsetof(CacheIndexSlot, startPage) == 32);
static_assert(sizeof(pthread_mutex_t) <= 64 && sizeof(sem_t) <= 64);

// Sizing rules and the key hash; exported for the tests.
TESSEL_AUTOTEST_EXPORT quint32 ceilDiv(quint32 a, quint32 b);
TESSEL_AUTOTEST_EXPORT quint32 segmentBytes(quint32 cacheSize, quint32 pageSize);
TESSEL_AUTOTEST_EXPORT quint32 pageSizeForItem(quint32 itemSize);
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

// Test hooks: number of segments this process has set up; a function insert() calls after it
// has linked an item and copied its key, before the value (to kill a writer half way).
TESSEL_AUTOTEST_EXPORT int vsdcSegmentsInitialised();
TESSEL_AUTOTEST_EXPORT extern void (*vsdcInsertHook)();
// Runs the defragmentation under the lock on an attachment of its own to cache @p name.
TESSEL_AUTOTEST_EXPORT bool vsdcCompactForTest(const QString &name);

// One attached segment and its lock object.
class CacheMapping
{
public:
    ~CacheMapping();
    // Maps @p file (or anonymous memory when null) and waits until the segment is set up.
    // Raises VSDCCorrupted; the result may have no segment when not even memory could be had.
    static std::unique_ptr<CacheMapping> create(
            QFile *file, quint32 size, quint32 cacheSize, quint32 pageSize);
    void detach(bool flush);

    char *segment = nullptr;
    std::unique_ptr<VSDCLock> lock;
    quint32 mapSize = 0;
    qint32 expectedKind = LockNone;

private:
    CacheMapping() = default;
    void waitUntilReady(quint32 cacheSize, quint32 pageSize);
};

// The tables of a segment, derived from its header and checked against the mapping once per
// operation, so that a damaged header gives a corruption signal instead of a wild address.
struct CacheGeometry
{
    quint32 pageSize = 0;
    quint32 pages = 0;
    quint32 slotCount = 0;
    CacheIndexSlot *index = nullptr;
    PageOwner *pageTable = nullptr;
    char *pageArea = nullptr;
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
    void recoverCache();
    bool headerLooksSane() const;
    quint32 checkedPageSize() const;
    // Checked against the mapping on every call: a memo of the last result stands only while
    // every input it was derived from is unchanged.
    CacheGeometry geometry() const
    {
        if (header && memo.segment == mapping->segment && memo.mapSize == mapping->mapSize
                && memo.pageBytes == quint32(header->pageBytes.loadRelaxed())
                && memo.cacheBytes == header->cacheBytes)
            return memo.geometry;
        return computeGeometry();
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

    void prefetch(const CacheKey &key) const;
    // The key's slot, or -1; @p item, when given, receives the address of the slot's item.
    int lookupSlot(const CacheGeometry &g, const CacheKey &key, char **item = nullptr) const;
    quint32 findFreeRun(const CacheGeometry &g, quint32 count) const;
    void dropSlot(const CacheGeometry &g, quint32 slot);
    quint32 evictPages(const CacheGeometry &g, quint32 wanted);
    void compactPages(const CacheGeometry &g);
    bool insert(const CacheKey &key, const QByteArray &data);
    bool find(const CacheKey &key, QByteArray *result);

    QString name;
    CacheSegmentHeader *header = nullptr;
    std::unique_ptr<CacheMapping> mapping;
    quint32 requestedCacheSize = 0;
    quint32 itemSizeHint = 0;

private:
    [[noreturn]] static void rangeError();
    struct GeometryMemo
    {
        char *segment = nullptr;
        quint32 mapSize = 0;
        quint32 pageBytes = 0;
        quint32 cacheBytes = 0;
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
    bool died = false;
};

#endif
