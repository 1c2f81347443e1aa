#include "testeffect.h"

TestEffect::TestEffect(QObject *parent, const VPluginMetaData &metaData, const QVariantList &args)
    : QObject(parent),
      createdWithId(metaData.pluginId()),
      createdWithArgs(args)
{
}
