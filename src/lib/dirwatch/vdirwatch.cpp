// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vdirwatch.h"
#include "vdirwatch_p.h"
#include "vfilesystemtype.h"
#include "vnetworkmounts.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfilesystemwatcher.h>
#include <QtCore/qthreadstorage.h>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>

namespace {

// Constructed when the library is loaded; deletes each thread's registry when its thread ends.
QThreadStorage<VDirWatchPrivate *> s_registries;

std::atomic<int> s_watchCounter { 1 };
std::atomic<bool> s_verbose { false };

constexpr int MaxFreq = 3600000;

bool verbose()
{
    return vDirWatchVerbose();
}

VDirWatchPrivate *currentRegistry()
{
    return s_registries.hasLocalData() ? s_registries.localData() : nullptr;
}

VDirWatchPrivate *registryForCurrentThread()
{
    VDirWatchPrivate *d = currentRegistry();
    if (!d) {
        d = new VDirWatchPrivate;
        s_registries.setLocalData(d);
    }
    return d;
}

// A non-positive or unparsable interval would make the poll timer spin; use the default instead.
int intervalFromEnvironment(const char *name, int defaultValue)
{
    if (!qEnvironmentVariableIsSet(name))
        return defaultValue;
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : defaultValue;
}

VDirWatch::Method methodFromEnvironment(const char *name, const char *defaultValue)
{
    const QByteArray value =
            qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray(defaultValue);
    return value == "Stat" ? VDirWatch::Stat : VDirWatch::QFSWatch;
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

bool isIgnoredPath(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String("/dev"))
        return true;
    return path.startsWith(QLatin1String("/dev/")) && !path.startsWith(QLatin1String("/dev/."))
            && !path.startsWith(QLatin1String("/dev/shm"));
}

QString withoutTrailingSlash(const QString &path)
{
    if (path.length() > 1 && path.endsWith(QLatin1Char('/')))
        return path.left(path.length() - 1);
    return path;
}

bool statPath(const QString &path, struct stat *buf)
{
    return ::stat(QFile::encodeName(path).constData(), buf) == 0;
}

} // namespace

bool vDirWatchVerbose()
{
    return s_verbose.load(std::memory_order_relaxed);
}

// ---- Entry

QString VDirWatchPrivate::Entry::parentDirectory() const
{
    return QDir::cleanPath(path + QStringLiteral("/.."));
}

VDirWatchPrivate::Client *VDirWatchPrivate::Entry::client(const VDirWatch *watch)
{
    for (Client &c : m_clients) {
        if (c.watch == watch)
            return &c;
    }
    return nullptr;
}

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

    timer.setObjectName(QStringLiteral("VDirWatchPrivate::timer"));
    connect(&timer, &QTimer::timeout, this, &VDirWatchPrivate::slotRescan);

    m_pollInterval = intervalFromEnvironment("VDIRWATCH_POLLINTERVAL", 500);
    m_nfsPollInterval = intervalFromEnvironment("VDIRWATCH_NFSPOLLINTERVAL", 5000);
    m_preferredMethod = methodFromEnvironment("VDIRWATCH_METHOD", "inotify");
    m_nfsPreferredMethod = methodFromEnvironment("VDIRWATCH_NFSMETHOD", "Stat");

    qCDebug(lcTesselDirWatch) << "Available methods: "
                              << QList<QByteArray> { "Stat", "QFileSystemWatcher" }
                              << "preferred=" << methodName(m_preferredMethod);
}

VDirWatchPrivate::~VDirWatchPrivate()
{
    timer.stop();
    for (auto &item : m_entries) {
        for (const Client &c : std::as_const(item.second.m_clients)) {
            if (c.watch)
                c.watch->d = nullptr;
        }
    }
    for (VDirWatch *w : std::as_const(m_watches))
        w->d = nullptr;
    delete fsWatcher;
}

void VDirWatchPrivate::detach(VDirWatch *watch)
{
    watch->d = nullptr;
    m_watches.removeAll(watch);
    // The registry of another thread dies with that thread instead.
    if (m_watches.isEmpty() && currentRegistry() == this)
        s_registries.setLocalData(nullptr); // deletes this
}

VDirWatchPrivate::Entry *VDirWatchPrivate::entry(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    const auto it = m_entries.find(withoutTrailingSlash(path));
    return it == m_entries.end() ? nullptr : &it->second;
}

void VDirWatchPrivate::addEntry(VDirWatch *watch, const QString &givenPath, Entry *subEntry,
        bool isDir, VDirWatch::WatchModes watchModes)
{
    if (givenPath.startsWith(QLatin1String(":/"))) {
        qCWarning(lcTesselDirWatch) << "Cannot watch QRC-like path" << givenPath;
        return;
    }
    if (isIgnoredPath(givenPath))
        return;
    const QString path = withoutTrailingSlash(givenPath);

    auto addClient = [this, watch](Entry &e) {
        if (!watch)
            return;
        if (Client *c = e.client(watch))
            ++c->count;
        else
            e.m_clients.append(Client { watch, 1, m_stopped });
    };

    const auto it = m_entries.find(path);
    if (it != m_entries.end()) {
        Entry &e = it->second;
        if (subEntry) {
            e.m_subEntries.append(subEntry);
            if (verbose())
                qCDebug(lcTesselDirWatch)
                        << "Added already watched Entry" << path << "(for" << subEntry->path << ")";
        } else {
            addClient(e);
            if (verbose())
                qCDebug(lcTesselDirWatch)
                        << "Added already watched Entry" << path << "(now" << e.clientCount()
                        << "clients)"
                        << QStringLiteral("[%1]").arg(watch ? watch->objectName() : QString());
        }
        return;
    }

    struct stat buf;
    const bool exists = statPath(path, &buf);
    Entry &e = m_entries[path]; // std::map: the address stays put while the entry lives
    e.path = path;
    if (!exists) {
        e.m_isDir = isDir;
        e.m_ctime = -1;
        e.m_nlink = 0;
        e.m_status = NonExistent;
        e.m_ino = 0;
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
        if (!e.m_isDir && watchModes != VDirWatch::DirectoryOnly) {
            qCWarning(lcTessel) << "VDirWatch:" << path
                                << "is a file. You can't use recursive or watchFiles options";
            watchModes = VDirWatch::DirectoryOnly;
        }
        e.m_ctime = buf.st_ctime;
        e.m_nlink = buf.st_nlink;
        e.m_status = Normal;
        e.m_ino = buf.st_ino;
    }
    if (subEntry)
        e.m_subEntries.append(subEntry);
    else
        addClient(e);
    e.m_method = NoMethod;
    e.m_msecToScan = 0;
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
    ++m_addDepth;
    if (exists && e.m_isDir && watchModes != VDirWatch::DirectoryOnly) {
        QDir::Filters filters = QDir::NoDotAndDotDot;
        if (watchModes & VDirWatch::IncludeFiles)
            filters |= QDir::Files;
        if (watchModes & VDirWatch::IncludeSubdirectories)
            filters |= QDir::Dirs;
        const QFileInfoList children = QDir(path).entryInfoList(filters, QDir::NoSort);
        for (const QFileInfo &child : children) {
            const bool childIsDir = child.isDir() && !child.isSymLink();
            addEntry(watch, child.absoluteFilePath(), nullptr, childIsDir,
                    childIsDir ? watchModes : VDirWatch::WatchModes());
        }
    }
    addWatch(&e);
    if (--m_addDepth == 0 && !m_pendingWatches.isEmpty()) {
        const QStringList paths = std::exchange(m_pendingWatches, QStringList());
        fswAddPaths(paths);
    }
}

void VDirWatchPrivate::removeEntry(VDirWatch *watch, const QString &path, Entry *subEntry)
{
    qCDebug(lcTesselDirWatch) << "path=" << path << "sub_entry:" << subEntry;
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

    if (e->m_status == Normal)
        removeWatch(e);
    // A waiting entry sits in its parent under the same rule by which it was registered there;
    // a QFSWatch entry is taken out even when it looks Normal, so no dangling pointer is left.
    if (e->m_status == NonExistent || e->m_method == QFSWatchMethod)
        removeEntry(nullptr, e->parentDirectory(), e);
    setStatEntry(e, false);
    if (verbose()) {
        qCDebug(lcTesselDirWatch).nospace()
                << "Removed " << (e->m_isDir ? "Dir " : "File ") << e->path << " for "
                << (subEntry ? subEntry->path : QString()) << " ["
                << (watch ? watch->objectName() : QString()) << "]";
    }
    m_entries.erase(QString(e->path));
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

    // Computed from every Stat entry that stays, including those shared with other watches:
    // leaving them out would let a shared entry be polled only once an hour.
    int minFreq = MaxFreq;
    for (const auto &item : m_entries) {
        if (item.second.m_method == StatMethod)
            minFreq = std::min(minFreq, item.second.m_freq);
    }
    if (m_globalFreq < minFreq) {
        m_globalFreq = minFreq;
        if (timer.isActive())
            timer.start(m_globalFreq);
        qCDebug(lcTesselDirWatch) << "Poll Freq now" << m_globalFreq << "msec";
    }
}

int VDirWatchPrivate::scanEntry(Entry *e)
{
    if (e->m_method == NoMethod)
        return NoChange;
    if (e->m_method == StatMethod) {
        e->m_msecToScan -= m_globalFreq;
        if (e->m_msecToScan > 0)
            return NoChange;
        e->m_msecToScan += e->m_freq;
    }

    struct stat buf;
    if (!statPath(e->path, &buf)) {
        e->m_ino = 0;
        e->m_nlink = 0;
        e->m_status = NonExistent;
        if (e->m_ctime == -1)
            return NoChange;
        e->m_ctime = -1;
        return Deleted;
    }

    if (e->m_status == NonExistent) {
        e->m_status = Normal;
        e->m_ctime = std::max<qint64>(buf.st_ctime, buf.st_mtime);
        e->m_ino = buf.st_ino;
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
    if (e->m_ctime == -1)
        return NoChange;
    const qint64 t = std::max<qint64>(buf.st_ctime, buf.st_mtime);
    if (t == e->m_ctime && buf.st_ino == e->m_ino) {
        if (buf.st_nlink == e->m_nlink)
            return NoChange;
        e->m_nlink = buf.st_nlink;
        return Changed;
    }
    e->m_ctime = t;
    e->m_nlink = buf.st_nlink;
    if (buf.st_ino == e->m_ino)
        return Changed;
    removeWatch(e);
    addWatch(e);
    e->m_ino = buf.st_ino;
    return Deleted | Created;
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
        // Queued: slots run after the scan has returned and may change the registry freely.
        VDirWatch *w = c.watch;
        if (event & Deleted)
            QMetaObject::invokeMethod(
                    w, [w, path] { w->setDeleted(path); }, Qt::QueuedConnection);
        if (event & Created)
            QMetaObject::invokeMethod(
                    w, [w, path] { w->setCreated(path); }, Qt::QueuedConnection);
        if (event & Changed)
            QMetaObject::invokeMethod(
                    w, [w, path] { w->setDirty(path); }, Qt::QueuedConnection);
    }
}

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
            if (!statPath(e->path, &buf)) {
                e->m_ctime = -1;
                e->m_nlink = 0;
                e->m_status = NonExistent;
                if (verbose())
                    qCDebug(lcTesselDirWatch) << "Setting status to NonExistent for" << e->path;
                // Without this a path deleted while stopped would wait nowhere.
                waitInParent(e);
            } else {
                e->m_status = Normal;
                e->m_ctime = std::max<qint64>(buf.st_ctime, buf.st_mtime);
                e->m_nlink = buf.st_nlink;
                e->m_ino = buf.st_ino;
                if (verbose())
                    qCDebug(lcTesselDirWatch) << "Setting status to Normal for" << e->path;
                removeEntry(nullptr, e->parentDirectory(), e);
                // A path that appeared while stopped must be watched itself from now on.
                if (before == NonExistent && e->m_method == QFSWatchMethod)
                    addWatch(e);
            }
        }
        e->m_msecToScan = 0;
        result = scanEntry(e);
    }
    emitEvent(e, result);
    return true;
}

void VDirWatchPrivate::setStatEntry(Entry *e, bool stat)
{
    if ((e->m_method == StatMethod) == stat)
        return;
    if (stat) {
        e->m_method = StatMethod;
        if (m_statEntryCount++ == 0) {
            timer.start(m_globalFreq);
            qCDebug(lcTesselDirWatch) << " Started Polling Timer, freq " << m_globalFreq;
        }
    } else {
        e->m_method = NoMethod;
        if (--m_statEntryCount == 0) {
            timer.stop();
            qCDebug(lcTesselDirWatch) << " Stopped Polling Timer";
        }
    }
}

void VDirWatchPrivate::setupStat(Entry *e)
{
    const bool nfs = VFileSystemType::fileSystemType(e->path) == VFileSystemType::Nfs;
    adoptFreq(e, nfs ? m_nfsPollInterval : m_pollInterval);
    setStatEntry(e, true);
    qCDebug(lcTesselDirWatch) << " Setup Stat (freq " << e->m_freq << ") for " << e->path;
}

void VDirWatchPrivate::adoptFreq(Entry *e, int freq)
{
    e->m_freq = freq;
    if (freq < m_globalFreq) {
        m_globalFreq = freq;
        if (timer.isActive())
            timer.start(m_globalFreq);
        qCDebug(lcTesselDirWatch) << "Global Poll Freq is now" << freq << "msec";
    }
}

void VDirWatchPrivate::slotRescan()
{
    if (verbose())
        qCDebug(lcTesselDirWatch) << "";
    const bool wasActive = timer.isActive();
    timer.stop();
    // Entries are not erased during the pass (std::map iterators survive insertions).
    m_delayRemove = true;
    for (auto &item : m_entries) {
        Entry *e = &item.second;
        if (!e->isValid())
            continue;
        const int result = scanEntry(e);
        if (verbose())
            qCDebug(lcTesselDirWatch) << "scanEntry for" << e->path << "says" << result;
        if (result == Created && e->m_method == QFSWatchMethod)
            addWatch(e);
        else if (result == Deleted)
            waitInParent(e);
        if (result != NoChange)
            emitEvent(e, result);
    }
    if (wasActive)
        timer.start(m_globalFreq);
    QTimer::singleShot(0, this, &VDirWatchPrivate::slotRemoveDelayed);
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
    return e && e->m_method == VDirWatchPrivate::StatMethod ? e->m_freq : -1;
}

int vDirWatchTimerInterval()
{
    VDirWatchPrivate *d = currentRegistry();
    return d && d->timer.isActive() ? d->timer.interval() : -1;
}

// ---- VDirWatch

namespace {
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
    if (!last)
        d->removeEntries(this);
    d->detach(this);
}

VDirWatch *VDirWatch::self()
{
    return s_self.isDestroyed() ? nullptr : s_self();
}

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

QDateTime VDirWatch::ctime(const QString &path) const
{
    VDirWatchPrivate::Entry *e = d ? d->entry(path) : nullptr;
    return e ? QDateTime::fromSecsSinceEpoch(e->m_ctime) : QDateTime();
}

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
        if (VDirWatchPrivate::Entry *e = d->entry(path))
            d->restartEntryScan(this, e, notify);
    }
}

bool VDirWatch::isStopped() const
{
    return d && d->m_stopped;
}

VDirWatch::Method VDirWatch::internalMethod() const
{
    return d && d->m_preferredMethod == Stat ? Stat : QFSWatch;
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
                    if (d)
                        return;
                    d = registryForCurrentThread();
                    d->m_watches.append(this);
                },
                Qt::QueuedConnection);
    }
    return QObject::event(event);
}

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
