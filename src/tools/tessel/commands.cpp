#include "commands.h"

#include <iterator>

// The command table: add a subcommand here and its tour section below.
static const Command commands[] = {
    { "platform", "", "Print the runtime platforms, one per line", runPlatform },
    { "cache", "NAME put KEY [FILE|-] | get KEY | contains KEY | stats | clear | delete",
      "Store and read items of a cache shared between processes", runCache },
    { "tour", "", "A short guided run through what the library does on this machine", runTour },
};

static const TourSection tourSections[] = {
    { "Version", tourVersion },
    { "Runtime platform", tourPlatform },
    { "Shared cache", tourCache },
};

const Command *commandsBegin()
{
    return std::begin(commands);
}

const Command *commandsEnd()
{
    return std::end(commands);
}

const Command *findCommand(const QString &name)
{
    for (const Command &c : commands) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int usageError(const char *command, const QString &message)
{
    out().flush();
    err() << "tessel: " << message << Qt::endl;
    if (const Command *c = command ? findCommand(QLatin1String(command)) : nullptr)
        err() << "Usage: tessel " << c->name << ' ' << c->synopsis << Qt::endl;
    else
        err() << "Usage: tessel COMMAND [ARGS...]   (see tessel --help)" << Qt::endl;
    return ExitUsage;
}

int failure(const QString &message)
{
    out().flush();
    err() << "tessel: " << message << Qt::endl;
    return ExitFailure;
}

bool parseCommand(QCommandLineParser &parser, const char *command, const QStringList &args,
                  int *status)
{
    const QCommandLineOption help(QStringList{ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Show this help"));
    parser.addOption(help);
    QStringList argv{ QStringLiteral("tessel ") + QLatin1String(command) };
    argv += args;
    if (!parser.parse(argv)) {
        *status = usageError(command, parser.errorText());
        return false;
    }
    if (parser.isSet(help)) {
        const Command *c = findCommand(QLatin1String(command));
        out() << "Usage: tessel " << command << ' ' << (c ? c->synopsis : "") << Qt::endl;
        if (c)
            out() << c->summary << Qt::endl;
        out() << Qt::endl << parser.helpText().section(QLatin1Char('\n'), 2);
        out().flush();
        *status = ExitOk;
        return false;
    }
    return true;
}

int runTour(const QStringList &args)
{
    QCommandLineParser parser;
    int status = ExitOk;
    if (!parseCommand(parser, "tour", args, &status))
        return status;
    if (!parser.positionalArguments().isEmpty())
        return usageError("tour", QStringLiteral("tour takes no arguments"));
    bool ok = true;
    for (const TourSection &section : tourSections) {
        out() << "== " << section.title << " ==" << Qt::endl;
        if (!section.run(out())) {
            out() << "(this section failed)" << Qt::endl;
            ok = false;
        }
        out() << Qt::endl;
    }
    out().flush();
    return ok ? ExitOk : ExitFailure;
}
