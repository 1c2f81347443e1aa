// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QtCore/qobject.h>
#include <QtCore/qplugin.h>

// Empty plugin class whose only content is the metadata embedded from bench_plugin.json.
class BenchRoot : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "vorn.VPluginFactory" FILE "bench_plugin.json")
};

#include "bench_plugin.moc"
