// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vtessel.h"

// Returns constants compiled into the library, so a caller's own headers do not affect them.
QString VTessel::versionString()
{
    return QStringLiteral(TESSEL_VERSION_STRING);
}

unsigned int VTessel::version()
{
    return TESSEL_VERSION;
}
