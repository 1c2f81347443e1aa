// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VFORMAT_P_H
#define VFORMAT_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vformat.h"
#include "private/vtesselglobal_p.h"

#include <QtCore/qshareddata.h>

class VFormatPrivate : public QSharedData
{
public:
    explicit VFormatPrivate(const QLocale &locale) : locale(locale) { }

    // Clamps a caller's precision so that a huge one cannot ask the locale for gigabytes of
    // zeros: a double has no non-zero decimal beyond the 1074th.
    static int boundedPrecision(int precision) { return precision > 1074 ? 1074 : precision; }

    const QLocale locale;
};

namespace VFormatTexts {
enum { SlotCount = 27 };
// A text and its disambiguation, as QT_TRANSLATE_NOOP3 gives them (so that lupdate sees them).
struct Text
{
    const char *source;
    const char *disambiguation;
};
// The translation of TEXT in the context "VFormat", cached in SLOT (one fixed text per slot)
// until the installed catalogs change.
QString translate(int slot, const Text &text);
} // namespace VFormatTexts

namespace VFormatConfig {
// The dialect configured in "vornglobals" as the file is now; IECBinaryDialect without one.
VFormat::BinaryUnitDialect configuredDialect();
// How many seconds a file's ctime must lie in the past before a read of it is reused (default
// 2); a negative value reuses every read. Lets tests reach the reuse path without waiting.
TESSEL_AUTOTEST_EXPORT void setSettleSeconds(int seconds);
// How long the result of a look at the configuration is reused without looking again; 0 looks
// at every call, a negative value restores the default (a few milliseconds). Forces a look.
TESSEL_AUTOTEST_EXPORT void setCheckInterval(qint64 nanoseconds);
// The integer value of "Locale/BinaryUnitDialect" in INI text as QSettings would read it;
// 0 when missing or not a number.
TESSEL_AUTOTEST_EXPORT int dialectValue(const QByteArray &contents);
} // namespace VFormatConfig

#endif
