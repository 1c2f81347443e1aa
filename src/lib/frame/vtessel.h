// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VTESSEL_H
#define VTESSEL_H

#include "tessel_export.h"
#include "tessel_version.h"

#include <QtCore/qstring.h>

QT_BEGIN_NAMESPACE
class QLocale;
QT_END_NAMESPACE

/**
 * @namespace VTessel
 * Which build of the library a program runs against, and its translations.
 *
 * Compare with the TESSEL_VERSION macros to tell the headers a program was built with from the
 * library it has loaded.
 */
namespace VTessel {
/** The library's version as text, "6.4.0". */
TESSEL_EXPORT QString versionString();
/** The library's version as 0xMMNNPP: major in bits 16-23, minor in 8-15, patch in 0-7. */
TESSEL_EXPORT unsigned int version();
/**
 * Installs the library's translation catalogs for @p locale into the application now: English
 * first, then the first found of the locale's name ("pt_BR"), its BCP 47 name and its language
 * alone, on top of the system locale's. The library loads the system locale's catalogs by itself
 * soon after the application object is created; call this to have them before the first text (a
 * plug-in before its engine evaluates anything), or to show another locale's words. Call it on
 * the application's thread; returns false, doing nothing, without an application object or on
 * another thread.
 */
TESSEL_EXPORT bool installTranslations(const QLocale &locale);
} // namespace VTessel

#endif
