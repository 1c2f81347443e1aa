// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testeffect.h"

#include <VPluginFactory>

// Builds a loadable factory that registers one effect, whose inherited constructor keeps the
// record's id and the arguments.
class Blur : public TestEffect
{
    Q_OBJECT
public:
    using TestEffect::TestEffect;
};

V_DECLARE_PLUGIN_FACTORY(GoodFactory, "goodplugin.json", registerPlugin<Blur>();)

#include "goodplugin.moc"
