// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vshareddatacache.h"
#include "vshareddatacache_p.h"

bool VSharedDataCache::isValidName(const QString &name)
{
    return isValidCacheName(name);
}
