// SPDX-License-Identifier: LGPL-2.1-or-later
// Name suggestions for arbitrary names: every step must give a new name.
#include <VFileUtils>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString next = VFileUtils::makeSuggestedName(name);
    if (next == name || VFileUtils::makeSuggestedName(next) == next)
        std::abort();
    return 0;
}
