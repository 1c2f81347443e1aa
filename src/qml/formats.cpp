// SPDX-License-Identifier: LGPL-2.1-or-later
#include "formats.h"

#include <QtCore/qdebug.h>
#include <QtQml/qjsengine.h>

#include <cmath>
#include <limits>

// Turns numbers and dates handed over by QML into localized text through a single VFormat, which
// is built with the default QLocale at construction. The formatting methods tie the calling
// binding to the engine's translations with markTranslated(), convert what VFormat cannot take as
// it stands, and then delegate. Durations pass through durationFromNumber() and date formats
// through formatTypeFromInt(); both take the caller's name for their warning.
Formats::Formats(QJSEngine *engine) : m_format(QLocale()), m_engine(engine) { }

Formats *Formats::create(QQmlEngine *, QJSEngine *engine)
{
    return new Formats(engine);
}

quint64 Formats::durationFromNumber(double msecs, const char *function)
{
    // NaN has to be caught first: it compares false with both bounds below and would reach the
    // cast, which is undefined for it.
    if (!std::isfinite(msecs)) {
        qWarning().nospace() << "Format." << function << ": " << msecs
                             << " is not a duration; formatting 0";
        return 0;
    }
    // A countdown that has run out gives 0 rather than a wrapped-around figure.
    if (msecs <= 0)
        return 0;
    constexpr double limit = 18446744073709551616.0; // 2^64, exactly representable
    // The largest quint64, 2^64 - 1, has no exact double, so the comparison is made with 2^64
    // itself: 1e20 gives 18446744073709551615.
    if (msecs >= limit)
        return std::numeric_limits<quint64>::max();
    // Drops the fraction: 1999.9 gives 1999 and 0.5 gives 0. The checks above leave a value
    // between 0 and 2^64, for which this conversion is defined.
    return quint64(msecs);
}

QLocale::FormatType Formats::formatTypeFromInt(int format, const char *function)
{
    // The plain int is matched against the enumerators before the cast, so the cast sees known
    // values only.
    switch (format) {
    case QLocale::LongFormat:
    case QLocale::ShortFormat:
    case QLocale::NarrowFormat:
        return QLocale::FormatType(format);
    }
    qWarning().nospace() << "Format." << function << ": " << format
                         << " is not a Locale format; using Locale.ShortFormat";
    return QLocale::ShortFormat;
}

void Formats::markTranslated() const
{
    // Bindings that called qsTr() are the ones QQmlEngine::retranslate() re-evaluates; a call
    // of it from here counts for the binding that is being evaluated.
    if (!m_engine)
        return;
    // A default-constructed QJSValue is undefined, which marks the probe as not yet created. It is
    // a function so that each call() runs qsTr() again; evaluating the bare expression would run
    // it just once.
    if (m_translationProbe.isUndefined())
        m_translationProbe = m_engine->evaluate(QStringLiteral("(function() { qsTr(''); })"));
    m_translationProbe.call();
}

QString Formats::formatByteSize(double size, int precision, VFormat::BinaryUnitDialect dialect,
                                VFormat::BinarySizeUnits units) const
{
    markTranslated();
    if (std::isnan(size)) {
        qWarning().nospace() << "Format.formatByteSize: " << size
                             << " is not a size; formatting nothing";
        return QString();
    }
    return m_format.formatByteSize(size, precision, dialect, units);
}

QString Formats::formatValue(double value, VFormat::Unit unit, int precision,
                             VFormat::UnitPrefix prefix, VFormat::BinaryUnitDialect dialect) const
{
    markTranslated();
    return m_format.formatValue(value, unit, precision, prefix, dialect);
}

QString Formats::formatValue(double value, const QString &unit, int precision,
                             VFormat::UnitPrefix prefix) const
{
    markTranslated();
    return m_format.formatValue(value, unit, precision, prefix);
}

QString Formats::formatValue(double value, const QString &unit, int precision,
                             VFormat::UnitPrefix prefix, VFormat::BinaryUnitDialect dialect) const
{
    markTranslated();
    return m_format.formatValue(value, unit, precision, prefix, dialect);
}

QString Formats::formatDuration(double msecs, VFormat::DurationFormatOptions options) const
{
    markTranslated();
    return m_format.formatDuration(durationFromNumber(msecs, "formatDuration"), options);
}

QString Formats::formatDuration(double msecs, int options) const
{
    // The argument's type selects the flags overload, which marks the binding and converts the
    // number. Passing the plain int would call this method again without end.
    return formatDuration(msecs, VFormat::DurationFormatOptions::fromInt(options));
}

QString Formats::formatDecimalDuration(double msecs, int decimalPlaces) const
{
    markTranslated();
    return m_format.formatDecimalDuration(durationFromNumber(msecs, "formatDecimalDuration"),
                                          decimalPlaces);
}

QString Formats::formatSpelloutDuration(double msecs) const
{
    markTranslated();
    return m_format.formatSpelloutDuration(durationFromNumber(msecs, "formatSpelloutDuration"));
}

QString Formats::formatRelativeDate(const QDate &date, int format) const
{
    markTranslated();
    return m_format.formatRelativeDate(date, formatTypeFromInt(format, "formatRelativeDate"));
}

QString Formats::formatRelativeDateTime(const QDateTime &dateTime, int format) const
{
    markTranslated();
    return m_format.formatRelativeDateTime(dateTime,
                                           formatTypeFromInt(format, "formatRelativeDateTime"));
}
