#include "testeffect.h"

#include <VPluginFactory>

class Blur : public TestEffect
{
    Q_OBJECT
public:
    using TestEffect::TestEffect;
};

class Glow : public TestEffect
{
    Q_OBJECT
public:
    using TestEffect::TestEffect;
};

V_DECLARE_PLUGIN_FACTORY(GoodFactory, "goodplugin.json", registerPlugin<Blur>();
                         registerPlugin<Glow>();)

#include "goodplugin.moc"
