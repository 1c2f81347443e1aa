// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vmemoryinfo.h"
#include "vmemoryinfo_p.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qfile.h>

#include <array>
#include <limits>

namespace {

QString &memInfoPath()
{
    static QString path = QStringLiteral("/proc/meminfo");
    return path;
}

// Finds KEY (colon included) at or after *pos and reads the kibibytes before the next "kB".
// Searching on from the previous match keeps "Cached:" off the tail of "SwapCached:", which the
// kernel writes later; a key found only before *pos means the file has another order.
bool extractBytes(const QByteArray &text, const char *key, qsizetype *pos, quint64 *bytes)
{
    const qsizetype keyLength = qsizetype(qstrlen(key));
    for (;;) {
        const qsizetype keyPos = text.indexOf(key, *pos);
        const qsizetype kbPos = keyPos < 0 ? -1 : text.indexOf("kB", keyPos + keyLength);
        if (keyPos >= 0 && kbPos >= 0) {
            *pos = kbPos + 2;
            const QByteArray digits = text.sliced(keyPos + keyLength, kbPos - keyPos - keyLength);
            bool ok = false;
            const quint64 kib = digits.toULongLong(&ok);
            // toULongLong() stops at a NUL byte and would accept what precedes it. A figure
            // that does not fit in bytes is as bad as one that does not parse.
            if (!ok || digits.contains('\0') || kib > (std::numeric_limits<quint64>::max() >> 10))
                return false;
            *bytes = kib << 10;
            return true;
        }
        if (*pos == 0)
            return false;
        qCWarning(lcTesselMemoryInfo)
                << "VMemoryInfo: extractBytes: wrong order when extracting" << QByteArray(key);
        *pos = 0;
    }
}

} // namespace

void vSetMemoryInfoPathForTests(const QString &path)
{
    memInfoPath() = path.isEmpty() ? QStringLiteral("/proc/meminfo") : path;
}

VMemoryInfo::VMemoryInfo() : d(new VMemoryInfoPrivate)
{
    QFile file(memInfoPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    file.close();

    enum {
        MemTotal,
        MemFree,
        MemAvailable,
        Buffers,
        Cached,
        SwapTotal,
        SwapFree,
        Shmem,
        SReclaimable,
        KeyCount
    };
    static const char *const keys[KeyCount] = { "MemTotal:", "MemFree:", "MemAvailable:",
        "Buffers:", "Cached:", "SwapTotal:", "SwapFree:", "Shmem:", "SReclaimable:" };
    std::array<quint64, KeyCount> v {};
    qsizetype pos = 0;
    for (int i = 0; i < KeyCount; ++i) {
        if (!extractBytes(text, keys[i], &pos, &v[i]))
            return;
    }

    d->totalPhysical = v[MemTotal];
    d->freePhysical = v[MemFree];
    // Capped in both cases: a crafted file can claim more free than total memory too.
    d->availablePhysical = qMin(v[MemAvailable] ? v[MemAvailable] : v[MemFree], v[MemTotal]);
    d->totalSwapFile = v[SwapTotal];
    d->freeSwapFile = v[SwapFree];
    // Shmem is part of Cached in real files; clamp so a crafted one cannot wrap around.
    const quint64 reclaimable = v[Cached] + qMin(v[SReclaimable], ~quint64(0) - v[Cached]);
    d->cached = reclaimable > v[Shmem] ? reclaimable - v[Shmem] : 0;
    d->buffers = v[Buffers];
}

VMemoryInfo::VMemoryInfo(const VMemoryInfo &other) = default;
VMemoryInfo::VMemoryInfo(VMemoryInfo &&other) noexcept = default;
VMemoryInfo &VMemoryInfo::operator=(const VMemoryInfo &other) = default;
VMemoryInfo &VMemoryInfo::operator=(VMemoryInfo &&other) noexcept = default;
VMemoryInfo::~VMemoryInfo() = default;

bool VMemoryInfo::operator==(const VMemoryInfo &other) const
{
    if (d == other.d)
        return true;
    return d->totalPhysical == other.d->totalPhysical
            && d->availablePhysical == other.d->availablePhysical
            && d->freePhysical == other.d->freePhysical
            && d->totalSwapFile == other.d->totalSwapFile
            && d->freeSwapFile == other.d->freeSwapFile && d->cached == other.d->cached
            && d->buffers == other.d->buffers;
}

bool VMemoryInfo::operator!=(const VMemoryInfo &other) const
{
    return !(*this == other);
}

bool VMemoryInfo::isNull() const
{
    return d->totalPhysical == 0;
}

quint64 VMemoryInfo::totalPhysical() const
{
    return d->totalPhysical;
}

quint64 VMemoryInfo::freePhysical() const
{
    return d->freePhysical;
}

quint64 VMemoryInfo::availablePhysical() const
{
    return d->availablePhysical;
}

quint64 VMemoryInfo::cached() const
{
    return d->cached;
}

quint64 VMemoryInfo::buffers() const
{
    return d->buffers;
}

quint64 VMemoryInfo::totalSwapFile() const
{
    return d->totalSwapFile;
}

quint64 VMemoryInfo::freeSwapFile() const
{
    return d->freeSwapFile;
}
