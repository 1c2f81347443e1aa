// SPDX-License-Identifier: LGPL-2.1-or-later
// The segment: sizing rules, key hash, mapping, set-up handshake and table geometry.

#include "vshareddatacache_p.h"

#include <QtCore/qdir.h>
#include <QtCore/qendian.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qrandom.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qstandardpaths.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Finds, maps and, when needed, sets up the memory that processes share for one named cache.
// attachSegment() picks the sizes and opens the file, create() maps it, and waitUntilReady() lets
// one process fill in the header and tables while the others wait on initState. That word goes
// from 0 (untouched) to 1 (being set up) to 2 (ready), and the rest of the header counts only once
// it reads 2. Sizes stored in the segment are checked before any address is derived from them, and
// damage travels up as VSDCCorrupted.
static QBasicAtomicInt segmentsInitialised = Q_BASIC_ATOMIC_INITIALIZER(0);

// Counts set-ups completed by this process; attaching to a segment that is already set up does not
// raise it.
int vsdcSegmentsInitialised()
{
    return segmentsInitialised.loadRelaxed();
}

// Throws unless a + b fits in 32 bits, so the sum below cannot wrap. Example: 10 and 4 give 13 / 4
// = 3.
quint32 ceilDiv(quint32 a, quint32 b)
{
    if (b == 0 || quint64(a) + b > 0xFFFFFFFFu)
        throw VSDCCorrupted();
    return (a + b - 1) / b;
}

// Slots for 1.25 items of itemPages each, yet never fewer than one per 512 bytes (what pages of
// the smallest size used to give): a hint larger than the items stored must not starve them of
// slots. Callers check pageSize and itemPages first.
static quint32 bucketCountFor(quint32 pages, quint32 pageSize, quint32 itemPages)
{
    const quint32 perBucket =
            std::max(SlotsPerBucket, std::min(12 * itemPages, SlotsPerBucket * 512 / pageSize));
    return std::max(1u, quint32((quint64(pages) + perBucket - 1) / perBucket));
}

static quint64 tablesEndFor(quint32 pages, quint32 pageSize, quint32 itemPages)
{
    const quint64 buckets = bucketCountFor(pages, pageSize, itemPages);
    return HeaderBytes + buckets * sizeof(CacheBucket)
            + buckets * SlotsPerBucket * sizeof(CacheIndexSlot) + 4ull * pages;
}

static quint32 checkedItemPages(quint32 itemPages)
{
    if (itemPages == 0 || itemPages > MaxItemPages)
        throw VSDCCorrupted(QStringLiteral("Invalid item page count %1").arg(itemPages));
    return itemPages;
}

quint32 segmentBytes(quint32 cacheSize, quint32 pageSize, quint32 itemPages)
{
    const quint32 pages = ceilDiv(cacheSize, pageSize);
    const quint64 pageAreaStart =
            (tablesEndFor(pages, pageSize, checkedItemPages(itemPages)) + pageSize - 1) / pageSize
            * pageSize;
    const quint64 size = (pageAreaStart + quint64(pages) * pageSize + 7) & ~7ull;
    if (size > 0xFFFFFFFFu)
        throw VSDCCorrupted(QStringLiteral("Cache size %1 is too large").arg(cacheSize));
    return quint32(size);
}

QByteArray currentBootId()
{
    static const QByteArray id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        QByteArray text;
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll().trimmed();
        // fromHex() skips the dashes of the id's text form. The resize pads a short or unreadable
        // id with zeros, so callers can copy and compare a fixed number of bytes.
        QByteArray bytes = QByteArray::fromHex(text);
        bytes.resize(16, '\0');
        return bytes;
    }();
    return id;
}

// Pages of about a 128th of the hinted item (head and a short key included), at least 64
// bytes: such an item loses at most that much to its last page's tail, where whole pages of the
// item's size would lose up to half of each (an item is always a little larger than its value).
quint32 pageSizeForItem(quint32 itemSize)
{
    if (itemSize == 0)
        return 4096;
    const quint64 item = quint64(itemSize) + ItemFixedBytes + 8;
    const int log2 = 63 - __builtin_clzll(std::max<quint64>(item / 128, 1));
    return 1u << std::clamp(log2, 6, 18);
}

quint32 minimumCacheBytesFor(quint32 itemSize)
{
    if (itemSize == 0)
        return 256 * 4096;
    return 256u << std::clamp(31 - __builtin_clz(itemSize), 9, 18);
}

quint32 itemPagesFor(quint32 itemSize, quint32 pageSize)
{
    if (itemSize == 0 || pageSize == 0)
        return 1;
    const quint64 item = quint64(itemSize) + ItemFixedBytes + 8;
    return quint32(std::clamp<quint64>((item + pageSize - 1) / pageSize, 1, MaxItemPages));
}

// Must give the same result as the inline hashing of ASCII keys in CacheKey's constructor, since
// the hash decides in which buckets every process looks for a key.
quint32 keyHashOf(QByteArrayView key)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(key.data());
    quint32 length = quint32(key.size());
    quint32 h = keyHashStart(length);
    // Read as little-endian whatever the machine and the key's alignment.
    for (; length >= 4; length -= 4, bytes += 4)
        h = keyHashStep(h, qFromLittleEndian<quint32>(bytes));
    // One to three bytes are left, and missing ones count as zero. A six-byte key takes one step
    // for bytes 0 to 3 and one for a word with bytes 4 and 5 in its low half.
    if (length > 0) {
        quint32 word = bytes[0];
        if (length >= 2)
            word |= quint32(bytes[1]) << 8;
        if (length == 3)
            word |= quint32(bytes[2]) << 16;
        h = keyHashStep(h, word);
    }
    return keyHashFinish(h);
}

// The name becomes part of a file name, so it must not lead to another directory. Two dots in a
// row are refused anywhere, even in "a..b".
bool isValidCacheName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))
            && !name.contains(QLatin1String(".."));
}

QString cacheFilePath(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/')
            + name + QLatin1String(".vcache");
}

// The page size, or a corruption signal unless it is one power of two from 64 to 262144.
static quint32 checkedPageSize(quint32 pageBytes)
{
    if ((pageBytes & ~0x7FFC0u) != 0 || pageBytes == 0 || (pageBytes & (pageBytes - 1)) != 0)
        throw VSDCCorrupted(QStringLiteral("Invalid page size %1").arg(qint32(pageBytes)));
    return pageBytes;
}

// Loads the shared word once, so the value returned is the one that was checked even if another
// process changes it meanwhile.
static quint32 checkedPageSizeOf(const CacheSegmentHeader *header)
{
    return checkedPageSize(quint32(header->pageBytes.loadRelaxed()));
}

static CacheGeometry segmentGeometry(
        char *segment, quint32 mapSize, quint32 pageBytes, quint32 cacheBytes, quint32 itemPages)
{
    CacheGeometry g;
    g.pageSize = checkedPageSize(pageBytes);
    // Shifts and masks, not divisions.
    g.pageShift = quint32(__builtin_ctz(g.pageSize));
    g.pages = cacheBytes >> g.pageShift;
    g.itemPages = checkedItemPages(itemPages);
    g.bucketCount = bucketCountFor(g.pages, g.pageSize, g.itemPages);
    g.slotCount = g.bucketCount * SlotsPerBucket;
    // Computed wide: a damaged cacheBytes must not wrap into an address inside the mapping.
    const quint64 pageAreaStart =
            (tablesEndFor(g.pages, g.pageSize, g.itemPages) + g.pageSize - 1)
            & ~quint64(g.pageSize - 1);
    if (g.pages < 2 || pageAreaStart + quint64(g.pages) * g.pageSize > mapSize)
        throw VSDCCorrupted("Cache tables do not fit the mapped segment");
    g.buckets = reinterpret_cast<CacheBucket *>(segment + HeaderBytes);
    g.index = reinterpret_cast<CacheIndexSlot *>(segment + HeaderBytes
            + quint64(g.bucketCount) * sizeof(CacheBucket));
    g.pageTable = reinterpret_cast<PageOwner *>(
            reinterpret_cast<char *>(g.index) + quint64(g.slotCount) * sizeof(CacheIndexSlot));
    g.pageArea = segment + pageAreaStart;
    return g;
}

static void resetSegmentTables(const CacheGeometry &g, CacheSegmentHeader *header)
{
    header->freePages = g.pages;
    header->firstFreePage = 0;
    header->topFreePage = 0;
    std::fill_n(g.pageTable, g.pages, -1);
    for (quint32 i = 0; i < g.slotCount; ++i) {
        g.index[i] = CacheIndexSlot {};
        g.index[i].startPage = -1;
    }
    for (quint32 b = 0; b < g.bucketCount; ++b) {
        // Left even, whatever a dead writer left; readers see the change in the sequence.
        CacheBucket &bucket = g.buckets[b];
        bucket.version.storeRelaxed((bucket.version.loadRelaxed() + 2) & ~1u);
        bucket.summary = 0;
        std::fill_n(bucket.tags, SlotsPerBucket, quint16(0));
        std::fill_n(bucket.starts, SlotsPerBucket, -1);
    }
}

static bool initialiseSegment(
        char *segment, quint32 mapSize, quint32 cacheSize, quint32 pageSize, quint32 itemPages)
{
    auto *header = reinterpret_cast<CacheSegmentHeader *>(segment);
    if (cacheSize < MinimumCacheBytes) {
        qCCritical(lcTessel) << "Internal error: Attempted to create a cache sized < "
                             << MinimumCacheBytes;
        return false;
    }
    if (pageSize == 0) {
        qCCritical(lcTessel) << "Internal error: Attempted to create a cache with 0-sized pages.";
        return false;
    }
    const LockKind kind = chooseLockKind();
    header->lockKind = storedLockKind(kind);
    {
        std::unique_ptr<VSDCLock> lock(makeLock(kind, header->lockArea));
        bool shared = false;
        if (!lock->setUp(shared)) {
            qCCritical(lcTessel) << "Unable to initialize the lock for the cache!";
            return false;
        }
        if (!shared)
            qCWarning(lcTessel) << "Cache initialized, but does not support being"
                                << "shared across processes.";
    }
    header->cacheBytes = cacheSize;
    header->itemPages = itemPages;
    header->pageBytes.storeRelaxed(int(pageSize));
    header->formatVersion = CacheFormatVersion;
    header->stamp.storeRelaxed(quint32(time(nullptr)));
    memcpy(header->bootId, currentBootId().constData(), sizeof header->bootId);
    header->lockOwner.storeRelaxed(0);
    header->lockOwnerNamespace.storeRelaxed(0);
    header->sequence.storeRelaxed(0);
    header->nextSerial = QRandomGenerator::system()->generate64();
    // Random, so that a caller comparing generations sees a new segment as a change too.
    quint32 generation = QRandomGenerator::system()->generate();
    header->generation.storeRelaxed(generation == DeadGeneration ? 1 : generation);
    try {
        resetSegmentTables(segmentGeometry(segment, mapSize, quint32(header->pageBytes.loadRelaxed()),
                                   header->cacheBytes, header->itemPages),
                header);
    } catch (const VSDCCorrupted &) {
        return false;
    }
    segmentsInitialised.ref();
    header->initState.fetchAndAddOrdered(1);
    return true;
}

CacheMapping::~CacheMapping()
{
    detach(true);
}

// The lock object works on storage inside the segment, so it goes before the unmapping. A second
// call finds no segment and does nothing, which lets the destructor run after an explicit detach.
void CacheMapping::detach(bool flush)
{
    lock.reset();
    if (!segment)
        return;
    if (flush)
        msync(segment, mapSize, MS_ASYNC | MS_INVALIDATE);
    if (munmap(segment, mapSize) != 0)
        qCCritical(lcTessel) << "Unable to unmap shared memory segment"
                             << static_cast<void *>(segment) << ":" << strerror(errno);
    segment = nullptr;
    mapSize = 0;
}

void CacheMapping::waitUntilReady(quint32 cacheSize, quint32 pageSize, quint32 itemPages)
{
    auto *header = reinterpret_cast<CacheSegmentHeader *>(segment);
    const QByteArray boot = currentBootId();
    for (useconds_t sleep = 8;;) {
        if (header->initState.loadAcquire() == 2) {
            if (header->formatVersion != CacheFormatVersion)
                throw VSDCCorrupted("Cache was set up by another version");
            if (header->generation.loadAcquire() == DeadGeneration)
                throw VSDCCorrupted("Cache file was given up for a new one");
            if (memcmp(header->bootId, boot.constData(), sizeof header->bootId) == 0)
                return;
            // Set up during an earlier boot: no process of this boot uses it yet, and its lock
            // state means nothing now. One process sets it up again in place; the others wait.
            if (!header->initState.testAndSetAcquire(2, 1))
                continue;
            if (memcmp(header->bootId, boot.constData(), sizeof header->bootId) == 0) {
                header->initState.fetchAndAddOrdered(1); // another process was quicker
                return;
            }
            qCWarning(lcTessel) << "Rebuilding a cache left by an earlier boot";
            if (!initialiseSegment(segment, mapSize, cacheSize, pageSize, itemPages)) {
                header->initState.storeRelease(0);
                detach(false);
                throw VSDCCorrupted("Unable to set up a cache left by an earlier boot");
            }
            continue;
        }
        if (sleep >= (1u << 21)) {
            detach(false);
            throw VSDCCorrupted("Unable to acquire shared lock, is the cache corrupt?");
        }
        if (header->initState.testAndSetAcquire(0, 1)) {
            if (!initialiseSegment(segment, mapSize, cacheSize, pageSize, itemPages)) {
                qCCritical(lcTessel).noquote()
                        << "Unable to perform initial setup, this system probably does not really"
                        << "support process-shared pthreads or semaphores, even though it claims"
                        << "otherwise.";
                detach(false);
                return;
            }
            continue;
        }
        usleep(sleep);
        sleep *= 2;
    }
}

static void *mapFile(int fd, quint32 size)
{
    return mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}

std::unique_ptr<CacheMapping> CacheMapping::create(
        QFile *file, quint32 size, quint32 cacheSize, quint32 pageSize, quint32 itemPages)
{
    std::unique_ptr<CacheMapping> m(new CacheMapping);
    const QString fileName = file ? file->fileName() : QString();
    void *address = file ? mapFile(file->handle(), size) : MAP_FAILED;
    if (address != MAP_FAILED) {
        m->segment = static_cast<char *>(address);
        m->mapSize = size;
        rlimit limit {};
        if (getrlimit(RLIMIT_MEMLOCK, &limit) != 0 || limit.rlim_cur < 2) {
            qCWarning(lcTessel) << "Failed to get RLIMIT_MEMLOCK!";
        } else {
            const size_t probe = size_t(std::min<rlim_t>(limit.rlim_cur / 2, size));
            if (mlock(address, probe) != 0)
                throw VSDCCorrupted(QLatin1String("Cache is inaccessible ") + fileName);
            if (munlock(address, probe) != 0)
                qCDebug(lcTessel) << "Failed to munlock!";
        }
        const quint8 version = reinterpret_cast<CacheSegmentHeader *>(address)->formatVersion;
        if (version != 0 && version != CacheFormatVersion)
            throw VSDCCorrupted(QLatin1String("Wrong version of cache ") + fileName);
    } else {
        qCWarning(lcTessel) << "Couldn't establish file backed memory mapping, will fallback"
                            << "to anonymous memory";
        address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED) {
            if (file)
                qCCritical(lcTessel)
                        << "Unable to allocate shared memory segment for shared data cache"
                        << fileName << "of size" << size;
            else
                qCCritical(lcTessel)
                        << "Unable to allocate shared memory segment for shared data cache"
                        << "of size" << size;
            return m;
        }
        m->segment = static_cast<char *>(address);
        m->mapSize = size;
    }

    m->waitUntilReady(cacheSize, pageSize, itemPages);
    if (!m->segment)
        return m;

    if (file) {
        // Every process uses the geometry the file was set up with, whatever it asked for: a
        // smaller mapping would leave the tail of the page area outside it. The file must be
        // that long, or touching the tail would fault.
        auto *header = reinterpret_cast<CacheSegmentHeader *>(m->segment);
        const quint32 storedSize =
                segmentBytes(header->cacheBytes, checkedPageSizeOf(header), header->itemPages);
        if (storedSize != m->mapSize) {
            struct stat st
            {
            };
            if (fstat(file->handle(), &st) != 0 || quint64(st.st_size) < storedSize)
                throw VSDCCorrupted(
                        QLatin1String("Cache file is shorter than its segment ") + fileName);
            m->detach(false);
            // Pages without blocks behind them would fault on first touch.
            const int rc = posix_fallocate(file->handle(), 0, off_t(storedSize));
            if (rc != 0) {
                qCWarning(lcTessel).noquote()
                        << QStringLiteral("Unable to reserve %1 bytes for cache file %2: %3 - "
                                          "using memory private to this process instead")
                                   .arg(storedSize)
                                   .arg(fileName, QString::fromLocal8Bit(strerror(rc)));
                return create(nullptr, size, cacheSize, pageSize, itemPages);
            }
            address = mapFile(file->handle(), storedSize);
            if (address == MAP_FAILED)
                return create(nullptr, size, cacheSize, pageSize, itemPages);
            m->segment = static_cast<char *>(address);
            m->mapSize = storedSize;
        }
    }

    if (file) {
        struct stat st
        {
        };
        if (fstat(file->handle(), &st) == 0) {
            m->device = quint64(st.st_dev);
            m->inode = quint64(st.st_ino);
        }
    }
    auto *header = reinterpret_cast<CacheSegmentHeader *>(m->segment);
    m->expectedKind = header->lockKind;
    const qint32 kind = lockKindOf(header->lockKind);
    if (kind == LockNone || kind > LockSpin) {
        // The segment is of this format (checked above) with a damaged lock kind: a lock that
        // never works, which the first operation sets up again in place.
        qCWarning(lcTessel) << "Invalid cache lock type!";
        m->lock = std::make_unique<VSDCLock>();
        return m;
    }
    m->lock.reset(makeLock(kind, header->lockArea));
    m->lock->setOwnerWords(&header->lockOwner, &header->lockOwnerNamespace);
    if (!lockKindUsable(kind)) {
        qCCritical(lcTessel)
                << "Unable to setup shared cache lock, although it worked when created.";
        m->detach(false);
    }
    return m;
}

// Whether @p path still names the file open as @p fd.
static bool sameFile(const QString &path, int fd)
{
    struct stat named
    {
    };
    struct stat open
    {
    };
    return stat(QFile::encodeName(path).constData(), &named) == 0 && fstat(fd, &open) == 0
            && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Marks a file of this format as given up, so that every process attached to it moves on to the
// file that takes its place. A file that two fields say is of another format is left alone.
static void markGivenUp(QFile &file)
{
    CacheSegmentHeader header;
    if (pread(file.handle(), &header, sizeof header, 0) != qint64(sizeof header))
        return;
    if (header.formatVersion != CacheFormatVersion
            && (header.lockKind & ~0xFF) != qint32(CacheFormatVersion) << 8)
        return;
    const quint32 dead = DeadGeneration;
    if (pwrite(file.handle(), &dead, sizeof dead, offsetof(CacheSegmentHeader, generation))
            != qint64(sizeof dead))
        qCWarning(lcTessel) << "Unable to mark cache file" << file.fileName() << "as given up";
}

// Opens the file with @p size bytes that have blocks behind them: a mapped page without one
// raises SIGBUS on first touch when the file system is full. A file that cannot get them is
// removed when this call extended it (nobody maps a file shorter than its segment).
static bool openSized(QFile &file, quint32 size)
{
    if (!file.open(QIODevice::ReadWrite)) {
        qCWarning(lcTessel).noquote() << QStringLiteral("Unable to open cache file %1: %2")
                                                 .arg(file.fileName(), file.errorString());
        return false;
    }
    struct stat st
    {
    };
    if (fstat(file.handle(), &st) != 0)
        return false;
    if (quint64(st.st_size) >= size && quint64(st.st_blocks) * 512 >= size)
        return true;
    // The C library emulates the call where the file system lacks it, so an error is real.
    const int rc = posix_fallocate(file.handle(), 0, off_t(size));
    if (rc == 0)
        return true;
    qCWarning(lcTessel).noquote()
            << QStringLiteral("Unable to reserve %1 bytes for cache file %2: %3 - using memory "
                              "private to this process instead")
                       .arg(size)
                       .arg(file.fileName(), QString::fromLocal8Bit(strerror(rc)));
    // Whatever blocks the attempt took go back to the file system with the file.
    if (quint64(st.st_size) < size && sameFile(file.fileName(), file.handle()))
        QFile::remove(file.fileName());
    file.close();
    return false;
}

void SharedCacheCore::attachSegment()
{
    mapping.reset();
    header = nullptr;
    tablesChecked = false;
    forgetAll(); // serials belong to the segment they came from

    const quint32 pageSize = pageSizeForItem(itemSizeHint);
    const quint32 itemPages = itemPagesFor(itemSizeHint, pageSize);
    // At least what 256 pages made before pages followed the hint this closely: callers that
    // ask for no size get the cache they always got.
    const quint32 cacheSize =
            std::max({ requestedCacheSize, minimumCacheBytesFor(itemSizeHint), MinimumCacheBytes });
    const QString path = cacheFilePath(name);
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        qCWarning(lcTessel) << "Failed to create cache dir" << dir;
    const quint32 size = segmentBytes(cacheSize, pageSize, itemPages);

    for (int attempt = 0; attempt < 2 && !mapping; ++attempt) {
        QFile file(path);
        if (!openSized(file, size))
            break;
        try {
            mapping = CacheMapping::create(&file, size, cacheSize, pageSize, itemPages);
        } catch (const VSDCCorrupted &) {
            mapping.reset();
            // Only the file found unusable goes: another process may have put a new one in
            // its place already, and that one stays.
            if (sameFile(path, file.handle())) {
                qCWarning(lcTessel) << "Deleting corrupted cache" << path;
                markGivenUp(file);
                QFile::remove(path);
            }
            if (attempt == 1)
                qCCritical(lcTessel) << "Even a brand-new cache starts off corrupted, something is"
                                     << "seriously wrong. :-(";
        }
    }
    if (!mapping) {
        try {
            mapping = CacheMapping::create(nullptr, size, cacheSize, pageSize, itemPages);
        } catch (const VSDCCorrupted &) {
            mapping.reset();
        }
    }
    header = mapping ? reinterpret_cast<CacheSegmentHeader *>(mapping->segment) : nullptr;
    if (header)
        attachedGeneration = header->generation.loadAcquire();
}

void SharedCacheCore::advanceGeneration()
{
    quint32 next = header->generation.loadRelaxed() + 1;
    if (next == DeadGeneration)
        next = 0;
    header->generation.storeRelease(next);
    attachedGeneration = next;
    forgetAll();
}

bool SharedCacheCore::rebuildInPlace()
{
    CacheGeometry g;
    try {
        g = computeGeometry();
    } catch (const VSDCCorrupted &) {
        return false;
    }
    qCWarning(lcTessel) << "Emptying damaged cache" << name << "in place";
    {
        CacheWriteMarks marks(header, g);
        marks.all();
        resetSegmentTables(g, header);
        advanceGeneration();
    }
    tablesChecked = true;
    return true;
}

void SharedCacheCore::reinitialiseLock(quint32 seenGeneration)
{
    // Set-up state 1 keeps every other process off while the lock is written: attaching
    // processes wait for 2, and one that found the lock broken too waits here.
    if (!header->initState.testAndSetAcquire(2, 1)) {
        for (int i = 0; i < 400 && header->initState.loadAcquire() != 2; ++i)
            usleep(5000);
        return;
    }
    const auto done = qScopeGuard([&] { header->initState.storeRelease(2); });
    // Another process rebuilt the segment since this one found the lock broken: that lock is
    // good and may be held right now.
    if (header->generation.loadAcquire() != seenGeneration)
        return;
    qCWarning(lcTessel) << "Setting up the lock of cache" << name << "again";
    const LockKind kind = chooseLockKind();
    std::unique_ptr<VSDCLock> lock(makeLock(kind, header->lockArea));
    bool shared = false;
    if (!lock->setUp(shared))
        throw VSDCCorrupted("Unable to set up the cache lock again");
    header->lockKind = storedLockKind(kind);
    header->lockOwner.storeRelaxed(0);
    header->lockOwnerNamespace.storeRelaxed(0);
    lock->setOwnerWords(&header->lockOwner, &header->lockOwnerNamespace);
    mapping->lock = std::move(lock);
    mapping->expectedKind = header->lockKind;
    if (!rebuildInPlace())
        throw VSDCCorrupted("Cache header does not describe its tables");
}

void SharedCacheCore::replaceFile()
{
    if (mapping && header && mapping->inode != 0) {
        struct stat st
        {
        };
        const bool stillNamed = stat(QFile::encodeName(cacheFilePath(name)).constData(), &st) == 0
                && quint64(st.st_dev) == mapping->device && quint64(st.st_ino) == mapping->inode;
        if (stillNamed) {
            // Every process attached to it moves to the new file on its next operation.
            header->generation.storeRelease(DeadGeneration);
            VSharedDataCache::deleteCache(name);
        }
    }
    try {
        attachSegment();
    } catch (const VSDCCorrupted &) {
        mapping.reset();
        header = nullptr;
    }
}

quint32 SharedCacheCore::checkedPageSize() const
{
    return checkedPageSizeOf(header);
}

bool SharedCacheCore::headerLooksSane(bool lockToo) const
{
    if (!header)
        return false;
    try {
        const int policy = header->policy.loadRelaxed();
        return mapping->mapSize
                        == segmentBytes(header->cacheBytes, checkedPageSize(), header->itemPages)
                && header->formatVersion == CacheFormatVersion && policy >= 0 && policy <= 3
                && (!lockToo || lockKindOf(header->lockKind) != LockNone);
    } catch (const VSDCCorrupted &) {
        return false;
    }
}

CacheGeometry SharedCacheCore::computeGeometry() const
{
    if (!header)
        throw VSDCCorrupted();
    GeometryMemo fresh;
    fresh.segment = mapping->segment;
    fresh.mapSize = mapping->mapSize;
    fresh.pageBytes = quint32(header->pageBytes.loadRelaxed());
    fresh.cacheBytes = header->cacheBytes;
    fresh.itemPages = header->itemPages;
    fresh.geometry = segmentGeometry(
            fresh.segment, fresh.mapSize, fresh.pageBytes, fresh.cacheBytes, fresh.itemPages);
    memo = fresh;
    return fresh.geometry;
}

void SharedCacheCore::rangeError()
{
    throw VSDCCorrupted("Cache item lies outside the segment");
}

void SharedCacheCore::resetTables()
{
    const CacheGeometry g = geometry();
    CacheWriteMarks marks(header, g);
    marks.all();
    if (Q_UNLIKELY(vsdcTestHook))
        vsdcTestHook(VsdcStage::WholeTable);
    resetSegmentTables(g, header);
    advanceGeneration();
}
