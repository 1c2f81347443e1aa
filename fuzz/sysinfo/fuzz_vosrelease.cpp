// SPDX-License-Identifier: LGPL-2.1-or-later
// Feeds arbitrary bytes to the os-release parser.
#include "private/vosrelease_p.h"

#include <QtCore/qbuffer.h>

#include <cstdint>

static void discard(QtMsgType, const QMessageLogContext &, const QString &) { }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(discard), true);
    Q_UNUSED(quiet);
    QByteArray bytes =
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    VOSReleasePrivate release;
    release.parse(buffer);
    // Keys with an "=" cannot come out of a key=value split.
    for (auto it = release.extras.cbegin(); it != release.extras.cend(); ++it) {
        if (it.key().contains(QLatin1Char('=')))
            __builtin_trap();
    }
    return 0;
}
