// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testeffect.h"

// Copies the record's id and the arguments into public members for tests to read back.
TestEffect::TestEffect(QObject *parent, const VPluginMetaData &metaData, const QVariantList &args)
    : QObject(parent),
      createdWithId(metaData.pluginId()),
      createdWithArgs(args)
{
}
