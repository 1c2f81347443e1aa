#include "vformat_p.h"

#include <QtCore/qfile.h>
#include <QtCore/qmutex.h>
#include <QtCore/qstandardpaths.h>

#include <atomic>

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// The configured dialect must follow the file as it is at each call, but parsing it each time
// costs tens of microseconds. Two layers keep that cheap:
// - The file is located with one stat() per search directory and parsed again only when its
//   identity (path, device, inode, size, mtime, ctime) differs from the last read.
// - Where the kernel can tell, inotify watches on the search directories and on the file itself
//   report every change, and a call that finds no event pending does no stat() at all. Any event
//   drops the watches; they are set up again before the next locate, so no change can slip
//   between them. Directories that are missing or reached through symbolic links, and a file
//   that is a symbolic link, leave the stat() layer alone in charge.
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
    int watchFd = -1; // valid: no event pending means nothing changed since the last call
    bool watchFailed = false; // cannot watch; retried when the search paths or the file change
};

// A forked child shares the parent's inotify queue; reading it would steal the parent's events.
std::atomic<bool> forkedSinceWatch { false };

void closeWatch(Cache &c)
{
    if (c.watchFd >= 0)
        ::close(c.watchFd);
    c.watchFd = -1;
}

constexpr uint32_t DirectoryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY
        | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// On the file too, so that a write through a hard link elsewhere is seen.
constexpr uint32_t FileEvents =
        IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

// Watches the directory of every candidate; on any obstacle leaves the stat() layer in charge.
void startWatch(Cache &c)
{
    static const bool atForkRegistered = [] {
        return pthread_atfork(nullptr, nullptr, [] { forkedSinceWatch.store(true); }) == 0;
    }();
    if (!atForkRegistered) {
        c.watchFailed = true;
        return;
    }
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        c.watchFailed = true;
        return;
    }
    for (const QByteArray &path : std::as_const(c.candidates)) {
        const QByteArray dir = path.left(path.lastIndexOf('/'));
        // A watch follows a symbolic link once and would miss the link being pointed elsewhere.
        char resolved[PATH_MAX];
        if (!::realpath(dir.constData(), resolved) || dir != resolved
                || inotify_add_watch(fd, dir.constData(), DirectoryEvents) < 0) {
            ::close(fd);
            c.watchFailed = true;
            return;
        }
    }
    c.watchFd = fd;
}

// Adds the located file to the watches; a symbolic link leaves the stat() layer in charge.
void watchFile(Cache &c, const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || inotify_add_watch(c.watchFd, path.constData(), FileEvents) < 0) {
        closeWatch(c);
        c.watchFailed = true;
    }
}

// Whether anything happened to the watched paths since the watches were set up.
bool changesPending(int fd)
{
    alignas(inotify_event) char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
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

VFormat::BinaryUnitDialect VFormatConfig::configuredDialect()
{
    Cache &c = cache();
    const QMutexLocker lock(&c.mutex);
    if (forkedSinceWatch.exchange(false))
        closeWatch(c);
    SearchKey key = SearchKey::current();
    if (!c.haveCandidates || !(key == c.key)) {
        c.key = std::move(key);
        c.candidates = candidatePaths();
        c.haveCandidates = true;
        closeWatch(c);
        c.watchFailed = false;
    }
    if (c.watchFd >= 0) {
        if (!changesPending(c.watchFd))
            return c.dialect;
        closeWatch(c);
    }
    if (!c.watchFailed)
        startWatch(c);

    FileIdentity identity;
    const QByteArray *path = locate(c.candidates, &identity);
    if (!path) {
        if (!c.path.isEmpty())
            c.watchFailed = false;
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
    if (c.watchFd < 0)
        c.watchFailed = false; // what kept the watches away may have gone with the change
    c.dialect = readDialect(*path);
    c.path = *path;
    c.identity = identity;
    c.trusted = settled;
    return c.dialect;
}

void VFormatConfig::setSettleSeconds(int seconds)
{
    settleSeconds.store(seconds, std::memory_order_relaxed);
}
