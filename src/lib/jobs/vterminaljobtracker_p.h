// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VTERMINALJOBTRACKER_P_H
#define VTERMINALJOBTRACKER_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vjob.h"
#include "private/vtesselglobal_p.h"

#include <QtCore/qstring.h>

#include <functional>
#include <optional>

// What one progress line shows.
struct VJobProgress
{
    QString title;
    VJob::Unit unit = VJob::Items;
    qulonglong processed = 0;
    qulonglong total = 0; // 0: unknown
    double speed = -1; // per second, in speedUnit; negative: not known yet
    // The unit of speed when it is not `unit`: a job's own speed is in bytes whatever it counts.
    std::optional<VJob::Unit> speedUnit;
    qint64 elapsedMsecs = 0;
    bool finished = false;
    bool failed = false;
    bool suspended = false;
};

// The text of a progress line, without line end: "Copying: 42% 420 MiB/1000 MiB, 35.0 MiB/s,
// 0:16 left". A suspended job shows "suspended" instead of speed and time left. The time left
// needs the speed in the unit of the amounts, and is left out when it would not fit a clock
// (the amounts at a few bytes per second can take longer than 292 million years). Lines longer
// than maxWidth (when above 0) are cut.
TESSEL_AUTOTEST_EXPORT QString vJobProgressLine(const VJobProgress &progress, int maxWidth = 0);
// An amount in UNIT: bytes as "1.5 MiB", the others as "12 files".
TESSEL_AUTOTEST_EXPORT QString vJobAmount(VJob::Unit unit, qulonglong amount, bool withUnit = true);
// For tests: when set before a tracker is made, the tracker's clock in milliseconds.
TESSEL_AUTOTEST_EXPORT std::function<qint64()> &vJobTrackerTestClock();
// A duration as "0:07", "12:34" or "1:02:03".
TESSEL_AUTOTEST_EXPORT QString vJobClock(qint64 msecs);

#endif
