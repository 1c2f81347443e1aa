// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vtexttohtml_p.h"

#include <QtCore/qlist.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The number of code units at the start of [p, end) that are printable ASCII other than "<",
// "&" and ">": after such a character no key can start, and none of them ends plain text.
inline qsizetype quietRun(const char16_t *p, const char16_t *end)
{
    const char16_t *const begin = p;
#ifdef __SSE2__
    const __m128i aboveSpace = _mm_set1_epi16(u' ');
    const __m128i belowDel = _mm_set1_epi16(0x7F);
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i amp = _mm_set1_epi16(u'&');
    const __m128i gt = _mm_set1_epi16(u'>');
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Signed compares: code units from 0x8000 on are negative and fall outside the range.
        const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi16(v, aboveSpace), _mm_cmplt_epi16(v, belowDel));
        const __m128i special = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, amp)), _mm_cmpeq_epi16(v, gt));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_andnot_si128(special, inRange)));
        if (mask != 0xFFFF)
            return (p - begin) + qCountTrailingZeroBits(~mask) / 2;
        p += 8;
    }
#endif
    while (p < end) {
        const char16_t u = *p;
        if (u <= u' ' || u >= 0x7F || u == u'<' || u == u'&' || u == u'>')
            break;
        ++p;
    }
    return p - begin;
}

// The number of positions from @p i on (i > 0) at which the plain-text scan of
// replaceEmoticons() surely does not stop, found eight at a time. A superset of the stops is
// tested: "<", "&", and any character after one that is not printable ASCII other than ">",
// unless it is a lowercase letter followed by neither "." nor "_" (the only second characters of
// keys that start lowercase) or an uppercase letter followed by a lowercase one (no key that
// starts uppercase has one second). Ordinary words and the spaces between them pass.
inline qsizetype noStopRun(const char16_t *data, qsizetype i, qsizetype n)
{
    const qsizetype begin = i;
#ifdef __SSE2__
    const __m128i aboveSpace = _mm_set1_epi16(u' ');
    const __m128i belowDel = _mm_set1_epi16(0x7F);
    const __m128i gt = _mm_set1_epi16(u'>');
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i amp = _mm_set1_epi16(u'&');
    const __m128i belowA = _mm_set1_epi16(u'a' - 1);
    const __m128i aboveZ = _mm_set1_epi16(u'z' + 1);
    const __m128i belowUpperA = _mm_set1_epi16(u'A' - 1);
    const __m128i aboveUpperZ = _mm_set1_epi16(u'Z' + 1);
    const __m128i dot = _mm_set1_epi16(u'.');
    const __m128i underscore = _mm_set1_epi16(u'_');
    // Each step reads data[i - 1] to data[i + 8].
    while (n - i >= 9) {
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i - 1));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 1));
        // Signed compares: code units from 0x8000 on are negative and fall outside the ranges.
        const __m128i quietBefore = _mm_andnot_si128(_mm_cmpeq_epi16(before, gt),
                _mm_and_si128(_mm_cmpgt_epi16(before, aboveSpace), _mm_cmplt_epi16(before, belowDel)));
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(v, belowA), _mm_cmplt_epi16(v, aboveZ));
        const __m128i keySecond = _mm_or_si128(_mm_cmpeq_epi16(after, dot), _mm_cmpeq_epi16(after, underscore));
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(v, belowUpperA), _mm_cmplt_epi16(v, aboveUpperZ));
        const __m128i lowerAfter = _mm_and_si128(_mm_cmpgt_epi16(after, belowA), _mm_cmplt_epi16(after, aboveZ));
        const __m128i safeFirst = _mm_or_si128(
                _mm_andnot_si128(keySecond, lower), _mm_and_si128(upper, lowerAfter));
        const __m128i stop = _mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, amp));
        const __m128i pass = _mm_andnot_si128(stop, _mm_or_si128(quietBefore, safeFirst));
        const unsigned mask = unsigned(_mm_movemask_epi8(pass));
        if (mask != 0xFFFF)
            return (i - begin) + qCountTrailingZeroBits(~mask) / 2;
        i += 8;
    }
#else
    Q_UNUSED(data);
    Q_UNUSED(n);
#endif
    return i - begin;
}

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
enum EmoticonCharClass : quint8 {
    StopBefore = 0x01, // "<" or "&"
    StartAfter = 0x02, // whitespace or ">": a key may start after it
    KeyFirst = 0x04, // some key starts with it
};

struct EmoticonTable
{
    std::array<QList<Emoticon>, 128> byFirst;
    // The same lists split by the second code unit, so that a try compares only keys that
    // can match: the first character ":" alone has dozens. A few seconds each, searched in
    // order.
    struct BySecond
    {
        char16_t second;
        QList<Emoticon> keys;
    };
    std::array<QList<BySecond>, 128> byFirstTwo;
    std::array<quint8, 128> classes {};
    // The second code units of the keys, by first code unit: a bit set of ASCII.
    std::array<std::array<quint64, 2>, 128> seconds {};

    bool mayStartKey(char16_t first, char16_t second) const
    {
        return second < 128 && (seconds[first][second >> 6] >> (second & 63)) & 1;
    }

    EmoticonTable()
    {
        for (const EmoticonSource &e : emoticonSource) {
            QString emoji = QString::fromUcs4(&e.emoji, 1);
            if (e.variation)
                emoji += QChar(0xFE0F);
            const QStringView key(e.key);
            Q_ASSERT(key.size() >= 2);
            byFirst[key.front().unicode()].append(Emoticon { key, emoji });
            const char16_t second = key[1].unicode();
            seconds[key.front().unicode()][second >> 6] |= quint64(1) << (second & 63);
        }
        for (char16_t u : { u' ', u'\t', u'\n', u'\v', u'\f', u'\r', u'>' })
            classes[u] |= StartAfter;
        classes[u'<'] |= StopBefore;
        classes[u'&'] |= StopBefore;
        for (int u = 0; u < 128; ++u) {
            if (!byFirst[u].isEmpty())
                classes[u] |= KeyFirst;
        }
        // noStopRun() relies on this.
        for (int u = u'a'; u <= u'z'; ++u) {
            for (const Emoticon &e : byFirst[u])
                Q_ASSERT(e.key[1] == u'.' || e.key[1] == u'_');
        }
        for (int u = u'A'; u <= u'Z'; ++u) {
            for (const Emoticon &e : byFirst[u])
                Q_ASSERT(!(e.key[1] >= u'a' && e.key[1] <= u'z'));
        }
        for (QList<Emoticon> &list : byFirst) {
            std::stable_sort(list.begin(), list.end(), [](const Emoticon &a, const Emoticon &b) {
                return a.key.size() > b.key.size();
            });
            for (const Emoticon &e : list) {
                QList<BySecond> &seconds = byFirstTwo[e.key[0].unicode()];
                auto it = std::find_if(seconds.begin(), seconds.end(),
                        [&e](const BySecond &b) { return b.second == e.key[1].unicode(); });
                if (it == seconds.end())
                    it = seconds.insert(seconds.end(), BySecond { e.key[1].unicode(), {} });
                it->keys.append(e);
            }
        }
    }

    const Emoticon *longestAt(QStringView text) const
    {
        const char16_t first = text.front().unicode();
        if (first >= 128 || byFirst[first].isEmpty() || text.size() < 2)
            return nullptr;
        const char16_t second = text[1].unicode();
        if (!mayStartKey(first, second))
            return nullptr;
        for (const BySecond &b : byFirstTwo[first]) {
            if (b.second != second)
                continue;
            for (const Emoticon &e : b.keys) {
                if (e.key.size() <= text.size()
                        && std::equal(e.key.begin() + 2, e.key.end(), text.begin() + 2))
                    return &e;
            }
            break;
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

namespace {
const EmoticonTable &emoticonTable()
{
    static const EmoticonTable table;
    return table;
}
// Enough to see a whole key and the character after it.
constexpr qsizetype keyLookahead = 32;
} // namespace

void VTextToHTMLPrivate::EmoticonPass::advance(QChar *data, qsizetype n, bool atEnd)
{
    const EmoticonTable &table = emoticonTable();
    if (nextMark > 1024) {
        marks.erase(marks.begin(), marks.begin() + std::ptrdiff_t(nextMark));
        nextMark = 0;
    }
    // Every emoji is at most as long as its key, so the replacement is done in place: what is
    // written never reaches what is still to be read. Short of the end, a position is looked at
    // only with a whole key's worth of text after it, and a search that finds nothing before n
    // waits for more text.
    const QStringView view(data, n);
    const qsizetype stopAt = atEnd ? n : n - keyLookahead;
    while (pos < stopAt) {
        if (!inTag && !inLink && nextMark < marks.size()) {
            while (nextMark < marks.size() && marks[nextMark].to <= pos)
                ++nextMark;
            if (nextMark < marks.size() && marks[nextMark].from <= pos) {
                const Mark &m = marks[nextMark];
                // Inside a mark (after a key or a skipped entity that ran into it) the jump
                // needs to know whether an "&" is left before its end.
                const bool atStart = m.from == pos;
                if (atStart || m.lastAmpersand != unknownAmpersand) {
                    if (m.to > stopAt)
                        return; // the jump waits for the text up to its end
                    if (atStart ? m.firstAmpersand >= 0 : m.lastAmpersand >= pos)
                        ampersand = true;
                    pos = m.to;
                    previous = view[pos - 1];
                    ++nextMark;
                    continue;
                }
            }
        }
        const QChar c = view[pos];
        if (inTag) {
            // Tags and link texts are skipped whole: the conversion escapes every ">" and "<"
            // that is not markup.
            const qsizetype gt = view.indexOf(u'>', pos);
            if (gt < 0) {
                if (atEnd)
                    pos = n;
                return;
            }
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
            if (lt < 0) {
                if (atEnd)
                    pos = n;
                return;
            }
            previous = view[lt - 1];
            pos = lt;
            continue;
        }
        if (c != u'&') {
            // Plain text: only "<", "&" and a key's first character right after whitespace or
            // ">" need a closer look. Everything else just moves previous along.
            bool afterStart = isSpaceChar(previous) || previous == u'>';
            // Up to the start of the next mark, which the top of the loop jumps over.
            qsizetype limit = stopAt;
            for (size_t k = nextMark; k < marks.size() && k <= nextMark + 1; ++k) {
                if (marks[k].from > pos) {
                    limit = std::min(limit, marks[k].from);
                    break;
                }
            }
            qsizetype next = pos;
            for (;;) {
                const char16_t u = view[next].unicode();
                const quint8 cl = u < 128 ? table.classes[u] : (QChar::isSpace(u) ? StartAfter : 0);
                // Every key has at least two code units, so the second one rules most out.
                if ((cl & StopBefore)
                        || (afterStart && (cl & KeyFirst) && next + 1 < n
                                && table.mayStartKey(u, view[next + 1].unicode())))
                    break;
                afterStart = cl & StartAfter;
                if (++next >= limit)
                    break;
                if (const qsizetype run = noStopRun(view.utf16(), next, limit)) {
                    next += run;
                    if (next >= limit)
                        break;
                    const char16_t b = view[next - 1].unicode();
                    const quint8 bl = b < 128 ? table.classes[b] : (QChar::isSpace(b) ? StartAfter : 0);
                    afterStart = bl & StartAfter;
                } else if (!afterStart) {
                    next += quietRun(view.utf16() + next, view.utf16() + limit);
                    if (next >= limit)
                        break;
                }
            }
            if (next > pos) {
                previous = view[next - 1];
                pos = next;
                continue;
            }
        }
        if (isSpaceChar(previous) || previous == u'>') {
            if (const Emoticon *e = table.longestAt(view.sliced(pos))) {
                const qsizetype end = pos + e->key.size();
                const bool delimited = end == n || view[end] == u'<' || view[end] == u'&'
                        || view[end].isNull() || isSpaceChar(view[end])
                        // what a NUL of the input became
                        || view[end] == QChar(QChar::ReplacementCharacter);
                const bool hadAmpersand = ampersand || c == u'&';
                if (delimited) {
                    ampersand = false;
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
                    if (next == n && !atEnd)
                        return; // where it ends is not known yet
                    ampersand = false;
                    if (next < n && view[next] == u';')
                        ++next;
                    else
                        next = std::min(pos + 2, next);
                    previous = view[next - 1];
                    pos = next;
                    continue;
                }
                ampersand = false;
            }
        }
        if (c == u'&')
            ampersand = true;
        previous = c;
        ++pos;
    }
}

void VTextToHTMLPrivate::EmoticonPass::truncateMarks(qsizetype n)
{
    while (marks.size() > nextMark && marks.back().to > n) {
        Mark &m = marks.back();
        if (n - m.from <= 1) {
            marks.pop_back();
            continue;
        }
        m.to = n;
        if (m.firstAmpersand >= n)
            m.firstAmpersand = m.lastAmpersand = -1;
        else if (m.lastAmpersand >= n)
            m.lastAmpersand = unknownAmpersand;
        break;
    }
}

namespace {
constexpr VTextToHTMLPrivate::KeyStarts makeKeyStarts()
{
    VTextToHTMLPrivate::KeyStarts starts {};
    for (const EmoticonSource &e : emoticonSource) {
        const char16_t second = e.key[1];
        starts.seconds[e.key[0]][second >> 6] |= quint64(1) << (second & 63);
    }
    return starts;
}
// Built at compile time, so that the scan reads it without a guard.
constexpr VTextToHTMLPrivate::KeyStarts builtKeyStarts = makeKeyStarts();
} // namespace

const VTextToHTMLPrivate::KeyStarts VTextToHTMLPrivate::keyStarts = builtKeyStarts;

qsizetype VTextToHTMLPrivate::EmoticonPass::finish(QChar *data, qsizetype n)
{
    if (copied == 0)
        return n;
    if (written != copied)
        memmove(static_cast<void *>(data + written), data + copied, (n - copied) * sizeof(QChar));
    return written + n - copied;
}

QString VTextToHTMLPrivate::replaceEmoticons(QString html)
{
    EmoticonPass pass;
    const qsizetype n = html.size();
    pass.advance(html.data(), n, true);
    if (!pass.replacedAny())
        return html;
    html.truncate(pass.finish(html.data(), n));
    return html;
}
