#include "formats.h"

Formats::Formats() : m_format(QLocale()) { }

QString Formats::formatByteSize(double size, int precision) const
{
    return m_format.formatByteSize(size, precision, VFormat::DefaultDialect,
                                   VFormat::DefaultSizeUnit);
}

QString Formats::formatDuration(qulonglong msecs, VFormat::DurationFormatOptions options) const
{
    return m_format.formatDuration(msecs, options);
}

QString Formats::formatDuration(qulonglong msecs, int options) const
{
    return m_format.formatDuration(msecs, VFormat::DurationFormatOptions::fromInt(options));
}

QString Formats::formatDecimalDuration(qulonglong msecs, int decimalPlaces) const
{
    return m_format.formatDecimalDuration(msecs, decimalPlaces);
}

QString Formats::formatSpelloutDuration(qulonglong msecs) const
{
    return m_format.formatSpelloutDuration(msecs);
}

QString Formats::formatRelativeDate(const QDate &date, QLocale::FormatType format) const
{
    return m_format.formatRelativeDate(date, format);
}

QString Formats::formatRelativeDateTime(const QDateTime &dateTime,
                                        QLocale::FormatType format) const
{
    return m_format.formatRelativeDateTime(dateTime, format);
}
