// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef FORMATS_H
#define FORMATS_H

#include <VFormat>

#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>
#include <QtQml/qjsvalue.h>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

/**
 * The QML singleton Format: VFormat for the default locale at the time the engine asks for it,
 * with the C++ defaults and arguments.
 *
 * Durations are numbers in QML: a negative, NaN or infinite duration is formatted as 0 (NaN and
 * infinities also write a warning: they come from arithmetic on undefined values). A precision
 * below 0 goes to VFormat unchanged, which hands it to QLocale::toString(): -128
 * (QLocale.FloatingPointShortest) gives the shortest exact form, any other negative value six
 * decimals. A date format other than Locale.LongFormat, ShortFormat or NarrowFormat is
 * replaced by ShortFormat, with a warning.
 *
 * Each function counts as translated text for the binding that calls it, so
 * QQmlEngine::retranslate() re-evaluates that binding with the catalogs then installed.
 */
class Formats : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Format)
    QML_SINGLETON
public:
    explicit Formats(QJSEngine *engine);
    static Formats *create(QQmlEngine *, QJSEngine *engine);

    Q_INVOKABLE QString formatByteSize(double size, int precision = 1,
                                       VFormat::BinaryUnitDialect dialect = VFormat::DefaultDialect,
                                       VFormat::BinarySizeUnits units
                                       = VFormat::DefaultSizeUnit) const;
    Q_INVOKABLE QString formatValue(double value, VFormat::Unit unit, int precision = 1,
                                    VFormat::UnitPrefix prefix = VFormat::AutoPrefix,
                                    VFormat::BinaryUnitDialect dialect
                                    = VFormat::MetricBinaryDialect) const;
    Q_INVOKABLE QString formatValue(double value, const QString &unit, int precision = 1,
                                    VFormat::UnitPrefix prefix = VFormat::AutoPrefix) const;
    Q_INVOKABLE QString formatValue(double value, const QString &unit, int precision,
                                    VFormat::UnitPrefix prefix,
                                    VFormat::BinaryUnitDialect dialect) const;
    Q_INVOKABLE QString formatDuration(double msecs,
                                       VFormat::DurationFormatOptions options
                                       = VFormat::DefaultDuration) const;
    // QML passes flag combinations as numbers.
    Q_INVOKABLE QString formatDuration(double msecs, int options) const;
    Q_INVOKABLE QString formatDecimalDuration(double msecs, int decimalPlaces = 2) const;
    Q_INVOKABLE QString formatSpelloutDuration(double msecs) const;
    // The format is an int: a QLocale::FormatType outside its values is undefined behaviour.
    Q_INVOKABLE QString formatRelativeDate(const QDate &date,
                                           int format = QLocale::ShortFormat) const;
    Q_INVOKABLE QString formatRelativeDateTime(const QDateTime &dateTime,
                                               int format = QLocale::ShortFormat) const;

    /** The duration that @p msecs stands for; 0 for negative and non-finite values. */
    static quint64 durationFromNumber(double msecs, const char *function);
    /** @p format when it is a QLocale::FormatType, else ShortFormat with a warning. */
    static QLocale::FormatType formatTypeFromInt(int format, const char *function);

private:
    // Makes the calling binding depend on the engine's translations.
    void markTranslated() const;

    VFormat m_format;
    QPointer<QJSEngine> m_engine;
    mutable QJSValue m_translationProbe;
};

#endif
