#include "vtexttohtml.h"
#include "vtexttohtml_p.h"

#include <QtCore/qregularexpression.h>

#include <array>

namespace {

const QLatin1String nbsp("&nbsp;");

inline bool isAsciiAlnum(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The characters besides letters and digits that may appear in the local part of an address.
inline bool isAddressSpecial(char16_t u)
{
    switch (u) {
    case u'.': case u'!': case u'#': case u'$': case u'%': case u'&': case u'\'': case u'*':
    case u'+': case u'-': case u'/': case u'=': case u'?': case u'^': case u'_': case u'`':
    case u'{': case u'|': case u'}': case u'~':
        return true;
    default:
        return false;
    }
}

struct Scanner
{
    const QString &text;
    const qsizetype length;
    const int maxUrlLen;
    const int maxAddressLen;
    const VTextToHTML::Options flags;
    qsizetype pos = 0;
    QString result;
    bool atStartOfLine = true;
    qsizetype column = 0;
    // Where the last item written as a unit (a link or emphasis) ends, in the input and in the
    // output. Before it, input characters cannot be mapped back to the output one by one.
    qsizetype itemEndInput = 0;

    Scanner(const QString &t, VTextToHTML::Options f, int urlLen, int addressLen)
        : text(t), length(t.size()), maxUrlLen(urlLen), maxAddressLen(addressLen), flags(f)
    {
    }

    QChar at(qsizetype i) const { return text.at(i); }

    bool atUrlStart(qsizetype p) const;
    QString readUrl(bool *badUrl);
    bool tryUrl(bool *badUrl);
    bool tryAddress();
    bool tryPhoneNumber();
    bool tryMarkup();
    void writeLink(QStringView target, QStringView text);
    void endItem(qsizetype consumedFrom)
    {
        column += pos - consumedFrom;
        itemEndInput = pos;
    }
};

void Scanner::writeLink(QStringView target, QStringView linkText)
{
    result += QLatin1String("<a href=\"") + target.toString().toHtmlEscaped()
            + QLatin1String("\">") + linkText.toString().toHtmlEscaped() + QLatin1String("</a>");
}

bool Scanner::atUrlStart(qsizetype p) const
{
    if (p >= length)
        return false;
    // Cheap reject before the prefix comparisons: every prefix starts with one of these.
    switch (at(p).unicode()) {
    case u'h': case u'v': case u'f': case u's': case u'i': case u'm': case u'w': case u'n':
    case u't': case u'x':
        break;
    default:
        return false;
    }
    if (p > 0) {
        const QChar before = at(p - 1);
        const char16_t u = before.unicode();
        if (u < 128 ? (isAsciiAlnum(u) || isAddressSpecial(u)) : before.isLetterOrNumber())
            return false;
    }
    static const QLatin1String prefixes[] = {
        QLatin1String("http://"), QLatin1String("https://"), QLatin1String("vnc://"),
        QLatin1String("fish://"), QLatin1String("ftp://"),   QLatin1String("ftps://"),
        QLatin1String("sftp://"), QLatin1String("smb://"),   QLatin1String("irc://"),
        QLatin1String("ircs://"), QLatin1String("mailto:"),  QLatin1String("www."),
        QLatin1String("ftp."),    QLatin1String("file://"),  QLatin1String("news:"),
        QLatin1String("tel:"),    QLatin1String("xmpp:"),
    };
    const QStringView rest = QStringView(text).sliced(p);
    for (const QLatin1String &prefix : prefixes) {
        if (rest.startsWith(prefix))
            return true;
    }
    return false;
}

QString Scanner::readUrl(bool *badUrl)
{
    QString url;
    if (!atUrlStart(pos))
        return url;

    QChar closing;
    if (pos > 0) {
        switch (at(pos - 1).unicode()) {
        case u'<': closing = u'>'; break;
        case u'>': closing = u'<'; break;
        case u'[': closing = u']'; break;
        case u'"': closing = u'"'; break;
        default: break;
        }
    }
    const bool enclosed = !closing.isNull();

    bool previousIsSpace = false;
    bool hasHash = false;
    while (pos < length) {
        const QChar c = at(pos);
        if (!(c.isPrint() || c.isSpace()))
            break;
        if (enclosed ? c == closing : c.isSpace())
            break;
        if (!previousIsSpace && (c == u'<' || (c == u' ' && pos + 1 < length))
            && atUrlStart(pos + 1))
            break;
        if (c.isSpace()) {
            // Only enclosed URLs get here; their line breaks and spaces are dropped.
            previousIsSpace = true;
            ++pos;
            continue;
        }
        if (!hasHash && (c == u'[' || c == u']'))
            break;
        if (c == u'<' && previousIsSpace) {
            url += u' ';
            break;
        }
        if (c == u'>' && url.endsWith(u'"')) {
            *badUrl = true;
            return QString();
        }
        url += c;
        previousIsSpace = false;
        if (c == u'#')
            hasHash = true;
        ++pos;
        if (url.size() > maxUrlLen)
            break;
    }
    return url;
}

bool Scanner::tryUrl(bool *badUrl)
{
    const qsizetype start = pos;
    QString url = readUrl(badUrl);
    if (*badUrl)
        return false;

    static const QLatin1String barePrefixes[] = {
        QLatin1String("www"),     QLatin1String("ftp"),     QLatin1String("tel"),
        QLatin1String("tel:"),    QLatin1String("news:"),   QLatin1String("xmpp:"),
        QLatin1String("ftp://"),  QLatin1String("smb://"),  QLatin1String("vnc://"),
        QLatin1String("irc://"),  QLatin1String("mailto"),  QLatin1String("http://"),
        QLatin1String("fish://"), QLatin1String("ftps://"), QLatin1String("sftp://"),
        QLatin1String("ircs://"), QLatin1String("mailto:"), QLatin1String("news://"),
        QLatin1String("https://"),
    };
    bool bare = url.isEmpty() || url.size() > maxUrlLen;
    for (const QLatin1String &prefix : barePrefixes) {
        if (bare)
            break;
        bare = url == prefix;
    }
    if (bare) {
        pos = start;
        return false;
    }

    // Trailing punctuation belongs to the sentence, and ")" to it unless the URL opened one.
    qsizetype trimmed = 0;
    const bool hasParen = url.contains(u'(');
    auto trimPunctuation = [&](bool withParen) {
        while (url.size() > 1) {
            const QChar last = url.back();
            const bool trim = last == u'.' || last == u',' || last == u':' || last == u'!'
                    || last == u'?' || last == u'>' || (withParen && last == u')');
            if (!trim)
                break;
            url.chop(1);
            ++trimmed;
        }
    };
    trimPunctuation(!hasParen);
    if (hasParen && url.endsWith(QLatin1String("))"))) {
        url.chop(1);
        ++trimmed;
        trimPunctuation(false);
    }
    // Give the trimmed characters back to the input; skipped whitespace between them and the
    // last character kept goes back too, since it was not part of the link.
    while (trimmed > 0) {
        --pos;
        if (!at(pos).isSpace())
            --trimmed;
    }

    QString target;
    if (url.startsWith(QLatin1String("www.")))
        target = QLatin1String("http://") + url;
    else if (url.startsWith(QLatin1String("ftp.")))
        target = QLatin1String("ftp://") + url;
    else
        target = url;
    writeLink(target, url);
    endItem(start);
    return true;
}

bool Scanner::tryAddress()
{
    // The local part was already written character by character; find where it begins.
    qsizetype start = pos;
    while (start > 0) {
        const char16_t u = at(start - 1).unicode();
        if (u == u'@')
            return false;
        if (u >= 128 || !(isAsciiAlnum(u) || isAddressSpecial(u)))
            break;
        --start;
    }
    // Characters that went into a link or emphasis before cannot be taken back out of it.
    start = std::max(start, itemEndInput);
    while (start < pos && !at(start).isLetterOrNumber())
        ++start;
    if (start == pos)
        return false;

    qsizetype end = pos + 1;
    qsizetype firstDot = -1;
    while (end < length) {
        const QChar c = at(end);
        if (c == u'@')
            return false;
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-'))
            break;
        if (c == u'.' && firstDot < 0)
            firstDot = end;
        ++end;
    }
    while (end > pos + 1 && !at(end - 1).isLetterOrNumber())
        --end;
    if (end == pos + 1 || firstDot < 0 || firstDot >= end || end - start > maxAddressLen)
        return false;

    // Cut the output exactly where the local part's characters began: each wrote itself,
    // except "&", which wrote "&amp;". Checked, so that a mismatch can never cut markup.
    qsizetype written = 0;
    for (qsizetype i = start; i < pos; ++i)
        written += at(i) == u'&' ? 5 : 1;
    const qsizetype cut = result.size() - written;
    if (cut < 0)
        return false;
    const QStringView localPart = QStringView(text).sliced(start, pos - start);
    if (QStringView(result).sliced(cut) != localPart.toString().toHtmlEscaped())
        return false;
    result.truncate(cut);

    const QStringView address = QStringView(text).sliced(start, end - start);
    writeLink(QString(QLatin1String("mailto:") + address), address);
    const qsizetype from = pos;
    pos = end;
    endItem(from);
    return true;
}

bool Scanner::tryPhoneNumber()
{
    const QChar c = at(pos);
    if (!(c.isDigit() || c == u'+'))
        return false;
    if (pos > 0) {
        const QChar before = at(pos - 1);
        if (!(before == u' ' || before == u'\r' || before == u'\t' || before == u'\n'
              || before == u':'))
            return false;
    }
    static const QRegularExpression telPattern(
            QStringLiteral(R"([+0](( |( ?[/-] ?)?)\(?\d+\)?+){6,30})"));
    const QRegularExpressionMatch m = telPattern.match(
            QStringView(text), pos, QRegularExpression::NormalMatch,
            QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return false;
    QStringView number = m.capturedView(0);

    int digits = 0;
    int slashes = 0;
    qsizetype openParen = -1;
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar d = number.at(i);
        if (d.isDigit()) {
            ++digits;
        } else if (d == u'/') {
            ++slashes;
        } else if (d == u'(') {
            if (openParen >= 0)
                return false;
            openParen = i;
        } else if (d == u')') {
            if (openParen < 0)
                return false;
            openParen = -1;
        }
    }
    if (digits > 15 || slashes > 1)
        return false;
    if (openParen > 0)
        number = number.first(openParen - 1).trimmed();
    if (number.isEmpty())
        return false;

    const qsizetype after = pos + number.size();
    if (after < length) {
        const QChar a = at(after);
        if (!(a == u' ' || a == u'\r' || a == u'\t' || a == u'\n' || a == u',' || a == u'.'))
            return false;
    }

    QString target = QStringLiteral("tel:");
    for (const QChar d : number) {
        if (d.isDigit() || d == u'+')
            target += d;
    }
    writeLink(target, number);
    const qsizetype from = pos;
    pos = after;
    endItem(from);
    return true;
}

bool Scanner::tryMarkup()
{
    const QChar marker = at(pos);
    int which;
    switch (marker.unicode()) {
    case u'*': which = 0; break;
    case u'-': which = 1; break;
    case u'/': which = 2; break;
    case u'_': which = 3; break;
    default: return false;
    }
    if (pos > 0 && !at(pos - 1).isSpace())
        return false;

    // One expression per marker, built once; "|" and "^" are literal inside the classes.
    static const std::array<QRegularExpression, 4> expressions = [] {
        std::array<QRegularExpression, 4> list;
        const char16_t markers[] = { u'*', u'-', u'/', u'_' };
        for (int i = 0; i < 4; ++i) {
            const QString pattern = QStringLiteral(R"(\%1([^\s|^\%1].*[^\s|^\%1])\%1)")
                                            .arg(QChar(markers[i]));
            list[i] = QRegularExpression(pattern, QRegularExpression::InvertedGreedinessOption);
        }
        return list;
    }();
    const QRegularExpressionMatch m = expressions[which].match(
            QStringView(text), pos, QRegularExpression::NormalMatch,
            QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return false;
    const qsizetype end = m.capturedEnd(0);
    if (end < length && !at(end).isSpace())
        return false;

    static const QLatin1String tags[4][2] = {
        { QLatin1String("<b>*"), QLatin1String("*</b>") },
        { QLatin1String("<s>-"), QLatin1String("-</s>") },
        { QLatin1String("<i>/"), QLatin1String("/</i>") },
        { QLatin1String("<u>_"), QLatin1String("_</u>") },
    };
    result += tags[which][0] + m.captured(1).toHtmlEscaped() + tags[which][1];
    const qsizetype from = pos;
    pos = end;
    endItem(from);
    return true;
}

} // namespace

QString VTextToHTML::convertToHtml(const QString &plainText, const Options &flags, int maxUrlLen,
                                   int maxAddressLen)
{
    Scanner s(plainText, flags, maxUrlLen, maxAddressLen);
    const bool preserveWhitespace = flags & PreserveWhitespace;
    const bool links = !(flags & NoLinks);
    const bool phoneNumbers = links && (flags & LinkPhoneNumbers);
    const bool markup = flags & HighlightMarkup;
    const qsizetype length = plainText.size();
    s.result.reserve(length + length / 8 + 16);

    while (s.pos < length) {
        const QChar ch = plainText.at(s.pos);
        const char16_t u = ch.unicode();

        // Inside a word nothing can start: neither a link nor emphasis nor an entity.
        if (s.pos > 0 && isAsciiAlnum(u) && isAsciiAlnum(plainText.at(s.pos - 1).unicode())) {
            s.result += ch;
            s.atStartOfLine = false;
            ++s.pos;
            ++s.column;
            continue;
        }

        if (preserveWhitespace && u == u' ') {
            if (s.pos + 1 < length && plainText.at(s.pos + 1) == u' ') {
                while (s.pos < length && plainText.at(s.pos) == u' ') {
                    s.result += nbsp;
                    ++s.pos;
                    ++s.column;
                }
            } else {
                const bool visible = s.atStartOfLine || s.pos + 1 == length
                        || plainText.at(s.pos + 1) == u'\n';
                if (visible)
                    s.result += nbsp;
                else
                    s.result += ch;
                ++s.pos;
                ++s.column;
            }
            s.atStartOfLine = false;
            continue;
        }
        if (preserveWhitespace && u == u'\t') {
            do {
                s.result += nbsp;
                ++s.column;
            } while (s.column % 8 != 0);
            ++s.pos;
            s.atStartOfLine = false;
            continue;
        }

        switch (u) {
        case u'\n':
            s.result += QLatin1String("<br />\n");
            s.atStartOfLine = true;
            s.column = 0;
            ++s.pos;
            continue;
        case u'"':
            s.result += QLatin1String("&quot;");
            break;
        case u'&':
            s.result += QLatin1String("&amp;");
            break;
        case u'<':
            s.result += QLatin1String("&lt;");
            break;
        case u'>':
            s.result += QLatin1String("&gt;");
            break;
        default:
            if (links) {
                bool badUrl = false;
                if (s.tryUrl(&badUrl))
                    continue;
                if (badUrl)
                    return plainText.toHtmlEscaped();
                if (u == u'@' && s.tryAddress())
                    continue;
                if (phoneNumbers && s.tryPhoneNumber())
                    continue;
            }
            if (markup && s.tryMarkup())
                continue;
            s.result += ch;
            s.atStartOfLine = false;
            break;
        }
        ++s.pos;
        ++s.column;
    }

    if (flags & ReplaceEmoticons)
        return VTextToHTMLPrivate::replaceEmoticons(s.result);
    return s.result;
}
