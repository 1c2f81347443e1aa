// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VPluginFactory>

// A factory without a "MetaData" object.
class EmptyFactory : public VPluginFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "vorn.VPluginFactory")
    Q_INTERFACES(VPluginFactory)
};

#include "emptyplugin.moc"
