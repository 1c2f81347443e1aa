// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel format: byte sizes, values, durations and relative dates; the tour's formatting section.

#include "commands.h"

#include <VFormat>
#include <VTessel>

#include <QtCore/qdatetime.h>
#include <QtCore/qlocale.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// Shortens the option tables below, and also serves for other fixed texts. The text is read as
// Latin-1, so keep it to plain ASCII.
QString option(const char *name)
{
    return QLatin1String(name);
}

// Looks NAME up in a table of (text, value) pairs, case-insensitively.
template <typename T, size_t N>
std::optional<T> lookup(const QString &name, const std::pair<const char *, T> (&table)[N])
{
    // The first match wins and no match gives nullopt, which callers must check before
    // dereferencing. "IEC" finds the entry "iec"; "ie" finds nothing, since the whole text has to
    // match.
    for (const auto &entry : table) {
        if (name.compare(QLatin1String(entry.first), Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return std::nullopt;
}

// "default" is a real entry, not only a word for the help: runFormat() looks it up when size gets
// no --dialect.
const std::pair<const char *, VFormat::BinaryUnitDialect> dialects[] = {
    { "default", VFormat::DefaultDialect },
    { "iec", VFormat::IECBinaryDialect },
    { "jedec", VFormat::JEDECBinaryDialect },
    { "metric", VFormat::MetricBinaryDialect },
};

// Accepted by --unit of the size verb only. "auto" has to stay in the table, because it is that
// option's default and goes through lookup() like typed text.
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

// Full words rather than symbols, so that ignoring case is harmless: "mega" and "milli" stay apart
// where "M" and "m" would not. "auto" is the default of --prefix and must stay in the table.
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

// The options of every action; each action's parser takes its own share of them.
struct FormatOptions
{
    // The default is text that is parsed like user input, so it must itself be a valid
    // non-negative number.
    const QCommandLineOption precision { option("precision"), option("Decimals (default 1)"),
        option("N"), option("1") };
    const QCommandLineOption places { option("places"), option("Decimals (default 2)"), option("N"),
        option("2") };
    // Has no default here because the fallback depends on the verb; runFormat() picks it when the
    // option is not set.
    const QCommandLineOption dialect { option("dialect"), option("iec, jedec, metric or default"),
        option("DIALECT") };
    // Shares the name --unit with valueUnit below, so the two must never be added to the same
    // parser. This one takes a fixed set of words, the other takes free text.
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
};

// What an action of `tessel format ACTION ARG` works on.
struct FormatCall
{
    const QCommandLineParser &parser;
    const FormatOptions &options;
    const VFormat &format;
    const QString &input;
};

int badValue(const FormatCall &call, const QCommandLineOption &o)
{
    return usageError("format",
            QStringLiteral("bad value \"%1\" for --%2")
                    .arg(call.parser.value(o), o.names().first()));
}

bool intOption(const FormatCall &call, const QCommandLineOption &o, int *value)
{
    bool ok = false;
    *value = call.parser.value(o).toInt(&ok);
    return ok && *value >= 0;
}

// The number, decimals and dialect of size and value; a usage error's status, or -1 when they are
// good.
int numberArguments(const FormatCall &call, const char *defaultDialect, double *number,
        int *decimals, VFormat::BinaryUnitDialect *dialect)
{
    bool ok = false;
    *number = call.input.toDouble(&ok);
    if (!ok || !std::isfinite(*number))
        return usageError("format", QStringLiteral("bad number \"%1\"").arg(call.input));
    if (!intOption(call, call.options.precision, decimals))
        return badValue(call, call.options.precision);
    const auto d = lookup(call.parser.isSet(call.options.dialect)
                    ? call.parser.value(call.options.dialect)
                    : option(defaultDialect),
            dialects);
    if (!d)
        return badValue(call, call.options.dialect);
    *dialect = *d;
    return -1;
}

int formatSize(const FormatCall &call)
{
    double number = 0;
    int decimals = 1;
    VFormat::BinaryUnitDialect dialect = VFormat::DefaultDialect;
    const int status = numberArguments(call, "default", &number, &decimals, &dialect);
    if (status >= 0)
        return status;
    const auto u = lookup(call.parser.value(call.options.sizeUnit), sizeUnits);
    if (!u)
        return badValue(call, call.options.sizeUnit);
    out() << call.format.formatByteSize(number, decimals, dialect, *u) << Qt::endl;
    return ExitOk;
}

int formatValue(const FormatCall &call)
{
    double number = 0;
    int decimals = 1;
    VFormat::BinaryUnitDialect dialect = VFormat::MetricBinaryDialect;
    const int status = numberArguments(call, "metric", &number, &decimals, &dialect);
    if (status >= 0)
        return status;
    const auto p = lookup(call.parser.value(call.options.prefix), prefixes);
    if (!p)
        return badValue(call, call.options.prefix);
    const QString unitText = call.parser.value(call.options.valueUnit);
    std::optional<VFormat::Unit> known;
    for (const auto &entry : units) {
        if (unitText == QLatin1String(entry.first))
            known = entry.second;
    }
    out() << (known ? call.format.formatValue(number, *known, decimals, *p, dialect)
                    : call.format.formatValue(number, unitText, decimals, *p, dialect))
          << Qt::endl;
    return ExitOk;
}

// The milliseconds of the duration actions; a usage error's status, or -1 when they are good.
int msecsArgument(const FormatCall &call, quint64 *msecs)
{
    bool ok = false;
    *msecs = call.input.toULongLong(&ok);
    if (!ok || call.input.startsWith(QLatin1Char('-')) || call.input.startsWith(QLatin1Char('+')))
        return usageError(
                "format", QStringLiteral("bad duration \"%1\" (milliseconds)").arg(call.input));
    return -1;
}

int formatDuration(const FormatCall &call)
{
    quint64 msecs = 0;
    const int status = msecsArgument(call, &msecs);
    if (status >= 0)
        return status;
    VFormat::DurationFormatOptions options;
    options.setFlag(VFormat::InitialDuration, call.parser.isSet(call.options.initial));
    options.setFlag(VFormat::ShowMilliseconds, call.parser.isSet(call.options.ms));
    options.setFlag(VFormat::HideSeconds, call.parser.isSet(call.options.hideSeconds));
    options.setFlag(VFormat::FoldHours, call.parser.isSet(call.options.foldHours));
    out() << call.format.formatDuration(msecs, options) << Qt::endl;
    return ExitOk;
}

int formatDecimal(const FormatCall &call)
{
    quint64 msecs = 0;
    const int status = msecsArgument(call, &msecs);
    if (status >= 0)
        return status;
    int decimals = 2;
    if (!intOption(call, call.options.places, &decimals))
        return badValue(call, call.options.places);
    out() << call.format.formatDecimalDuration(msecs, decimals) << Qt::endl;
    return ExitOk;
}

int formatSpellout(const FormatCall &call)
{
    quint64 msecs = 0;
    const int status = msecsArgument(call, &msecs);
    if (status >= 0)
        return status;
    out() << call.format.formatSpelloutDuration(msecs) << Qt::endl;
    return ExitOk;
}

int formatDate(const FormatCall &call)
{
    const auto f = lookup(call.parser.value(call.options.dateFormat), dateFormats);
    if (!f)
        return badValue(call, call.options.dateFormat);
    const QDate date = QDate::fromString(call.input, Qt::ISODate);
    if (!date.isValid())
        return usageError("format", QStringLiteral("bad date \"%1\"").arg(call.input));
    out() << call.format.formatRelativeDate(date, *f) << Qt::endl;
    return ExitOk;
}

int formatDateTime(const FormatCall &call)
{
    const auto f = lookup(call.parser.value(call.options.dateFormat), dateFormats);
    if (!f)
        return badValue(call, call.options.dateFormat);
    const QDateTime dateTime = QDateTime::fromString(call.input, Qt::ISODate);
    if (!dateTime.isValid())
        return usageError("format", QStringLiteral("bad date-time \"%1\"").arg(call.input));
    out() << call.format.formatRelativeDateTime(dateTime, *f) << Qt::endl;
    return ExitOk;
}

using OptionOf = const QCommandLineOption FormatOptions::*;

struct FormatAction
{
    const char *name;
    const char *arguments; // the one argument
    std::vector<OptionOf> options; // its own, besides --locale
    int (*run)(const FormatCall &call);
};

const FormatAction formatActionRows[] = {
    { "size", "BYTES",
      { &FormatOptions::precision, &FormatOptions::dialect, &FormatOptions::sizeUnit },
      formatSize },
    { "value", "NUMBER",
      { &FormatOptions::precision, &FormatOptions::dialect, &FormatOptions::valueUnit,
        &FormatOptions::prefix },
      formatValue },
    { "duration", "MSECS",
      { &FormatOptions::initial, &FormatOptions::ms, &FormatOptions::hideSeconds,
        &FormatOptions::foldHours },
      formatDuration },
    { "decimal", "MSECS", { &FormatOptions::places }, formatDecimal },
    { "spellout", "MSECS", {}, formatSpellout },
    { "date", "YYYY-MM-DD", { &FormatOptions::dateFormat }, formatDate },
    { "datetime", "ISO-DATE-TIME", { &FormatOptions::dateFormat }, formatDateTime },
};

void addOptions(QCommandLineParser &parser, const FormatAction &action,
        const FormatOptions &options)
{
    for (OptionOf o : action.options)
        parser.addOption(options.*o);
}

// `format --help`: the common options, then each action's own.
void printFormatHelp(QCommandLineParser &common, const FormatOptions &options)
{
    printCommandHelp(common, "format");
    for (const FormatAction &action : formatActionRows) {
        QCommandLineParser parser;
        addOptions(parser, action, options);
        QString text = parser.helpText().section(QLatin1String("Options:\n"), 1);
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        out() << Qt::endl
              << "Options of format " << action.name << ' ' << action.arguments << ':' << Qt::endl;
        out() << (text.trimmed().isEmpty() ? QStringLiteral("  (none)\n") : text);
    }
    out().flush();
}

} // namespace

CommandDetails formatDetails()
{
    CommandDetails details = withActions(1, formatActionRows);
    details.optionValues = { { QStringLiteral("--dialect"), namesOf(dialects) },
        { QStringLiteral("--format"), namesOf(dateFormats) },
        { QStringLiteral("--prefix"), namesOf(prefixes) } };
    return details;
}

int runFormat(const QStringList &args)
{
    const QString actionName = args.value(0);
    const FormatAction *action = findAction(formatActionRows, actionName);

    QCommandLineParser parser;
    const QCommandLineOption locale(option("locale"),
            option("Locale for numbers, dates and words (default: the system's)"), option("NAME"));
    parser.addOption(locale);
    const FormatOptions options;
    if (!action) {
        const QCommandLineOption help(
                QStringList { option("h"), option("help") }, option("Show this help"));
        parser.addOption(help);
        if (!parser.parse(QStringList { option("tessel format") } + args))
            return usageError("format", parserErrorMessage(parser.errorText()));
        if (parser.isSet(help)) {
            printFormatHelp(parser, options);
            return ExitOk;
        }
        return usageError("format",
                actionName.isEmpty()
                        ? option("format needs a verb")
                        : QStringLiteral("unknown format verb \"%1\"").arg(actionName));
    }

    addOptions(parser, *action, options);
    parser.addPositionalArgument(QLatin1String(action->arguments), QString());
    int status = ExitOk;
    if (!parseCommand(parser, "format", args.mid(1), &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usageError("format",
                QStringLiteral("format %1 takes one %2")
                        .arg(actionName, QLatin1String(action->arguments)));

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
    return action->run({ parser, options, format, positional.first() });
}

bool tourFormat(QTextStream &out)
{
    const VFormat format; // the system locale
    // 1572864 is 1.5 * 1024 * 1024, so it comes out even in units of 1024 but is about 1.57
    // million in units of 1000, which makes the dialects differ visibly.
    out << "Byte sizes of 1572864: " << format.formatByteSize(1572864, 1, VFormat::IECBinaryDialect)
        << " (IEC), " << format.formatByteSize(1572864, 1, VFormat::JEDECBinaryDialect)
        << " (JEDEC), " << format.formatByteSize(1572864, 1, VFormat::MetricBinaryDialect)
        << " (metric), " << format.formatByteSize(1572864) << " (as configured)" << Qt::endl;
    // The values lie on both sides of 1 to show large and small prefixes: 1500 is 1.5 thousand,
    // 0.0015 is 1.5 thousandths.
    out << "Values: " << format.formatValue(1500, VFormat::Hertz) << ", "
        << format.formatValue(0.0015, VFormat::Meter) << ", "
        << format.formatValue(2.5e9, VFormat::Bit, 1) << "/s" << Qt::endl;
    // 3725042 ms is 3600000 + 120000 + 5000 + 42, that is 1 hour, 2 minutes, 5 seconds and 42
    // milliseconds. Every field is filled, and folding the hour gives 62 minutes.
    const quint64 msecs = 3725042;
    out << "Duration of " << msecs << " ms: " << format.formatDuration(msecs) << ", "
        << format.formatDuration(msecs, VFormat::InitialDuration) << ", "
        << format.formatDuration(msecs, VFormat::FoldHours | VFormat::ShowMilliseconds) << ", "
        << format.formatDecimalDuration(msecs) << ", " << format.formatSpelloutDuration(msecs)
        << Qt::endl;
    // Read once, so that all the offsets below count from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    out << "Relative dates: " << format.formatRelativeDate(now.date().addDays(-1)) << ", "
        << format.formatRelativeDate(now.date().addDays(2)) << ", "
        << format.formatRelativeDateTime(now.addSecs(-30)) << ", "
        << format.formatRelativeDateTime(now.addSecs(-300)) << ", "
        << format.formatRelativeDateTime(now.addSecs(-3 * 3600)) << Qt::endl;
    return true;
}
