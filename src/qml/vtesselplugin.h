// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VTESSELPLUGIN_H
#define VTESSELPLUGIN_H

#include <QtQml/qqmlextensionplugin.h>

// Registers the types of the "vorn.tessel" module: Format, FormatTypes, VUser and AboutData.
class VTesselPlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QQmlExtensionInterface" FILE "plugin.json")

public:
    explicit VTesselPlugin(QObject *parent = nullptr);
    void registerTypes(const char *uri) override;
    void initializeEngine(QQmlEngine *engine, const char *uri) override;
};

#endif
