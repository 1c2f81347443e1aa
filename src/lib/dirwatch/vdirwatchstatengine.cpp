// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vdirwatchstatengine_p.h"
#include "vfilesystemtype.h"

#include <QtCore/qdebug.h>

#include <algorithm>

namespace {

constexpr int MaxInterval = 3600000;

// A non-positive or unparsable interval would make the poll timer spin; use the default instead.
int intervalFromEnvironment(const char *name, int defaultValue)
{
    if (!qEnvironmentVariableIsSet(name))
        return defaultValue;
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : defaultValue;
}

} // namespace

VDirWatchStatEngine::VDirWatchStatEngine(VDirWatchEngineClient *client)
    : VDirWatchEngine(client),
      m_timerInterval(MaxInterval),
      m_localInterval(intervalFromEnvironment("VDIRWATCH_POLLINTERVAL", 500)),
      m_nfsInterval(intervalFromEnvironment("VDIRWATCH_NFSPOLLINTERVAL", 5000))
{
    m_timer.setObjectName(QStringLiteral("VDirWatchStatEngine::timer"));
    connect(&m_timer, &QTimer::timeout, this, &VDirWatchStatEngine::poll);
}

VDirWatchStatEngine::~VDirWatchStatEngine() = default;

void VDirWatchStatEngine::addWatch(Entry *e)
{
    const bool nfs = VFileSystemType::fileSystemType(e->path) == VFileSystemType::Nfs;
    const int msec = nfs ? m_nfsInterval : m_localInterval;
    adoptInterval(msec);
    const auto it = m_polled.find(e);
    if (it != m_polled.end()) {
        it->interval = msec; // keeps its turn
    } else {
        m_polled.insert(e, Poll { msec, 0 });
        if (m_polled.size() == 1) {
            m_timer.start(m_timerInterval);
            qCDebug(lcTesselDirWatch) << " Started Polling Timer, freq " << m_timerInterval;
        }
    }
    qCDebug(lcTesselDirWatch) << " Setup Stat (freq " << msec << ") for " << e->path;
}

void VDirWatchStatEngine::removeWatch(Entry *e)
{
    if (!m_polled.remove(e) || !m_polled.isEmpty())
        return;
    m_timer.stop();
    qCDebug(lcTesselDirWatch) << " Stopped Polling Timer";
}

bool VDirWatchStatEngine::due(Entry *e)
{
    const auto it = m_polled.find(e);
    if (it == m_polled.end())
        return true;
    it->msecToScan -= m_timerInterval;
    if (it->msecToScan > 0)
        return false;
    it->msecToScan += it->interval;
    return true;
}

void VDirWatchStatEngine::lookNow(Entry *e)
{
    const auto it = m_polled.find(e);
    if (it != m_polled.end())
        it->msecToScan = 0;
}

void VDirWatchStatEngine::relax()
{
    // Computed from every entry that stays, including those shared with other watches: leaving
    // them out would let a shared entry be polled only once an hour.
    int shortest = MaxInterval;
    for (const Poll &p : std::as_const(m_polled))
        shortest = std::min(shortest, p.interval);
    if (m_timerInterval >= shortest)
        return;
    m_timerInterval = shortest;
    if (m_timer.isActive())
        m_timer.start(m_timerInterval);
    qCDebug(lcTesselDirWatch) << "Poll Freq now" << m_timerInterval << "msec";
}

int VDirWatchStatEngine::interval(const Entry *e) const
{
    const auto it = m_polled.constFind(e);
    return it == m_polled.cend() ? -1 : it->interval;
}

int VDirWatchStatEngine::timerInterval() const
{
    return m_timer.isActive() ? m_timer.interval() : -1;
}

void VDirWatchStatEngine::adoptInterval(int msec)
{
    if (msec >= m_timerInterval)
        return;
    m_timerInterval = msec;
    if (m_timer.isActive())
        m_timer.start(m_timerInterval);
    qCDebug(lcTesselDirWatch) << "Global Poll Freq is now" << msec << "msec";
}

void VDirWatchStatEngine::poll()
{
    // Stopped during the pass: a pass slower than the interval does not pile up turns.
    m_timer.stop();
    client()->engineRescan();
    if (!m_polled.isEmpty())
        m_timer.start(m_timerInterval);
}
