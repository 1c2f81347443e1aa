// SPDX-License-Identifier: LGPL-2.1-or-later
// Feeds arbitrary bytes to the parser of the "ps" fallback's output.
#include "private/vprocesslist_p.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const VProcessList::VProcessInfo &info : VProcessListPrivate::parsePsOutput(bytes)) {
        // Every record comes from a line with at least three blanks: four non-empty columns.
        if (!info.isValid() || info.user().isEmpty() || info.name().isEmpty()
            || info.command().isEmpty() || info.pid() < 0)
            __builtin_trap();
    }
    return 0;
}
