// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VTESSELGLOBAL_P_H
#define VTESSELGLOBAL_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "tessel_export.h"

#include <QtCore/qloggingcategory.h>

// Internal entry points that tests and fuzz targets reach: exported only from the library's
// autotest build (lib/autotest/), hidden in the installed one.
#ifdef TESSEL_AUTOTEST_BUILD
#define TESSEL_AUTOTEST_EXPORT TESSEL_EXPORT
#else
#define TESSEL_AUTOTEST_EXPORT
#endif

// The library's logging categories: not API, exported only to tests so that they can check them.
TESSEL_AUTOTEST_EXPORT const QLoggingCategory &lcTessel(); // "vx.tessel", info and up
TESSEL_AUTOTEST_EXPORT const QLoggingCategory &lcTesselAboutData(); // "vx.tessel.vaboutdata"
TESSEL_AUTOTEST_EXPORT const QLoggingCategory &lcTesselDirWatch(); // "vx.tessel.vdirwatch"
TESSEL_AUTOTEST_EXPORT const QLoggingCategory &lcTesselMemoryInfo(); // "vx.tessel.vmemoryinfo"

#endif
