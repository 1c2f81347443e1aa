// tessel: try the library from the command line.

#include "commands.h"

#include <VTessel>

#include <QtCore/qcoreapplication.h>

static void printHelp(QTextStream &s)
{
    s << "Usage: tessel [--help] [--version] COMMAND [ARGS...]" << Qt::endl
      << "Try the Tessel library from the command line." << Qt::endl
      << Qt::endl
      << "Commands:" << Qt::endl;
    for (const Command *c = commandsBegin(); c != commandsEnd(); ++c) {
        const QString line = QStringLiteral("  ") + QLatin1String(c->name) + QLatin1Char(' ')
                + QLatin1String(c->synopsis);
        s << line.leftJustified(44) << ' ' << c->summary << Qt::endl;
    }
    s << Qt::endl << "Run `tessel COMMAND --help` for the options of one command." << Qt::endl
      << "Exit status: 0 success, 1 failure, 2 bad usage." << Qt::endl;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessel"));
    QCoreApplication::setApplicationVersion(VTessel::versionString());

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help(QStringList{ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Show this help"));
    const QCommandLineOption version(QStringList{ QStringLiteral("v"), QStringLiteral("version") },
                                     QStringLiteral("Show the library's version"));
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(nullptr, parser.errorText());
    if (parser.isSet(help)) {
        printHelp(out());
        return ExitOk;
    }
    if (parser.isSet(version)) {
        out() << "tessel " << VTessel::versionString() << " (library " << VTessel::versionString()
              << ')' << Qt::endl;
        return ExitOk;
    }

    QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usageError(nullptr, QStringLiteral("no command given"));
    const QString name = args.takeFirst();
    const Command *command = findCommand(name);
    if (!command)
        return usageError(nullptr, QStringLiteral("unknown command \"%1\"").arg(name));
    const int status = command->run(args);
    out().flush();
    return status;
}
