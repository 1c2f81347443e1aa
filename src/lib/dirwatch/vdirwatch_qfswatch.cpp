// SPDX-License-Identifier: LGPL-2.1-or-later
// Method choice, and the registry's side of the QFileSystemWatcher engine.

#include "vdirwatch_p.h"
#include "vdirwatchqfsengine_p.h"
#include "vfilesystemtype.h"

#include <QtCore/qdebug.h>

void VDirWatchPrivate::addWatch(Entry *e, AddContext *context, bool nonLink)
{
    VDirWatch::Method method = m_preferredMethod;
    if (m_preferredMethod != m_nfsPreferredMethod && isOnNfs(e, context))
        method = m_nfsPreferredMethod;
    if (method == VDirWatch::Stat) {
        setupStat(e);
    } else if (method == VDirWatch::INotify && m_inotifyFd >= 0) {
        stopPolling(e);
        setupINotify(e, context, nonLink);
    } else {
        stopPolling(e);
        setupQFSWatch(e, context);
    }
}

bool VDirWatchPrivate::isOnNfs(const Entry *e, AddContext *context)
{
    if (!context) // a single path: no listing to share the answer with
        return VFileSystemType::fileSystemType(e->path) == VFileSystemType::Nfs;
    if (!e->m_isDir && e->m_status == Normal) {
        const qsizetype slash = e->path.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && QStringView(e->path).left(slash) == context->typeCacheDir)
            return context->typeCacheNfs;
    }
    const bool nfs = VFileSystemType::fileSystemType(e->path) == VFileSystemType::Nfs;
    if (e->m_isDir && e->m_status == Normal) {
        context->typeCacheDir = e->path;
        context->typeCacheNfs = nfs;
    }
    return nfs;
}

void VDirWatchPrivate::setupQFSWatch(Entry *e, AddContext *context)
{
    if (e->m_dangling) { // Qt's watcher follows the link and finds nothing to watch
        setupStat(e);
        return;
    }
    e->m_method = QFSWatchMethod;
    if (e->m_status == NonExistent) {
        // Wait in the parent directory, which is created (and watched) when it has no entry.
        addEntry(nullptr, e->parentDirectory(), e, true, VDirWatch::DirectoryOnly, nullptr, false,
                context);
        return;
    }
    if (context)
        m_qfsEngine->collect(e, &context->pendingWatches);
    else
        m_qfsEngine->addWatch(e);
}

void VDirWatchPrivate::removeWatch(Entry *e)
{
    releaseKernelWatch(e);
    m_qfsEngine->removeWatch(e);
}

void VDirWatchPrivate::waitInParent(Entry *e)
{
    if (!e->isValid()) // on its way out: waits nowhere
        return;
    if ((e->m_method != QFSWatchMethod && e->m_method != INotifyMethod)
            || e->m_status != NonExistent)
        return;
    // The same parent rule as for removing a waiting entry; once is enough.
    const QString parent = e->parentDirectory();
    if (Entry *p = entry(parent); p && p->m_subEntries.contains(e))
        return;
    addEntry(nullptr, parent, e, true);
}

void VDirWatchPrivate::rescanSubEntries(Entry *e)
{
    // Each step may remove sub-entries, this entry or add entries: walk a snapshot of paths.
    QStringList paths;
    paths.reserve(e->m_subEntries.size());
    for (const Entry *s : std::as_const(e->m_subEntries))
        paths.append(s->path);
    for (const QString &path : std::as_const(paths))
        fswHandle(path);
}

void VDirWatchPrivate::fswEventReceived(const QString &path)
{
    // Entries are not erased while one notification is handled: its steps hold pointers.
    const bool wasDelaying = std::exchange(m_delayRemove, true);
    fswHandle(path);
    m_delayRemove = wasDelaying;
    if (!wasDelaying)
        slotRemoveDelayed();
}

void VDirWatchPrivate::fswHandle(const QString &path)
{
    if (vDirWatchVerbose())
        qCDebug(lcTesselDirWatch) << path;
    if (m_qfsEngine->isParent(path)) {
        // A watched directory in it may have been moved away: look at each.
        const QString prefix = path == QLatin1String("/") ? path : path + QLatin1Char('/');
        QStringList children;
        for (auto c = m_entries.lower_bound(prefix);
                c != m_entries.end() && c->first.startsWith(prefix); ++c) {
            const Entry &child = c->second;
            if (child.m_isDir && child.m_status == Normal && child.m_method == QFSWatchMethod
                    && child.parentDirectory() == path)
                children.append(child.path);
        }
        for (const QString &child : std::as_const(children))
            fswHandle(child);
    }
    const auto it = m_entries.find(path);
    if (it == m_entries.end())
        return;
    Entry *e = &it->second;
    // QFileSystemWatcher drops a file (and then signals it) when it is moved away or deleted;
    // a drop since our last call can only concern this path, as earlier signals were handled.
    const bool dropped = m_qfsEngine->takeFileDrop();
    const int result = scanEntry(e);
    if (vDirWatchVerbose())
        qCDebug(lcTesselDirWatch) << "scanEntry for" << path << "says" << result;
    if (result != NoChange)
        emitEvent(e, result);

    if (result == Created) {
        addWatch(e);
        followIfGrown(e);
        // Parents created in one go (mkdir -p) send no further event for the deeper levels.
        if (e->m_isDir)
            rescanSubEntries(e);
        return;
    }
    if (result == Deleted) {
        leaveTree(e);
        if (e->isValid()) {
            removeWatch(e); // a directory moved away may still be held by Qt's watcher
            waitInParent(e);
        }
        return;
    }
    if (result & Deleted) // replaced: what lay below belonged to the old one
        leaveTree(e);
    // Also when the deletion went unreported (while stopped): the entry must wait somewhere.
    waitInParent(e);
    if (e->m_isDir) {
        followIfGrown(e);
        rescanSubEntries(e);
    } else if (dropped && e->m_status == Normal && e->m_method == QFSWatchMethod
            && !m_qfsEngine->holdsFile(path)) {
        // Moved away and back (or replaced in a way that kept the inode): watch it again.
        m_qfsEngine->addPaths(QStringList { path });
    }
}
