// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VRUNTIMEPLATFORM_H
#define VRUNTIMEPLATFORM_H

#include "tessel_export.h"

#include <QtCore/qstringlist.h>

/**
 * @namespace VRuntimePlatform
 * The platforms the program runs under, as the environment names them.
 */
namespace VRuntimePlatform {
/**
 * The value of the environment variable HALO_PLATFORM split at every ":", empty parts dropped,
 * most specific first by convention. Read anew on every call; unset or empty gives an empty list.
 */
TESSEL_EXPORT QStringList runtimePlatform();
} // namespace VRuntimePlatform

#endif
