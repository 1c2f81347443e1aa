// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel format: byte sizes, values, durations and relative dates; the tour's formatting section.

#include "commands.h"

#include <VFormat>
#include <VTessel>

#include <QtCore/qdatetime.h>
#include <QtCore/qlocale.h>

#include <cmath>
#include <optional>

namespace {

struct Verb
{
    const char *name;
    const char *argument;
};

const Verb verbs[] = {
    { "size", "BYTES" },
    { "value", "NUMBER" },
    { "duration", "MSECS" },
    { "decimal", "MSECS" },
    { "spellout", "MSECS" },
    { "date", "YYYY-MM-DD" },
    { "datetime", "ISO-DATE-TIME" },
};

QString option(const char *name)
{
    return QLatin1String(name);
}

// Looks NAME up in a table of (text, value) pairs, case-insensitively.
template <typename T, size_t N>
std::optional<T> lookup(const QString &name, const std::pair<const char *, T> (&table)[N])
{
    for (const auto &entry : table) {
        if (name.compare(QLatin1String(entry.first), Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return std::nullopt;
}

const std::pair<const char *, VFormat::BinaryUnitDialect> dialects[] = {
    { "default", VFormat::DefaultDialect },
    { "iec", VFormat::IECBinaryDialect },
    { "jedec", VFormat::JEDECBinaryDialect },
    { "metric", VFormat::MetricBinaryDialect },
};

const std::pair<const char *, VFormat::BinarySizeUnits> sizeUnits[] = {
    { "auto", VFormat::DefaultSizeUnit },
    { "byte", VFormat::SizeByte },
    { "kilo", VFormat::SizeKilo },
    { "mega", VFormat::SizeMega },
    { "giga", VFormat::SizeGiga },
    { "tera", VFormat::SizeTera },
    { "peta", VFormat::SizePeta },
    { "exa", VFormat::SizeExa },
    { "zetta", VFormat::SizeZetta },
    { "yotta", VFormat::SizeYotta },
};

const std::pair<const char *, VFormat::UnitPrefix> prefixes[] = {
    { "auto", VFormat::AutoPrefix },
    { "yocto", VFormat::Yocto },
    { "zepto", VFormat::Zepto },
    { "atto", VFormat::Atto },
    { "femto", VFormat::Femto },
    { "pico", VFormat::Pico },
    { "nano", VFormat::Nano },
    { "micro", VFormat::Micro },
    { "milli", VFormat::Milli },
    { "centi", VFormat::Centi },
    { "deci", VFormat::Deci },
    { "none", VFormat::NoPrefix },
    { "deca", VFormat::Deca },
    { "hecto", VFormat::Hecto },
    { "kilo", VFormat::Kilo },
    { "mega", VFormat::Mega },
    { "giga", VFormat::Giga },
    { "tera", VFormat::Tera },
    { "peta", VFormat::Peta },
    { "exa", VFormat::Exa },
    { "zetta", VFormat::Zetta },
    { "yotta", VFormat::Yotta },
};

// The predefined units go through their translated symbols; any other text stands as given.
const std::pair<const char *, VFormat::Unit> units[] = {
    { "bit", VFormat::Bit },
    { "B", VFormat::Byte },
    { "m", VFormat::Meter },
    { "Hz", VFormat::Hertz },
};

const std::pair<const char *, QLocale::FormatType> dateFormats[] = {
    { "short", QLocale::ShortFormat },
    { "long", QLocale::LongFormat },
    { "narrow", QLocale::NarrowFormat },
};

} // namespace

namespace {

// The options of every verb; each verb's parser takes its own share of them.
struct FormatOptions
{
    const QCommandLineOption precision { option("precision"), option("Decimals (default 1)"),
        option("N"), option("1") };
    const QCommandLineOption places { option("places"), option("Decimals (default 2)"), option("N"),
        option("2") };
    const QCommandLineOption dialect { option("dialect"), option("iec, jedec, metric or default"),
        option("DIALECT") };
    const QCommandLineOption sizeUnit { option("unit"), option("auto, byte, kilo, ..., yotta"),
        option("UNIT"), option("auto") };
    const QCommandLineOption valueUnit { option("unit"), option("bit, B, m, Hz or any text"),
        option("UNIT") };
    const QCommandLineOption prefix { option("prefix"), option("auto, none, kilo, milli, ..."),
        option("PREFIX"), option("auto") };
    const QCommandLineOption initial { option("initial"), option("Unit letters: 1h02m05s") };
    const QCommandLineOption ms { option("ms"), option("Show milliseconds") };
    const QCommandLineOption hideSeconds { option("hide-seconds"), option("Round to minutes") };
    const QCommandLineOption foldHours { option("fold-hours"), option("Minutes beyond 59") };
    const QCommandLineOption dateFormat { option("format"), option("short, long or narrow"),
        option("FORMAT"), option("short") };

    void addTo(QCommandLineParser &parser, const QString &name) const
    {
        if (name == QLatin1String("size"))
            parser.addOptions({ precision, dialect, sizeUnit });
        else if (name == QLatin1String("value"))
            parser.addOptions({ precision, dialect, valueUnit, prefix });
        else if (name == QLatin1String("duration"))
            parser.addOptions({ initial, ms, hideSeconds, foldHours });
        else if (name == QLatin1String("decimal"))
            parser.addOption(places);
        else if (name == QLatin1String("date") || name == QLatin1String("datetime"))
            parser.addOption(dateFormat);
    }
};

// `format --help`: the common options, then each verb's own.
void printFormatHelp(QCommandLineParser &common, const FormatOptions &options)
{
    printCommandHelp(common, "format");
    for (const Verb &v : verbs) {
        QCommandLineParser parser;
        options.addTo(parser, QLatin1String(v.name));
        QString text = parser.helpText().section(QLatin1String("Options:\n"), 1);
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        out() << Qt::endl << "Options of format " << v.name << ' ' << v.argument << ':' << Qt::endl;
        out() << (text.trimmed().isEmpty() ? QStringLiteral("  (none)\n") : text);
    }
    out().flush();
}

} // namespace

int runFormat(const QStringList &args)
{
    const QString verb = args.value(0);
    const Verb *found = nullptr;
    for (const Verb &v : verbs) {
        if (verb == QLatin1String(v.name))
            found = &v;
    }

    QCommandLineParser parser;
    const QCommandLineOption locale(option("locale"),
            option("Locale for numbers, dates and words (default: the system's)"), option("NAME"));
    parser.addOption(locale);
    const FormatOptions all;
    if (!found) {
        const QCommandLineOption help(
                QStringList { option("h"), option("help") }, option("Show this help"));
        parser.addOption(help);
        if (!parser.parse(QStringList { option("tessel format") } + args))
            return usageError("format", parserErrorMessage(parser.errorText()));
        if (parser.isSet(help)) {
            printFormatHelp(parser, all);
            return ExitOk;
        }
        return usageError("format",
                verb.isEmpty() ? option("format needs a verb")
                               : QStringLiteral("unknown format verb \"%1\"").arg(verb));
    }

    const QCommandLineOption &precision = all.precision;
    const QCommandLineOption &places = all.places;
    const QCommandLineOption &dialect = all.dialect;
    const QCommandLineOption &sizeUnit = all.sizeUnit;
    const QCommandLineOption &valueUnit = all.valueUnit;
    const QCommandLineOption &prefix = all.prefix;
    const QCommandLineOption &initial = all.initial;
    const QCommandLineOption &ms = all.ms;
    const QCommandLineOption &hideSeconds = all.hideSeconds;
    const QCommandLineOption &foldHours = all.foldHours;
    const QCommandLineOption &dateFormat = all.dateFormat;

    const QString name = QLatin1String(found->name);
    all.addTo(parser, name);
    parser.addPositionalArgument(QLatin1String(found->argument), QString());

    int status = ExitOk;
    if (!parseCommand(parser, "format", args.mid(1), &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usageError("format",
                QStringLiteral("format %1 takes one %2").arg(name, QLatin1String(found->argument)));
    const QString input = positional.first();

    QLocale loc = QLocale::system();
    if (parser.isSet(locale)) {
        const QString wanted = parser.value(locale);
        loc = QLocale(wanted);
        if (loc == QLocale::c() && wanted != QLatin1String("C") && wanted != QLatin1String("POSIX"))
            return usageError("format", QStringLiteral("unknown locale \"%1\"").arg(wanted));
        // The library has the system locale's catalogs; this locale's words go on top.
        VTessel::installTranslations(loc);
    }
    const VFormat format(loc);

    const auto intOption = [&](const QCommandLineOption &o, int *value) {
        bool ok = false;
        *value = parser.value(o).toInt(&ok);
        return ok && *value >= 0;
    };
    const auto msecsArgument = [&](quint64 *value) {
        bool ok = false;
        *value = input.toULongLong(&ok);
        return ok && !input.startsWith(QLatin1Char('-')) && !input.startsWith(QLatin1Char('+'));
    };
    const auto badValue = [&](const QCommandLineOption &o) {
        return usageError("format",
                QStringLiteral("bad value \"%1\" for --%2")
                        .arg(parser.value(o), o.names().first()));
    };

    if (name == QLatin1String("size") || name == QLatin1String("value")) {
        bool ok = false;
        const double number = input.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return usageError("format", QStringLiteral("bad number \"%1\"").arg(input));
        int decimals = 1;
        if (!intOption(precision, &decimals))
            return badValue(precision);
        const auto d = lookup(parser.isSet(dialect)
                        ? parser.value(dialect)
                        : option(name == QLatin1String("size") ? "default" : "metric"),
                dialects);
        if (!d)
            return badValue(dialect);
        if (name == QLatin1String("size")) {
            const auto u = lookup(parser.value(sizeUnit), sizeUnits);
            if (!u)
                return badValue(sizeUnit);
            out() << format.formatByteSize(number, decimals, *d, *u) << Qt::endl;
            return ExitOk;
        }
        const auto p = lookup(parser.value(prefix), prefixes);
        if (!p)
            return badValue(prefix);
        const QString unitText = parser.value(valueUnit);
        std::optional<VFormat::Unit> known;
        for (const auto &entry : units) {
            if (unitText == QLatin1String(entry.first))
                known = entry.second;
        }
        out() << (known ? format.formatValue(number, *known, decimals, *p, *d)
                        : format.formatValue(number, unitText, decimals, *p, *d))
              << Qt::endl;
        return ExitOk;
    }

    if (name == QLatin1String("date") || name == QLatin1String("datetime")) {
        const auto f = lookup(parser.value(dateFormat), dateFormats);
        if (!f)
            return badValue(dateFormat);
        if (name == QLatin1String("date")) {
            const QDate date = QDate::fromString(input, Qt::ISODate);
            if (!date.isValid())
                return usageError("format", QStringLiteral("bad date \"%1\"").arg(input));
            out() << format.formatRelativeDate(date, *f) << Qt::endl;
        } else {
            const QDateTime dateTime = QDateTime::fromString(input, Qt::ISODate);
            if (!dateTime.isValid())
                return usageError("format", QStringLiteral("bad date-time \"%1\"").arg(input));
            out() << format.formatRelativeDateTime(dateTime, *f) << Qt::endl;
        }
        return ExitOk;
    }

    quint64 msecs = 0;
    if (!msecsArgument(&msecs))
        return usageError(
                "format", QStringLiteral("bad duration \"%1\" (milliseconds)").arg(input));
    if (name == QLatin1String("duration")) {
        VFormat::DurationFormatOptions options;
        options.setFlag(VFormat::InitialDuration, parser.isSet(initial));
        options.setFlag(VFormat::ShowMilliseconds, parser.isSet(ms));
        options.setFlag(VFormat::HideSeconds, parser.isSet(hideSeconds));
        options.setFlag(VFormat::FoldHours, parser.isSet(foldHours));
        out() << format.formatDuration(msecs, options) << Qt::endl;
    } else if (name == QLatin1String("decimal")) {
        int decimals = 2;
        if (!intOption(places, &decimals))
            return badValue(places);
        out() << format.formatDecimalDuration(msecs, decimals) << Qt::endl;
    } else {
        out() << format.formatSpelloutDuration(msecs) << Qt::endl;
    }
    return ExitOk;
}

bool tourFormat(QTextStream &out)
{
    const VFormat format; // the system locale
    out << "Byte sizes of 1572864: " << format.formatByteSize(1572864, 1, VFormat::IECBinaryDialect)
        << " (IEC), " << format.formatByteSize(1572864, 1, VFormat::JEDECBinaryDialect)
        << " (JEDEC), " << format.formatByteSize(1572864, 1, VFormat::MetricBinaryDialect)
        << " (metric), " << format.formatByteSize(1572864) << " (as configured)" << Qt::endl;
    out << "Values: " << format.formatValue(1500, VFormat::Hertz) << ", "
        << format.formatValue(0.0015, VFormat::Meter) << ", "
        << format.formatValue(2.5e9, VFormat::Bit, 1) << "/s" << Qt::endl;
    const quint64 msecs = 3725042;
    out << "Duration of " << msecs << " ms: " << format.formatDuration(msecs) << ", "
        << format.formatDuration(msecs, VFormat::InitialDuration) << ", "
        << format.formatDuration(msecs, VFormat::FoldHours | VFormat::ShowMilliseconds) << ", "
        << format.formatDecimalDuration(msecs) << ", " << format.formatSpelloutDuration(msecs)
        << Qt::endl;
    const QDateTime now = QDateTime::currentDateTime();
    out << "Relative dates: " << format.formatRelativeDate(now.date().addDays(-1)) << ", "
        << format.formatRelativeDate(now.date().addDays(2)) << ", "
        << format.formatRelativeDateTime(now.addSecs(-30)) << ", "
        << format.formatRelativeDateTime(now.addSecs(-300)) << ", "
        << format.formatRelativeDateTime(now.addSecs(-3 * 3600)) << Qt::endl;
    return true;
}
