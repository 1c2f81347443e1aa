// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VDIRWATCH_P_H
#define VDIRWATCH_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vdirwatch.h"
#include "private/vtesselglobal_p.h"

#include <QtCore/qhash.h>
#include <QtCore/qlist.h>
#include <QtCore/qpointer.h>
#include <QtCore/qset.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qtimer.h>
#include <QtCore/qvarlengtharray.h>

#include <map>
#include <memory>

struct stat;

class VDirWatchQfsEngine;
class VDirWatchStatEngine;
class QSocketNotifier;

// A child's path in the form of its directory's, so children of a relative root stay relative.
inline QString dirwatchChildPath(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return name;
    if (dir == QLatin1String("/"))
        return QLatin1Char('/') + name;
    return dir + QLatin1Char('/') + name;
}

// What an engine (see VDirWatchEngine) tells the registry, by the path of the entry concerned.
// Called from the registry's thread while no call into the engine is running.
class VDirWatchEngineClient
{
public:
    // Something changed at @p path or directly below it: the registry looks and reports.
    virtual void engineChanged(const QString &path) = 0;
    // Events may have been missed (a poll turn, an overflowing queue): look at every path.
    virtual void engineRescan() = 0;
    // The engine cannot watch @p path: @p backEnd refused it for @p reason. It is polled instead.
    virtual void engineWatchLost(const QString &path, const char *backEnd, const QString &reason) = 0;
    // Whether @p path is an entry watched by @p method (@p existing: and it exists as last seen).
    virtual bool engineHasEntry(VDirWatch::Method method, const QString &path, bool existing) = 0;

protected:
    virtual ~VDirWatchEngineClient();
};

// One thread's registry: every entry, client, the stat and QFileSystemWatcher engines and the
// inotify descriptor. Touched only from its own thread.
class VDirWatchPrivate : public QObject, public VDirWatchEngineClient
{
    Q_OBJECT

public:
    enum EntryStatus : quint8 { Normal = 0, NonExistent };
    // The method of an entry; NoMethod until addWatch() has run.
    enum EntryMethod : qint8 {
        NoMethod = -1,
        INotifyMethod = VDirWatch::INotify,
        StatMethod = VDirWatch::Stat,
        QFSWatchMethod = VDirWatch::QFSWatch
    };
    // Scan results, a bit set.
    enum { NoChange = 0, Changed = 1, Created = 2, Deleted = 4 };

    struct Client
    {
        VDirWatch *watch;
        int count;
        bool stopped;
        // What this watch follows below a directory: new children are added as they appear.
        quint8 modeBits = 0;
        // Added by following a tree rather than by the watch itself: dropped once the path
        // leaves the tree, so that names that came and went leave nothing behind.
        bool fromTree = false;

        VDirWatch::WatchModes modes() const { return VDirWatch::WatchModes(int(modeBits)); }
    };

    // Laid out for size: a watched tree holds one per path.
    struct Entry
    {
        QString path;
        // The later of change and modification time, in seconds (what ctime() reports).
        qint64 m_ctime = -1;
        quint64 m_ino = 0;
        // The later of change and modification time in nanoseconds, and the size: a rewrite
        // within the second of the last change is still a change.
        qint64 m_changeNs = 0;
        qint64 m_size = 0;
        // Modification time in nanoseconds at the last look and at the last listing of a
        // followed directory: whole seconds would miss a child created in the same second.
        qint64 m_mtimeNs = 0;
        qint64 m_listedNs = 0;
        quint32 m_nlink = 0;
        // The inotify watch this entry is registered on (its own for a directory, its
        // directory's for a file); -1 without one.
        int m_wd = -1;
        // For a file entry that is a symbolic link: the watch of its target's directory.
        int m_linkWd = -1;
        EntryStatus m_status = Normal;
        EntryMethod m_method = NoMethod;
        bool m_isDir = false;
        bool m_fswParentCounted = false; // counted among the QFSWatch engine's parents
        // The path is a symbolic link whose target is missing (or a loop of links): the link
        // itself was recorded.
        bool m_dangling = false;
        // Nearly always one client: kept inline, without an allocation of its own.
        QVarLengthArray<Client, 1> m_clients;
        // Entries of missing paths that wait for this directory to change; may repeat.
        QList<Entry *> m_subEntries;

        bool isValid() const { return !m_clients.isEmpty() || !m_subEntries.isEmpty(); }
        // Takes what a look at the path found: the one place that stores its stat() fields.
        void record(const struct stat &buf, bool dangling);
        // The path is gone: no stamp, inode or link count.
        void recordMissing();
        QString parentDirectory() const;
        Client *client(const VDirWatch *watch);
        int clientCount() const;
    };

    // One kernel watch on a directory, shared by the entries registered on it.
    struct KernelWatch
    {
        int users = 0;
        // The path forms under which entries reached it; a child is the form joined with the
        // name the kernel reports.
        QStringList forms;
    };

    // What one addition (a path and what its listing adds, or the growth of a followed tree)
    // carries through its recursion, and hands on when it is done.
    struct AddContext
    {
        // The watch whose followed tree grows: the clients made for it are reported as created.
        VDirWatch *following = nullptr;
        QStringList followedPaths;
        // Paths for QFileSystemWatcher, given to it in one call at the end.
        QStringList pendingWatches;
        // The file system of the directory added last, which its files share (no mount point
        // can be a file).
        QString typeCacheDir;
        bool typeCacheNfs = false;
        // The next path added is known from its listing not to be a symbolic link.
        bool nonLink = false;
    };

    // An event found by a look at the paths, delivered once the look is done.
    struct DeferredEvent
    {
        QPointer<VDirWatch> watch;
        int event;
        QString path;
    };

    VDirWatchPrivate();
    ~VDirWatchPrivate() override;

    Entry *entry(const QString &path);
    // @p known: the path's stat() result when the caller has it already (from a listing).
    void addEntry(VDirWatch *watch, const QString &path, Entry *subEntry, bool isDir,
            VDirWatch::WatchModes watchModes = VDirWatch::DirectoryOnly,
            const struct stat *known = nullptr, bool fromTree = false,
            AddContext *context = nullptr);
    void removeEntry(VDirWatch *watch, const QString &path, Entry *subEntry);
    void removeEntry(VDirWatch *watch, Entry *e, Entry *subEntry);
    void removeEntries(VDirWatch *watch);
    // Everything removing an entry does but erasing it: its watches, its place in its parent.
    void retire(Entry *e);
    int scanEntry(Entry *e);
    void emitEvent(Entry *e, int event);
    void takeType(Entry *e, const struct stat &buf);
    // After @p e was found deleted: the paths below it are gone too. Reports and drops them,
    // and the clients a followed tree gave them and @p e.
    void leaveTree(Entry *e);
    // A method's own steps after a scan found @p result outside a kernel batch.
    void settle(Entry *e, int result);
    void postEvent(VDirWatch *w, int event, const QString &path);
    static void deliver(const QList<DeferredEvent> &events);
    bool stopEntryScan(VDirWatch *watch, Entry *e);
    bool restartEntryScan(VDirWatch *watch, Entry *e, bool notify);
    // Hands @p e to the stat engine, or takes it from there.
    void setupStat(Entry *e);
    void stopPolling(Entry *e);
    // @p context: the addition that sets the watch up, if one does; @p nonLink: the path is
    // known not to be a symbolic link.
    void addWatch(Entry *e, AddContext *context = nullptr, bool nonLink = false);
    void removeWatch(Entry *e);
    void setupQFSWatch(Entry *e, AddContext *context);
    void setupINotify(Entry *e, AddContext *context, bool nonLink);
    void statistics(QDebug &debug);
    void engineChanged(const QString &path) override;
    void engineRescan() override;
    void engineWatchLost(const QString &path, const char *backEnd, const QString &reason) override;
    bool engineHasEntry(VDirWatch::Method method, const QString &path, bool existing) override;
    void detach(VDirWatch *watch);

    std::map<QString, Entry> m_entries;
    QList<VDirWatch *> m_watches;
    // Entries of StatMethod, and only those, are polled by it.
    std::unique_ptr<VDirWatchStatEngine> m_statEngine;
    VDirWatch::Method m_preferredMethod = VDirWatch::QFSWatch;
    VDirWatch::Method m_nfsPreferredMethod = VDirWatch::Stat;
    // Entries of QFSWatchMethod are watched by it.
    std::unique_ptr<VDirWatchQfsEngine> m_qfsEngine;
    int m_inotifyFd = -1;
    QSocketNotifier *m_inotifyNotifier = nullptr;
    QHash<int, KernelWatch> m_kernelWatches;
    QHash<QString, int> m_wdByForm;
    // Symbolic links watched as files: target path -> link entry paths, and link -> target.
    QMultiHash<QString, QString> m_linksByTarget;
    QHash<QString, QString> m_linkTargets;
    int m_kernelWatchLimit = -1; // lowered by tests; -1: only the kernel's limit applies
    int m_inotifyReadLimit = -1; // events taken per read, set by tests; -1: all the kernel gives
    bool m_watchLimitReported = false;
    bool m_stopped = false;
    bool m_delayRemove = false;
    QSet<Entry *> m_pendingRemovals;

    // One warning per thread for paths a back-end refuses, one for names that cannot be
    // represented as a QString and back.
    bool m_refusalReported = false;
    bool m_undecodableReported = false;
    // Events found and not yet delivered, in the order they were found, and the zero timer that
    // delivers them from the event loop unless a kernel batch does first (see postEvent()).
    QList<DeferredEvent> m_outbox;
    QTimer m_outboxTimer;

public Q_SLOTS:
    void slotRescan();
    void inotifyEventReceived();
    void slotRemoveDelayed();
    // Delivers the events found so far; may delete this registry.
    void flushOutbox();
    void fswEventReceived(const QString &path);

public:
    void fswHandle(const QString &path);
    // Whether @p name (bytes from the file system) survives decodeName() and encodeName(); warns
    // once per thread about the first that does not, which is then left out.
    bool decodable(const QString &dir, const char *name);
    void followIfGrown(Entry *e);
    bool isOnNfs(const Entry *e, AddContext *context);

private:
    void addChildren(
            VDirWatch *watch, Entry *e, VDirWatch::WatchModes watchModes, AddContext *context);
    void finishAddition(AddContext *context);
    void followTree(Entry *e, VDirWatch *watch, VDirWatch::WatchModes modes);
    bool openINotify();
    int kernelWatch(const QString &form);
    void releaseKernelWatch(Entry *e);
    void watchLinkTarget(Entry *e, bool nonLink);
    void forgetForm(Entry *e);
    QList<Entry *> kernelWatchUsers(int wd);
    void dropKernelWatch(int wd, bool remove);
    void settleINotify(Entry *e, int result);
    void touchOtherLinks(const QStringList &forms, const QString &name, QSet<Entry *> *touched);
    void collectINotify(int wd, quint32 mask, const QString &name, QSet<Entry *> *touched,
            QSet<Entry *> *written);
    void reportRefusal(const char *backEnd, const QString &path, const QString &reason);
    void waitInParent(Entry *e);
    void rescanSubEntries(Entry *e);
};

// Whether the extra diagnostic lines are on (set once for the two diagnostic test programs).
bool vDirWatchVerbose();

// Hooks for tests: the poll interval of the calling thread's entry for @p path (-1 when it is not
// polled), and the interval of the thread's poll timer (-1 while it does not run).
TESSEL_AUTOTEST_EXPORT int vDirWatchEntryInterval(const QString &path);
TESSEL_AUTOTEST_EXPORT int vDirWatchTimerInterval();
// Hook for tests (after the thread's first watch exists): lets the calling thread's registry hold at most @p limit inotify watches, as
// if the kernel's limit were reached there (-1 restores the kernel's own limit).
TESSEL_AUTOTEST_EXPORT void vDirWatchSetKernelWatchLimit(int limit);
// Hook for tests (after the thread's first watch exists): the calling thread's registry takes at
// most @p events inotify events per read and drops the rest, ending the read with an overflow
// event as the kernel does when its queue is full (-1 takes all again).
TESSEL_AUTOTEST_EXPORT void vDirWatchSetINotifyReadLimit(int events);
// The number of inotify watches the calling thread's registry holds.
TESSEL_AUTOTEST_EXPORT int vDirWatchKernelWatchCount();

#endif
