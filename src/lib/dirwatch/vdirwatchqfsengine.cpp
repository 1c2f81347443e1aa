// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vdirwatchqfsengine_p.h"

#include <QtCore/qfileinfo.h>
#include <QtCore/qfilesystemwatcher.h>
#include <QtCore/qset.h>

#include <utility>

VDirWatchQfsEngine::VDirWatchQfsEngine(VDirWatchEngineClient *client) : VDirWatchEngine(client) { }

VDirWatchQfsEngine::~VDirWatchQfsEngine()
{
    delete m_watcher;
}

QStringList VDirWatchQfsEngine::pathsFor(Entry *e)
{
    QStringList paths { e->path };
    if (e->m_isDir && !std::exchange(e->m_fswParentCounted, true)
            && m_parents[e->parentDirectory()]++ == 0)
        paths.append(e->parentDirectory());
    return paths;
}

void VDirWatchQfsEngine::addWatch(Entry *e)
{
    addPaths(pathsFor(e));
}

void VDirWatchQfsEngine::collect(Entry *e, QStringList *batch)
{
    batch->append(pathsFor(e));
}

void VDirWatchQfsEngine::addPaths(const QStringList &paths)
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher;
        const auto changed = [this](const QString &path) { client()->engineChanged(path); };
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    }
    // QFileSystemWatcher compares each new path with every one it holds. Fresh copies, made one
    // after the other, lie close together in memory, unlike the entries' paths, which keeps
    // those scans in the cache.
    QStringList copies;
    copies.reserve(paths.size());
    for (const QString &p : paths)
        copies.append(QString(p.constData(), p.size()));
    const QStringList unhandled = m_watcher->addPaths(copies);
    syncFileCount();
    if (unhandled.isEmpty())
        return;
    // Paths that are watched already come back too; only a path that exists and is not watched
    // was refused (no permission, or the kernel's limit on watches). Such an entry is polled.
    const QStringList files = m_watcher->files();
    const QStringList dirs = m_watcher->directories();
    QSet<QString> watched(files.cbegin(), files.cend());
    watched.unite(QSet<QString>(dirs.cbegin(), dirs.cend()));
    for (const QString &path : unhandled) {
        if (watched.contains(path) || !QFileInfo::exists(path))
            continue;
        if (!client()->engineHasEntry(VDirWatch::QFSWatch, path, false))
            continue; // a parent watched for its child's moves: the child's entry still tells
        client()->engineWatchLost(path, "QFileSystemWatcher",
                QFileInfo(path).isReadable() ? QStringLiteral("the limit on watches may be reached")
                                             : QStringLiteral("no permission to read it"));
    }
}

void VDirWatchQfsEngine::removeWatch(Entry *e)
{
    if (!m_watcher)
        return;
    // Counted for a parent also when the entry was polled since (a refused path).
    if (std::exchange(e->m_fswParentCounted, false)) {
        const QString parent = e->parentDirectory();
        const auto it = m_parents.find(parent);
        if (it != m_parents.end() && --it.value() == 0) {
            m_parents.erase(it);
            if (!client()->engineHasEntry(VDirWatch::QFSWatch, parent, true))
                m_watcher->removePath(parent);
        }
    }
    if (e->m_method != VDirWatchPrivate::QFSWatchMethod)
        return;
    if (!m_parents.contains(e->path))
        m_watcher->removePath(e->path);
    syncFileCount();
}

bool VDirWatchQfsEngine::takeFileDrop()
{
    const qsizetype files = m_watcher ? m_watcher->files().size() : 0;
    return files < std::exchange(m_fileCount, files);
}

bool VDirWatchQfsEngine::holdsFile(const QString &path) const
{
    return m_watcher && m_watcher->files().contains(path);
}

void VDirWatchQfsEngine::syncFileCount()
{
    m_fileCount = m_watcher ? m_watcher->files().size() : 0;
}
