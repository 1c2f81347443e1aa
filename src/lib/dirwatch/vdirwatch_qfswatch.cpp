// Method choice and the QFileSystemWatcher back-end of the registry.

#include "vdirwatch_p.h"
#include "vfilesystemtype.h"

#include <QtCore/qdebug.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qfilesystemwatcher.h>

void VDirWatchPrivate::addWatch(Entry *e)
{
    VDirWatch::Method method = m_preferredMethod;
    if (m_preferredMethod != m_nfsPreferredMethod
        && VFileSystemType::fileSystemType(e->path) == VFileSystemType::Nfs)
        method = m_nfsPreferredMethod;
    if (method == VDirWatch::Stat) {
        setupStat(e);
    } else {
        setStatEntry(e, false);
        setupQFSWatch(e);
    }
}

void VDirWatchPrivate::setupQFSWatch(Entry *e)
{
    e->m_method = QFSWatchMethod;
    if (e->m_status == NonExistent) {
        // Wait in the parent directory, which is created (and watched) when it has no entry.
        addEntry(nullptr, e->parentDirectory(), e, true);
        return;
    }
    if (m_addDepth > 0)
        m_pendingWatches.append(e->path);
    else
        fswAddPaths(QStringList{ e->path });
}

void VDirWatchPrivate::fswAddPaths(const QStringList &paths)
{
    if (!fsWatcher) {
        fsWatcher = new QFileSystemWatcher;
        connect(fsWatcher, &QFileSystemWatcher::directoryChanged, this,
                &VDirWatchPrivate::fswEventReceived);
        connect(fsWatcher, &QFileSystemWatcher::fileChanged, this,
                &VDirWatchPrivate::fswEventReceived);
    }
    const QStringList unhandled = fsWatcher->addPaths(paths);
    if (unhandled.isEmpty() || m_refusalReported)
        return;
    // Paths that are watched already come back too; only a path that exists and is not watched
    // was refused (typically the kernel's limit on watches).
    const QStringList files = fsWatcher->files();
    const QStringList dirs = fsWatcher->directories();
    QSet<QString> watched(files.cbegin(), files.cend());
    watched.unite(QSet<QString>(dirs.cbegin(), dirs.cend()));
    for (const QString &path : unhandled) {
        if (!watched.contains(path) && QFileInfo::exists(path)) {
            qCWarning(lcTesselDirWatch)
                    << "QFileSystemWatcher refused to watch" << path
                    << "(the limit on watches may be reached); its changes are found only while"
                       " polling runs. Further refusals are not reported.";
            m_refusalReported = true;
            return;
        }
    }
}

void VDirWatchPrivate::removeWatch(Entry *e)
{
    if (e->m_method != QFSWatchMethod || !fsWatcher)
        return;
    if (m_addDepth > 0)
        m_pendingWatches.removeAll(e->path);
    fsWatcher->removePath(e->path);
}

void VDirWatchPrivate::fswStatusChanged(Entry *e, int event)
{
    if (event == Deleted && e->m_method == QFSWatchMethod) {
        // The same parent rule as for registering and removing a waiting entry.
        addEntry(nullptr, e->parentDirectory(), e, true);
    }
}

void VDirWatchPrivate::rescanSubEntries(Entry *e)
{
    // Each step may remove sub-entries, this entry or add entries: walk a snapshot of paths.
    QStringList paths;
    paths.reserve(e->m_subEntries.size());
    for (const Entry *s : std::as_const(e->m_subEntries))
        paths.append(s->path);
    for (const QString &path : std::as_const(paths))
        fswEventReceived(path);
}

void VDirWatchPrivate::fswEventReceived(const QString &path)
{
    if (vDirWatchVerbose())
        qCDebug(lcTesselDirWatch) << path;
    const auto it = m_entries.find(path);
    if (it == m_entries.end())
        return;
    Entry *e = &it->second;
    const int result = scanEntry(e);
    if (vDirWatchVerbose())
        qCDebug(lcTesselDirWatch) << "scanEntry for" << path << "says" << result;
    if (result != NoChange)
        emitEvent(e, result);

    if (result == Created) {
        addWatch(e);
        // Parents created in one go (mkdir -p) send no further event for the deeper levels.
        if (e->m_isDir)
            rescanSubEntries(e);
        return;
    }
    if (result == Deleted) {
        fswStatusChanged(e, result);
        return;
    }
    if (e->m_isDir) {
        rescanSubEntries(e);
    } else if (e->m_status == Normal && e->m_method == QFSWatchMethod && fsWatcher
               && !fsWatcher->files().contains(path)) {
        // QFileSystemWatcher drops a file that was moved away, even if it came back.
        fswAddPaths(QStringList{ path });
    }
}
