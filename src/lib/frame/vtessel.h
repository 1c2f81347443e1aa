// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VTESSEL_H
#define VTESSEL_H

#include "tessel_export.h"
#include "tessel_version.h"

#include <QtCore/qstring.h>

/**
 * @namespace VTessel
 * Which build of the library a program runs against.
 *
 * Compare with the TESSEL_VERSION macros to tell the headers a program was built with from the
 * library it has loaded.
 */
namespace VTessel {
/** The library's version as text, "6.4.0". */
TESSEL_EXPORT QString versionString();
/** The library's version as 0xMMNNPP: major in bits 16-23, minor in 8-15, patch in 0-7. */
TESSEL_EXPORT unsigned int version();
} // namespace VTessel

#endif
