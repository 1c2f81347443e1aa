// SPDX-License-Identifier: LGPL-2.1-or-later
// Shortening from the left, the middle and the right with any limit, negative ones included:
// the result fits the limit where one of at least 3 allows, keeps the text's ends and shows
// the cut as "...". Also capwords, obscure and logicalLength on the same text.

#include <VStringHandler>

#include <QtCore/qstring.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

[[noreturn]] static void fail(const char *why, int maxlen, const QString &text)
{
    fprintf(stderr, "squeeze: %s (limit %d, text \"%s\")\n", why, maxlen,
            text.toUtf8().constData());
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    int maxlen;
    memcpy(&maxlen, data, sizeof maxlen);
    // Mostly limits near the text's length, sometimes any value at all.
    if (maxlen >= 0 && (maxlen & 0x40000000) == 0)
        maxlen %= 300;
    const QString text =
            QString::fromUtf8(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    const QLatin1String dots("...");
    const bool cut = text.size() > maxlen;

    const QString left = VStringHandler::lsqueeze(text, maxlen);
    const QString right = VStringHandler::rsqueeze(text, maxlen);
    const QString centre = VStringHandler::csqueeze(text, maxlen);
    if (!cut) {
        if (left != text || right != text || centre != text)
            fail("a text within the limit changed", maxlen, text);
    } else {
        if (!left.startsWith(dots) || !text.endsWith(QStringView(left).sliced(3)))
            fail("lsqueeze does not keep the end", maxlen, text);
        if (!right.endsWith(dots) || !text.startsWith(QStringView(right).chopped(3)))
            fail("rsqueeze does not keep the start", maxlen, text);
        if (maxlen >= 3 && (left.size() != maxlen || right.size() != maxlen))
            fail("lsqueeze or rsqueeze misses the limit", maxlen, text);
        if (maxlen > 3) {
            const qsizetype part = (maxlen - 3) / 2;
            if (centre.size() > maxlen || centre.size() != 2 * part + 3
                    || QStringView(centre).sliced(part, 3) != dots
                    || !text.startsWith(QStringView(centre).first(part))
                    || !text.endsWith(QStringView(centre).last(part)))
                fail("csqueeze does not keep both ends", maxlen, text);
        } else if (centre != text) {
            fail("csqueeze cut below its limit", maxlen, text);
        }
    }

    if (VStringHandler::capwords(text).size() != text.size())
        fail("capwords changed the length", maxlen, text);
    QString twice = VStringHandler::obscure(VStringHandler::obscure(text));
    QString expected = text;
    for (QChar &c : expected) {
        if (c.unicode() >= 0xFFFE)
            c = QChar(char16_t(0x1001F - c.unicode())); // documented: they land in the kept range
    }
    if (twice != expected)
        fail("obscure is not its own inverse", maxlen, text);
    const int columns = VStringHandler::logicalLength(text);
    if (columns < text.toUcs4().size() || columns > 2 * text.size())
        fail("logical length out of range", maxlen, text);
    return 0;
}
