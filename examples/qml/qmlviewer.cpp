// SPDX-License-Identifier: LGPL-2.1-or-later
// Loads a QML file that imports vorn.tessel, the way an application would, and quits once its
// components are created (pass --stay to keep the window open).
#include <QtCore/qtimer.h>
#include <QtGui/qguiapplication.h>
#include <QtQml/qqmlapplicationengine.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: qmlviewer FILE.qml [--stay]\n");
        return 2;
    }

    //! [engine]
    QQmlApplicationEngine engine; // reads QML_IMPORT_PATH for modules outside Qt's own directory
    engine.load(QUrl::fromLocalFile(args.at(1)));
    if (engine.rootObjects().isEmpty())
        return 1;
    //! [engine]
    if (!args.contains(QLatin1String("--stay")))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
