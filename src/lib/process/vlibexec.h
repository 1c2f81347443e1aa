// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VLIBEXEC_H
#define VLIBEXEC_H

#include "tessel_export.h"

#include <QtCore/qstringlist.h>

/**
 * @namespace VLibexec
 * Where helper executables of the library's family are installed.
 */
namespace VLibexec {
/**
 * The absolute path of @p subPath taken relative to the directory of the shared object that
 * contains @p address (typically a function of the caller's library). An empty string, with a
 * warning, when no shared object contains @p address (a null pointer, an address on the heap).
 */
TESSEL_EXPORT QString pathFromAddress(const QString &subPath, void *address);
/**
 * The directories to search for a helper executable, in order: the application's directory,
 * Qt's library-executables directory, its "vx6" subdirectory, and @p subPath itself.
 */
TESSEL_EXPORT QStringList pathCandidates(const QString &subPath);
} // namespace VLibexec

#endif
