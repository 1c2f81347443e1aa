// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VRANDOM_H
#define VRANDOM_H

#include "tessel_export.h"

#include <QtCore/qstring.h>

/**
 * @namespace VRandom
 * Random alphanumeric strings for names that must be unlikely to collide (temporary and lock
 * file names, identifiers).
 *
 * Numbers come from QRandomGenerator::global(), so the functions are safe from any thread and
 * never repeat a sequence between runs. Not meant for secrets.
 */
namespace VRandom {
/**
 * A string of @p length characters, each drawn independently and uniformly from 0-9, A-Z, a-z.
 * Returns a null string when @p length is less than 1.
 */
TESSEL_EXPORT QString randomString(int length);
} // namespace VRandom

#endif
