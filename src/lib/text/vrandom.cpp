// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vrandom.h"

#include <QtCore/qrandom.h>

QString VRandom::randomString(int length)
{
    if (length < 1)
        return QString();

    QString str(length, Qt::Uninitialized);
    QChar *out = str.data();
    QRandomGenerator *generator = QRandomGenerator::global();
    for (int i = 0; i < length; ++i) {
        // 0-9, then A-Z, then a-z: skip the punctuation between the ASCII ranges.
        int r = int(generator->bounded(62u)) + 48;
        if (r > 57)
            r += 7;
        if (r > 90)
            r += 6;
        out[i] = QChar(r);
    }
    return str;
}
