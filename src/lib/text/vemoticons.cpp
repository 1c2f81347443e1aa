#include "vtexttohtml_p.h"

#include <QtCore/qlist.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <iterator>

namespace {

struct EmoticonSource
{
    const char16_t *key; // HTML-escaped, as the key appears in finished HTML
    char32_t emoji;
    bool variation; // followed by U+FE0F (emoji presentation)
};

// Grouped by emoji. The double quote of :"-( is stored as &quot; since the conversion always
// escapes it before this pass runs.
constexpr EmoticonSource emoticonSource[] = {
    { u":C", 0x2639, true },
    { u":c", 0x2639, true },
    { u":-&gt;", 0x263A, true },
    { u":-&gt;&gt;", 0x263A, true },
    { u"&lt;3", 0x2665, true },
    { u":-))", 0x1F600, false },
    { u":-D", 0x1F600, false },
    { u":D", 0x1F600, false },
    { u":|))", 0x1F600, false },
    { u":'D", 0x1F606, false },
    { u":))", 0x1F606, false },
    { u"=^D", 0x1F606, false },
    { u"0:)", 0x1F607, false },
    { u"0:-)", 0x1F607, false },
    { u"0;)", 0x1F607, false },
    { u"0=)", 0x1F607, false },
    { u"O-)", 0x1F607, false },
    { u"O:)", 0x1F607, false },
    { u"O:-)", 0x1F607, false },
    { u"O;", 0x1F607, false },
    { u"^j^", 0x1F607, false },
    { u"&gt;:)", 0x1F608, false },
    { u"3:)", 0x1F608, false },
    { u"]:-&gt;", 0x1F608, false },
    { u"}:-)", 0x1F608, false },
    { u";)", 0x1F609, false },
    { u";-)", 0x1F609, false },
    { u"8)", 0x1F60E, false },
    { u"8-)", 0x1F60E, false },
    { u"B-)", 0x1F60E, false },
    { u":-|", 0x1F610, false },
    { u"(@_@)", 0x1F615, false },
    { u",':(", 0x1F615, false },
    { u":-/", 0x1F615, false },
    { u":-Q", 0x1F615, false },
    { u":-S", 0x1F615, false },
    { u":-s", 0x1F615, false },
    { u":S", 0x1F615, false },
    { u":s", 0x1F615, false },
    { u":*", 0x1F617, false },
    { u":*)", 0x1F617, false },
    { u":-)*", 0x1F617, false },
    { u":-*", 0x1F617, false },
    { u";-(!)", 0x1F617, false },
    { u"= #", 0x1F617, false },
    { u":-P", 0x1F61B, false },
    { u":-p", 0x1F61B, false },
    { u":-t", 0x1F61B, false },
    { u":P", 0x1F61B, false },
    { u":p", 0x1F61B, false },
    { u"&gt;w&lt;", 0x1F61F, false },
    { u"/00\\", 0x1F61F, false },
    { u"&gt;-(", 0x1F620, false },
    { u"&gt;:(", 0x1F620, false },
    { u"&gt;:-(", 0x1F620, false },
    { u"-_-+", 0x1F620, false },
    { u":-@", 0x1F620, false },
    { u":-||", 0x1F620, false },
    { u":@", 0x1F620, false },
    { u"X-(", 0x1F620, false },
    { u":&quot;-(", 0x1F622, false },
    { u":'(", 0x1F622, false },
    { u":'-(", 0x1F622, false },
    { u":((", 0x1F622, false },
    { u":*(", 0x1F622, false },
    { u":_(", 0x1F622, false },
    { u";(", 0x1F622, false },
    { u";-(", 0x1F622, false },
    { u";_;", 0x1F622, false },
    { u"='(", 0x1F622, false },
    { u"8:::(", 0x1F62D, false },
    { u"T_T", 0x1F62D, false },
    { u"i_i", 0x1F62D, false },
    { u":-O", 0x1F62E, false },
    { u":-o", 0x1F62E, false },
    { u":O", 0x1F62E, false },
    { u":o", 0x1F62E, false },
    { u":-$", 0x1F62F, false },
    { u":-[", 0x1F62F, false },
    { u"&lt;-.-&gt;", 0x1F634, false },
    { u"(-_o)zzZ", 0x1F634, false },
    { u"-_-", 0x1F634, false },
    { u"Z_Z", 0x1F634, false },
    { u":(", 0x1F641, false },
    { u":-(", 0x1F641, false },
    { u"=(", 0x1F641, false },
    { u"=[", 0x1F641, false },
    { u"D:", 0x1F641, false },
    { u"D=", 0x1F641, false },
    { u"T.T", 0x1F641, false },
    { u"Y_Y", 0x1F641, false },
    { u"t.t", 0x1F641, false },
    { u"y_y", 0x1F641, false },
    { u":)", 0x1F642, false },
    { u":-)", 0x1F642, false },
    { u"()-()", 0x1F913, false },
    { u"-o-o-", 0x1F913, false },
    { u"\\o-o/", 0x1F913, false },
    { u"\\~/", 0x1F913, false },
    { u"O.o", 0x1F914, false },
    { u"O.o?", 0x1F914, false },
    { u"({)", 0x1F917, false },
    { u"(})", 0x1F917, false },
    { u"&lt;]:o){", 0x1F921, false },
    { u"&lt;|:^0|", 0x1F921, false },
    { u"(c:&gt;*", 0x1F921, false },
    { u"*&lt;:^)", 0x1F921, false },
    { u"*&lt;:o)", 0x1F921, false },
    { u"*:o)", 0x1F921, false },
    { u"*:oB", 0x1F921, false },
    { u"*:oP", 0x1F921, false },
    { u":o)", 0x1F921, false },
    { u"+o(", 0x1F922, false },
    { u":-&amp;", 0x1F922, false },
    { u":-X", 0x1F92B, false },
    { u":-x", 0x1F92B, false },
    { u":X", 0x1F92B, false },
    { u":x", 0x1F92B, false },
    { u"(:|", 0x1F971, false },
    { u"|-O", 0x1F971, false },
    { u":/", 0x1FAE4, false },
    { u":\\", 0x1FAE4, false },
};
static_assert(std::size(emoticonSource) == 122);

struct Emoticon
{
    QStringView key;
    QString emoji;
};

// Keys grouped by their first (ASCII) code unit, longest first, so that the first key that
// matches is the longest one.
struct EmoticonTable
{
    std::array<QList<Emoticon>, 128> byFirst;

    EmoticonTable()
    {
        for (const EmoticonSource &e : emoticonSource) {
            QString emoji = QString::fromUcs4(&e.emoji, 1);
            if (e.variation)
                emoji += QChar(0xFE0F);
            const QStringView key(e.key);
            byFirst[key.front().unicode()].append(Emoticon { key, emoji });
        }
        for (QList<Emoticon> &list : byFirst) {
            std::stable_sort(list.begin(), list.end(), [](const Emoticon &a, const Emoticon &b) {
                return a.key.size() > b.key.size();
            });
        }
    }

    const Emoticon *longestAt(QStringView text) const
    {
        const char16_t first = text.front().unicode();
        if (first >= 128 || byFirst[first].isEmpty())
            return nullptr;
        for (const Emoticon &e : byFirst[first]) {
            if (e.key.size() <= text.size()
                    && std::equal(e.key.begin() + 1, e.key.end(), text.begin() + 1))
                return &e;
        }
        return nullptr;
    }
};

inline bool isSpaceChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= u'\t' && u <= u'\r');
    return c.isSpace();
}

} // namespace

QString VTextToHTMLPrivate::replaceEmoticons(QString html)
{
    static const EmoticonTable table;

    // Every emoji is at most as long as its key, so the replacement is done in place: what is
    // written never reaches what is still to be read.
    const qsizetype n = html.size();
    QChar *const data = html.data();
    qsizetype written = 0; // end of the output, at or before copied
    qsizetype pos = 0;
    qsizetype copied = 0; // end of the last replacement
    bool inTag = false;
    bool inLink = false;
    bool ampersand = false;
    QChar previous = u' ';

    const QStringView view(data, n);
    while (pos < n) {
        const QChar c = view[pos];
        if (inTag) {
            // Tags and link texts are skipped whole: the conversion escapes every ">" and "<"
            // that is not markup.
            const qsizetype gt = view.indexOf(u'>', pos);
            if (gt < 0)
                break;
            if ((gt > pos ? view[gt - 1] : previous) == u'a')
                inLink = false;
            inTag = false;
            previous = u'>';
            pos = gt + 1;
            continue;
        }
        if (c == u'<') {
            inTag = true;
            if (pos + 1 < n && view[pos + 1] == u'a')
                inLink = true;
            previous = c;
            ++pos;
            continue;
        }
        if (inLink) {
            const qsizetype lt = view.indexOf(u'<', pos);
            if (lt < 0)
                break;
            previous = view[lt - 1];
            pos = lt;
            continue;
        }
        if (c != u'<' && c != u'&' && !isSpaceChar(previous) && previous != u'>') {
            // Nothing can happen until the next tag, "&" or whitespace.
            // Stop at "<" or "&", or right after whitespace or ">".
            static constexpr auto stops = [] {
                std::array<quint8, 128> t {};
                for (char16_t u : { u' ', u'\t', u'\n', u'\v', u'\f', u'\r', u'>' })
                    t[u] = 1; // stop after
                t[u'<'] = t[u'&'] = 2; // stop before
                return t;
            }();
            qsizetype next = pos;
            for (;;) {
                const char16_t u = view[next].unicode();
                const quint8 stop = u < 128 ? stops[u] : (QChar::isSpace(u) ? 1 : 0);
                if (stop == 2 && next > pos)
                    break;
                ++next;
                if (stop == 1 || next == n)
                    break;
            }
            previous = view[next - 1];
            pos = next;
            continue;
        }
        if (c == u'&')
            ampersand = true;
        if (isSpaceChar(previous) || previous == u'>') {
            if (const Emoticon *e = table.longestAt(view.sliced(pos))) {
                const qsizetype end = pos + e->key.size();
                const bool delimited = end == n || view[end] == u'<' || view[end] == u'&'
                        || view[end].isNull() || isSpaceChar(view[end]);
                const bool hadAmpersand = ampersand;
                ampersand = false;
                if (delimited) {
                    if (written != copied)
                        memmove(static_cast<void *>(data + written), data + copied,
                                (pos - copied) * sizeof(QChar));
                    written += pos - copied;
                    Q_ASSERT(e->emoji.size() <= e->key.size());
                    memcpy(static_cast<void *>(data + written), e->emoji.constData(),
                            e->emoji.size() * sizeof(QChar));
                    written += e->emoji.size();
                    previous = e->key.back();
                    pos = end;
                    copied = end;
                    continue;
                }
                if (hadAmpersand) {
                    // Skip the rest of the entity, but never into a tag: the tag and link
                    // states must see every "<".
                    qsizetype next = pos;
                    while (next < n && view[next] != u';' && view[next] != u'<')
                        ++next;
                    if (next < n && view[next] == u';')
                        ++next;
                    else
                        next = std::min(pos + 2, next);
                    previous = view[next - 1];
                    pos = next;
                    continue;
                }
            }
        }
        previous = c;
        ++pos;
    }
    if (copied == 0)
        return html;
    if (written != copied)
        memmove(static_cast<void *>(data + written), data + copied, (n - copied) * sizeof(QChar));
    html.truncate(written + n - copied);
    return html;
}
