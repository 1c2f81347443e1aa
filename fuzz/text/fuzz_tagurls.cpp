// SPDX-License-Identifier: LGPL-2.1-or-later
// Linking URLs in HTML: taking every link it added back out gives the input again, and every
// link leads where its text says, to a "www." or a URL of the four schemes.

#include <VStringHandler>

#include <QtCore/qstring.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

[[noreturn]] static void fail(const char *why, const QString &text, const QString &result)
{
    fprintf(stderr, "tagUrls: %s (text \"%s\", result \"%s\")\n", why, text.toUtf8().constData(),
            result.toUtf8().constData());
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString result = VStringHandler::tagUrls(text);
    // Links in the input itself could not be told from added ones.
    if (text.contains(QLatin1String("<a href=\"")))
        return 0;
    const QLatin1String open("<a href=\"");
    QString restored;
    qsizetype at = 0;
    for (;;) {
        const qsizetype link = result.indexOf(open, at);
        if (link < 0)
            break;
        restored += QStringView(result).sliced(at, link - at);
        const qsizetype targetStart = link + open.size();
        const qsizetype targetEnd = result.indexOf(QLatin1String("\">"), targetStart);
        if (targetEnd < 0)
            fail("unterminated link", text, result);
        const QStringView target = QStringView(result).sliced(targetStart, targetEnd - targetStart);
        const QString tail = target.toString() + QLatin1String("</a>");
        if (!QStringView(result).sliced(targetEnd + 2).startsWith(tail))
            fail("link text differs from the target", text, result);
        if (!(target == QLatin1String("www.") || target.startsWith(QLatin1String("http://"))
                    || target.startsWith(QLatin1String("https://"))
                    || target.startsWith(QLatin1String("ftp://"))
                    || target.startsWith(QLatin1String("fish://"))))
            fail("link to something else than a URL", text, result);
        restored += target;
        at = targetEnd + 2 + tail.size();
    }
    restored += QStringView(result).sliced(at);
    if (restored != text)
        fail("the text around the links changed", text, result);
    return 0;
}
