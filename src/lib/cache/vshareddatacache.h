// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VSHAREDDATACACHE_H
#define VSHAREDDATACACHE_H

#include "tessel_export.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

#include <memory>

class SharedCacheCore;

/**
 * @class VSharedDataCache vshareddatacache.h <VSharedDataCache>
 * A cache of keyed binary items in memory that every process using the same cache name shares.
 *
 * The items live in a memory-mapped file named after the cache (NAME.vcache in the user's cache
 * directory), so they also outlive the processes that stored them. When no file can be mapped the
 * cache falls back to anonymous memory private to this process and its children (with a warning
 * naming the reason, such as a full file system). One lock inside the file serialises all
 * processes; a process that dies holding it does not block the others. What it was changing at
 * that moment is dropped (the items of the buckets it was changing, or every item when it was
 * evicting, packing or clearing the whole table); everything else stays. A holder in another pid
 * namespace (a container or sandbox) is taken for dead only when the lock says so, or after the
 * lock's bound. generation() tells callers when items were dropped that way.
 *
 * Lookups (find() and contains()) take no lock: they read optimistically and check that no
 * store changed what they read, so any number of processes read at once. Stores, removals and
 * clear() take the lock. Use counts and last-use times, which eviction ranks items by, change at
 * most once per item and second: the use count counts the seconds in which an item was used.
 *
 * Each object also keeps copies of the values of 4 KiB and more that find() returned more than
 * once, up to localCacheLimit() bytes (4 MiB unless set; copies of newer values take the place of
 * older ones). Finding such a value again while nobody has replaced or removed it hands out the
 * kept copy, implicitly shared, instead of copying it again: large values found repeatedly cost
 * no copy, and the copies found share one buffer.
 *
 * Operations never throw and never block longer than the lock's bound (10 seconds; a lock whose
 * holder is gone is noticed within a fraction of a second, except a holder of another pid
 * namespace that died without the lock telling). A damaged or stale file, or one
 * written by another version of this library, makes at most one operation fail and is replaced
 * by an empty one: the tables are emptied in place, so that every attached process keeps using the
 * same file; only a file whose header no longer describes its tables is replaced by a new file,
 * and every process attached to the old one moves to the new one on its next operation. Names
 * that are empty or contain "/", ".." or NUL are refused: such a cache has
 * no storage and every operation fails. Sizes, keys and tables are checked before use; value bytes
 * carry no checksum (it would cost a pass over every value), so a value byte changed in the file
 * from outside is returned as it is.
 *
 * Truncating the file of a cache from outside while processes have it mapped makes the kernel
 * raise SIGBUS in each of them on their next access to the lost part; no library can catch that
 * cleanly, so never shorten or rewrite a cache file in place: remove it (deleteCache()) instead.
 *
 * One object is used by one thread at a time; any number of objects share one cache.
 */
class TESSEL_EXPORT VSharedDataCache
{
public:
    /** Which items make room first when the cache is full. Shared by all users of the cache. */
    enum EvictionPolicy : int {
        EvictByDefault = 0, ///< same as EvictByUseCount
        EvictByLastUse = 1, ///< least recently stored or found
        EvictByUseCount = 2, ///< least often used
        EvictByAge = 3, ///< stored earliest
    };

    /**
     * Attaches to the cache @p name, creating it with about @p cacheSize bytes when it does not
     * exist yet. @p itemSize, the typical item size (0 = unknown), picks the page size. A cache
     * that exists keeps the sizes it was created with.
     */
    VSharedDataCache(const QString &name, unsigned int cacheSize, unsigned int itemSize = 0);
    /** Detaches; the cache file stays for other and later processes. */
    ~VSharedDataCache();

    /** Stores @p data under @p key, replacing an older value; false when it could not be stored. */
    bool insert(const QString &key, const QByteArray &data);
    /**
     * True when @p key is present. Counts a use, and when @p result is not null replaces its
     * contents with the value. When the key is absent @p result is left alone, except that a
     * lookup that raced with a store removing the key may leave it empty.
     */
    bool find(const QString &key, QByteArray *result) const;
    /** True when @p key is present; unlike find() this does not count as a use. */
    bool contains(const QString &key) const;
    /** Removes the item stored under @p key; false when there was none or it could not be removed. */
    bool remove(const QString &key);
    /** Removes every item, for every process using the cache; false when it could not. */
    bool clear();
    /** Removes the file of the cache @p name; processes attached to it keep their copy. */
    static void deleteCache(const QString &name);
    /**
     * True when @p name can name a cache: not empty, and without "/", ".." or NUL. A cache of any
     * other name has no storage; callers check here to refuse such a name before attaching.
     */
    static bool isValidName(const QString &name);

    /** The cache size in bytes; 0 without storage. */
    unsigned totalSize() const;
    /** Bytes in pages that no item holds; 0 without storage. */
    unsigned freeSize() const;
    /** The page size in bytes that items are stored in; 0 without storage. */
    unsigned pageSize() const;
    /** The number of items stored; 0 without storage. */
    unsigned itemCount() const;

    /** The shared eviction policy; EvictByDefault without storage. */
    EvictionPolicy evictionPolicy() const;
    /** Sets the eviction policy for every process using the cache. */
    void setEvictionPolicy(EvictionPolicy value);
    /** The cache's timestamp: seconds since 1970 at creation unless set otherwise. */
    unsigned timestamp() const;
    /** Sets the timestamp, a value callers may use to tell whether the cache is stale. */
    void setTimestamp(unsigned value);
    /**
     * A number that changes whenever items were dropped wholesale, by any process: clear(), the
     * repair after a process died while changing the cache, the rebuild of a damaged cache, or a
     * new file. Items stored before may be gone once it changed. Compare values for equality
     * only (a new cache starts at a random value); 0 without storage.
     */
    unsigned generation() const;

    /** Bytes of found values this object keeps to hand out again; 0 without storage. */
    qsizetype localCacheLimit() const;
    /**
     * Keeps at most @p bytes of found values (see the class description); 0 keeps none. Affects
     * this object only.
     */
    void setLocalCacheLimit(qsizetype bytes);

private:
    Q_DISABLE_COPY(VSharedDataCache)
    std::unique_ptr<SharedCacheCore> d;
};

#endif
