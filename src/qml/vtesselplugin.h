// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VTESSELPLUGIN_H
#define VTESSELPLUGIN_H

#include <QtQml/qqmlextensionplugin.h>

// The plug-in of the "vorn.tessel" module. The types register themselves; the plug-in adds what a
// module cannot declare: re-evaluating Format bindings when the application's catalogs change.
class VTesselPlugin : public QQmlEngineExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QQmlEngineExtensionInterface")

public:
    explicit VTesselPlugin(QObject *parent = nullptr);
    void initializeEngine(QQmlEngine *engine, const char *uri) override;
};

#endif
