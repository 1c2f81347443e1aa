// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vtesselglobal_p.h"

// Defines the categories with their lowest default level: info messages show for the first,
// warnings and up for the rest.
Q_LOGGING_CATEGORY(lcTessel, "vx.tessel", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTesselAboutData, "vx.tessel.vaboutdata", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTesselDirWatch, "vx.tessel.vdirwatch", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTesselMemoryInfo, "vx.tessel.vmemoryinfo", QtWarningMsg)
