// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel: try the library from the command line.

#include "commands.h"
#include "output.h"

#include <VAboutData>
#include <VTessel>

#include <QtCore/qcoreapplication.h>

#include <cstdio>

static int run(int argc, char **argv);

int main(int argc, char **argv)
{
    const int status = run(argc, argv);
    if (!finishOutput()) {
        err() << "tessel: cannot write to standard output" << Qt::endl;
        // Only a success turns into a failure; a status that already reports trouble, such as 2
        // for bad usage, is kept.
        return status == ExitOk ? ExitFailure : status;
    }
    return status;
}

static int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    VAboutData about(QStringLiteral("tessel"), QStringLiteral("Tessel"), VTessel::versionString(),
            QStringLiteral("Try the Tessel library from the command line."),
            VAboutLicense::LGPL_V2_1, QStringLiteral("(c) 2026 The Tessel developers"), QString(),
            QStringLiteral("https://tessel.vorn.dev/"));
    about.setLicense(VAboutLicense::LGPL_V2_1, VAboutLicense::OrLaterVersions); // as LICENSE says
    about.addAuthor(QStringLiteral("The Tessel developers"), QStringLiteral("Development"),
            QStringLiteral("tessel-bugs@vorn.dev"));
    VAboutData::setApplicationData(about);

    // The about data adds help, version, --author, --license and --desktopfile; errors, help and
    // version stay ours so that bad usage exits 2.
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    about.setupCommandLine(&parser);
    const QCommandLineOption completion(QStringLiteral("bash-completion"));
    const QCommandLineOption man(QStringLiteral("man"));
    const QCommandLineOption readme(QStringLiteral("readme-table"));
    parser.addOption(completion);
    parser.addOption(man);
    parser.addOption(readme);
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(nullptr, parserErrorMessage(parser.errorText()));
    const bool alone = parser.positionalArguments().isEmpty();
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        if (!alone)
            return usageError(nullptr,
                    QStringLiteral("--help takes no arguments here; try "
                                   "\"tessel COMMAND --help\""));
        out() << toolHelp();
        return ExitOk;
    }
    for (const QCommandLineOption *generated : { &man, &completion, &readme }) {
        if (!parser.isSet(*generated))
            continue;
        if (!alone)
            return usageError(nullptr,
                    QStringLiteral("--%1 takes no arguments").arg(generated->names().first()));
        const QByteArray text = generated == &man ? manPage()
                : generated == &readme                ? readmeTable()
                                                      : bashCompletion();
        out().flush();
        return std::fwrite(text.constData(), 1, text.size(), stdout) == std::size_t(text.size())
                ? ExitOk
                : ExitFailure;
    }
    const bool wantsVersion = parser.isSet(QStringLiteral("version"));
    if ((wantsVersion || parser.isSet(QStringLiteral("author"))
                || parser.isSet(QStringLiteral("license")))
            && !alone)
        return usageError(nullptr,
                QStringLiteral("%1 takes no arguments")
                        .arg(wantsVersion ? QStringLiteral("--version")
                                        : parser.isSet(QStringLiteral("author"))
                                        ? QStringLiteral("--author")
                                        : QStringLiteral("--license")));
    out().flush();
    // --author and --license print through stdio; main() sees their write errors on the way out.
    if (about.handleCommandLine(&parser))
        return ExitOk;
    VAboutData::setApplicationData(about);
    if (parser.isSet(QStringLiteral("version"))) {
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
