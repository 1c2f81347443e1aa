// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs VAboutData's command-line handling: aboutcli_helper MODE [OPTIONS...]. Exits 3 when
// processCommandLine() returned, after printing the desktop file name. With ABOUTCLI_RETURNING
// set it calls handleCommandLine() instead and exits 5 when that printed the authors or licences.
#include <VAboutData>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>

#include <cstdio>

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("noapp")) {
        VAboutData::setApplicationData(VAboutData(
                QStringLiteral("early"), QStringLiteral("Early"), QStringLiteral("0.1")));
        QCoreApplication app(argc, argv);
        std::printf("registered=%s\n", qPrintable(VAboutData::applicationData().componentName()));
        return 3;
    }

    QCoreApplication app(argc, argv);
    VAboutData about(QStringLiteral("cli"), QStringLiteral("CLI"), QStringLiteral("1.0"));
    if (mode == QLatin1String("authors")) {
        about.addAuthor(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x.example"));
        about.addAuthor(QStringLiteral("Bob"));
    } else if (mode == QLatin1String("ownbugs")) {
        about.addAuthor(QStringLiteral("Ann"));
        about.setBugAddress("bugs@x.example");
    } else if (mode == QLatin1String("anonymous")) {
        about.setBugAddress(QByteArray());
    } else if (mode == QLatin1String("custom")) {
        about.setCustomAuthorText(
                QStringLiteral("Written by the team."), QStringLiteral("<b>team</b>"));
    } else if (mode == QLatin1String("licenses")) {
        about.setLicenseText(QStringLiteral("first licence"));
        about.addLicenseText(QStringLiteral("second licence"));
    }

    QCommandLineParser parser;
    if (mode == QLatin1String("clash"))
        parser.addOption(QCommandLineOption(QStringLiteral("author")));
    const bool added = about.setupCommandLine(&parser);
    QStringList args = QCoreApplication::arguments();
    args.removeAt(1);
    if (!parser.parse(args)) {
        std::printf("added=%d error=%s\n", int(added), qPrintable(parser.errorText()));
        return 4;
    }
    if (qEnvironmentVariableIsSet("ABOUTCLI_RETURNING")) {
        if (about.handleCommandLine(&parser))
            return 5;
    } else {
        about.processCommandLine(&parser);
    }
    std::printf("added=%d desktop=%s\n", int(added), qPrintable(about.desktopFileName()));
    return 3;
}
