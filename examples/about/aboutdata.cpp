// SPDX-License-Identifier: LGPL-2.1-or-later
// An application's about data: registered once, read anywhere, and offered on the command line
// as --author, --license and --desktopfile.
#include <VAboutData>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    //! [about]
    VAboutData about(QStringLiteral("tessel-example"), QStringLiteral("Tessel example"),
            QStringLiteral("1.0"), QStringLiteral("Shows the application about data"),
            VAboutLicense::LGPL_V2_1, QStringLiteral("(c) 2026 The Tessel developers"));
    about.addAuthor(QStringLiteral("Ada Example"), QStringLiteral("Maintainer"),
            QStringLiteral("ada@example.org"));
    VAboutData::setApplicationData(about); // also sets the QCoreApplication properties

    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringLiteral("verbose")));
    VAboutData::applicationData().setupCommandLine(&parser); // --author, --license, ...
    parser.process(app);
    VAboutData::applicationData().processCommandLine(&parser); // exits for those options
    //! [about]

    const VAboutData current = VAboutData::applicationData();
    std::printf("%s %s, %s\n", qPrintable(current.displayName()), qPrintable(current.version()),
            qPrintable(current.licenses().first().name(VAboutLicense::FullName)));
    for (const VAboutPerson &author : current.authors())
        std::printf("  %s <%s>\n", qPrintable(author.name()), qPrintable(author.emailAddress()));
    return QCoreApplication::applicationName() == QLatin1String("tessel-example") ? 0 : 1;
}
