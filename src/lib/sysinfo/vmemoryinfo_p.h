// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VMEMORYINFO_P_H
#define VMEMORYINFO_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vmemoryinfo.h"

#include "private/vtesselglobal_p.h"

#include <QtCore/qstring.h>

class VMemoryInfoPrivate : public QSharedData
{
public:
    quint64 totalPhysical = 0;
    quint64 availablePhysical = 0;
    quint64 freePhysical = 0;
    quint64 totalSwapFile = 0;
    quint64 freeSwapFile = 0;
    quint64 cached = 0;
    quint64 buffers = 0;
};

// Lets tests and fuzz targets read a crafted file instead of /proc/meminfo; empty restores it.
TESSEL_AUTOTEST_EXPORT void vSetMemoryInfoPathForTests(const QString &path);

#endif
