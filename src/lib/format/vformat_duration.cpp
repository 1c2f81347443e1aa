// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vformat.h"
#include "vformat_p.h"
#include "private/vtranslations_p.h"

#include <QtCore/qcoreapplication.h>

#include <limits>

namespace {

// All four are quint64, so the divisions and remainders below stay in unsigned 64-bit arithmetic
// whatever the duration.
constexpr quint64 MSecsPerSecond = 1000;
constexpr quint64 MSecsPerMinute = 60000;
constexpr quint64 MSecsPerHour = 3600000;
constexpr quint64 MSecsPerDay = 86400000;

// msecs / unit rounded half up, in integers: exact for every quint64, where going through a
// double loses precision above 2^53 and multiplying back can overflow.
quint64 roundedQuotient(quint64 msecs, quint64 unit)
{
    // Comparing the remainder with what is left of the unit avoids doubling it. With a unit of
    // 1000, 1499 ms compares 499 with 501 and gives 1, while 1500 ms compares 500 with 500 and
    // gives 2. The unit must not be zero.
    const quint64 remainder = msecs % unit;
    return msecs / unit + (remainder >= unit - remainder ? 1 : 0);
}

// Translates a "%n" text (given with QT_TRANSLATE_NOOP so that lupdate sees it). The count
// argument of translate() is an int; a larger count picks its plural form through a stand-in
// with the same last eight digits, whose digits are then replaced by the real count.
QString plural(const char *text, quint64 n)
{
    constexpr quint64 maxInt = quint64(std::numeric_limits<int>::max());
    if (n <= maxInt)
        return VTesselTranslations::translate("VFormat", text, nullptr, int(n));
    const int standIn = 1000000000 + int(n % 100000000);
    QString result = VTesselTranslations::translate("VFormat", text, nullptr, standIn);
    return result.replace(QString::number(standIn), QString::number(n));
}

} // namespace

QString VFormat::formatDuration(quint64 msecs, DurationFormatOptions options) const
{
    quint64 hours, minutes, seconds, millis;
    if (options & HideSeconds) {
        const quint64 total = roundedQuotient(msecs, MSecsPerMinute);
        hours = total / 60;
        minutes = total % 60;
        seconds = 0;
        millis = 0;
    } else if (!(options & ShowMilliseconds)) {
        const quint64 total = roundedQuotient(msecs, MSecsPerSecond);
        hours = total / 3600;
        minutes = total % 3600 / 60;
        seconds = total % 60;
        millis = 0;
    } else {
        hours = msecs / MSecsPerHour;
        minutes = msecs % MSecsPerHour / MSecsPerMinute;
        seconds = msecs % MSecsPerMinute / MSecsPerSecond;
        millis = msecs % MSecsPerSecond;
    }
    // At most about 5.1e12 hours, so the folded minutes cannot overflow.
    const quint64 folded = hours * 60 + minutes;

    // Every field in the locale's digits, never grouped ("1000:00:00", not "1,000:00:00").
    QLocale locale = d->locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const QString zero = locale.zeroDigit();
    const auto field = [&](quint64 value, int width) {
        QString digits = locale.toString(value);
        for (int i = digits.size() / zero.size(); i < width; ++i)
            digits.prepend(zero);
        return digits;
    };
    // The texts write a "." before the milliseconds; the locale decides the separator (",").
    const auto withMillis = [&](const char *source, QLatin1String millisPlaceholder) {
        QString pattern = QCoreApplication::translate("VFormat", source);
        pattern.replace(QLatin1Char('.') + millisPlaceholder,
                locale.decimalPoint() + millisPlaceholder);
        return pattern;
    };
    const bool initial = options & InitialDuration;
    const bool fold = options & FoldHours;
    const bool hide = options & HideSeconds;
    const bool ms = options & ShowMilliseconds;
    if (initial && fold && ms) {
        return withMillis(QT_TRANSLATE_NOOP("VFormat", "%1m%2.%3s"), QLatin1String("%3"))
                .arg(field(folded, 1), field(seconds, 2), field(millis, 3));
    }
    if (initial && fold) {
        return QCoreApplication::translate("VFormat", "%1m%2s")
                .arg(field(folded, 1), field(seconds, 2));
    }
    if (initial && hide) {
        return QCoreApplication::translate("VFormat", "%1h%2m")
                .arg(field(hours, 1), field(minutes, 2));
    }
    if (initial && ms) {
        return withMillis(QT_TRANSLATE_NOOP("VFormat", "%1h%2m%3.%4s"), QLatin1String("%4"))
                .arg(field(hours, 1), field(minutes, 2), field(seconds, 2), field(millis, 3));
    }
    if (initial) {
        return QCoreApplication::translate("VFormat", "%1h%2m%3s")
                .arg(field(hours, 1), field(minutes, 2), field(seconds, 2));
    }
    if (fold && ms) {
        return withMillis(QT_TRANSLATE_NOOP("VFormat", "%1:%2.%3"), QLatin1String("%3"))
                .arg(field(folded, 1), field(seconds, 2), field(millis, 3));
    }
    if (fold) {
        return QCoreApplication::translate("VFormat", "%1:%2")
                .arg(field(folded, 1), field(seconds, 2));
    }
    if (hide) {
        return QCoreApplication::translate("VFormat", "%1:%2")
                .arg(field(hours, 1), field(minutes, 2));
    }
    if (ms) {
        return withMillis(QT_TRANSLATE_NOOP("VFormat", "%1:%2:%3.%4"), QLatin1String("%4"))
                .arg(field(hours, 1), field(minutes, 2), field(seconds, 2), field(millis, 3));
    }
    return QCoreApplication::translate("VFormat", "%1:%2:%3")
                .arg(field(hours, 1), field(minutes, 2), field(seconds, 2));
}

QString VFormat::formatDecimalDuration(quint64 msecs, int decimalPlaces) const
{
    const int places = VFormatPrivate::boundedPrecision(decimalPlaces);
    // The unit is chosen from the exact duration before the number is rounded, so 3599999 ms with
    // two places reads as 60.00 minutes, not as an hour. 5400000 ms divides to 1.50 hours.
    const auto number = [&](quint64 unit) {
        return d->locale.toString(double(msecs) / double(unit), 'f', places);
    };
    if (msecs >= MSecsPerDay)
        return QCoreApplication::translate("VFormat", "%1 days").arg(number(MSecsPerDay));
    if (msecs >= MSecsPerHour)
        return QCoreApplication::translate("VFormat", "%1 hours").arg(number(MSecsPerHour));
    if (msecs >= MSecsPerMinute)
        return QCoreApplication::translate("VFormat", "%1 minutes").arg(number(MSecsPerMinute));
    if (msecs >= MSecsPerSecond)
        return QCoreApplication::translate("VFormat", "%1 seconds").arg(number(MSecsPerSecond));
    // Only 0 to 999 ms get here, so decimalPlaces has no effect on this text.
    return plural(QT_TRANSLATE_NOOP("VFormat", "%n millisecond(s)"), msecs);
}

QString VFormat::formatSpelloutDuration(quint64 msecs) const
{
    // Counting whole minutes first lets 59.5 seconds and more carry into the minute (and on
    // into hours and days) without adding to msecs, which could overflow.
    quint64 totalMinutes = msecs / MSecsPerMinute;
    // The sum is at most 59999 + 500, so the result ranges from 0 to 60, and 60 is the carry
    // handled next. For 3599500 ms, 59 minutes and 60 seconds become 60 minutes, which the split
    // below turns into one hour.
    quint64 seconds = (msecs % MSecsPerMinute + 500) / MSecsPerSecond;
    if (seconds == 60) {
        ++totalMinutes;
        seconds = 0;
    }
    const quint64 days = totalMinutes / (24 * 60);
    const quint64 hours = totalMinutes % (24 * 60) / 60;
    const quint64 minutes = totalMinutes % 60;

    const auto both = [](const QString &first, const QString &second) {
        // The two-argument arg() fills both markers in one pass, so text inserted for the first is
        // not searched for markers.
        return QCoreApplication::translate("VFormat", "%1 and %2").arg(first, second);
    };
    if (days) {
        const QString dayText = plural(QT_TRANSLATE_NOOP("VFormat", "%n day(s)"), days);
        // Only the directly following unit is considered: one day and five minutes has zero hours
        // and gives just the day.
        return hours ? both(dayText, plural(QT_TRANSLATE_NOOP("VFormat", "%n hour(s)"), hours))
                     : dayText;
    }
    if (hours) {
        const QString hourText = plural(QT_TRANSLATE_NOOP("VFormat", "%n hour(s)"), hours);
        return minutes
                ? both(hourText, plural(QT_TRANSLATE_NOOP("VFormat", "%n minute(s)"), minutes))
                : hourText;
    }
    if (minutes) {
        const QString minuteText = plural(QT_TRANSLATE_NOOP("VFormat", "%n minute(s)"), minutes);
        return seconds
                ? both(minuteText, plural(QT_TRANSLATE_NOOP("VFormat", "%n second(s)"), seconds))
                : minuteText;
    }
    // Reached when less than a minute remains after rounding, including zero: 499 ms counts as 0
    // seconds, 500 ms as 1.
    return plural(QT_TRANSLATE_NOOP("VFormat", "%n second(s)"), seconds);
}

QString VFormat::formatRelativeDate(const QDate &date, QLocale::FormatType format) const
{
    // This must come before the switch, because daysTo() returns 0 for an invalid date, which
    // would read as "Today".
    if (!date.isValid()) {
        return QCoreApplication::translate("VFormat", "Invalid date",
                "used when a relative date string can't be generated because the date is invalid");
    }
    // The count runs from today to the date, so past dates are negative.
    switch (QDate::currentDate().daysTo(date)) {
    case -2:
        return QCoreApplication::translate("VFormat", "Two days ago");
    case -1:
        return QCoreApplication::translate("VFormat", "Yesterday");
    case 0:
        return QCoreApplication::translate("VFormat", "Today");
    case 1:
        return QCoreApplication::translate("VFormat", "Tomorrow");
    case 2:
        return QCoreApplication::translate("VFormat", "In two days");
    default:
        return d->locale.toString(date, format);
    }
}

QString VFormat::formatRelativeDateTime(const QDateTime &dateTime, QLocale::FormatType format) const
{
    const QDateTime now = QDateTime::currentDateTime();
    // secsTo() gives 0 for an invalid moment, which is no reason to call it "Just now".
    const qint64 secs = dateTime.isValid() ? dateTime.secsTo(now) : -1;
    // The -1 given to an invalid moment fails this test and leads to the date and time text below.
    if (secs >= 0 && secs < 3600) {
        // The first two minutes are covered here, so the count below runs from 2 (120 / 60) to 59
        // (3599 / 60).
        if (secs < 120)
            return QCoreApplication::translate("VFormat", "Just now");
        return plural(QT_TRANSLATE_NOOP("VFormat", "%n minute(s) ago"), quint64(secs / 60));
    }

    // This counts calendar days, not spans of 24 hours: from 23:00 to 01:00 the next day is 1.
    // Here past moments are positive, the reverse of formatRelativeDate().
    const qint64 days = dateTime.daysTo(now);
    // The narrower limit keeps the two-day phrases out of the combined text. An invalid moment
    // gives 0 days and so gets its wording from formatRelativeDate().
    const QString dateText = (days >= -1 && days <= 1)
            ? formatRelativeDate(dateTime.date(), format)
            : d->locale.toString(dateTime.date(), format);
    const QString timeText = d->locale.toString(
            dateTime.time(), format == QLocale::LongFormat ? QLocale::ShortFormat : format);
    QString result = QCoreApplication::translate("VFormat", "%1 at %2").arg(dateText, timeText);
    // The first character may come from the locale's date or a translation in lower case. The
    // check is needed because an empty string has no character to index.
    if (!result.isEmpty())
        result[0] = result.at(0).toUpper();
    return result;
}
