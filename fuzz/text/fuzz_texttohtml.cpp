// SPDX-License-Identifier: LGPL-2.1-or-later
// Converts arbitrary text with arbitrary flags and limits, and checks that the HTML is safe:
// only the tags the conversion makes, href as the only attribute, escaped values, known
// schemes, balanced elements, and no markup or bare entity from the input; and that the HTML
// shows the input, every link leading where its text says; and that it is what the earlier
// character-by-character scan writes, with either width of vectors.

#include <VTextToHTML>

#include "../../tests/text/htmlvisibletext.h"
#include "../../tests/text/texttohtmlreference.h"
#include "private/vtexttohtml_p.h"

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void fail(const char *why, const QString &html)
{
    fprintf(stderr, "unsafe HTML (%s): %s\n", why, html.toUtf8().constData());
    abort();
}

static bool startsWithEntity(QStringView rest, bool allowNbsp)
{
    static const QLatin1String entities[] = { QLatin1String("&amp;"), QLatin1String("&lt;"),
        QLatin1String("&gt;"), QLatin1String("&quot;") };
    for (const QLatin1String &e : entities) {
        if (rest.startsWith(e))
            return true;
    }
    return allowNbsp && rest.startsWith(QLatin1String("&nbsp;"));
}

static QString unescape(QStringView value)
{
    QString s = value.toString();
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

static bool knownScheme(const QString &target)
{
    qsizetype colon = target.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return true;
    for (QChar c : QStringView(target).first(colon)) {
        if (c == u'/' || c == u'?' || c == u'#')
            return true; // a relative reference: the colon is not a scheme's
    }
    static const char *const schemes[] = { "http", "https", "vnc", "fish", "ftp", "ftps", "sftp",
        "smb", "irc", "ircs", "mailto", "file", "news", "tel", "xmpp" };
    const QStringView scheme = QStringView(target).first(colon);
    for (const char *s : schemes) {
        if (scheme == QLatin1String(s))
            return true;
    }
    return false;
}

// Whether a double quote is followed by ">", with nothing but whitespace between them.
static bool quoteThenGreater(const QString &text)
{
    for (qsizetype i = text.indexOf(u'"'); i >= 0; i = text.indexOf(u'"', i + 1)) {
        qsizetype k = i + 1;
        while (k < text.size() && text.at(k).isSpace())
            ++k;
        if (k < text.size() && text.at(k) == u'>')
            return true;
    }
    return false;
}

static void checkHtml(const QString &html)
{
    QList<QChar> open; // element names: a, b, i, u, s
    const QStringView h(html);
    qsizetype i = 0;
    while (i < h.size()) {
        const QChar c = h[i];
        if (c.isNull())
            fail("NUL", html);
        if (c == u'>')
            fail("bare >", html);
        if (c == u'"')
            fail("bare quote", html);
        if (c == u'&') {
            if (!startsWithEntity(h.sliced(i), true))
                fail("bare &", html);
            ++i;
            continue;
        }
        if (c != u'<') {
            ++i;
            continue;
        }
        const qsizetype close = h.indexOf(u'>', i);
        if (close < 0)
            fail("unterminated tag", html);
        const QStringView tag = h.sliced(i + 1, close - i - 1);
        i = close + 1;
        if (tag == QLatin1String("br /"))
            continue;
        if (tag.size() == 2 && tag[0] == u'/') {
            if (open.isEmpty() || open.last() != tag[1])
                fail("unbalanced close", html);
            open.removeLast();
            continue;
        }
        if (tag == QLatin1String("b") || tag == QLatin1String("i") || tag == QLatin1String("u")
                || tag == QLatin1String("s")) {
            open.append(tag[0]);
            continue;
        }
        const QLatin1String hrefStart("a href=\"");
        if (!tag.startsWith(hrefStart) || !tag.endsWith(u'"') || tag.size() < hrefStart.size() + 1)
            fail("unexpected tag", html);
        const QStringView value = tag.sliced(hrefStart.size(), tag.size() - hrefStart.size() - 1);
        for (qsizetype k = 0; k < value.size(); ++k) {
            if (value[k] == u'"' || value[k] == u'<')
                fail("unescaped attribute", html);
            if (value[k] == u'&' && !startsWithEntity(value.sliced(k), false))
                fail("bare & in attribute", html);
        }
        const QString target = unescape(value);
        if (!knownScheme(target))
            fail("unknown scheme", html);
        // A link must lead somewhere: more than a bare prefix.
        static const char *const bare[] = { "www", "ftp", "http://", "https://", "ftp://",
            "ftps://", "sftp://", "fish://", "smb://", "vnc://", "irc://", "ircs://",
            "mailto:", "file://", "news:", "tel:", "xmpp:" };
        for (const char *b : bare) {
            if (target.trimmed() == QLatin1String(b))
                fail("link to nothing", html);
        }
        if (open.contains(u'a'))
            fail("nested link", html);
        open.append(u'a');
    }
    if (!open.isEmpty())
        fail("unclosed element", html);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const VTextToHTML::Options flags(data[0] & 0x3E);
    // Small limits reach the over-long paths with short inputs.
    const int maxUrlLen = data[1] < 200 ? data[1] : 4096;
    const int maxAddressLen = data[2] < 200 ? data[2] : 255;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 3), size - 3);
    VTextToHTMLPrivate::useWideVectors = !(data[0] & 0x01);
    const QString html = VTextToHTML::convertToHtml(text, flags, maxUrlLen, maxAddressLen);
    VTextToHTMLPrivate::useWideVectors = true;
    if (html != TextToHtmlReference::convertToHtml(text, flags, maxUrlLen, maxAddressLen))
        fail("differs from the earlier scan", html);
    checkHtml(html);
    // Kept whitespace, emoticons and U+0000 change what is shown; nothing else may.
    if (!(flags & (VTextToHTML::PreserveWhitespace | VTextToHTML::ReplaceEmoticons))
            && !text.contains(QChar(0))) {
        const QString mismatch = HtmlVisibleText::mismatch(text, html);
        if (!mismatch.isEmpty()) {
            fprintf(stderr, "%s\n", mismatch.toUtf8().constData());
            fail("HTML does not show the input", html);
        }
    }
    // Without links, emphasis, whitespace and emoticons the result is plain escaping.
    if (flags == VTextToHTML::NoLinks
            || flags == (VTextToHTML::NoLinks | VTextToHTML::LinkPhoneNumbers)) {
        QString expected = text.toHtmlEscaped();
        expected.replace(QLatin1String("\n"), QLatin1String("<br />\n"));
        expected.replace(QChar(0), QChar(QChar::ReplacementCharacter));
        if (html != expected)
            fail("plain conversion differs from escaping", html);
    }
    // Emoticons are replaced behind the scan, skipping what it marked; the result must be what
    // one pass over the finished HTML gives. A URL with '">' turns the whole result into the
    // escaped input, which has no emoticons replaced; an enclosed URL drops whitespace, so the
    // quote and the ">" may have whitespace between them.
    if (flags & VTextToHTML::ReplaceEmoticons) {
        const QString once = VTextToHTMLPrivate::replaceEmoticons(VTextToHTML::convertToHtml(
                text, flags & ~VTextToHTML::ReplaceEmoticons, maxUrlLen, maxAddressLen));
        if (html != once && !quoteThenGreater(text))
            fail("emoticons differ from one pass over the HTML", html);
    }
    return 0;
}
