// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VDIRWATCHSTATENGINE_P_H
#define VDIRWATCHSTATENGINE_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vdirwatchengine_p.h"

#include <QtCore/qhash.h>
#include <QtCore/qtimer.h>

// Polling with stat(): one timer at the shortest interval any polled entry needs, and each entry
// looked at once its own interval has passed. A timer turn asks the registry for a pass over all
// paths (engineRescan()); the pass asks due() of each polled entry.
class VDirWatchStatEngine final : public VDirWatchEngine
{
    Q_OBJECT

public:
    explicit VDirWatchStatEngine(VDirWatchEngineClient *client);
    ~VDirWatchStatEngine() override;

    VDirWatch::Method method() const override { return VDirWatch::Stat; }
    // At the NFS interval on NFS, the local one elsewhere; the timer starts with the first entry.
    void addWatch(Entry *e) override;
    void removeWatch(Entry *e) override;

    // Whether the pass under way is @p e's turn (true for an entry not polled here).
    bool due(Entry *e);
    // @p e is looked at in the next pass, not at its own next turn.
    void lookNow(Entry *e);
    // After entries left: the timer runs no faster than the entries that stay need.
    void relax();
    // The interval of @p e, -1 when it is not polled; the timer's, -1 while it does not run.
    int interval(const Entry *e) const;
    int timerInterval() const;

private:
    void adoptInterval(int msec);
    void poll();

    struct Poll
    {
        int interval;
        int msecToScan; // until its next turn
    };
    QHash<const Entry *, Poll> m_polled;
    QTimer m_timer;
    int m_timerInterval;
    int m_localInterval;
    int m_nfsInterval;
};

#endif
