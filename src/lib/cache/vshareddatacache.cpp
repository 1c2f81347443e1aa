#include "vshareddatacache.h"
#include "vshareddatacache_p.h"

#include <QtCore/qendian.h>
#include <QtCore/qfile.h>
#include <QtCore/qrandom.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

void (*vsdcInsertHook)() = nullptr;

static quint32 probeSlot(quint32 hash, quint32 probe, quint32 slotCount)
{
    return (hash + (probe + probe * probe) / 2) % slotCount;
}

// glibc's copy path for large blocks runs an order of magnitude slower when source and
// destination disagree in alignment by a few bytes modulo 64, and a value stored right after
// its key is exactly that. Pieces below that path's threshold keep the fast vector loop.
static void copyBytes(char *destination, const char *source, size_t length)
{
    constexpr size_t Piece = 2048;
    const size_t skew = (quintptr(destination) - quintptr(source)) & 63;
    if (length <= Piece || skew == 0 || skew >= 32) {
        memcpy(destination, source, length);
        return;
    }
    // Called through a pointer: the compiler would otherwise inline the fixed-size pieces as
    // string moves, which suffer the same way.
    static void *(*const volatile libcCopy)(void *, const void *, size_t) = memcpy;
    for (; length > Piece; length -= Piece, destination += Piece, source += Piece)
        libcCopy(destination, source, Piece);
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

CacheLockGuard::CacheLockGuard(SharedCacheCore &core)
{
    for (int recoveries = 0;;) {
        if (core.header) {
            if (core.header->lockKind != core.mapping->expectedKind)
                throw VSDCCorrupted("Invalid cache lock type!");
            VSDCLock *candidate = core.mapping->lock.get();
            if (candidate->acquire()) {
                lock = candidate;
                died = candidate->ownerDied();
                return;
            }
            // Without the lock the operation must not touch the tables: another process may be
            // writing them. Only a damaged header or a dead lock justifies rebuilding.
            if (!candidate->unrecoverable() && core.headerLooksSane()) {
                qCWarning(lcTessel) << "Timed out waiting for the lock of cache" << core.name;
                return;
            }
        }
        core.recoverCache();
        if (!core.header) {
            qCWarning(lcTessel) << "Lost the connection to shared memory for cache" << core.name;
            return;
        }
        if (++recoveries == 6) {
            qCCritical(lcTessel) << "There is a very serious problem with the Vorn data cache"
                                 << core.name << "giving up trying to access cache.";
            return;
        }
    }
}

CacheLockGuard::~CacheLockGuard()
{
    if (lock)
        lock->release();
}

void SharedCacheCore::recoverCache()
{
    qCWarning(lcTessel) << "Deleting corrupted cache" << name;
    VSharedDataCache::deleteCache(name);
    try {
        attachSegment();
    } catch (const VSDCCorrupted &) {
        mapping.reset();
        header = nullptr;
    }
}

// Runs @p body under the cache lock; corruption fails the operation and rebuilds the cache.
template <typename Result, typename Body>
static Result underLock(SharedCacheCore *core, Result failed, Body body)
{
    if (!core)
        return failed;
    try {
        CacheLockGuard guard(*core);
        if (!guard.held())
            return failed;
        if (guard.ownerDied()) {
            // The dead holder may have linked an item whose bytes it never wrote; the tables
            // alone cannot tell, so nothing in them can be trusted.
            qCWarning(lcTessel) << "Clearing cache" << core->name << "after its lock holder died";
            core->resetTables();
        }
        return body();
    } catch (const VSDCCorrupted &) {
        // The guard has released the lock by now.
    }
    core->recoverCache();
    return failed;
}

// Brings the key's home slot and its item towards this CPU before the lock is taken, so that
// the lock is not held across those cache misses. Reads without the lock, hence atomically,
// and only ever hints: nothing read here is trusted.
void SharedCacheCore::prefetch(const CacheKey &key) const
{
    // Uses the geometry the last locked operation checked, while the header still says the same.
    if (!header || memo.segment != mapping->segment || memo.mapSize != mapping->mapSize
            || memo.pageBytes != quint32(header->pageBytes.loadRelaxed())
            || memo.cacheBytes != __atomic_load_n(&header->cacheBytes, __ATOMIC_RELAXED))
        return;
    const CacheGeometry &g = memo.geometry;
    CacheIndexSlot *slot = g.index + key.hash % g.slotCount;
    __builtin_prefetch(slot, 1);
    const qint32 start = __atomic_load_n(&slot->startPage, __ATOMIC_RELAXED);
    if (start >= 0 && quint32(start) < g.pages)
        __builtin_prefetch(g.pageArea + quint64(start) * g.pageSize);
}

int SharedCacheCore::lookupSlot(const CacheGeometry &g, const CacheKey &key, char **item) const
{
    const quint32 hash = key.hash;
    qint64 slot = -1;
    for (quint32 probe = 0; probe <= 5; ++probe) {
        const quint32 candidate = probeSlot(hash, probe, g.slotCount);
        if (g.index[candidate].keyHash == hash) {
            slot = candidate;
            break;
        }
    }
    if (slot < 0)
        return -1;
    const qint32 start = g.index[slot].startPage;
    if (start < 0 || quint32(start) >= g.pages)
        return -1;
    char *page = pageAddress(g, start);
    if (!page)
        throw VSDCCorrupted();
    // The key is NUL-terminated; the page is never read past.
    if (strncmp(page, key.data(), g.pageSize) != 0)
        return -1;
    if (item)
        *item = page;
    return int(slot);
}

quint32 SharedCacheCore::findFreeRun(const CacheGeometry &g, quint32 count) const
{
    if (count > g.pages)
        return g.pages;
    quint32 run = 0;
    quint32 first = 0;
    for (quint32 page = 0; page < g.pages; ++page) {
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
        if (run == 0)
            first = page;
        if (++run == count)
            return first;
    }
    return g.pages;
}

void SharedCacheCore::dropSlot(const CacheGeometry &g, quint32 slot)
{
    if (slot >= g.slotCount || header->freePages > g.pages)
        throw VSDCCorrupted();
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
    const quint32 expected = ceilDiv(entry.itemBytes, g.pageSize);
    if (freed != expected) {
        qCCritical(lcTessel) << "We somehow did not remove" << expected << "when removing entry"
                             << slot << ", instead we removed" << freed;
        throw VSDCCorrupted();
    }
    char *page = pageAddress(g, start);
    const size_t room = size_t(freed) * g.pageSize;
    // A page (512 bytes or more) always has room for the prefix; the old key moves behind it.
    char prefix[32];
    const size_t prefixLength = size_t(snprintf(prefix, sizeof prefix, "ENTRY %u REMOVED: ", slot));
    const size_t keyLength = std::min(strnlen(page, room), room - 1 - prefixLength);
    memmove(page + prefixLength, page, keyLength);
    memcpy(page, prefix, prefixLength);
    page[prefixLength + keyLength] = '\0';
    entry = CacheIndexSlot {};
    entry.startPage = -1;
}

void SharedCacheCore::compactPages(const CacheGeometry &g)
{
    if (header->cacheBytes == header->freePages * g.pageSize)
        return;
    qCDebug(lcTessel) << "Defragmenting the shared cache";
    if (g.pages == 0)
        throw VSDCCorrupted();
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
        for (quint32 i = 0; i < length; ++i) {
            char *source = pageAddress(g, start + qint64(i));
            char *destination = pageAddress(g, free + qint64(i));
            if (!source || !destination)
                throw VSDCCorrupted();
            memcpy(destination, source, g.pageSize);
            g.pageTable[free + i] = owner;
            g.pageTable[quint32(start) + i] = -1;
        }
        g.index[owner].startPage = qint32(free);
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
        g.index[owner].startPage = qint32(free);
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
                g.index[owner].startPage = qint32(free);
            }
        }
    }
}

quint32 SharedCacheCore::evictPages(const CacheGeometry &g, quint32 wanted)
{
    if (wanted == 0) {
        qCCritical(lcTessel) << "Internal error: Asked to remove exactly 0 pages for some reason.";
        throw VSDCCorrupted();
    }
    if (wanted > g.pages) {
        qCCritical(lcTessel) << "Internal error: Requested more space than exists in the cache.";
        qCCritical(lcTessel) << wanted << "requested, " << g.pages << "is the total possible.";
        throw VSDCCorrupted();
    }
    qCDebug(lcTessel) << "Removing old entries to free up" << wanted << "pages,"
                      << header->freePages << "are already theoretically available.";
    if (header->freePages > 3 * wanted) {
        compactPages(g);
        const quint32 run = findFreeRun(g, wanted);
        if (run < g.pages)
            return run;
        qCCritical(lcTessel) << "Just defragmented a locked cache, but still there"
                             << "isn't enough room for the current request.";
    }

    // Ranked in private memory: the shared table must keep its order for the other processes.
    // A heap hands out the used slots in ascending order of the policy's key, as a sort would,
    // but costs only as many steps as entries are taken; free slots rank after all of them.
    struct Candidate
    {
        qint64 key;
        qint32 slot;
    };
    const int policy = header->policy.loadRelaxed();
    std::vector<Candidate> heap;
    heap.reserve(g.slotCount);
    bool freeSlots = false;
    for (quint32 i = 0; i < g.slotCount; ++i) {
        const CacheIndexSlot &s = g.index[i];
        if (s.hits == 0) {
            freeSlots = true;
            continue;
        }
        const qint64 key = policy == VSharedDataCache::EvictByLastUse ? s.lastAccessAt
                : policy == VSharedDataCache::EvictByAge              ? s.insertedAt
                                                                      : qint64(s.hits);
        heap.push_back({ key, qint32(i) });
    }
    const auto later = [](const Candidate &x, const Candidate &y) { return x.key > y.key; };
    std::make_heap(heap.begin(), heap.end(), later);
    // The next slot to drop; -1 when the next entry is a free slot, -2 when none is left.
    const auto next = [&]() -> qint32 {
        if (heap.empty())
            return std::exchange(freeSlots, false) ? -1 : -2;
        std::pop_heap(heap.begin(), heap.end(), later);
        const qint32 slot = heap.back().slot;
        heap.pop_back();
        return slot;
    };

    while (header->freePages < wanted) {
        const qint32 slot = next();
        if (slot == -2)
            break;
        if (slot < 0) {
            qCCritical(lcTessel) << "Trying to remove index" << slot
                                 << "out-of-bounds for index table of size" << g.slotCount;
            throw VSDCCorrupted();
        }
        qCDebug(lcTessel) << "Removing entry of" << g.index[slot].itemBytes << "size";
        dropSlot(g, quint32(slot));
    }
    compactPages(g);
    for (;;) {
        const quint32 run = findFreeRun(g, wanted);
        if (run < g.pages)
            return run;
        const qint32 slot = next();
        if (slot == -2)
            return g.pages;
        if (slot < 0) {
            compactPages(g);
            return findFreeRun(g, wanted);
        }
        dropSlot(g, quint32(slot));
    }
}

bool SharedCacheCore::insert(const CacheKey &key, const QByteArray &data)
{
    const CacheGeometry g = geometry();
    // Refused before anything changes, so a too-large value leaves an older one in place.
    const quint64 wide = quint64(key.size()) + 1 + quint64(data.size());
    if (wide >= quint64(g.pages) * g.pageSize) {
        qCWarning(lcTessel) << key.text << "is too large to be cached.";
        return false;
    }
    const quint32 itemBytes = quint32(wide);
    const quint32 needed = ceilDiv(itemBytes, g.pageSize);
    const quint32 hash = key.hash;
    quint32 position = probeSlot(hash, 0, g.slotCount);

    const double load =
            double(1.0L - (long double)(header->freePages) * g.pageSize / header->cacheBytes);
    bool cull = false;
    if (load >= 0.96) {
        cull = true;
    } else if (load > 0.5) {
        const quint32 random =
                quint32((quint64(QRandomGenerator::global()->generate()) * 2147483647u) >> 32);
        const auto tripWire = quint32(2147483647.0 * (load - 0.5) / (0.96 - 0.5));
        cull = random >= tripWire;
    }

    if (g.index[position].hits > 0) {
        const qint64 now = time(nullptr);
        for (quint32 probe = 1;; ++probe) {
            CacheIndexSlot &slot = g.index[position];
            if (slot.keyHash == hash)
                break;
            // Compared this way round so that a damaged stamp cannot overflow the subtraction.
            if (cull && slot.lastAccessAt < now - 60) {
                slot.hits >>= 1;
                if (slot.hits == 0) {
                    qCDebug(lcTessel) << "Overwriting existing old cached entry due to collision.";
                    dropSlot(g, position);
                    break;
                }
            }
            position = probeSlot(hash, probe, g.slotCount);
            if (g.index[position].hits == 0 || probe == 5)
                break;
        }
    }
    if (g.index[position].hits > 0 && g.index[position].startPage >= 0) {
        qCDebug(lcTessel) << "Overwriting existing cached entry due to collision.";
        dropSlot(g, position);
    }

    quint32 first = g.pages;
    if (needed <= header->freePages)
        first = findFreeRun(g, needed);
    if (first >= g.pages) {
        const quint32 want = 3 * std::max(1u, needed / 2);
        if (header->freePages > want)
            compactPages(g);
        else
            evictPages(g, std::min(2 * want, g.pages) - header->freePages);
        first = findFreeRun(g, needed);
        if (first >= g.pages || header->freePages < needed) {
            qCCritical(lcTessel) << "Unable to free up memory for" << key.text;
            return false;
        }
    }

    std::fill_n(g.pageTable + first, needed, qint32(position));
    CacheIndexSlot &slot = g.index[position];
    const qint64 now = time(nullptr);
    slot.keyHash = hash;
    slot.itemBytes = itemBytes;
    slot.hits = 1;
    slot.insertedAt = now;
    slot.lastAccessAt = now;
    slot.startPage = qint32(first);
    header->freePages -= needed;
    char *page = pageAddress(g, first);
    if (!page)
        throw VSDCCorrupted();
    checkRange(page, itemBytes);
    memcpy(page, key.data(), size_t(key.size()) + 1);
    if (Q_UNLIKELY(vsdcInsertHook))
        vsdcInsertHook();
    copyBytes(page + key.size() + 1, data.constData(), size_t(data.size()));
    return true;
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
    const quint32 keyBytes = key.size() + 1;
    if (slot.itemBytes < keyBytes)
        throw VSDCCorrupted("Cache item is shorter than its key");
    ++slot.hits;
    slot.lastAccessAt = time(nullptr);
    if (result) {
        const quint32 length = slot.itemBytes - keyBytes;
        // A buffer of the right size that is ours alone is reused; otherwise one is allocated
        // uninitialised, as resizing a shared one would first copy its old bytes.
        if (length == 0)
            result->resize(0);
        else if (result->size() != qsizetype(length) || !result->isDetached())
            *result = QByteArray(qsizetype(length), Qt::Uninitialized);
        copyBytes(result->data(), page + keyBytes, length);
    }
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
    d->prefetch(prepared);
    return underLock(d.get(), false, [&] { return d->find(prepared, result); });
}

bool VSharedDataCache::contains(const QString &key) const
{
    if (!d)
        return false;
    const CacheKey prepared(key);
    d->prefetch(prepared);
    return underLock(d.get(), false, [&] { return d->lookupSlot(d->geometry(), prepared) >= 0; });
}

void VSharedDataCache::clear()
{
    underLock(d.get(), false, [&] {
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
    return underLock(d.get(), 0u, [&] { return d->header->cacheBytes; });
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
        return unsigned(std::count_if(g.index, g.index + g.slotCount,
                [](const CacheIndexSlot &s) { return s.hits > 0; }));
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

bool vsdcCompactForTest(const QString &name)
{
    SharedCacheCore core(name, 0, 0);
    core.attachSegment();
    return underLock(&core, false, [&] {
        core.compactPages(core.geometry());
        return true;
    });
}
