#ifndef VTESSELGLOBAL_P_H
#define VTESSELGLOBAL_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "tessel_export.h"

#include <QtCore/qloggingcategory.h>

// Internal entry points that tests and fuzz targets reach.
#define TESSEL_AUTOTEST_EXPORT TESSEL_EXPORT

// The library's logging categories. Not exported: each is used inside the library only.
Q_DECLARE_LOGGING_CATEGORY(lcTessel)            // "vx.tessel", info and above
Q_DECLARE_LOGGING_CATEGORY(lcTesselAboutData)   // "vx.tessel.vaboutdata", warnings and above
Q_DECLARE_LOGGING_CATEGORY(lcTesselDirWatch)    // "vx.tessel.vdirwatch", warnings and above
Q_DECLARE_LOGGING_CATEGORY(lcTesselMemoryInfo)  // "vx.tessel.vmemoryinfo", warnings and above

#endif
