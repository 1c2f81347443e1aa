// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VFORMAT_H
#define VFORMAT_H

#include "tessel_export.h"

#include <QtCore/qdatetime.h>
#include <QtCore/qlocale.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

class VFormatPrivate;

/**
 * @class VFormat vformat.h <VFormat>
 * Turns byte sizes, values with units, durations and dates into short texts for people.
 *
 * A formatter is bound to one QLocale, which formats its numbers (in the locale's digits and
 * separators, durations too), dates and times; the words and unit symbols come from the
 * translation catalogs installed in the application (context "VFormat"), which the library
 * loads for the system locale. A formatter for another locale therefore shows that locale's
 * numbers with the application's words: install that locale's catalog to change them. The object
 * never changes after construction: copies share one private object, and formatters may be
 * copied to and used from any thread.
 *
 * Nothing fails visibly. Out-of-range enumeration values (the enumerations are int-based, so
 * any int is a valid value) are mapped to a documented default, and zero, negative, infinite and
 * not-a-number values are formatted by the locale like any other number, except that a NaN byte
 * size gives an empty text (see formatByteSize()).
 *
 * @sa VFormatConfig
 */
class TESSEL_EXPORT VFormat
{
    Q_GADGET

public:
    /** Which prefixes and base byte sizes and binary values use. */
    enum BinaryUnitDialect : int {
        DefaultDialect = -1, ///< the dialect configured in "vornglobals"; IEC when none is
        IECBinaryDialect = 0, ///< powers of 1024 with "Ki", "Mi", ...: "KiB"
        JEDECBinaryDialect = 1, ///< powers of 1024 with the SI letters in upper case: "KB"
        MetricBinaryDialect = 2, ///< powers of 1000 with the SI prefixes: "kB"
    };
    Q_ENUM(BinaryUnitDialect)

    /** The unit of a byte size, as the exponent of the dialect's base. */
    enum BinarySizeUnits : int {
        DefaultSizeUnit = -1, ///< the largest unit that keeps the number at 1 or more
        SizeByte = 0, ///< bytes
        SizeKilo = 1, ///< base^1
        SizeMega = 2, ///< base^2
        SizeGiga = 3, ///< base^3
        SizeTera = 4, ///< base^4
        SizePeta = 5, ///< base^5
        SizeExa = 6, ///< base^6
        SizeZetta = 7, ///< base^7
        SizeYotta = 8, ///< base^8
    };
    Q_ENUM(BinarySizeUnits)

    /** The unit that formatValue() appends. */
    enum Unit : int {
        CustomUnit = 0, ///< the caller's unit text
        Bit = 1, ///< "bit"
        Byte = 2, ///< "B"; never shows decimals without a prefix
        Meter = 3, ///< "m"
        Hertz = 4, ///< "Hz"
    };
    Q_ENUM(Unit)

    /**
     * The prefix of formatValue(), from 10^-24 to 10^24.
     *
     * `Centi`, `Deci`, `Deca` and `Hecto` have no binary counterpart: they always use their SI
     * symbol ("c", "d", "da", "h") and decimal factor, whatever the dialect. The automatic
     * choice never yields them.
     */
    enum UnitPrefix : int {
        AutoPrefix = -128, ///< choose the prefix that keeps the number between 1 and the base
        Yocto = 0, ///< 10^-24, 2^-80
        Zepto = 1, ///< 10^-21, 2^-70
        Atto = 2, ///< 10^-18, 2^-60
        Femto = 3, ///< 10^-15, 2^-50
        Pico = 4, ///< 10^-12, 2^-40
        Nano = 5, ///< 10^-9, 2^-30
        Micro = 6, ///< 10^-6, 2^-20
        Milli = 7, ///< 10^-3, 2^-10
        Centi = 8, ///< 10^-2 in every dialect
        Deci = 9, ///< 10^-1 in every dialect
        NoPrefix = 10, ///< the value as it is
        Deca = 11, ///< 10^1 in every dialect
        Hecto = 12, ///< 10^2 in every dialect
        Kilo = 13, ///< 10^3, 2^10
        Mega = 14, ///< 10^6, 2^20
        Giga = 15, ///< 10^9, 2^30
        Tera = 16, ///< 10^12, 2^40
        Peta = 17, ///< 10^15, 2^50
        Exa = 18, ///< 10^18, 2^60
        Zetta = 19, ///< 10^21, 2^70
        Yotta = 20, ///< 10^24, 2^80
    };
    Q_ENUM(UnitPrefix)

    /** How formatDuration() lays out a duration. */
    enum DurationFormatOption : int {
        DefaultDuration = 0x0, ///< "1:02:05", rounded to whole seconds
        InitialDuration = 0x1, ///< unit letters instead of colons: "1h02m05s"
        ShowMilliseconds = 0x2, ///< adds milliseconds and does not round: "1:02:05.000"
        HideSeconds = 0x4, ///< rounds to whole minutes and drops the seconds: "1:02"
        FoldHours = 0x8, ///< no hour field; minutes can exceed 59: "62:05"
    };
    Q_DECLARE_FLAGS(DurationFormatOptions, DurationFormatOption)
    Q_FLAG(DurationFormatOptions)

    /** Creates a formatter that formats numbers, dates and times with @p locale. */
    explicit VFormat(const QLocale &locale = QLocale());
    /** Shares the private object of @p other. */
    VFormat(const VFormat &other);
    /** Takes over the private object of @p other, which must only be assigned or destroyed. */
    VFormat(VFormat &&other) noexcept;
    /** Shares the private object of @p other. */
    VFormat &operator=(const VFormat &other);
    /** Takes over the private object of @p other. */
    VFormat &operator=(VFormat &&other) noexcept;
    /** Releases the private object; the last owner deletes it. */
    ~VFormat();
    /** Swaps the private objects of this formatter and @p other. */
    void swap(VFormat &other) noexcept { d.swap(other.d); }

    /**
     * Formats a byte size such as "1.5 MiB".
     *
     * With `DefaultSizeUnit` the unit is the largest that keeps the number at least 1 (at most
     * `SizeYotta`); a fixed unit stays however small or large the number. Bytes never show
     * decimals. The sign of @p size stays in the text. A @p dialect outside 0 to 2 reads the
     * configured dialect: the key "Locale/BinaryUnitDialect" of the file "vornglobals" in the
     * generic configuration locations (1 JEDEC, 2 metric, anything else IEC). The result of a
     * look at the file is reused for a few milliseconds: a change of the file, or of the
     * environment variables that decide where it is, is seen by every call that starts 10 ms
     * or more after it. To notice changes cheaply, the first such call opens one inotify
     * descriptor (close-on-exec) that stays open for the life of the process.
     *
     * A @p precision above 1074 counts as 1074: a double has no non-zero decimal beyond.
     * A NaN @p size is no size at all and gives an empty string (rather than "nan B"), so a
     * failed computation shows as nothing instead of as a figure.
     */
    QString formatByteSize(double size, int precision = 1,
            BinaryUnitDialect dialect = DefaultDialect,
            BinarySizeUnits units = DefaultSizeUnit) const;

    /**
     * Formats @p value with one of the predefined units, such as "1.5 kHz".
     *
     * `AutoPrefix` picks the prefix that keeps the number from 1 to below the base (1000 for
     * `MetricBinaryDialect`, else 1024), clamped to `Yocto`..`Yotta`; zero, infinite and
     * not-a-number values get no prefix. A @p dialect outside 0 to 2 means IEC; the
     * configuration file is not read here. `CustomUnit` gives a number with no unit text.
     */
    QString formatValue(double value, Unit unit, int precision = 1, UnitPrefix prefix = AutoPrefix,
            BinaryUnitDialect dialect = MetricBinaryDialect) const;
    /** Formats @p value followed by the prefix and @p unit, with `MetricBinaryDialect`. */
    QString formatValue(double value, const QString &unit, int precision = 1,
            UnitPrefix prefix = AutoPrefix) const;
    /** Formats @p value followed by the prefix and @p unit, which stands literally. */
    QString formatValue(double value, const QString &unit, int precision, UnitPrefix prefix,
            BinaryUnitDialect dialect) const;

    /**
     * Formats a duration of @p msecs milliseconds like a clock: "1:02:05", or "1h02m05s" with
     * `InitialDuration`.
     *
     * The duration is rounded half up to whole seconds, or to whole minutes with `HideSeconds`
     * (which wins over `ShowMilliseconds`); `ShowMilliseconds` alone does not round.
     */
    QString formatDuration(quint64 msecs, DurationFormatOptions options = DefaultDuration) const;

    /**
     * Formats a duration as a decimal amount of its largest whole unit, such as "1.50 hours".
     *
     * Durations below a second are whole milliseconds, without decimals.
     */
    QString formatDecimalDuration(quint64 msecs, int decimalPlaces = 2) const;

    /**
     * Spells a duration out in words with its largest unit and the next one when it is not zero,
     * such as "1 hour and 5 minutes".
     *
     * Seconds are rounded half up and carry into the larger units; smaller units beyond the two
     * shown are dropped, not rounded.
     */
    QString formatSpelloutDuration(quint64 msecs) const;

    /**
     * Names @p date relative to today ("Yesterday", "Today", "In two days", ...) when it lies
     * within two days, else formats it with the locale in @p format.
     *
     * An invalid date gives "Invalid date".
     */
    QString formatRelativeDate(
            const QDate &date, QLocale::FormatType format = QLocale::ShortFormat) const;

    /**
     * Describes @p dateTime relative to now: "Just now" and "%n minute(s) ago" during the last
     * hour, otherwise "DATE at TIME" with the relative date word of formatRelativeDate() for
     * yesterday, today and tomorrow.
     *
     * The time uses the short format when @p format is the long one. Moments in the future are
     * never "Just now"; an invalid moment gives "Invalid date at " and the locale's (empty) text
     * for an invalid time.
     */
    QString formatRelativeDateTime(
            const QDateTime &dateTime, QLocale::FormatType format = QLocale::ShortFormat) const;

private:
    QSharedDataPointer<VFormatPrivate> d;
};

Q_DECLARE_SHARED(VFormat)
Q_DECLARE_OPERATORS_FOR_FLAGS(VFormat::DurationFormatOptions)

#endif
