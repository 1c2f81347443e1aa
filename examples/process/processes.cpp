// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs a shell command and a program with arguments, and receives a Unix signal as a Qt signal.
#include <VProcess>
#include <VSignalHandler>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qtimer.h>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    //! [process]
    VProcess shell;
    shell.setShellCommand(QStringLiteral("echo \"running in $0\" | tr a-z A-Z"));
    const int shellStatus = shell.execute(); // exit code; negative when it crashed or timed out

    VProcess direct;
    direct.setProgram(QStringLiteral("printf"), { QStringLiteral("%s\\n"), QStringLiteral("no shell here") });
    const int directStatus = direct.execute(5000);
    //! [process]
    std::printf("exit codes %d and %d\n", shellStatus, directStatus);

    //! [signals]
    VSignalHandler *handler = VSignalHandler::self();
    handler->watchSignal(SIGUSR1);
    QObject::connect(handler, &VSignalHandler::signalReceived, &app, [&app](int signal) {
        std::printf("received signal %d in the event loop\n", signal);
        app.quit();
    });
    QTimer::singleShot(0, [] { std::raise(SIGUSR1); });
    //! [signals]
    QTimer::singleShot(10000, &app, [&app] { app.exit(1); });
    return (shellStatus == 0 && directStatus == 0) ? app.exec() : 1;
}
