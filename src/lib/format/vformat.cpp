// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vformat.h"
#include "vformat_p.h"

#include <QtCore/qcoreapplication.h>

#include <cmath>

namespace {

// Limits for automaticPrefix(), in steps of one base: eight steps down end at Yocto, eight steps
// up at Yotta.
constexpr int MinAutoExponent = -8;
constexpr int MaxAutoExponent = 8;

// The range check relies on the three dialects having consecutive values. They also index
// byteSizeTexts, so a new dialect needs a row there as well.
bool isDialect(int dialect)
{
    return dialect >= VFormat::IECBinaryDialect && dialect <= VFormat::MetricBinaryDialect;
}

// The JEDEC dialect counts in steps of 1024 like the IEC one; the two differ only in their
// symbols.
double dialectBase(int dialect)
{
    return dialect == VFormat::MetricBinaryDialect ? 1000.0 : 1024.0;
}

// Indexed by dialect and exponent.
constexpr VFormatTexts::Text byteSizeTexts[3][9] = {
    {
            QT_TRANSLATE_NOOP3("VFormat", "%1 B", "IECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 KiB", "IECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 MiB", "IECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 GiB", "IECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 TiB", "IECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 PiB", "IECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 EiB", "IECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 ZiB", "IECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 YiB", "IECBinaryDialect"),
    },
    {
            QT_TRANSLATE_NOOP3("VFormat", "%1 B", "JEDECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 KB", "JEDECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 MB", "JEDECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 GB", "JEDECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 TB", "JEDECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 PB", "JEDECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 EB", "JEDECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 ZB", "JEDECBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 YB", "JEDECBinaryDialect"),
    },
    {
            QT_TRANSLATE_NOOP3("VFormat", "%1 B", "MetricBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 kB", "MetricBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 MB", "MetricBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 GB", "MetricBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 TB", "MetricBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 PB", "MetricBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 EB", "MetricBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 ZB", "MetricBinaryDialect"),
            QT_TRANSLATE_NOOP3("VFormat", "%1 YB", "MetricBinaryDialect"),
    },
};

// The caller must pass a dialect that isDialect() accepts and an exponent from 0 to 8, since
// neither is checked here. The first argument numbers the texts row by row: dialect 1 with
// exponent 2 gives 1 * 9 + 2 = 11.
QString byteSizeText(int dialect, int exponent)
{
    return VFormatTexts::translate(dialect * 9 + exponent, byteSizeTexts[dialect][exponent]);
}

// The factors of one prefix: Centi, Deci, Deca and Hecto have no binary counterpart and keep
// their decimal factor in every dialect.
struct PrefixRow
{
    // Power of ten for the metric dialect, and for all dialects when hasBinary is false.
    int decimalExponent;
    // Power of two for the IEC and JEDEC dialects; the 0 in rows without a binary factor is not
    // used for scaling.
    int binaryExponent;
    bool hasBinary;
};

// Indexed by VFormat::UnitPrefix.
constexpr PrefixRow prefixRows[] = {
    { -24, -80, true },
    { -21, -70, true },
    { -18, -60, true },
    { -15, -50, true },
    { -12, -40, true },
    { -9, -30, true },
    { -6, -20, true },
    { -3, -10, true },
    { -2, 0, false },
    { -1, 0, false },
    { 0, 0, true },
    { 1, 0, false },
    { 2, 0, false },
    { 3, 10, true },
    { 6, 20, true },
    { 9, 30, true },
    { 12, 40, true },
    { 15, 50, true },
    { 18, 60, true },
    { 21, 70, true },
    { 24, 80, true },
};

// Also supplies the letters of the JEDEC dialect, which formatValueWith() turns into upper case.
QString siSymbol(VFormat::UnitPrefix prefix)
{
    switch (prefix) {
    case VFormat::Yocto:
        return QCoreApplication::translate("VFormat", "y", "SI prefix for 10^⁻24");
    case VFormat::Zepto:
        return QCoreApplication::translate("VFormat", "z", "SI prefix for 10^⁻21");
    case VFormat::Atto:
        return QCoreApplication::translate("VFormat", "a", "SI prefix for 10^⁻18");
    case VFormat::Femto:
        return QCoreApplication::translate("VFormat", "f", "SI prefix for 10^⁻15");
    case VFormat::Pico:
        return QCoreApplication::translate("VFormat", "p", "SI prefix for 10^⁻12");
    case VFormat::Nano:
        return QCoreApplication::translate("VFormat", "n", "SI prefix for 10^⁻9");
    case VFormat::Micro:
        return QCoreApplication::translate("VFormat", "µ", "SI prefix for 10^⁻6");
    case VFormat::Milli:
        return QCoreApplication::translate("VFormat", "m", "SI prefix for 10^⁻3");
    case VFormat::Centi:
        return QCoreApplication::translate("VFormat", "c", "SI prefix for 10^⁻2");
    case VFormat::Deci:
        return QCoreApplication::translate("VFormat", "d", "SI prefix for 10^⁻1");
    case VFormat::NoPrefix:
        return QString();
    case VFormat::Deca:
        return QCoreApplication::translate("VFormat", "da", "SI prefix for 10^1");
    case VFormat::Hecto:
        return QCoreApplication::translate("VFormat", "h", "SI prefix for 10^2");
    case VFormat::Kilo:
        return QCoreApplication::translate("VFormat", "k", "SI prefix for 10^3");
    case VFormat::Mega:
        return QCoreApplication::translate("VFormat", "M", "SI prefix for 10^6");
    case VFormat::Giga:
        return QCoreApplication::translate("VFormat", "G", "SI prefix for 10^9");
    case VFormat::Tera:
        return QCoreApplication::translate("VFormat", "T", "SI prefix for 10^12");
    case VFormat::Peta:
        return QCoreApplication::translate("VFormat", "P", "SI prefix for 10^15");
    case VFormat::Exa:
        return QCoreApplication::translate("VFormat", "E", "SI prefix for 10^18");
    case VFormat::Zetta:
        return QCoreApplication::translate("VFormat", "Z", "SI prefix for 10^21");
    case VFormat::Yotta:
        return QCoreApplication::translate("VFormat", "Y", "SI prefix for 10^24");
    default:
        return QString();
    }
}

QString iecSymbol(VFormat::UnitPrefix prefix)
{
    switch (prefix) {
    case VFormat::Kilo:
        return QCoreApplication::translate("VFormat", "Ki", "IEC binary prefix for 2^10");
    case VFormat::Mega:
        return QCoreApplication::translate("VFormat", "Mi", "IEC binary prefix for 2^20");
    case VFormat::Giga:
        return QCoreApplication::translate("VFormat", "Gi", "IEC binary prefix for 2^30");
    case VFormat::Tera:
        return QCoreApplication::translate("VFormat", "Ti", "IEC binary prefix for 2^40");
    case VFormat::Peta:
        return QCoreApplication::translate("VFormat", "Pi", "IEC binary prefix for 2^50");
    case VFormat::Exa:
        return QCoreApplication::translate("VFormat", "Ei", "IEC binary prefix for 2^60");
    case VFormat::Zetta:
        return QCoreApplication::translate("VFormat", "Zi", "IEC binary prefix for 2^70");
    case VFormat::Yotta:
        return QCoreApplication::translate("VFormat", "Yi", "IEC binary prefix for 2^80");
    default:
        return QString();
    }
}

// Text for the known units; any other value, CustomUnit included, returns the caller's text
// unchanged.
QString unitSymbol(VFormat::Unit unit, const QString &customUnit)
{
    switch (unit) {
    case VFormat::Bit:
        return QCoreApplication::translate("VFormat", "bit", "Symbol of binary digit");
    case VFormat::Byte:
        return QCoreApplication::translate("VFormat", "B", "Symbol of byte");
    case VFormat::Meter:
        return QCoreApplication::translate("VFormat", "m", "Symbol of meter");
    case VFormat::Hertz:
        return QCoreApplication::translate("VFormat", "Hz", "Symbol of hertz");
    default:
        return customUnit;
    }
}

// 10^exponent for |exponent| <= 24. Negative powers are applied by multiplying with the exact
// positive power, so 0.0015 m in millimetres is 1.5 and not 1.4999...
double scaleByPowerOfTen(double value, int exponent)
{
    // The position in the table is the exponent, so it must reach as far as the largest decimal
    // exponent in prefixRows, which is 24 in either direction.
    static constexpr double powers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
        1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24 };
    return exponent >= 0 ? value / powers[exponent] : value * powers[-exponent];
}

VFormat::UnitPrefix automaticPrefix(double value, double base)
{
    // Infinite values would divide forever and NaN compares false everywhere: neither has a
    // magnitude to choose a prefix by.
    if (!std::isfinite(value))
        return VFormat::NoPrefix;
    // Counts how many times the value must be divided (positive) or multiplied (negative) by the
    // base until its magnitude is at least 1 and below the base.
    int exponent = 0;
    double v = std::fabs(value);
    // For example, 1536 with base 1024 takes one division to 1.5, so the exponent is 1.
    while (v >= base) {
        v /= base;
        ++exponent;
    }
    // Zero would stay below 1 however often it is multiplied, so it is excluded and keeps exponent
    // 0. With base 1000, 0.002 becomes 2 after one step and the exponent is -1.
    while (v != 0 && v < 1) {
        v *= base;
        --exponent;
    }
    // Values beyond the outermost prefixes keep that prefix and show a longer number: 1e30 with
    // base 1000 is written in Yotta as 1000000.
    exponent = qBound(MinAutoExponent, exponent, MaxAutoExponent);
    // Exponents -8..-1 map onto Yocto..Milli, 0 onto NoPrefix, 1..8 onto Kilo..Yotta.
    if (exponent < 0)
        return VFormat::UnitPrefix(VFormat::Milli + 1 + exponent);
    if (exponent == 0)
        return VFormat::NoPrefix;
    // Centi, Deci, Deca and Hecto lie between Milli and Kilo in the enumeration and are never
    // chosen automatically. Hence negative exponents count down from Milli and positive ones up
    // from Kilo, with exponent 1 giving Kilo itself.
    return VFormat::UnitPrefix(VFormat::Kilo - 1 + exponent);
}

// Common end of all formatValue() overloads: settles dialect, prefix and precision in that order,
// then scales the value and joins number, symbol and unit. The order matters because the automatic
// prefix depends on the dialect, and the precision on the prefix.
QString formatValueWith(const QLocale &locale, double value, const QString &unitText, int precision,
        VFormat::UnitPrefix prefix, VFormat::BinaryUnitDialect dialect, VFormat::Unit unit)
{
    // Unlike formatByteSize(), an unknown dialect goes straight to IEC here without asking
    // VFormatConfig.
    const int resolved = isDialect(dialect) ? int(dialect) : int(VFormat::IECBinaryDialect);
    // Any prefix outside the enumeration's range requests the automatic choice. Afterwards the
    // prefix is a valid index into prefixRows.
    if (prefix < VFormat::Yocto || prefix > VFormat::Yotta)
        prefix = automaticPrefix(value, dialectBase(resolved));
    // Plain bytes are written as whole numbers whatever precision was asked for: 512 bytes with
    // precision 2 gives "512 B". The test must follow the automatic choice, which may only now
    // have settled on NoPrefix.
    if (prefix == VFormat::NoPrefix && unit == VFormat::Byte)
        precision = 0;
    // Both return paths below use this precision, so it is bounded once before they part.
    precision = VFormatPrivate::boundedPrecision(precision);

    // All placeholders are filled in one pass: a "%1" inside the unit text stays literal.
    if (prefix == VFormat::NoPrefix) {
        return QCoreApplication::translate("VFormat", "%1 %2", "no Prefix")
                .arg(locale.toString(value, 'f', precision), unitText);
    }

    const PrefixRow &row = prefixRows[prefix];
    double scaled;
    QString symbol;
    // Hecto, for example, divides by 100 even in the IEC dialect, so 500 m becomes 5 hm.
    if (resolved == VFormat::MetricBinaryDialect || !row.hasBinary) {
        scaled = scaleByPowerOfTen(value, row.decimalExponent);
        symbol = siSymbol(prefix);
    } else {
        // Changes only the binary exponent, which avoids the rounding of a division: 1536 with
        // Kilo is 1536 / 2^10 = 1.5.
        scaled = std::ldexp(value, -row.binaryExponent);
        // Upper case turns the SI "k" into the JEDEC "K", where IEC writes "Ki".
        symbol = resolved == VFormat::JEDECBinaryDialect ? siSymbol(prefix).toUpper()
                                                         : iecSymbol(prefix);
    }
    // The symbol and the unit follow each other without a space, as in "1.5 KiB".
    return QCoreApplication::translate("VFormat", "%1 %2%3", "MetricBinaryDialect")
            .arg(locale.toString(scaled, 'f', precision), symbol, unitText);
}

} // namespace

// The locale is kept in the private object, and the formatting methods below write their numbers
// with it.
VFormat::VFormat(const QLocale &locale) : d(new VFormatPrivate(locale)) { }
VFormat::VFormat(const VFormat &other) = default;
VFormat::VFormat(VFormat &&other) noexcept = default;
VFormat &VFormat::operator=(const VFormat &other) = default;
VFormat &VFormat::operator=(VFormat &&other) noexcept = default;
VFormat::~VFormat() = default;

QString VFormat::formatByteSize(
        double size, int precision, BinaryUnitDialect dialect, BinarySizeUnits units) const
{
    if (std::isnan(size))
        return QString();
    int resolved = isDialect(dialect) ? int(dialect) : int(VFormatConfig::configuredDialect());
    if (!isDialect(resolved))
        resolved = IECBinaryDialect;
    const double base = dialectBase(resolved);

    int exponent = 0;
    if (units >= SizeByte && units <= SizeYotta) {
        exponent = units;
        if (exponent == 0)
            precision = 0;
        else
            size /= std::pow(base, exponent);
    } else if (std::fabs(size) < base) {
        precision = 0;
    } else {
        while (exponent < SizeYotta && std::fabs(size) >= base) {
            size /= base;
            ++exponent;
        }
    }

    const QString number =
            d->locale.toString(size, 'f', VFormatPrivate::boundedPrecision(precision));
    return byteSizeText(resolved, exponent).arg(number);
}

QString VFormat::formatValue(
        double value, Unit unit, int precision, UnitPrefix prefix, BinaryUnitDialect dialect) const
{
    // Out-of-range units fall through to the caller's text, which is empty here.
    const Unit known = (unit >= Bit && unit <= Hertz) ? unit : CustomUnit;
    // The unit is passed as a value besides its text, because the whole-number rule for bytes
    // tests the value.
    return formatValueWith(
            d->locale, value, unitSymbol(known, QString()), precision, prefix, dialect, known);
}

// Without a dialect argument the steps are powers of ten: 1500 with unit "m", precision 1 and Kilo
// gives "1.5 km" in an English locale.
QString VFormat::formatValue(
        double value, const QString &unit, int precision, UnitPrefix prefix) const
{
    return formatValueWith(
            d->locale, value, unit, precision, prefix, MetricBinaryDialect, CustomUnit);
}

QString VFormat::formatValue(double value, const QString &unit, int precision, UnitPrefix prefix,
        BinaryUnitDialect dialect) const
{
    // CustomUnit means that the text is not interpreted: a unit passed as "B" keeps its decimals
    // without a prefix, unlike VFormat::Byte.
    return formatValueWith(d->locale, value, unit, precision, prefix, dialect, CustomUnit);
}
