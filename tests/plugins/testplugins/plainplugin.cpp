// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QtCore/qobject.h>
#include <QtCore/qplugin.h>

// A root object that is not a plugin factory.
class PlainRoot : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "vorn.VPluginFactory" FILE "plainplugin.json")
};

#include "plainplugin.moc"
