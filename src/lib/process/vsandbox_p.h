// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VSANDBOX_P_H
#define VSANDBOX_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "private/vtesselglobal_p.h"

#include <QtCore/qstring.h>

// Test hook: forgets the cached answers and reads Flatpak's info file from `path` from now on
// (an empty path restores "/.flatpak-info").
TESSEL_AUTOTEST_EXPORT void vtesselResetSandbox(const QString &flatpakInfoPath);

#endif
