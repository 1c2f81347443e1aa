// SPDX-License-Identifier: LGPL-2.1-or-later
// The earlier, scalar form of convertToHtml, which the library's output must equal byte for byte.
#ifndef TEXTTOHTMLREFERENCE_H
#define TEXTTOHTMLREFERENCE_H

#include <VTextToHTML>

namespace TextToHtmlReference {
QString convertToHtml(const QString &plainText, VTextToHTML::Options flags, int maxUrlLen = 4096,
        int maxAddressLen = 255);
}

#endif
