// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vnetworkmounts.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qcoreevent.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qhash.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qmutex.h>
#include <QtCore/qsettings.h>
#include <QtCore/qstandardpaths.h>

namespace {

// Keeps lists of path prefixes and a few switches in an INI file, and answers from them whether a
// path is slow and where a configured symbolic link leads. Queries copy a list under the settings
// mutex, release it, and then match prefixes on the copy. Resolved links go into a separate cache
// with its own mutex, and the two mutexes are not held together. Changing or syncing the lists
// leaves that cache alone, so paths already resolved keep their old answer until clearCache() is
// called.
const VNetworkMounts::VNetworkMountsType listTypes[] = { VNetworkMounts::NfsPaths,
    VNetworkMounts::SmbPaths, VNetworkMounts::SymlinkDirectory,
    VNetworkMounts::SymlinkToNetworkMount };

// The enumerator's own name serves as the key in the file, so renaming an enumerator would orphan
// the values users have stored.
QString optionKey(VNetworkMounts::VNetworkMountOption option)
{
    return QString::fromLatin1(
            QMetaEnum::fromType<VNetworkMounts::VNetworkMountOption>().valueToKey(option));
}

QString typeKey(VNetworkMounts::VNetworkMountsType type)
{
    return QString::fromLatin1(
            QMetaEnum::fromType<VNetworkMounts::VNetworkMountsType>().valueToKey(type));
}

QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Returns whether anything changed.
bool addTrailingSlashes(QStringList &paths)
{
    bool changed = false;
    for (QString &p : paths) {
        if (!p.isEmpty() && !p.endsWith(QLatin1Char('/'))) {
            p += QLatin1Char('/');
            changed = true;
        }
    }
    return changed;
}

// Empty elements are skipped: one stray empty entry (a trailing comma in the file) must not
// hide every prefix after it.
QString matchingPath(const QString &path, const QStringList &list)
{
    if (list.isEmpty())
        return QString();
    // With the slash added, the prefix "/net/" matches "/net" and "/net/a" but not "/network". The
    // first match in list order wins, not the longest.
    const QString p = withSlash(path);
    for (const QString &e : list) {
        if (!e.isEmpty() && p.startsWith(e))
            return e;
    }
    return QString();
}

struct CanonicalPathCache
{
    QMutex mutex;
    QHash<QString, QString> paths;

    bool lookup(const QString &key, QString *value)
    {
        QMutexLocker locker(&mutex);
        const auto it = paths.constFind(key);
        // An empty stored value counts as a miss, so such a path is resolved again on the next
        // call.
        if (it == paths.constEnd() || it->isEmpty())
            return false;
        *value = *it;
        return true;
    }
    void insert(const QString &key, const QString &value)
    {
        QMutexLocker locker(&mutex);
        paths.insert(key, value);
    }
};
Q_GLOBAL_STATIC(CanonicalPathCache, s_canonicalPathCache)

} // namespace

class VNetworkMountsPrivate
{
public:
    // Guards settings: one QSettings object is not safe to use from several threads at once.
    mutable QMutex mutex;
    // Owned by the VNetworkMounts object as its QObject parent, which deletes it after this
    // private object is gone.
    QSettings *settings = nullptr;
    // The lists as last read: the watcher asks for them for every path it adds. QSettings
    // rereads the file only on sync(), which drops this copy as every write does.
    mutable QStringList lists[4];
    mutable bool listsValid = false;

    QStringList readList(VNetworkMounts::VNetworkMountsType type) const
    {
        if (!listsValid) {
            // A file edited by hand (and reread by sync()) may lack the slashes; without them
            // "/mnt/nfs" would match "/mnt/nfs2" too.
            for (VNetworkMounts::VNetworkMountsType t : listTypes) {
                lists[t] = settings->value(typeKey(t)).toStringList();
                addTrailingSlashes(lists[t]);
            }
            listsValid = true;
        }
        return lists[type];
    }
    void writeList(VNetworkMounts::VNetworkMountsType type, const QStringList &list)
    {
        settings->setValue(typeKey(type), list);
        listsValid = false;
    }
};

namespace {

// QSettings saves itself from its own thread's event loop (UpdateRequest); that sync must take
// the same lock as the callers in other threads, and it may bring in other processes' changes.
class SettingsSyncFilter : public QObject
{
public:
    SettingsSyncFilter(VNetworkMountsPrivate *d, QObject *parent) : QObject(parent), d(d) { }

    // Returning true keeps the event from QSettings, which would otherwise sync a second time
    // without the lock.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        QMutexLocker locker(&d->mutex);
        static_cast<QSettings *>(watched)->sync();
        d->listsValid = false;
        return true;
    }

private:
    VNetworkMountsPrivate *d;
};

} // namespace

VNetworkMounts *VNetworkMounts::self()
{
    static VNetworkMounts instance;
    return &instance;
}

VNetworkMounts::VNetworkMounts() : d(new VNetworkMountsPrivate)
{
    const QString file = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)
            + QStringLiteral("/network_mounts");
    d->settings = new QSettings(file, QSettings::IniFormat, this);
    d->settings->installEventFilter(new SettingsSyncFilter(d.get(), this));
    // The deferred saves of QSettings need a thread that keeps running: the first caller may
    // be a worker thread that ends.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());

    QMutexLocker locker(&d->mutex);
    for (VNetworkMountsType type : listTypes) {
        QStringList list = d->settings->value(typeKey(type)).toStringList();
        if (addTrailingSlashes(list))
            d->writeList(type, list);
    }
}

VNetworkMounts::~VNetworkMounts() = default;

bool VNetworkMounts::isEnabled() const
{
    QMutexLocker locker(&d->mutex);
    return d->settings->value(QStringLiteral("EnableOptimizations"), false).toBool();
}

void VNetworkMounts::setEnabled(bool value)
{
    QMutexLocker locker(&d->mutex);
    d->settings->setValue(QStringLiteral("EnableOptimizations"), value);
}

bool VNetworkMounts::isOptionEnabled(VNetworkMountOption option, bool defaultValue) const
{
    QMutexLocker locker(&d->mutex);
    return d->settings->value(optionKey(option), defaultValue).toBool();
}

void VNetworkMounts::setOption(VNetworkMountOption option, bool value)
{
    QMutexLocker locker(&d->mutex);
    d->settings->setValue(optionKey(option), value);
}

QStringList VNetworkMounts::paths(VNetworkMountsType type) const
{
    QMutexLocker locker(&d->mutex);
    if (type != Any)
        return d->readList(type);
    QStringList all;
    for (VNetworkMountsType t : listTypes)
        all += d->readList(t);
    return all;
}

void VNetworkMounts::setPaths(const QStringList &paths, VNetworkMountsType type)
{
    QStringList list = paths;
    addTrailingSlashes(list);
    QMutexLocker locker(&d->mutex);
    d->writeList(type, list);
}

void VNetworkMounts::addPath(const QString &path, VNetworkMountsType type)
{
    // An empty path stays empty, because withSlash() would turn it into "/", a prefix of every
    // absolute path.
    const QString p = path.isEmpty() ? path : withSlash(path);
    QMutexLocker locker(&d->mutex);
    // Reading, appending and writing happen under one lock, so two threads adding paths at once
    // cannot lose an entry.
    QStringList list = d->readList(type);
    list.append(p);
    d->writeList(type, list);
}

bool VNetworkMounts::isSlowPath(const QString &path, VNetworkMountsType type)
{
    return !matchingPath(path, paths(type)).isEmpty();
}

bool VNetworkMounts::isOptionEnabledForPath(const QString &path, VNetworkMountOption option)
{
    // Each of these calls takes the non-recursive mutex for itself, so it must not be held here.
    // With the master switch off, the lists are not searched at all.
    return isEnabled() && isSlowPath(path, Any) && isOptionEnabled(option, true);
}

QString VNetworkMounts::canonicalSymlinkPath(const QString &path)
{
    const bool useCache = isOptionEnabled(SymlinkPathsUseCache, true);
    CanonicalPathCache *cache = s_canonicalPathCache();
    QString cached;
    if (useCache && cache->lookup(path, &cached))
        return cached;

    QString link = matchingPath(path, paths(SymlinkToNetworkMount));
    if (!link.isEmpty()) {
        // Without its slash, the prefix names the link itself and has the length of the part to
        // replace. For "/home/u/net/" with target "/mnt/x", the path "/home/u/net/a" becomes
        // "/mnt/x/a"; keeping the slash would swallow the separator.
        link.chop(1);
        const QString target = QFileInfo(link).symLinkTarget();
        QString result = path;
        // An empty target means the configured path is not a symbolic link at present; the path is
        // then returned, and cached, unchanged.
        if (!target.isEmpty())
            result.replace(0, link.length(), target);
        if (useCache)
            cache->insert(path, result);
        return result;
    }

    const QString dir = matchingPath(path, paths(SymlinkDirectory));
    if (dir.isEmpty())
        return path;
    // The directory itself was asked for, so there is no child that could be a link.
    if (withSlash(path) == dir) {
        if (useCache)
            cache->insert(path, path);
        return path;
    }

    // Cuts the path after the direct child of the directory. With dir "/links/" (length 7) and
    // path "/links/a/b", the next slash is at 8, so first is "/links/a" and the rest is "/b".
    // Without a further slash, the path is itself the child.
    const int slash = path.indexOf(QLatin1Char('/'), dir.length());
    const QString first = slash < 0 ? path : path.left(slash);
    // An answer stored for the child serves the paths below it without another look at the disk.
    // It exists once the child itself has been asked for, since answers are stored under the full
    // path requested.
    if (useCache && cache->lookup(first, &cached)) {
        const QString result = cached + QStringView(path).mid(first.length());
        cache->insert(path, result);
        return result;
    }
    const QFileInfo info(first);
    if (info.isSymLink()) {
        const QString result = info.symLinkTarget() + QStringView(path).mid(first.length());
        if (useCache)
            cache->insert(path, result);
        return result;
    }
    // Negative answers are remembered too, so a link created here later goes unnoticed until the
    // cache is cleared.
    if (useCache)
        cache->insert(path, path);
    return path;
}

void VNetworkMounts::clearCache()
{
    // Checking first avoids creating the cache just to empty it, and avoids touching it once it
    // has been destroyed at exit.
    if (s_canonicalPathCache.exists()) {
        QMutexLocker locker(&s_canonicalPathCache->mutex);
        s_canonicalPathCache->paths.clear();
    }
}

void VNetworkMounts::sync()
{
    QMutexLocker locker(&d->mutex);
    d->settings->sync();
    // The file may now hold other processes' changes, so the next query must read the lists from
    // the settings again.
    d->listsValid = false;
}
