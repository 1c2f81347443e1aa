// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VDIRWATCHQFSENGINE_P_H
#define VDIRWATCHQFSENGINE_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vdirwatchengine_p.h"

#include <QtCore/qhash.h>
#include <QtCore/qstringlist.h>

class QFileSystemWatcher;

// Qt's file system watcher: the entry's path, and for a directory also its parent, whose change
// tells of a move that the directory's own watch does not report.
class VDirWatchQfsEngine final : public VDirWatchEngine
{
    Q_OBJECT

public:
    explicit VDirWatchQfsEngine(VDirWatchEngineClient *client);
    ~VDirWatchQfsEngine() override;

    VDirWatch::Method method() const override { return VDirWatch::QFSWatch; }
    // For an entry that exists: watches its path (and parent) now.
    void addWatch(Entry *e) override;
    void removeWatch(Entry *e) override;

    // As addWatch(), but only collects the paths into @p batch, for one addPaths() at the end
    // of an addition.
    void collect(Entry *e, QStringList *batch);
    void addPaths(const QStringList &paths);
    // Whether @p path is watched as the parent of watched directories.
    bool isParent(const QString &path) const { return m_parents.contains(path); }
    // Whether the watcher dropped a file since the last call (it does when one is moved away).
    bool takeFileDrop();
    bool holdsFile(const QString &path) const;

private:
    QStringList pathsFor(Entry *e);
    void syncFileCount();

    QFileSystemWatcher *m_watcher = nullptr;
    // Parents of watched directories, also given to the watcher: how many directories each has.
    QHash<QString, int> m_parents;
    // Files the watcher held after our last call into it; fewer means it dropped one since.
    qsizetype m_fileCount = 0;
};

#endif
