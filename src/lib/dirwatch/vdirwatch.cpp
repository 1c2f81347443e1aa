// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vdirwatch.h"
#include "vdirwatch_p.h"
#include "vdirwatchstatengine_p.h"
#include "vdirwatchqfsengine_p.h"
#include "vfilesystemtype.h"
#include "vnetworkmounts.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfilesystemwatcher.h>
#include <QtCore/qsocketnotifier.h>
#include <QtCore/qthreadstorage.h>

#include <algorithm>
#include <atomic>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Constructed when the library is loaded; deletes each thread's registry when its thread ends.
QThreadStorage<VDirWatchPrivate *> s_registries;

// Numbers the object names (VDirWatch-1, VDirWatch-2 and so on) for the whole process. It is
// atomic because watches are made in several threads, each with a registry of its own.
std::atomic<int> s_watchCounter { 1 };
std::atomic<bool> s_verbose { false };

bool verbose()
{
    return vDirWatchVerbose();
}

// Asks without creating: a thread that has made no watch gets null, so the query functions below
// never bring a registry to life.
VDirWatchPrivate *currentRegistry()
{
    return s_registries.hasLocalData() ? s_registries.localData() : nullptr;
}

// The thread storage owns the registry from setLocalData() on and deletes it when the thread ends
// or detach() stores null. While the constructor runs, currentRegistry() still gives null.
VDirWatchPrivate *registryForCurrentThread()
{
    VDirWatchPrivate *d = currentRegistry();
    if (!d) {
        d = new VDirWatchPrivate;
        s_registries.setLocalData(d);
    }
    return d;
}

// Local paths: "Stat" and "QFSWatch" pick those methods, anything else inotify. NFS paths keep
// their own rule: "Stat" (the default) or Qt's watcher.
VDirWatch::Method methodFromEnvironment(const char *name, const char *defaultValue, bool nfs)
{
    const QByteArray value =
            qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray(defaultValue);
    // The comparison is exact and case-sensitive: "stat" is not "Stat", so it gives inotify for
    // local paths and Qt's watcher for NFS.
    if (value == "Stat")
        return VDirWatch::Stat;
    if (nfs || value == "QFSWatch")
        return VDirWatch::QFSWatch;
    return VDirWatch::INotify;
}

const char *methodName(int method)
{
    switch (method) {
    case VDirWatchPrivate::INotifyMethod:
        return "INotify";
    case VDirWatchPrivate::StatMethod:
        return "Stat";
    case VDirWatchPrivate::QFSWatchMethod:
        return "QFSWatch";
    default:
        return "Unknown Method";
    }
}

bool isNoisyPath(const QString &path)
{
    const QByteArray p = path.toLocal8Bit();
    return p.startsWith(".X.err") || p.startsWith(".xsession-errors")
            || p.startsWith(".fonts.cache");
}

// Keeps device nodes out: "/dev/sda" is ignored while "/dev/shm/x" and "/dev/.x" are watched. The
// slash in the prefix test lets a path like "/devel" through.
bool isIgnoredPath(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String("/dev"))
        return true;
    return path.startsWith(QLatin1String("/dev/")) && !path.startsWith(QLatin1String("/dev/."))
            && !path.startsWith(QLatin1String("/dev/shm"));
}

// Gives the form under which paths are keyed in m_entries, so "/tmp/" and "/tmp" share one entry.
// The root "/" has length 1 and stays as it is.
QString withoutTrailingSlash(const QString &path)
{
    if (path.length() > 1 && path.endsWith(QLatin1Char('/')))
        return path.left(path.length() - 1);
    return path;
}

// Follows links, so a dangling link counts as a path that does not exist, as does one that cannot
// be reached for lack of permission.
bool statPath(const QString &path, struct stat *buf)
{
    return ::stat(QFile::encodeName(path).constData(), buf) == 0;
}

// A look at a watched path: what it leads to, or the link itself when it leads nowhere (a
// dangling link or a loop of links still exists and is reported as such).
bool lookAt(const QString &path, struct stat *buf, bool *dangling)
{
    const QByteArray name = QFile::encodeName(path);
    *dangling = false;
    if (::stat(name.constData(), buf) == 0)
        return true;
    if (errno != ENOENT && errno != ELOOP)
        return false;
    if (::lstat(name.constData(), buf) != 0 || !S_ISLNK(buf->st_mode))
        return false;
    *dangling = true;
    return true;
}

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

qint64 mtimeNs(const struct stat &buf)
{
    return nanoseconds(buf.st_mtim);
}

qint64 changeNs(const struct stat &buf)
{
    return std::max(nanoseconds(buf.st_ctim), nanoseconds(buf.st_mtim));
}

struct Child
{
    QString name;
    bool isDir; // a directory, not a link to one
    bool link;
    struct stat st; // of what the name leads to
};

// The children a listing with these modes watches: no hidden names; with IncludeFiles files,
// links to files and links that lead nowhere, with IncludeSubdirectories directories and links
// to directories (a link is watched as a file, so a link never leads the recursion into a
// loop). Sockets and devices are left out, and so are names @p d cannot represent.
QList<Child> listChildren(VDirWatchPrivate *d, const QString &path, VDirWatch::WatchModes modes)
{
    QList<Child> children;
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return children;
    const bool files = modes & VDirWatch::IncludeFiles;
    const bool dirs = modes & VDirWatch::IncludeSubdirectories;
    while (const dirent *ent = ::readdir(dir)) {
        if (ent->d_name[0] == '.')
            continue;
        unsigned char type = ent->d_type;
        bool link = type == DT_LNK;
        if ((type == DT_DIR && !dirs) || (type == DT_REG && !files))
            continue;
        struct stat buf;
        if (type == DT_UNKNOWN) {
            if (::fstatat(::dirfd(dir), ent->d_name, &buf, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            link = S_ISLNK(buf.st_mode);
        }
        // Relative to the open directory: no walk along the whole path for each child.
        if (::fstatat(::dirfd(dir), ent->d_name, &buf, 0) != 0) {
            if (!link || !files || (errno != ENOENT && errno != ELOOP)
                    || ::fstatat(::dirfd(dir), ent->d_name, &buf, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = DT_LNK; // leads nowhere: the link itself is the child
        } else {
            type = S_ISDIR(buf.st_mode) ? DT_DIR : S_ISREG(buf.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (((type == DT_DIR && dirs) || (type == DT_REG && files) || type == DT_LNK)
                && d->decodable(path, ent->d_name))
            children.append(
                    Child { QFile::decodeName(ent->d_name), type == DT_DIR && !link, link, buf });
    }
    ::closedir(dir);
    return children;
}

} // namespace

bool VDirWatchPrivate::decodable(const QString &dir, const char *name)
{
    const char *p = name;
    while (*p > 0) // plain ASCII, nearly always: nothing to check
        ++p;
    if (*p == 0)
        return true;
    // A name that decodes to something else would be looked up under other bytes: it would
    // seem deleted at once.
    const QByteArray bytes(name);
    if (QFile::encodeName(QFile::decodeName(bytes)) == bytes)
        return true;
    if (!m_undecodableReported) {
        m_undecodableReported = true;
        qCWarning(lcTesselDirWatch).nospace().noquote()
                << "The name \"" << QString::fromLatin1(bytes.toPercentEncoding("/")) << "\" in "
                << dir << " is not valid in the file name encoding and is not watched; further such"
                << " names are not reported.";
    }
    return false;
}

void VDirWatchPrivate::reportRefusal(const char *backEnd, const QString &path, const QString &reason)
{
    if (m_refusalReported)
        return;
    m_refusalReported = true;
    qCWarning(lcTesselDirWatch).nospace().noquote()
            << backEnd << " refused to watch " << path << " (" << reason
            << "); it is polled with stat() instead. Further refusals are not reported.";
}

// Relaxed order is enough: the flag decides about debug output alone, and no other data is
// published through it.
bool vDirWatchVerbose()
{
    return s_verbose.load(std::memory_order_relaxed);
}

// ---- Entry

void VDirWatchPrivate::Entry::record(const struct stat &buf, bool dangling)
{
    m_status = Normal;
    m_ctime = std::max<qint64>(buf.st_ctime, buf.st_mtime);
    m_changeNs = changeNs(buf);
    m_mtimeNs = mtimeNs(buf);
    m_size = buf.st_size;
    m_ino = buf.st_ino;
    m_nlink = quint32(buf.st_nlink);
    m_dangling = dangling;
}

void VDirWatchPrivate::Entry::recordMissing()
{
    m_status = NonExistent;
    m_ctime = -1;
    m_ino = 0;
    m_nlink = 0;
    m_dangling = false;
}

QString VDirWatchPrivate::Entry::parentDirectory() const
{
    // Works on the text alone, so it also serves paths that do not exist: "/a/b" gives "/a". Links
    // are not resolved; the parent of a link is the directory the link lies in.
    return QDir::cleanPath(path + QStringLiteral("/.."));
}

// A watch has at most one record per entry, since addEntry() raises its count instead of appending
// another. The pointer leads into m_clients and is void once that list changes.
VDirWatchPrivate::Client *VDirWatchPrivate::Entry::client(const VDirWatch *watch)
{
    for (Client &c : m_clients) {
        if (c.watch == watch)
            return &c;
    }
    return nullptr;
}

// Adds up the counts, not the watches: one watch that added the path three times and another that
// added it once give 4. Stopped clients count too.
int VDirWatchPrivate::Entry::clientCount() const
{
    int n = 0;
    for (const Client &c : m_clients)
        n += c.count;
    return n;
}

// ---- Registry

VDirWatchPrivate::VDirWatchPrivate()
{
    const QString app = QCoreApplication::applicationName();
    if (app == QLatin1String("vservicetest") || app == QLatin1String("mimetypestest"))
        s_verbose.store(true, std::memory_order_relaxed);

    m_statEngine = std::make_unique<VDirWatchStatEngine>(this);
    m_qfsEngine = std::make_unique<VDirWatchQfsEngine>(this);
    m_outboxTimer.setSingleShot(true);
    m_outboxTimer.setInterval(0);
    connect(&m_outboxTimer, &QTimer::timeout, this, &VDirWatchPrivate::flushOutbox);

    m_preferredMethod = methodFromEnvironment("VDIRWATCH_METHOD", "inotify", false);
    m_nfsPreferredMethod = methodFromEnvironment("VDIRWATCH_NFSMETHOD", "Stat", true);
    // Without inotify (a kernel built without it, or no descriptor left) Qt's watcher stands in.
    if (m_preferredMethod == VDirWatch::INotify && !openINotify())
        m_preferredMethod = VDirWatch::QFSWatch;

    QList<QByteArray> available;
    if (m_inotifyFd >= 0)
        available.append("INotify");
    available << "Stat"
              << "QFileSystemWatcher";
    qCDebug(lcTesselDirWatch) << "Available methods: " << available
                              << "preferred=" << methodName(m_preferredMethod);
}

VDirWatchPrivate::~VDirWatchPrivate()
{
    m_statEngine.reset(); // no poll turn from here on
    for (auto &item : m_entries) {
        for (const Client &c : std::as_const(item.second.m_clients)) {
            if (c.watch)
                c.watch->d = nullptr;
        }
    }
    for (VDirWatch *w : std::as_const(m_watches))
        w->d = nullptr;
    m_qfsEngine.reset();
    delete m_inotifyNotifier;
    if (m_inotifyFd >= 0)
        ::close(m_inotifyFd); // drops every kernel watch at once
}

// Unregisters the watch and, when it was the thread's last, deletes this registry. Callers must
// not touch the registry afterwards, which is why the watch's d is cleared first.
void VDirWatchPrivate::detach(VDirWatch *watch)
{
    watch->d = nullptr;
    m_watches.removeAll(watch);
    // The registry of another thread dies with that thread instead.
    if (m_watches.isEmpty() && currentRegistry() == this)
        s_registries.setLocalData(nullptr); // deletes this
}

// Looks up without creating; null for an empty or unknown path. The pointer stays good while other
// entries come and go, but not past the removal of this one.
VDirWatchPrivate::Entry *VDirWatchPrivate::entry(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    const auto it = m_entries.find(withoutTrailingSlash(path));
    return it == m_entries.end() ? nullptr : &it->second;
}

void VDirWatchPrivate::addEntry(VDirWatch *watch, const QString &givenPath, Entry *subEntry,
        bool isDir, VDirWatch::WatchModes watchModes, const struct stat *known, bool fromTree,
        AddContext *context)
{
    const bool nonLink = context && std::exchange(context->nonLink, false);
    if (givenPath.startsWith(QLatin1String(":/"))) {
        qCWarning(lcTesselDirWatch) << "Cannot watch QRC-like path" << givenPath;
        return;
    }
    if (isIgnoredPath(givenPath))
        return;
    const QString path = withoutTrailingSlash(givenPath);

    // Returns whether the watch became a new client.
    auto addClient = [this, watch, fromTree](Entry &e, VDirWatch::WatchModes modes) {
        if (!watch)
            return false;
        if (Client *c = e.client(watch)) {
            ++c->count;
            c->fromTree = c->fromTree && fromTree; // asked for by the watch itself now
            return false;
        }
        e.m_clients.append(Client { watch, 1, m_stopped, quint8(modes.toInt()), fromTree });
        return true;
    };

    const auto it = m_entries.find(path);
    if (it != m_entries.end() && m_pendingRemovals.contains(&it->second)) {
        // Left the tree earlier in this batch and back already: a new path, set up afresh.
        m_pendingRemovals.remove(&it->second);
        retire(&it->second);
        it->second = Entry();
    } else if (it != m_entries.end()) {
        Entry &e = it->second;
        if (subEntry) {
            e.m_subEntries.append(subEntry);
            if (verbose())
                qCDebug(lcTesselDirWatch)
                        << "Added already watched Entry" << path << "(for" << subEntry->path << ")";
        } else {
            // Only a tree that grew is listed here: otherwise the first modes stay. A tree's
            // client keeps the tree's modes whatever the path is now: it may become a directory.
            const bool following = context && context->following && context->following == watch;
            if (addClient(e, following ? watchModes : VDirWatch::WatchModes()) && following)
                context->followedPaths.append(path);
            if (following && e.m_isDir && watchModes != VDirWatch::DirectoryOnly
                    && e.m_status == Normal)
                addChildren(watch, &e, watchModes, context);
            if (verbose())
                qCDebug(lcTesselDirWatch)
                        << "Added already watched Entry" << path << "(now" << e.clientCount()
                        << "clients)"
                        << QStringLiteral("[%1]").arg(watch ? watch->objectName() : QString());
        }
        return;
    }

    struct stat buf;
    bool dangling = false;
    const bool exists = known ? (buf = *known, dangling = S_ISLNK(buf.st_mode), true)
                              : lookAt(path, &buf, &dangling);
    Entry &e = m_entries[path]; // std::map: the address stays put while the entry lives
    e.path = path;
    if (!exists) {
        e.m_isDir = isDir;
        e.recordMissing();
    } else {
        e.m_isDir = S_ISDIR(buf.st_mode);
        if (e.m_isDir && !isDir) {
            struct stat lbuf;
            if (::lstat(QFile::encodeName(path).constData(), &lbuf) == 0 && S_ISLNK(lbuf.st_mode))
                e.m_isDir = false; // a link to a directory added as a file is a file
        }
        if (e.m_isDir && !isDir)
            qCWarning(lcTessel) << "VDirWatch:" << path << "is a directory. Use addDir!";
        else if (!e.m_isDir && isDir)
            qCWarning(lcTessel) << "VDirWatch:" << path << "is a file. Use addFile!";
        if (!e.m_isDir && watchModes != VDirWatch::DirectoryOnly && !fromTree) {
            qCWarning(lcTessel) << "VDirWatch:" << path
                                << "is a file. You can't use recursive or watchFiles options";
            watchModes = VDirWatch::DirectoryOnly;
        }
        e.record(buf, dangling);
    }
    if (subEntry)
        e.m_subEntries.append(subEntry);
    else if (addClient(e, e.m_isDir || fromTree ? watchModes : VDirWatch::WatchModes()) && context
            && context->following == watch)
        context->followedPaths.append(path);
    e.m_method = NoMethod;
    if (verbose()) {
        qCDebug(lcTesselDirWatch).nospace()
                << "Added " << (e.m_isDir ? "Dir " : "File ") << path
                << (e.m_status == NonExistent ? " NotExisting" : "") << " for "
                << (subEntry ? subEntry->path : QString()) << " ["
                << (watch ? watch->objectName() : QString()) << "]";
    }

    if (isNoisyPath(path))
        return;

    // Paths for QFileSystemWatcher are collected over the whole recursion and added at once.
    // The directory is watched before it is listed, so that no child created meanwhile is lost.
    AddContext own;
    AddContext *addition = context ? context : &own;
    addWatch(&e, addition, nonLink);
    if (exists && e.m_isDir && watchModes != VDirWatch::DirectoryOnly)
        addChildren(watch, &e, watchModes, addition);
    if (!context)
        finishAddition(&own);
}

void VDirWatchPrivate::finishAddition(AddContext *context)
{
    if (!context->pendingWatches.isEmpty())
        m_qfsEngine->addPaths(std::exchange(context->pendingWatches, QStringList()));
}

void VDirWatchPrivate::addChildren(
        VDirWatch *watch, Entry *e, VDirWatch::WatchModes watchModes, AddContext *context)
{
    const QString dir = e->path; // e's address is stable, but keep the listing independent of it
    const QList<Child> children = listChildren(this, dir, watchModes);
    // Time stamps come from the kernel's coarse clock: a name made within its tick of the last
    // change leaves the time as it was. Until that tick has passed, the next look lists again.
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    e->m_listedNs = nanoseconds(now) > e->m_mtimeNs + 10000000 ? e->m_mtimeNs : -1;
    for (const Child &child : children) {
        const QString path = dirwatchChildPath(dir, child.name);
        if (context->following == watch) {
            // Growing a tree adds what this watch lacks; it does not count existing paths again.
            Entry *c = entry(path);
            if (c && c->client(watch))
                continue;
        }
        context->nonLink = !child.link; // spares the inotify set-up an lstat() per file
        addEntry(watch, path, nullptr, child.isDir, watchModes, &child.st, true, context);
    }
}

// Lists a directory again when its modification time differs from the one at the last listing.
// When no client wants children or all such clients are stopped, m_listedNs stays unchanged, so
// the growth is still there for a later call to find.
void VDirWatchPrivate::followIfGrown(Entry *e)
{
    if (!e->m_isDir || e->m_status != Normal || e->m_mtimeNs == e->m_listedNs)
        return;
    // Collected before anything is added: the first followTree() already updates m_listedNs, so
    // testing the times per client would leave out the second watch that follows the same
    // directory.
    QList<QPair<VDirWatch *, VDirWatch::WatchModes>> followers;
    for (const Client &c : std::as_const(e->m_clients)) {
        if (c.watch && !c.stopped && c.modes() != VDirWatch::DirectoryOnly)
            followers.append({ c.watch, c.modes() });
    }
    if (followers.isEmpty())
        return;
    const QString path = e->path;
    // Growing a tree changes the registry, so the entry is looked up by path again for each
    // follower instead of trusting e.
    for (const auto &f : std::as_const(followers)) {
        if (Entry *current = entry(path))
            followTree(current, f.first, f.second);
    }
}

void VDirWatchPrivate::followTree(Entry *e, VDirWatch *watch, VDirWatch::WatchModes modes)
{
    AddContext growth;
    growth.following = watch;
    addChildren(watch, e, modes, &growth);
    finishAddition(&growth);
    QStringList added = std::move(growth.followedPaths);
    std::sort(added.begin(), added.end());
    for (const QString &path : std::as_const(added)) {
        Entry *c = entry(path);
        const Client *client = c ? c->client(watch) : nullptr;
        if (client && !client->stopped && c->m_status == Normal)
            postEvent(watch, Created, path);
    }
    // A directory that gained children while it was being listed, before its watch was in place
    // (Qt's watcher gets its paths only now), is listed again.
    for (const QString &path : std::as_const(added)) {
        Entry *c = entry(path);
        struct stat buf;
        if (c && c->m_isDir && c->m_status == Normal && statPath(path, &buf)) {
            c->m_mtimeNs = mtimeNs(buf);
            followIfGrown(c);
        }
    }
}

void VDirWatchPrivate::removeEntry(VDirWatch *watch, const QString &path, Entry *subEntry)
{
    qCDebug(lcTesselDirWatch) << "path=" << path << "sub_entry:" << subEntry;
    // A path without an entry is ignored, so an entry may be taken out of its parent's list
    // without first asking whether it was waiting there.
    if (Entry *e = entry(path))
        removeEntry(watch, e, subEntry);
}

void VDirWatchPrivate::removeEntry(VDirWatch *watch, Entry *e, Entry *subEntry)
{
    m_pendingRemovals.remove(e);
    if (subEntry) {
        e->m_subEntries.removeAll(subEntry);
    } else {
        for (auto it = e->m_clients.begin(); it != e->m_clients.end(); ++it) {
            if (it->watch == watch) {
                if (--it->count == 0)
                    e->m_clients.erase(it);
                break;
            }
        }
    }
    if (e->isValid())
        return;
    if (m_delayRemove) {
        m_pendingRemovals.insert(e);
        return;
    }

    retire(e);
    if (verbose()) {
        qCDebug(lcTesselDirWatch).nospace()
                << "Removed " << (e->m_isDir ? "Dir " : "File ") << e->path << " for "
                << (subEntry ? subEntry->path : QString()) << " ["
                << (watch ? watch->objectName() : QString()) << "]";
    }
    m_entries.erase(QString(e->path));
}

void VDirWatchPrivate::retire(Entry *e)
{
    // Qt's watcher may still hold a path that went away with its directory.
    if (e->m_status == Normal || e->m_wd >= 0 || e->m_linkWd >= 0 || e->m_fswParentCounted
            || e->m_method == QFSWatchMethod)
        removeWatch(e);
    // A waiting entry sits in its parent under the same rule by which it was registered there;
    // a QFSWatch or INotify entry is taken out even when it looks Normal, so no dangling pointer
    // is left.
    if (e->m_status == NonExistent || e->m_method == QFSWatchMethod
            || e->m_method == INotifyMethod)
        removeEntry(nullptr, e->parentDirectory(), e);
    stopPolling(e);
}

void VDirWatchPrivate::leaveTree(Entry *e)
{
    Q_ASSERT(m_delayRemove); // entries below are only marked for removal: callers hold pointers
    auto dropTreeClients = [this](Entry *x) {
        QList<VDirWatch *> followers;
        for (Client &c : x->m_clients) {
            if (c.fromTree) {
                c.count = 1;
                followers.append(c.watch);
            }
        }
        for (VDirWatch *w : std::as_const(followers))
            removeEntry(w, x, nullptr);
    };
    // What lay below went with it (moved out, or deleted before its own event came), or lies
    // in the object that replaced it now, unseen by watches set up after it was made: look at
    // each now, so that its clients hear of it and its kernel watches follow.
    const QString prefix = e->path == QLatin1String("/") ? e->path : e->path + QLatin1Char('/');
    QList<Entry *> below;
    for (auto it = m_entries.lower_bound(prefix);
            it != m_entries.end() && it->first.startsWith(prefix); ++it) {
        if (it->second.isValid())
            below.append(&it->second);
    }
    for (Entry *c : std::as_const(below)) {
        if (!c->isValid())
            continue;
        m_statEngine->lookNow(c);
        const int result = scanEntry(c);
        if (result != NoChange)
            emitEvent(c, result);
        if (c->m_status == NonExistent)
            dropTreeClients(c);
        if (c->isValid() && c->m_status == Normal && c->m_method == INotifyMethod
                && !(result & Deleted)) {
            // Its kernel watch was set up on what had the name before (perhaps under the same
            // inode number, moved away since): set it up on what has it now.
            if (c->m_isDir && c->m_wd >= 0)
                forgetForm(c);
            releaseKernelWatch(c);
            settleINotify(c, Created);
        } else if (c->isValid() && result != NoChange) {
            settle(c, result);
        }
    }
    if (e->m_status == NonExistent)
        dropTreeClients(e);
}

void VDirWatchPrivate::settle(Entry *e, int result)
{
    if (e->m_method == INotifyMethod) {
        settleINotify(e, result);
        return;
    }
    if (e->m_method == QFSWatchMethod && result == Deleted) {
        removeWatch(e); // moved away with its directory, Qt's watcher still follows it
        waitInParent(e);
    } else if (e->m_method == QFSWatchMethod && result == Created) {
        addWatch(e);
    }
    followIfGrown(e);
}

void VDirWatchPrivate::removeEntries(VDirWatch *watch)
{
    QStringList paths;
    for (auto &item : m_entries) {
        if (Client *c = item.second.client(watch)) {
            c->count = 1;
            paths.append(item.second.path);
        }
    }
    for (const QString &path : std::as_const(paths))
        removeEntry(watch, path, nullptr);
    m_statEngine->relax();
}

int VDirWatchPrivate::scanEntry(Entry *e)
{
    if (e->m_method == NoMethod)
        return NoChange;
    if (e->m_method == StatMethod && !m_statEngine->due(e))
        return NoChange;

    struct stat buf;
    bool dangling = false;
    if (!lookAt(e->path, &buf, &dangling)) {
        const bool reported = e->m_ctime != -1;
        e->recordMissing();
        return reported ? Deleted : NoChange;
    }

    if (e->m_status == NonExistent) {
        e->record(buf, dangling);
        takeType(e, buf);
        if (verbose())
            qCDebug(lcTesselDirWatch)
                    << "Setting status to Normal for just created" << e << e->path;
        removeEntry(nullptr, e->parentDirectory(), e);
        return Created;
    }

    if (verbose()) {
        qCDebug(lcTesselDirWatch)
                << e->path << "e->m_ctime=" << e->m_ctime
                << QDateTime::fromSecsSinceEpoch(e->m_ctime).toString(QStringLiteral("HH:mm:ss"))
                << "stat_buf.st_ctime=" << qint64(buf.st_ctime)
                << "stat_buf.st_mtime=" << qint64(buf.st_mtime) << "e->m_nlink=" << e->m_nlink
                << "stat_buf.st_nlink=" << quint64(buf.st_nlink) << "e->m_ino=" << e->m_ino
                << "stat_buf.st_ino=" << quint64(buf.st_ino);
    }
    if (e->m_ctime == -1) { // stopped: what changes meanwhile is not reported later
        e->m_mtimeNs = mtimeNs(buf);
        return NoChange;
    }
    // A new object may get the inode number of the one just removed: a new type tells.
    struct stat lbuf;
    const bool otherType = S_ISDIR(buf.st_mode) != e->m_isDir
            && !(::lstat(QFile::encodeName(e->path).constData(), &lbuf) == 0
                    && S_ISLNK(lbuf.st_mode));
    if (buf.st_ino == e->m_ino && dangling == e->m_dangling && !otherType) {
        if (changeNs(buf) == e->m_changeNs && buf.st_nlink == e->m_nlink
                && buf.st_size == e->m_size)
            return NoChange;
        e->record(buf, dangling);
        return Changed;
    }
    // A link whose target came or went is still the same link.
    const bool sameLink = dangling != e->m_dangling
            && (dangling
                    || (::lstat(QFile::encodeName(e->path).constData(), &lbuf) == 0
                            && S_ISLNK(lbuf.st_mode)));
    e->record(buf, dangling);
    if (sameLink)
        return Changed;
    // The path names another directory now: its old kernel watch no longer stands for it.
    if (e->m_isDir && e->m_wd >= 0)
        forgetForm(e);
    removeWatch(e);
    takeType(e, buf);
    addWatch(e);
    return Deleted | Created;
}

void VDirWatchPrivate::takeType(Entry *e, const struct stat &buf)
{
    // A path that appeared (or was replaced) may be of another type than was asked for: watch
    // what is there. A link keeps the type it was added as.
    struct stat lbuf;
    if (::lstat(QFile::encodeName(e->path).constData(), &lbuf) == 0 && S_ISLNK(lbuf.st_mode))
        return;
    e->m_isDir = S_ISDIR(buf.st_mode);
}

void VDirWatchPrivate::emitEvent(Entry *e, int event)
{
    if (verbose())
        qCDebug(lcTesselDirWatch) << event << e->path << e->m_clients.size() << "clients";
    if (event == NoChange)
        return;
    const QString path = e->path;
    for (const Client &c : std::as_const(e->m_clients)) {
        if (!c.watch || c.count == 0 || c.stopped)
            continue;
        postEvent(c.watch, event, path);
    }
}

void VDirWatchPrivate::postEvent(VDirWatch *w, int event, const QString &path)
{
    // Delivered after the scan has returned, so that slots may change the registry freely: by
    // a kernel batch straight after it, otherwise from the event loop.
    m_outbox.append(DeferredEvent { QPointer<VDirWatch>(w), event, path });
    if (!m_outboxTimer.isActive())
        m_outboxTimer.start();
}

void VDirWatchPrivate::flushOutbox()
{
    m_outboxTimer.stop(); // a batch that delivers itself costs the event loop no extra turn
    deliver(std::exchange(m_outbox, QList<DeferredEvent>())); // may delete this registry
}

void VDirWatchPrivate::deliver(const QList<DeferredEvent> &events)
{
    // Runs when the registry is done with its work: a slot may add or remove paths, destroy
    // watches or even the registry (with the thread's last watch); only the list is used here.
    for (const DeferredEvent &d : events) {
        if (d.watch && (d.event & Deleted))
            d.watch->setDeleted(d.path);
        // The watch is tested anew before each signal: the slot for deleted may have destroyed it,
        // which leaves the QPointer null.
        if (d.watch && (d.event & Created))
            d.watch->setCreated(d.path);
        if (d.watch && (d.event & Changed))
            d.watch->setDirty(d.path);
    }
}

// Marks the clients of one watch, or of all when watch is null, as stopped. The entry and its
// kernel or Qt watch stay in place; emitEvent() passes over stopped clients.
bool VDirWatchPrivate::stopEntryScan(VDirWatch *watch, Entry *e)
{
    int stillWatching = 0;
    for (Client &c : e->m_clients) {
        if (!watch || c.watch == watch)
            c.stopped = true;
        else if (!c.stopped)
            stillWatching += c.count;
    }
    qCDebug(lcTesselDirWatch) << (watch ? watch->objectName() : QStringLiteral("all"))
                              << "stopped scanning" << e->path << "(now" << stillWatching
                              << "watchers)";
    if (stillWatching == 0)
        e->m_ctime = -1; // changes made while nobody watches are not reported later
    return true;
}

bool VDirWatchPrivate::restartEntryScan(VDirWatch *watch, Entry *e, bool notify)
{
    if (e->m_clients.isEmpty())
        return false;
    int wasWatching = 0;
    int newWatching = 0;
    for (Client &c : e->m_clients) {
        if (!c.stopped) {
            wasWatching += c.count;
        } else if (!watch || c.watch == watch) {
            c.stopped = false;
            newWatching += c.count;
        }
    }
    if (newWatching == 0)
        return false;
    qCDebug(lcTesselDirWatch) << (watch ? watch->objectName() : QStringLiteral("all"))
                              << "restarted scanning" << e->path << "(now"
                              << wasWatching + newWatching << "watchers)";

    int result = NoChange;
    if (wasWatching == 0) {
        if (!notify) {
            const EntryStatus before = e->m_status;
            struct stat buf;
            bool dangling = false;
            if (!lookAt(e->path, &buf, &dangling)) {
                e->recordMissing();
                if (verbose())
                    qCDebug(lcTesselDirWatch) << "Setting status to NonExistent for" << e->path;
                // Without this a path deleted while stopped would wait nowhere.
                if (e->m_method == INotifyMethod)
                    removeWatch(e);
                waitInParent(e);
            } else {
                e->record(buf, dangling);
                if (verbose())
                    qCDebug(lcTesselDirWatch) << "Setting status to Normal for" << e->path;
                removeEntry(nullptr, e->parentDirectory(), e);
                // A path that appeared while stopped must be watched itself from now on.
                if (before == NonExistent
                        && (e->m_method == QFSWatchMethod || e->m_method == INotifyMethod))
                    addWatch(e);
            }
        }
        m_statEngine->lookNow(e);
        result = scanEntry(e);
    }
    emitEvent(e, result);
    return true;
}

void VDirWatchPrivate::setupStat(Entry *e)
{
    m_statEngine->addWatch(e);
    e->m_method = StatMethod;
}

void VDirWatchPrivate::stopPolling(Entry *e)
{
    if (e->m_method != StatMethod)
        return;
    m_statEngine->removeWatch(e);
    e->m_method = NoMethod;
}

void VDirWatchPrivate::slotRescan()
{
    if (verbose())
        qCDebug(lcTesselDirWatch) << "";
    // Entries are not erased during the pass (std::map iterators survive insertions).
    m_delayRemove = true;
    for (auto &item : m_entries) {
        Entry *e = &item.second;
        if (!e->isValid())
            continue;
        // Kernel events report inotify entries; a pass only looks for those that wait.
        const bool inotify = e->m_method == INotifyMethod;
        if (inotify && e->m_status == Normal && e->m_wd >= 0)
            continue;
        const int result = scanEntry(e);
        if (verbose())
            qCDebug(lcTesselDirWatch) << "scanEntry for" << e->path << "says" << result;
        if (result != NoChange)
            emitEvent(e, result);
        if (result & Deleted) {
            leaveTree(e);
            if (!e->isValid())
                continue;
        }
        if (inotify) {
            settleINotify(e, result);
            continue;
        }
        if (result == Created && e->m_method == QFSWatchMethod)
            addWatch(e);
        else if (result == Deleted)
            waitInParent(e);
        followIfGrown(e);
    }
    QTimer::singleShot(0, this, &VDirWatchPrivate::slotRemoveDelayed);
}

void VDirWatchPrivate::engineChanged(const QString &path)
{
    fswEventReceived(path);
}

void VDirWatchPrivate::engineRescan()
{
    slotRescan();
}

void VDirWatchPrivate::engineWatchLost(
        const QString &path, const char *backEnd, const QString &reason)
{
    Entry *e = entry(path);
    if (!e)
        return;
    reportRefusal(backEnd, path, reason);
    setupStat(e); // never leave a path unwatched
}

bool VDirWatchPrivate::engineHasEntry(VDirWatch::Method method, const QString &path, bool existing)
{
    const Entry *e = entry(path);
    return e && e->m_method == EntryMethod(method) && (!existing || e->m_status == Normal);
}

void VDirWatchPrivate::slotRemoveDelayed()
{
    m_delayRemove = false;
    // One at a time: each removal may remove further entries, some of them in the set.
    while (!m_pendingRemovals.isEmpty())
        removeEntry(nullptr, *m_pendingRemovals.begin(), nullptr);
}

void VDirWatchPrivate::statistics(QDebug &debug)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote();
    debug << "Entries watched:";
    if (m_entries.empty()) {
        debug << "\n  None.";
        return;
    }
    for (auto &item : m_entries) {
        Entry &e = item.second;
        debug << "\n  [ Entry for " << e.path << ", " << (e.m_isDir ? "dir" : "file");
        if (e.m_status == NonExistent)
            debug << ", non-existent";
        debug << ", using " << methodName(e.m_method) << ", has " << e.m_clients.size()
              << " clients";
        if (!e.m_subEntries.isEmpty()) {
            debug << ", nonexistent subentries:";
            for (const Entry *s : std::as_const(e.m_subEntries))
                debug << " " << static_cast<const void *>(s) << " " << s->path;
        }
        debug << "]";
        for (const Client &c : std::as_const(e.m_clients)) {
            debug << "\n    by " << (c.watch ? c.watch->objectName() : QString()) << " (" << c.count
                  << " times)";
            if (c.stopped)
                debug << ", stopped";
        }
        if (!e.m_subEntries.isEmpty()) {
            debug << "\n    dependent entries:";
            // Entries listed here should all be missing paths: scanEntry() takes one out as soon
            // as it sees the path exist. One that exists points to a registry out of step, hence
            // the loud text.
            for (const Entry *s : std::as_const(e.m_subEntries)) {
                debug << "\n      " << static_cast<const void *>(s) << " " << s->path << " "
                      << (s->m_status == NonExistent ? "NonExistent" : "EXISTS this is an ERROR!");
            }
        }
    }
}

int vDirWatchEntryInterval(const QString &path)
{
    VDirWatchPrivate *d = currentRegistry();
    VDirWatchPrivate::Entry *e = d ? d->entry(path) : nullptr;
    return e && e->m_method == VDirWatchPrivate::StatMethod ? d->m_statEngine->interval(e) : -1;
}

int vDirWatchTimerInterval()
{
    VDirWatchPrivate *d = currentRegistry();
    return d ? d->m_statEngine->timerInterval() : -1;
}

// Has no effect in a thread without a registry, so a watch must exist first. Clearing the flag
// lets the new limit be reported again.
void vDirWatchSetKernelWatchLimit(int limit)
{
    VDirWatchPrivate *d = currentRegistry();
    if (!d)
        return;
    d->m_kernelWatchLimit = limit;
    d->m_watchLimitReported = false;
}

void vDirWatchSetINotifyReadLimit(int events)
{
    if (VDirWatchPrivate *d = currentRegistry())
        d->m_inotifyReadLimit = events;
}

int vDirWatchKernelWatchCount()
{
    VDirWatchPrivate *d = currentRegistry();
    return d ? int(d->m_kernelWatches.size()) : 0;
}

// ---- VDirWatch

namespace {
// Made on the first call of self(), so it belongs to the registry of the thread that makes that
// call.
Q_GLOBAL_STATIC(VDirWatch, s_self)
}

VDirWatch::VDirWatch(QObject *parent) : QObject(parent), d(registryForCurrentThread())
{
    d->m_watches.append(this);
    setObjectName(QStringLiteral("VDirWatch-%1").arg(s_watchCounter.fetch_add(1)));
}

VDirWatch::~VDirWatch()
{
    if (!d)
        return;
    // The thread's last watch takes the whole registry with it: taking its paths out of
    // QFileSystemWatcher one by one first would cost time quadratic in their number.
    const bool last =
            d->m_watches.size() == 1 && d->m_watches.constFirst() == this && currentRegistry() == d;
    // Paths must be given up while the registry still exists, since detach() may delete it.
    if (!last)
        d->removeEntries(this);
    d->detach(this);
}

// Null once the global object has been destroyed at program exit, so code that runs that late must
// test the result.
VDirWatch *VDirWatch::self()
{
    return s_self.isDestroyed() ? nullptr : s_self();
}

// Also asks for a registry in the calling thread, and creates neither that nor the global watch.
bool VDirWatch::exists()
{
    return s_self.exists() && currentRegistry() != nullptr;
}

void VDirWatch::addDir(const QString &path, WatchModes watchModes)
{
    if (VNetworkMounts::self()->isOptionEnabledForPath(
                path, VNetworkMounts::VDirWatchDontAddWatches))
        return;
    if (d)
        d->addEntry(this, path, nullptr, true, watchModes);
}

void VDirWatch::addFile(const QString &file)
{
    if (VNetworkMounts::self()->isOptionEnabledForPath(
                file, VNetworkMounts::VDirWatchDontAddWatches))
        return;
    if (d)
        d->addEntry(this, file, nullptr, false);
}

void VDirWatch::removeDir(const QString &path)
{
    if (d)
        d->removeEntry(this, path, nullptr);
}

void VDirWatch::removeFile(const QString &file)
{
    if (d)
        d->removeEntry(this, file, nullptr);
}

// The time the registry last recorded, without looking at the disk; an invalid QDateTime when the
// path has no entry.
QDateTime VDirWatch::ctime(const QString &path) const
{
    VDirWatchPrivate::Entry *e = d ? d->entry(path) : nullptr;
    return e ? QDateTime::fromSecsSinceEpoch(e->m_ctime) : QDateTime();
}

// True for a path this watch added, also while it is stopped. A parent that is present only
// because a missing path waits in it has no client and gives false.
bool VDirWatch::contains(const QString &path) const
{
    VDirWatchPrivate::Entry *e = d ? d->entry(path) : nullptr;
    return e && e->client(this);
}

bool VDirWatch::stopDirScan(const QString &path)
{
    VDirWatchPrivate::Entry *e = d ? d->entry(path) : nullptr;
    return e && e->m_isDir && d->stopEntryScan(this, e);
}

bool VDirWatch::restartDirScan(const QString &path)
{
    VDirWatchPrivate::Entry *e = d ? d->entry(path) : nullptr;
    return e && e->m_isDir && d->restartEntryScan(this, e, false);
}

void VDirWatch::stopScan()
{
    if (!d)
        return;
    for (auto &item : d->m_entries)
        d->stopEntryScan(this, &item.second);
    // Paths added from now on start out stopped. The flag belongs to the registry, so the watches
    // of one thread share it.
    d->m_stopped = true;
}

void VDirWatch::startScan(bool notify, bool includeStopped)
{
    Q_UNUSED(includeStopped)
    if (!d)
        return;
    d->m_stopped = false;
    // Restarting may remove entries (a waiting room that is no longer needed): walk a snapshot.
    QStringList paths;
    paths.reserve(int(d->m_entries.size()));
    for (const auto &item : d->m_entries)
        paths.append(item.first);
    for (const QString &path : std::as_const(paths)) {
        if (!d)
            return;
        // Looked up again by path, since an earlier restart in this loop may have erased the
        // entry.
        if (VDirWatchPrivate::Entry *e = d->entry(path))
            d->restartEntryScan(this, e, notify);
    }
}

bool VDirWatch::isStopped() const
{
    return d && d->m_stopped;
}

// The method the registry prefers for local paths, after any fallback in its constructor. A single
// path may use another one.
VDirWatch::Method VDirWatch::internalMethod() const
{
    return d ? d->m_preferredMethod : QFSWatch;
}

int VDirWatch::pathCount() const
{
    if (!d)
        return 0;
    int n = 0;
    for (auto &item : d->m_entries) {
        if (item.second.client(this))
            ++n;
    }
    return n;
}

void VDirWatch::setCreated(const QString &path)
{
    qCDebug(lcTesselDirWatch) << objectName() << "emitting created" << path;
    Q_EMIT created(path);
}

void VDirWatch::setDirty(const QString &path)
{
    Q_EMIT dirty(path);
}

void VDirWatch::setDeleted(const QString &path)
{
    qCDebug(lcTesselDirWatch) << objectName() << "emitting deleted" << path;
    Q_EMIT deleted(path);
}

bool VDirWatch::event(QEvent *event)
{
    // Qt sends this event in the old thread before the move, so the old registry is still used by
    // its own thread here. The paths are given up and not carried over: the watch starts empty in
    // its new thread.
    if (event->type() == QEvent::ThreadChange) {
        qCCritical(lcTesselDirWatch)
                << "VDirwatch is moving its thread. This is not supported at this time; your "
                   "watch will not watch anything anymore!"
                << "Create and use watches on the correct thread"
                << "Watch:" << this;
        if (d) {
            d->removeEntries(this);
            d->detach(this);
        }
        // Posted now, run by the new thread once the move is complete.
        QMetaObject::invokeMethod(
                this,
                [this] {
                    // Set when the object was moved twice before its event loop ran: two of these
                    // calls are then waiting, the first one registers the watch and the second
                    // must not do so again.
                    if (d)
                        return;
                    d = registryForCurrentThread();
                    d->m_watches.append(this);
                },
                Qt::QueuedConnection);
    }
    return QObject::event(event);
}

// Prints the whole registry of the calling thread, whichever watch is given.
QDebug operator<<(QDebug debug, const VDirWatch &watch)
{
    Q_UNUSED(watch)
    VDirWatchPrivate *d = currentRegistry();
    if (!d) {
        QDebugStateSaver saver(debug);
        debug.noquote() << "VDirWatch not used";
        return debug;
    }
    d->statistics(debug);
    return debug;
}
