// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VDIRWATCHENGINE_P_H
#define VDIRWATCHENGINE_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vdirwatch_p.h"

#include <QtCore/qobject.h>

// One back-end: keeps whatever it needs to watch the entries given to it, and tells the
// registry through VDirWatchEngineClient what it saw. The registry decides what an event means
// (it looks at the path itself); an engine never reports to a VDirWatch.
class VDirWatchEngine : public QObject
{
    Q_OBJECT

public:
    using Entry = VDirWatchPrivate::Entry;

    explicit VDirWatchEngine(VDirWatchEngineClient *client);
    ~VDirWatchEngine() override;

    virtual VDirWatch::Method method() const = 0;
    // Watches @p e from now on; for an entry it watches already, takes its settings anew.
    // The entry's address stays put until removeWatch() (the registry's map keeps it).
    virtual void addWatch(Entry *e) = 0;
    // Forgets @p e; nothing when it was not watched here.
    virtual void removeWatch(Entry *e) = 0;

protected:
    VDirWatchEngineClient *client() const { return m_client; }

private:
    VDirWatchEngineClient *const m_client;
};

#endif
