// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel platform, and the tour's version and platform sections.

#include "commands.h"
#include "output.h"

#include <VRuntimePlatform>
#include <VTessel>

// Shows the runtime platform names, as a command and as a tour section, and the library version
// for the tour. The command lets parseCommand read the arguments and returns the status it fills
// in when it reports false. The tour sections write to the stream they are given and return true
// even when there is nothing to show.
int runPlatform(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption json = jsonOption();
    parser.addOption(json);
    int status = ExitOk;
    if (!parseCommand(parser, "platform", args, &status))
        return status;
    if (!parser.positionalArguments().isEmpty())
        return usageError("platform", QStringLiteral("platform takes no arguments"));
    const QStringList platforms = VRuntimePlatform::runtimePlatform();
    if (parser.isSet(json)) {
        printJson(jsonStrings(platforms));
        return ExitOk;
    }
    for (const QString &p : platforms)
        out() << plainText(p) << Qt::endl;
    return ExitOk;
}

bool tourVersion(QTextStream &out)
{
    // Six digits keep the leading zero that number() drops: 0x050100 comes out as "50100" and is
    // padded to "050100".
    out << "Library version " << VTessel::versionString() << " (0x"
        << QString::number(VTessel::version(), 16).rightJustified(6, QLatin1Char('0')) << ')'
        << Qt::endl;
    return true;
}

bool tourPlatform(QTextStream &out)
{
    out << "A runtime platform names the kind of device or environment the application runs on\n"
           "(for example \"phone\" or \"tablet\"); components can pick what suits it. The user or\n"
           "the system sets them, most preferred first, in HALO_PLATFORM." << Qt::endl;
    const QStringList platforms = VRuntimePlatform::runtimePlatform();
    if (platforms.isEmpty())
        out << "HALO_PLATFORM is not set: no runtime platform names (try HALO_PLATFORM=a:b)"
            << Qt::endl;
    else
        out << "Runtime platforms: " << platforms.join(QStringLiteral(", ")) << Qt::endl;
    return true;
}
