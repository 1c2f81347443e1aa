// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VDIRWATCH_P_H
#define VDIRWATCH_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vdirwatch.h"
#include "vtesselglobal_p.h"

#include <QtCore/qlist.h>
#include <QtCore/qset.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qtimer.h>

#include <map>

class QFileSystemWatcher;

// One thread's registry: every entry, client, the poll timer and the QFileSystemWatcher.
// Touched only from its own thread.
class VDirWatchPrivate : public QObject
{
    Q_OBJECT

public:
    enum EntryStatus { Normal = 0, NonExistent };
    // The method of an entry; NoMethod until addWatch() has run.
    enum EntryMethod {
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
    };

    struct Entry
    {
        QString path;
        bool m_isDir = false;
        EntryStatus m_status = Normal;
        qint64 m_ctime = -1;
        quint64 m_ino = 0;
        quint32 m_nlink = 0;
        EntryMethod m_method = NoMethod;
        int m_freq = 0;
        int m_msecToScan = 0;
        QList<Client> m_clients;
        // Entries of missing paths that wait for this directory to change; may repeat.
        QList<Entry *> m_subEntries;

        bool isValid() const { return !m_clients.isEmpty() || !m_subEntries.isEmpty(); }
        QString parentDirectory() const;
        Client *client(const VDirWatch *watch);
        int clientCount() const;
    };

    VDirWatchPrivate();
    ~VDirWatchPrivate() override;

    Entry *entry(const QString &path);
    void addEntry(VDirWatch *watch, const QString &path, Entry *subEntry, bool isDir,
            VDirWatch::WatchModes watchModes = VDirWatch::DirectoryOnly);
    void removeEntry(VDirWatch *watch, const QString &path, Entry *subEntry);
    void removeEntry(VDirWatch *watch, Entry *e, Entry *subEntry);
    void removeEntries(VDirWatch *watch);
    int scanEntry(Entry *e);
    void emitEvent(Entry *e, int event);
    bool stopEntryScan(VDirWatch *watch, Entry *e);
    bool restartEntryScan(VDirWatch *watch, Entry *e, bool notify);
    void setupStat(Entry *e);
    void adoptFreq(Entry *e, int freq);
    void addWatch(Entry *e);
    void removeWatch(Entry *e);
    void setupQFSWatch(Entry *e);
    void statistics(QDebug &debug);
    void detach(VDirWatch *watch);

    std::map<QString, Entry> m_entries;
    QList<VDirWatch *> m_watches;
    QTimer timer;
    int m_globalFreq = 3600000;
    int m_statEntryCount = 0;
    int m_pollInterval = 500;
    int m_nfsPollInterval = 5000;
    VDirWatch::Method m_preferredMethod = VDirWatch::QFSWatch;
    VDirWatch::Method m_nfsPreferredMethod = VDirWatch::Stat;
    QFileSystemWatcher *fsWatcher = nullptr;
    bool m_stopped = false;
    bool m_delayRemove = false;
    QSet<Entry *> m_pendingRemovals;

    // Paths collected while a (recursive) addEntry() runs, handed to fsWatcher in one call.
    int m_addDepth = 0;
    QStringList m_pendingWatches;
    bool m_refusalReported = false;
    // Files fsWatcher held after our last call into it; fewer means it dropped one since.
    qsizetype m_fswFileCount = 0;

public Q_SLOTS:
    void slotRescan();
    void inotifyEventReceived() { }
    void slotRemoveDelayed();
    void fswEventReceived(const QString &path);

private:
    void fswAddPaths(const QStringList &paths);
    void syncFswFileCount();
    void waitInParent(Entry *e);
    void rescanSubEntries(Entry *e);
    void setStatEntry(Entry *e, bool stat);
};

// Whether the extra diagnostic lines are on (set once for the two diagnostic test programs).
bool vDirWatchVerbose();

// Hooks for tests: the poll interval of the calling thread's entry for @p path (-1 without one),
// and the interval of the thread's poll timer (-1 while it does not run).
TESSEL_AUTOTEST_EXPORT int vDirWatchEntryInterval(const QString &path);
TESSEL_AUTOTEST_EXPORT int vDirWatchTimerInterval();

#endif
