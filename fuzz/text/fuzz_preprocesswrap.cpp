// SPDX-License-Identifier: LGPL-2.1-or-later
// Preparing text for wrapping: the result is the input with only zero-width spaces and word
// joiners inserted, never two of them in a row.

#include <VStringHandler>

#include <QtCore/qstring.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

[[noreturn]] static void fail(const char *why, const QString &text)
{
    fprintf(stderr, "preProcessWrap: %s (text \"%s\")\n", why, text.toUtf8().constData());
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString result = VStringHandler::preProcessWrap(text);
    // Matching greedily is exact here: an inserted character equal to the next input one can
    // always change places with it.
    qsizetype i = 0;
    bool inserted = false;
    for (const QChar c : result) {
        if (i < text.size() && c == text.at(i)) {
            ++i;
            inserted = false;
            continue;
        }
        if (c != QChar(0x200B) && c != QChar(0x2060))
            fail("a character changed or added", text);
        if (inserted)
            fail("two break characters in a row", text);
        inserted = true;
    }
    if (i != text.size())
        fail("characters lost", text);
    return 0;
}
