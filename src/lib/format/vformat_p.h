#ifndef VFORMAT_P_H
#define VFORMAT_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vformat.h"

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

namespace VFormatConfig {
// The dialect configured in "vornglobals" as the file is now; IECBinaryDialect without one.
VFormat::BinaryUnitDialect configuredDialect();
} // namespace VFormatConfig

#endif
