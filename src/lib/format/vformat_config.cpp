// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vformat_p.h"
#include "private/vinotify_p.h"

#include <QtCore/qfile.h>
#include <QtCore/qmutex.h>
#include <QtCore/qstandardpaths.h>

#include <algorithm>
#include <atomic>

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// The configured dialect must follow the file, but parsing it each time costs tens of
// microseconds. Three layers keep that cheap:
// - Calls within a few milliseconds of the last look reuse its result; the coarse monotonic
//   clock tells, without a system call. Environment checks wait for the next look too.
// - Where the kernel can tell, inotify watches on the search directories and on the file itself
//   report every change; a look that drains no event about the file does no stat() at all.
//   Events about other files in those directories are dropped. The descriptor is never closed
//   (closing one stalls), and a watch that went away is added again before the next locate, so
//   no change can slip between them.
// - The file is located with one stat() per search directory and parsed again only when its
//   identity (path, device, inode, size, mtime, ctime) differs from the last read. Directories
//   that are missing or reached through symbolic links, and a file that is a symbolic link,
//   leave this layer alone in charge.
namespace {

struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec mtime {};
    timespec ctime {};

    bool operator==(const FileIdentity &o) const
    {
        return device == o.device && inode == o.inode && size == o.size
                && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec
                && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// Same result as QStandardPaths::locate(GenericConfigLocation, "vornglobals"): the first
// regular file in the search order. One stat() per directory both finds the file and tells
// whether it changed.
// What QStandardPaths derives the generic configuration locations from. Building that list
// costs more than formatting a size, so it is rebuilt only when one of these changes.
struct SearchKey
{
    bool testMode = false;
    QByteArray home;
    QByteArray configHome;
    QByteArray configDirs;

    static SearchKey current()
    {
        return { QStandardPaths::isTestModeEnabled(), qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME"),
            qgetenv("XDG_CONFIG_DIRS") };
    }
    bool operator==(const SearchKey &o) const
    {
        return testMode == o.testMode && home == o.home && configHome == o.configHome
                && configDirs == o.configDirs;
    }
};

QList<QByteArray> candidatePaths()
{
    QList<QByteArray> paths;
    const QStringList dirs =
            QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString &dir : dirs)
        paths.append(QFile::encodeName(dir + QStringLiteral("/vornglobals")));
    return paths;
}

// Same result as QStandardPaths::locate(GenericConfigLocation, "vornglobals"): the first
// regular file in the search order. One stat() per directory both finds the file and tells
// whether it changed.
const QByteArray *locate(const QList<QByteArray> &candidates, FileIdentity *identity)
{
    for (const QByteArray &path : candidates) {
        struct stat st;
        if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            identity->device = st.st_dev;
            identity->inode = st.st_ino;
            identity->size = st.st_size;
            identity->mtime = st.st_mtim;
            identity->ctime = st.st_ctim;
            return &path;
        }
    }
    return nullptr;
}

struct Cache
{
    QMutex mutex;
    SearchKey key;
    QList<QByteArray> candidates;
    bool haveCandidates = false;
    QByteArray path; // empty: nothing read yet
    FileIdentity identity;
    bool trusted = false;
    VFormat::BinaryUnitDialect dialect = VFormat::IECBinaryDialect;
    bool haveRead = false; // dialect and path hold a look at the configuration
    // One descriptor for the life of the process: closing an inotify descriptor waits for the
    // kernel to retire its watches, which took tens of milliseconds on a busy system.
    int watchFd = -1;
    bool watchFailed = false; // no descriptor; retried when the search paths change
    QList<int> dirWatches; // per candidate: the watch on its directory, or -1
    int fileWatch = -1; // on the located file, or -1
    QByteArray fileWatchPath;
};

// A forked child shares the parent's inotify queue; reading it would steal the parent's events.
std::atomic<bool> forkedSinceWatch { false };

// Calls within this many nanoseconds of the last look at the configuration reuse its result
// without a system call. Chosen from the coarse clock's resolution so that a change is seen by
// every call that starts 10 ms or more after it; a negative value asks for that default.
std::atomic<qint64> checkIntervalNs { -1 };
std::atomic<qint64> nextCheckNs { 0 }; // CLOCK_MONOTONIC_COARSE; 0 forces a look
std::atomic<int> gatedDialect { VFormat::IECBinaryDialect };

qint64 defaultCheckIntervalNs()
{
    constexpr qint64 visibility = 10'000'000;
    constexpr qint64 margin = 1'000'000;
    constexpr qint64 cap = 5'000'000;
    timespec res;
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) != 0)
        return 0;
    const qint64 resolution = qint64(res.tv_sec) * 1'000'000'000 + res.tv_nsec;
    return std::clamp(visibility - resolution - margin, qint64(0), cap);
}

qint64 checkInterval()
{
    static const qint64 fallback = defaultCheckIntervalNs();
    const qint64 set = checkIntervalNs.load(std::memory_order_relaxed);
    return set < 0 ? fallback : set;
}

qint64 coarseNow()
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
        return 0;
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void closeWatch(Cache &c)
{
    if (c.watchFd >= 0)
        ::close(c.watchFd);
    c.watchFd = -1;
    c.dirWatches.clear();
    c.fileWatch = -1;
    c.fileWatchPath.clear();
}

constexpr uint32_t DirectoryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY
        | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// On the file too, so that a write through a hard link elsewhere is seen.
constexpr uint32_t FileEvents =
        IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

const char FileName[] = "vornglobals";

bool registerAtFork()
{
    static const bool registered = [] {
        return pthread_atfork(nullptr, nullptr, [] {
            forkedSinceWatch.store(true);
            nextCheckNs.store(0);
        }) == 0;
    }();
    return registered;
}

// Opens the descriptor with no watches yet; on failure the stat() layer stays in charge.
void openWatch(Cache &c)
{
    if (!registerAtFork()) {
        c.watchFailed = true;
        return;
    }
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        c.watchFailed = true;
        return;
    }
    c.watchFd = fd;
    c.dirWatches = QList<int>(c.candidates.size(), -1);
}

// Watches the directories not watched yet. Returns whether all are: one that is missing or
// reached through a symbolic link (a watch follows the link once and would miss it being
// pointed elsewhere) leaves the stat() layer in charge of it.
bool addDirectoryWatches(Cache &c)
{
    bool all = true;
    for (qsizetype i = 0; i < c.candidates.size(); ++i) {
        if (c.dirWatches[i] >= 0)
            continue;
        const QByteArray &path = c.candidates[i];
        const QByteArray dir = path.left(path.lastIndexOf('/'));
        char resolved[PATH_MAX];
        if (::realpath(dir.constData(), resolved) && dir == resolved)
            c.dirWatches[i] = inotify_add_watch(c.watchFd, dir.constData(), DirectoryEvents);
        all = all && c.dirWatches[i] >= 0;
    }
    return all;
}

void dropFileWatch(Cache &c)
{
    if (c.fileWatch >= 0)
        inotify_rm_watch(c.watchFd, c.fileWatch);
    c.fileWatch = -1;
    c.fileWatchPath.clear();
}

// Watches the located file; a symbolic link is left to the stat() layer.
void watchFile(Cache &c, const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        dropFileWatch(c);
        return;
    }
    const int wd = inotify_add_watch(c.watchFd, path.constData(), FileEvents);
    if (wd != c.fileWatch)
        dropFileWatch(c); // another file now; the old one may live on elsewhere
    c.fileWatch = wd;
    c.fileWatchPath = wd >= 0 ? path : QByteArray();
}

enum class Drain { Quiet, Relevant, Broken };

// Reads every pending event. Events about other files in the watched directories (where other
// programs write all the time) are dropped; a directory that went away or moved loses its
// watch, to be added again by path.
Drain drainEvents(Cache &c)
{
    bool relevant = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(c.watchFd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            return Drain::Broken;
        }
        if (n == 0)
            return Drain::Broken;
        for (ssize_t off = 0; off + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buffer + off);
            off += sizeof(inotify_event) + e->len;
            if (e->mask & IN_Q_OVERFLOW) {
                relevant = true;
                continue;
            }
            if (e->wd == c.fileWatch) {
                relevant = true;
                if (e->mask & IN_IGNORED) {
                    c.fileWatch = -1;
                    c.fileWatchPath.clear();
                }
                continue;
            }
            const qsizetype dir = c.dirWatches.indexOf(e->wd);
            if (dir < 0)
                continue; // a watch removed before
            if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                if (!(e->mask & IN_IGNORED))
                    inotify_rm_watch(c.watchFd, e->wd);
                c.dirWatches[dir] = -1;
                relevant = true;
            } else if (e->len == 0 || qstrcmp(e->name, FileName) == 0) {
                relevant = true;
            }
        }
        // Room left for another event: the queue was empty when read. What came since counts
        // for the next look.
        if (size_t(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer)
            break;
    }
    return relevant ? Drain::Relevant : Drain::Quiet;
}

Cache &cache()
{
    static Cache c;
    return c;
}

// The key as QSettings reads it from an INI file: "BinaryUnitDialect" in the section
// [Locale], or "Locale/BinaryUnitDialect" (or with a backslash) in the general section; the last
// occurrence wins. Parsed here because QSettings caches parsed files by millisecond time stamp
// and size, and so misses a rewrite of the same length within one tick.
} // namespace

int VFormatConfig::dialectValue(const QByteArray &contents)
{
    QByteArray section;
    QByteArray value = "0";
    for (QByteArray line : contents.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype end = line.indexOf(']');
            section = line.mid(1, end < 0 ? -1 : end - 1).trimmed();
            if (section == "General")
                section.clear();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        QByteArray key = line.left(eq).trimmed().replace('\\', '/');
        if (!section.isEmpty())
            key = section + '/' + key;
        if (key != "Locale/BinaryUnitDialect")
            continue;
        value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2).trimmed();
    }
    bool ok = false;
    const int result = value.toInt(&ok);
    return ok ? result : 0;
}

namespace {

VFormat::BinaryUnitDialect readDialect(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return VFormat::IECBinaryDialect;
    const int value = VFormatConfig::dialectValue(file.readAll());
    if (value == VFormat::JEDECBinaryDialect || value == VFormat::MetricBinaryDialect)
        return VFormat::BinaryUnitDialect(value);
    return VFormat::IECBinaryDialect;
}

// File time stamps advance in coarse ticks, so a file rewritten twice within one tick keeps
// its size and times. A read is only trusted once its ctime lies safely in the past; until then
// every call parses the file again.
std::atomic<int> settleSeconds { 2 };

bool settledSince(const timespec &ctime)
{
    const int margin = settleSeconds.load(std::memory_order_relaxed);
    if (margin < 0)
        return true;
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    return now.tv_sec - ctime.tv_sec > margin;
}

} // namespace

namespace {

VFormat::BinaryUnitDialect lookAtConfiguration(Cache &c)
{
    if (forkedSinceWatch.exchange(false))
        closeWatch(c);
    SearchKey key = SearchKey::current();
    if (!c.haveCandidates || !(key == c.key)) {
        c.key = std::move(key);
        c.candidates = candidatePaths();
        c.haveCandidates = true;
        closeWatch(c);
        c.watchFailed = false;
        c.haveRead = false;
    }
    if (c.watchFd < 0 && !c.watchFailed)
        openWatch(c);

    // With every watch in place and no event about the file, nothing can have changed.
    bool unchanged = c.haveRead && c.watchFd >= 0 && !c.dirWatches.contains(-1)
            && (c.path.isEmpty() ? c.fileWatch < 0 : c.fileWatchPath == c.path);
    if (c.watchFd >= 0) {
        const Drain drain = drainEvents(c);
        if (drain == Drain::Broken) {
            closeWatch(c);
            c.watchFailed = true;
            unchanged = false;
        } else if (drain == Drain::Relevant) {
            unchanged = false;
        }
    }
    if (unchanged)
        return c.dialect;

    // Watches first, then the look: a change after a watch is in place is an event.
    if (c.watchFd >= 0)
        addDirectoryWatches(c);
    FileIdentity identity;
    const QByteArray *path = locate(c.candidates, &identity);
    c.haveRead = true;
    if (!path) {
        if (c.watchFd >= 0)
            dropFileWatch(c);
        c.dialect = VFormat::IECBinaryDialect;
        c.path.clear();
        return c.dialect;
    }
    if (c.watchFd >= 0)
        watchFile(c, *path);
    if (c.trusted && c.path == *path && c.identity == identity)
        return c.dialect;
    // Judge settledness before reading: a write that lands after this point changes the
    // identity that the next call sees.
    const bool settled = settledSince(identity.ctime);
    c.dialect = readDialect(*path);
    c.path = *path;
    c.identity = identity;
    c.trusted = settled;
    return c.dialect;
}

} // namespace

VFormat::BinaryUnitDialect VFormatConfig::configuredDialect()
{
    // The common case costs a read of the coarse clock (no system call) and two atomic loads.
    const qint64 interval = checkInterval();
    const qint64 now = interval > 0 ? coarseNow() : 0;
    if (interval > 0 && now < nextCheckNs.load(std::memory_order_acquire))
        return VFormat::BinaryUnitDialect(gatedDialect.load(std::memory_order_relaxed));

    Cache &c = cache();
    const QMutexLocker lock(&c.mutex);
    const VFormat::BinaryUnitDialect dialect = lookAtConfiguration(c);
    gatedDialect.store(dialect, std::memory_order_relaxed);
    if (interval > 0)
        nextCheckNs.store(now + interval, std::memory_order_release);
    return dialect;
}

void VFormatConfig::setCheckInterval(qint64 nanoseconds)
{
    checkIntervalNs.store(nanoseconds, std::memory_order_relaxed);
    nextCheckNs.store(0, std::memory_order_release);
}

void VFormatConfig::setSettleSeconds(int seconds)
{
    settleSeconds.store(seconds, std::memory_order_relaxed);
}
