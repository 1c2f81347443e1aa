// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VDIRWATCH_H
#define VDIRWATCH_H

#include "tessel_export.h"

#include <QtCore/qdatetime.h>
#include <QtCore/qobject.h>
#include <QtCore/qstring.h>

class QDebug;
class VDirWatchPrivate;

/**
 * @class VDirWatch vdirwatch.h <VDirWatch>
 * Watches files and directories and reports, through signals, when a watched path is created,
 * changed or deleted.
 *
 * All watches of one thread share that thread's registry: one entry per path, one poll timer, one
 * inotify descriptor and one QFileSystemWatcher. The registry dies with its thread or with the
 * thread's last watch. Paths are found changed through inotify (the default: one kernel watch
 * per directory, a file's changes come through its directory), through QFileSystemWatcher or
 * by polling with stat(); the environment variables VDIRWATCH_METHOD ("Stat" selects polling,
 * "QFSWatch" Qt's watcher), VDIRWATCH_NFSMETHOD (default "Stat"; anything else selects Qt's
 * watcher), VDIRWATCH_POLLINTERVAL (default 500 ms) and VDIRWATCH_NFSPOLLINTERVAL (default
 * 5000 ms) are read when a thread's registry is created. When the kernel's limit on inotify
 * watches (fs.inotify.max_user_watches) is reached, one warning says so and the remaining paths
 * are polled.
 *
 * With IncludeSubdirectories and IncludeFiles a watch follows the tree: what is created below a
 * watched directory later is watched too and reported as created, and children's paths are
 * their directory's path joined with their names (a relative root gives relative children).
 * A path that leaves the tree (deleted, moved out, or below a directory that did) is reported
 * deleted together with everything below it, and what the tree added for it is forgotten at
 * once; the same name made again is a new path, reported as created. Symbolic links are
 * watched as files and never followed into; a link is reported when it is made and removed,
 * also when it leads nowhere. Names that do not survive QFile::decodeName() and encodeName()
 * unchanged (not valid in the file name encoding) are left out, with one warning per thread.
 *
 * A change is a new inode, link count or size, or a newer change or modification time to the
 * nanosecond, so a rewrite within the second of the last change is reported; inotify reports
 * every write (polling and Qt's watcher miss a rewrite of the same size within one tick of the
 * kernel's clock, a few milliseconds). A path that inotify or QFileSystemWatcher refuses to
 * watch (no permission, no watch left) is polled instead, with one warning per thread. Qt's
 * watcher reports a directory under one spelling only: watched both as a relative and as an
 * absolute path, one of the two entries hears nothing.
 *
 * Signals are emitted from the watch's event loop, never from inside a scan, so a connected slot
 * may add or remove paths. Use a watch only in the thread it was created in: a watch moved to
 * another thread loses every path it watched.
 *
 * @sa VFileSystemType, VNetworkMounts
 */
class TESSEL_EXPORT VDirWatch : public QObject
{
    Q_OBJECT

public:
    /** What addDir() watches besides the directory itself. */
    enum WatchMode {
        DirectoryOnly = 0, ///< the directory alone
        IncludeFiles = 1, ///< also the files in it
        IncludeSubdirectories = 2 ///< also its subdirectories, to any depth, with the same modes;
                                  ///< directories created later are followed in the same way
    };
    Q_DECLARE_FLAGS(WatchModes, WatchMode)
    Q_FLAG(WatchModes)

    /** How changes are found. */
    enum Method {
        INotify = 0, ///< the kernel's inotify, one watch per directory
        Stat = 1, ///< periodic stat() polling
        QFSWatch = 2, ///< QFileSystemWatcher
    };
    Q_ENUM(Method)

    /** Creates a watch in the calling thread's registry. */
    explicit VDirWatch(QObject *parent = nullptr);
    /** Stops watching every path this watch added. */
    ~VDirWatch() override;

    /**
     * Watches the directory @p path (which need not exist yet). A trailing "/" is ignored. Paths
     * that already have an entry keep the modes of their first addition.
     */
    void addDir(const QString &path, WatchModes watchModes = DirectoryOnly);
    /** Watches the file @p file (which need not exist yet). */
    void addFile(const QString &file);
    /** Undoes one addDir() of @p path; entries added for its contents stay. */
    void removeDir(const QString &path);
    /** Undoes one addFile() of @p file. */
    void removeFile(const QString &file);

    /** The last change time seen for @p path; invalid when the path is not watched. */
    QDateTime ctime(const QString &path) const;
    /** Whether this watch added @p path (and did not remove it as often). */
    bool contains(const QString &path) const;

    /** Stops reporting @p path to this watch; false when @p path is not a watched directory. */
    bool stopDirScan(const QString &path);
    /**
     * Resumes reporting @p path to this watch without reporting what changed meanwhile. True
     * only when a stopped client of this watch was restarted.
     */
    bool restartDirScan(const QString &path);

    /** Stops reporting for every path of this watch; the stopped state holds for the thread. */
    void stopScan();
    /**
     * Resumes every path after stopScan(). With @p notify false the current state is taken
     * silently; with true, paths that appeared meanwhile are reported as created.
     * @p includeStopped has no effect: no events are kept while stopped.
     */
    void startScan(bool notify = false, bool includeStopped = false);
    /** Whether stopScan() was called on any watch of this thread and not undone by startScan(). */
    bool isStopped() const;

    /**
     * The method that watches local paths in this thread: INotify unless VDIRWATCH_METHOD
     * selects "Stat" or "QFSWatch" or the kernel offers no inotify. Paths on NFS follow
     * VDIRWATCH_NFSMETHOD instead, and paths beyond the kernel's limit on inotify watches are
     * polled.
     */
    Method internalMethod() const;
    /** How many paths this watch has added, those added for a directory's contents included. */
    int pathCount() const;

    /** A process-wide watch, created on first use; null once it was destroyed at exit. */
    static VDirWatch *self();
    /** Whether self() was created and still exists and the calling thread has a registry. */
    static bool exists();

public Q_SLOTS:
    /** Emits created(@p path). */
    void setCreated(const QString &path);
    /** Emits dirty(@p path). */
    void setDirty(const QString &path);
    /** Emits deleted(@p path). */
    void setDeleted(const QString &path);

Q_SIGNALS:
    /** The watched @p path changed; for a directory, something inside it changed. */
    void dirty(const QString &path);
    /** The watched @p path came into existence (or was replaced by another file). */
    void created(const QString &path);
    /** The watched @p path was deleted (or replaced; created() follows). */
    void deleted(const QString &path);

protected:
    /** Handles a move to another thread, then passes @p event on to QObject. */
    bool event(QEvent *event) override;

private:
    friend class VDirWatchPrivate;
    Q_DISABLE_COPY(VDirWatch)
    VDirWatchPrivate *d; // the thread's registry, shared with other watches; null when detached
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VDirWatch::WatchModes)

/** Writes the entries and clients of the calling thread's registry to @p debug. */
TESSEL_EXPORT QDebug operator<<(QDebug debug, const VDirWatch &watch);

#endif
