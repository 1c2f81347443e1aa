// tessel platform, and the tour's version and platform sections.

#include "commands.h"

#include <VRuntimePlatform>
#include <VTessel>

int runPlatform(const QStringList &args)
{
    QCommandLineParser parser;
    int status = ExitOk;
    if (!parseCommand(parser, "platform", args, &status))
        return status;
    if (!parser.positionalArguments().isEmpty())
        return usageError("platform", QStringLiteral("platform takes no arguments"));
    for (const QString &p : VRuntimePlatform::runtimePlatform())
        out() << p << Qt::endl;
    return ExitOk;
}

bool tourVersion(QTextStream &out)
{
    out << "Library version " << VTessel::versionString() << " (0x"
        << QString::number(VTessel::version(), 16).rightJustified(6, QLatin1Char('0')) << ')'
        << Qt::endl;
    return true;
}

bool tourPlatform(QTextStream &out)
{
    const QStringList platforms = VRuntimePlatform::runtimePlatform();
    if (platforms.isEmpty())
        out << "HALO_PLATFORM is not set: no runtime platform names (try HALO_PLATFORM=a:b)"
            << Qt::endl;
    else
        out << "Runtime platforms: " << platforms.join(QStringLiteral(", ")) << Qt::endl;
    return true;
}
