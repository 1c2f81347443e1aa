// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VPluginFactory>

// Builds a plugin whose factory carries JSON metadata but registers no class.
V_DECLARE_PLUGIN_FACTORY(StatedIdFactory, "statedid.json")

#include "statedid.moc"
