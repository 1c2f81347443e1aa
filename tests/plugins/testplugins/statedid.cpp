#include <VPluginFactory>

V_DECLARE_PLUGIN_FACTORY(StatedIdFactory, "statedid.json")

#include "statedid.moc"
