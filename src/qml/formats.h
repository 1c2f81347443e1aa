#ifndef FORMATS_H
#define FORMATS_H

#include <VFormat>

#include <QtCore/qobject.h>

// The QML singleton Format: VFormat for the default locale at the time the engine asks for it.
class Formats : public QObject
{
    Q_OBJECT
public:
    Formats();

    Q_INVOKABLE QString formatByteSize(double size, int precision = 1) const;
    Q_INVOKABLE QString formatDuration(qulonglong msecs,
                                       VFormat::DurationFormatOptions options
                                       = VFormat::DefaultDuration) const;
    // QML passes flag combinations as numbers.
    Q_INVOKABLE QString formatDuration(qulonglong msecs, int options) const;
    Q_INVOKABLE QString formatDecimalDuration(qulonglong msecs, int decimalPlaces = 2) const;
    Q_INVOKABLE QString formatSpelloutDuration(qulonglong msecs) const;
    Q_INVOKABLE QString formatRelativeDate(const QDate &date, QLocale::FormatType format) const;
    Q_INVOKABLE QString formatRelativeDateTime(const QDateTime &dateTime,
                                               QLocale::FormatType format) const;

private:
    VFormat m_format;
};

#endif
