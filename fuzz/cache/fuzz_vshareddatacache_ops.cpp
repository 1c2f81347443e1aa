// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs a program of inserts, finds, removes and clears over two objects on one cache file, with
// damage to the file's header and tables in between, and checks every answer against a model of
// what was stored. A fault aborts the run.
//
// Program: one byte of set-up, then operations of one to five bytes each:
//   op & 7 = 0 insert, 1 find, 2 remove, 3 clear, 4 contains, 5 damage, 6 insert large, 7 find
//   op & 8 picks the object; op >> 4 picks the key for key operations.
//   insert: one length byte (values up to 255 bytes, or, with the top bit, up to 16 KiB)
//   insert large: one byte choosing a size around the whole cache (fitting or not)
//   damage: two offset bytes and one xor byte
//
// Until damage is done, the cache must behave exactly: a value that fits is stored, the last
// value stored is found right after, a present key is removed, clear() succeeds. After damage,
// operations may fail and items may go until a clear() succeeds; but a found value is always one
// that was stored under its key and not removed since.

#include "cachefuzzing.h"

#include "private/vshareddatacache_p.h"

#include <VSharedDataCache>

#include <QtCore/qfile.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qstandardpaths.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fcntl.h>

namespace {

constexpr int Keys = 16;

struct KeyModel
{
    QList<QByteArray> allowed; // values a find may return
    bool absentOk = true; // whether a find may miss
};

[[noreturn]] void fault(const char *what, int step)
{
    std::fprintf(stderr, "cache model fault at operation %d: %s\n", step, what);
    std::abort();
}

QByteArray valueOf(int key, quint32 version, qsizetype length)
{
    QByteArray value(length, Qt::Uninitialized);
    char *bytes = value.data();
    const char seed = char(key * 31 + version * 7);
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char(seed + i * 13 + (i >> 8));
    return value;
}

class Program
{
public:
    Program(const uint8_t *data, size_t size) : data(data), size(size) { }
    bool atEnd() const { return at >= size; }
    uint8_t next() { return at < size ? data[at++] : 0; }

private:
    const uint8_t *data;
    size_t size;
    size_t at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUpCacheFuzzing();
    if (size < 1 || size > 4096)
        return 0;
    Program program(data, size);
    const QString name = QStringLiteral("fuzz-vsdc-ops-%1").arg(getpid());
    VSharedDataCache::deleteCache(name);
    const uint8_t setUp = program.next();
    // 128 KiB of 512-byte pages, or 256 KiB of 1 KiB pages; the second object may ask for other
    // sizes, the file's win.
    const unsigned cacheSize = setUp & 1 ? 256 * 1024 : 65536;
    const unsigned itemSize = setUp & 1 ? 1024 : 512;
    {
        VSharedDataCache first(name, cacheSize, itemSize);
        VSharedDataCache second(name, setUp & 2 ? cacheSize * 4 : cacheSize, itemSize);
        std::array<VSharedDataCache *, 2> objects { &first, &second };
        if (setUp & 4)
            second.setLocalCacheLimit(0);
        quint32 total = 0;
        quint32 tablesEnd = 0;
        // The sizes of the file in use: a file replaced after damage may have been made by the
        // object that asks for another size.
        const auto measure = [&](VSharedDataCache &cache) {
            const quint32 bytes = cache.totalSize();
            const quint32 pageSize = cache.pageSize();
            if (bytes == 0 || pageSize == 0)
                return;
            total = bytes;
            // Where the page area starts: damage stays in front of it (value bytes carry no
            // checksum, so a changed value byte cannot be told from a stored one).
            const quint32 pages = total / pageSize;
            quint32 itemPages = 1;
            QFile file(cacheFilePath(name));
            if (file.open(QIODevice::ReadOnly) && file.seek(offsetof(CacheSegmentHeader, itemPages)))
                file.read(reinterpret_cast<char *>(&itemPages), sizeof itemPages);
            itemPages = std::clamp(itemPages, 1u, MaxItemPages);
            const quint32 perBucket = std::max(
                    SlotsPerBucket, std::min(12 * itemPages, SlotsPerBucket * 512 / pageSize));
            const quint32 buckets = std::max(1u, (pages + perBucket - 1) / perBucket);
            tablesEnd = HeaderBytes + buckets * sizeof(CacheBucket)
                    + buckets * SlotsPerBucket * sizeof(CacheIndexSlot) + 4 * pages;
        };
        measure(first);
        if (total == 0)
            fault("no storage", 0);

        std::array<KeyModel, Keys> model;
        bool exact = true;
        quint32 version = 0;
        QByteArray value;
        for (int step = 1; !program.atEnd(); ++step) {
            const uint8_t op = program.next();
            VSharedDataCache &cache = *objects[(op >> 3) & 1];
            const int k = op >> 4;
            const QString key = QStringLiteral("key%1").arg(k);
            KeyModel &m = model[size_t(k)];
            switch (op & 7) {
            case 0:
            case 6: {
                if (!exact || (op & 7) == 6)
                    measure(cache);
                qsizetype length;
                if ((op & 7) == 0) {
                    const uint8_t l = program.next();
                    length = l & 0x80 ? qsizetype(l & 0x7F) * 128 : l;
                } else {
                    // Around the cache's size: the item's head is 16 bytes, the key and NUL 5 or 6.
                    length = qsizetype(total) - 64 + qsizetype(program.next() % 96);
                }
                const QByteArray stored = valueOf(k, ++version, length);
                const quint64 itemBytes = ItemFixedBytes + quint64(key.size()) + 1 + quint64(length);
                const bool fits = itemBytes < total;
                const bool ok = cache.insert(key, stored);
                if (ok && !fits && exact)
                    fault("a value larger than the cache was stored", step);
                if (exact && fits && !ok)
                    fault("a value that fits was refused", step);
                if (ok) {
                    // Any other item may have made room.
                    for (KeyModel &other : model)
                        other.absentOk = true;
                    m.allowed = { stored };
                    // Nothing evicts without an insert: found for sure until the next one.
                    m.absentOk = !exact;
                } else {
                    m.absentOk = true;
                }
                break;
            }
            case 1:
            case 7: {
                const bool found = cache.find(key, &value);
                if (found && !m.allowed.contains(value))
                    fault("find returned a value never stored under its key", step);
                if (!found && !m.absentOk)
                    fault("find missed the value just stored", step);
                if (found) {
                    m.allowed = { value };
                } else if (exact) {
                    m.allowed.clear();
                    m.absentOk = true;
                }
                break;
            }
            case 2: {
                const bool present = !m.allowed.isEmpty() && !m.absentOk;
                const bool removed = cache.remove(key);
                if (exact && present && !removed)
                    fault("remove missed a present key", step);
                if (removed && m.allowed.isEmpty())
                    fault("remove found a key that was never stored", step);
                if (removed || exact)
                    m.allowed.clear();
                m.absentOk = true;
                break;
            }
            case 3: {
                const bool cleared = cache.clear();
                if (exact && !cleared)
                    fault("clear failed", step);
                if (cleared) {
                    for (KeyModel &other : model)
                        other = KeyModel {};
                    exact = true;
                    measure(cache);
                } else {
                    for (KeyModel &other : model)
                        other.absentOk = true;
                }
                break;
            }
            case 4: {
                const bool present = cache.contains(key);
                if (present && m.allowed.isEmpty())
                    fault("contains found a key that was never stored", step);
                if (!present && !m.absentOk)
                    fault("contains missed the value just stored", step);
                break;
            }
            case 5: {
                quint32 offset = quint32(program.next()) << 8;
                offset = (offset | program.next()) % tablesEnd;
                const uint8_t flip = program.next() | 1;
                // Left alone: the set-up state (other values are waited out for seconds by
                // design), the lock word, and the holder's pid (a live process named there is
                // waited for until the lock's bound).
                if (offset < 4 || (offset >= 8 && offset < 12) || (offset >= 132 && offset < 136))
                    break;
                const int fd = ::open(QFile::encodeName(cacheFilePath(name)).constData(), O_RDWR);
                if (fd < 0)
                    break;
                unsigned char byte = 0;
                if (pread(fd, &byte, 1, off_t(offset)) == 1) {
                    byte ^= flip;
                    if (pwrite(fd, &byte, 1, off_t(offset)) == 1) {
                        exact = false;
                        for (KeyModel &other : model)
                            other.absentOk = true;
                    }
                }
                ::close(fd);
                break;
            }
            }
        }
    }
    VSharedDataCache::deleteCache(name);
    return 0;
}
