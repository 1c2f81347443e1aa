// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vruntimeplatform.h"

#include <QtCore/qbytearray.h>

// Decodes one environment variable in the local 8-bit encoding before splitting it, so "a::b:"
// gives "a" and "b".
QStringList VRuntimePlatform::runtimePlatform()
{
    const QByteArray value = qgetenv("HALO_PLATFORM");
    if (value.isEmpty())
        return {};
    return QString::fromLocal8Bit(value).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}
