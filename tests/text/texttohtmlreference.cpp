// SPDX-License-Identifier: LGPL-2.1-or-later
// The conversion as it was before the vectorised scan, kept unchanged as the reference the
// differential test compares the library with. Only its entry point is renamed.
#include "texttohtmlreference.h"


// The emoticon pass as it was, which the frozen scan drives.
#include <QtCore/qhash.h>
#include <QtCore/qlist.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <vector>

namespace ReferencePass {
class EmoticonPass
{
public:
    // Replaces what can be decided in data[0, n). With atEnd, n is the end of the text.
    void advance(QChar *data, qsizetype n, bool atEnd);
    // After advance(data, n, true): closes the gaps that replacements left; the new length.
    qsizetype finish(QChar *data, qsizetype n);
    bool replacedAny() const { return copied != 0; }
    qsizetype position() const { return pos; }

    // data[from, to) is a whole tag, or a whole link from "<a" to "</a>". Marks come in
    // increasing order.
    void markTag(qsizetype from, qsizetype to) { mark(from, to, Tag); }
    // data[from, to) is one entity, "&" to ";".
    void markEntity(qsizetype from, qsizetype to) { mark(from, to, Entity); }
    // At no position inside (from, to) is there a "<", a "&" or a key start, given the
    // character before it; data[from] itself may be anything.
    void markQuiet(qsizetype from, qsizetype to)
    {
        if (to - from > 1)
            mark(from, to, Quiet);
    }
    // The writer took back everything from @p n on.
    void truncateMarks(qsizetype n);
    // Whether some key starts with @p first.
    static bool isKeyFirst(char16_t first);
    // Whether a key may start with @p first followed by @p second, or by any entity.
    static bool mayStartKey(char16_t first, char16_t second);

private:
    enum MarkKind : quint8 { Tag, Entity, Quiet };
    struct Mark
    {
        qsizetype from;
        qsizetype to;
        MarkKind kind;
    };
    void mark(qsizetype from, qsizetype to, MarkKind kind)
    {
        Q_ASSERT(from < to && (marks.empty() || marks.back().to <= from));
        marks.push_back({ from, to, kind });
    }
    std::vector<Mark> marks;
    size_t nextMark = 0;
    qsizetype written = 0; // end of the output, at or before copied
    qsizetype pos = 0;
    qsizetype copied = 0; // end of the last replacement
    bool inTag = false;
    bool inLink = false;
    bool ampersand = false;
    QChar previous = u' ';
};

} // namespace ReferencePass

namespace ReferencePass {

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
    // can match: the first character ":" alone has dozens.
    QHash<quint32, QList<Emoticon>> byFirstTwo;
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
            for (const Emoticon &e : list)
                byFirstTwo[pair(e.key[0].unicode(), e.key[1].unicode())].append(e);
        }
    }

    static quint32 pair(char16_t first, char16_t second) { return quint32(first) << 16 | second; }

    const Emoticon *longestAt(QStringView text) const
    {
        const char16_t first = text.front().unicode();
        if (first >= 128 || byFirst[first].isEmpty() || text.size() < 2)
            return nullptr;
        const auto keys = byFirstTwo.constFind(pair(first, text[1].unicode()));
        if (keys == byFirstTwo.cend())
            return nullptr;
        for (const Emoticon &e : *keys) {
            if (e.key.size() <= text.size()
                    && std::equal(e.key.begin() + 2, e.key.end(), text.begin() + 2))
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


const EmoticonTable &emoticonTable()
{
    static const EmoticonTable table;
    return table;
}
// Enough to see a whole key and the character after it.
constexpr qsizetype keyLookahead = 32;

void EmoticonPass::advance(QChar *data, qsizetype n, bool atEnd)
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
            if (nextMark < marks.size()) {
                const Mark &m = marks[nextMark];
                if (m.kind == Tag) {
                    // What reading the tags and the link text would leave.
                    if (m.from == pos && m.to <= stopAt) {
                        previous = u'>';
                        pos = m.to;
                        ++nextMark;
                        continue;
                    }
                } else if (m.kind == Entity) {
                    // Where no key can start, an entity only records its "&".
                    if (m.from == pos && m.to <= stopAt && !isSpaceChar(previous)
                            && previous != u'>') {
                        ampersand = true;
                        previous = u';';
                        pos = m.to;
                        ++nextMark;
                        continue;
                    }
                } else if (m.from < pos) {
                    pos = std::min(m.to, stopAt);
                    previous = view[pos - 1];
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
            // Up to the inside of the next quiet run, which the top of the loop skips.
            qsizetype limit = stopAt;
            if (nextMark < marks.size() && marks[nextMark].kind == Quiet
                    && marks[nextMark].from < limit)
                limit = marks[nextMark].from + 1;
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

void EmoticonPass::truncateMarks(qsizetype n)
{
    while (marks.size() > nextMark && marks.back().to > n) {
        Mark &m = marks.back();
        if (m.kind != Quiet || n - m.from <= 1) {
            marks.pop_back();
        } else {
            m.to = n;
            break;
        }
    }
}

bool EmoticonPass::isKeyFirst(char16_t first)
{
    return first < 128 && (emoticonTable().classes[first] & KeyFirst);
}

bool EmoticonPass::mayStartKey(char16_t first, char16_t second)
{
    const EmoticonTable &table = emoticonTable();
    if (first >= 128 || !(table.classes[first] & KeyFirst))
        return false;
    return table.mayStartKey(first, u'&') || table.mayStartKey(first, second);
}

qsizetype EmoticonPass::finish(QChar *data, qsizetype n)
{
    if (copied == 0)
        return n;
    if (written != copied)
        memmove(static_cast<void *>(data + written), data + copied, (n - copied) * sizeof(QChar));
    return written + n - copied;
}
} // namespace ReferencePass

static bool isAsciiDigitAt(QStringView t, qsizetype k)
{
    return k < t.size() && t[k] >= u'0' && t[k] <= u'9';
}

// Digits, optionally after "(" as \(?\d+ needs.
static bool digitsStartAt(QStringView t, qsizetype k)
{
    return isAsciiDigitAt(t, k) || (k < t.size() && t[k] == u'(' && isAsciiDigitAt(t, k + 1));
}

static qsizetype phoneNumberLength(QStringView t)
{
    if (t.isEmpty() || !(t[0] == u'+' || t[0] == u'0'))
        return -1;
    auto at = [t](qsizetype k) { return k < t.size() ? t[k].unicode() : u'\0'; };
    // Each group has exactly one separator alternative that can be followed by digits, so the
    // greedy path is unique. With fewer than six groups the expression backtracks into the digit
    // runs and splits them; that succeeds, ending at the same place, when there are six digits.
    qsizetype i = 1;
    int groups = 0;
    int digits = 0;
    while (groups < 30) {
        qsizetype j = i;
        if (at(j) == u' ' && digitsStartAt(t, j + 1)) {
            j += 1;
        } else {
            qsizetype k = j;
            if (at(k) == u' ')
                ++k;
            if (at(k) == u'/' || at(k) == u'-') {
                ++k;
                if (at(k) == u' ' && digitsStartAt(t, k + 1))
                    j = k + 1;
                else if (digitsStartAt(t, k))
                    j = k;
                else
                    break;
            } else if (!digitsStartAt(t, j)) {
                break;
            }
        }
        if (at(j) == u'(')
            ++j;
        while (isAsciiDigitAt(t, j)) {
            ++j;
            ++digits;
        }
        if (at(j) == u')')
            ++j;
        i = j;
        ++groups;
    }
    return (groups >= 6 || digits >= 6) ? i : -1;
}



#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// The number of ASCII letters and digits at the start of [p, end), counted eight at a time
// where SSE2 is available: inside a word nothing can start, and words make up most text.
inline qsizetype asciiAlnumRun(const char16_t *p, const char16_t *end)
{
    const char16_t *const begin = p;
#ifdef __SSE2__
    const __m128i below0 = _mm_set1_epi16(u'0' - 1);
    const __m128i above9 = _mm_set1_epi16(u'9' + 1);
    const __m128i belowA = _mm_set1_epi16(u'a' - 1);
    const __m128i aboveZ = _mm_set1_epi16(u'z' + 1);
    const __m128i lowerCase = _mm_set1_epi16(0x20);
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Signed compares: code units from 0x8000 on are negative and fail every range.
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi16(v, below0), _mm_cmplt_epi16(v, above9));
        const __m128i lower = _mm_or_si128(v, lowerCase);
        const __m128i letter =
                _mm_and_si128(_mm_cmpgt_epi16(lower, belowA), _mm_cmplt_epi16(lower, aboveZ));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
        if (mask != 0xFFFF)
            return (p - begin) + qCountTrailingZeroBits(~mask) / 2;
        p += 8;
    }
#endif
    while (p < end) {
        const char16_t u = *p;
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            break;
        ++p;
    }
    return p - begin;
}

constexpr QStringView nbsp(u"&nbsp;");

inline bool isAsciiAlnum(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The characters besides letters and digits that may appear in the local part of an address.
inline bool isAddressSpecial(char16_t u)
{
    switch (u) {
    case u'.':
    case u'!':
    case u'#':
    case u'$':
    case u'%':
    case u'&':
    case u'\'':
    case u'*':
    case u'+':
    case u'-':
    case u'/':
    case u'=':
    case u'?':
    case u'^':
    case u'_':
    case u'`':
    case u'{':
    case u'|':
    case u'}':
    case u'~':
        return true;
    default:
        return false;
    }
}

// Whether the code point ending right before @p i in @p t (a surrogate pair counts as one) is a
// letter or digit of any script; *units gets its length in code units.
inline bool letterOrNumberBefore(const QString &t, qsizetype i, qsizetype *units)
{
    const QChar c = t.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && t.at(i - 2).isHighSurrogate()) {
        *units = 2;
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(t.at(i - 2), c));
    }
    *units = 1;
    return c.isLetterOrNumber();
}

// The same for the code point starting at @p i.
inline bool letterOrNumberAt(const QString &t, qsizetype i, qsizetype *units)
{
    const QChar c = t.at(i);
    if (c.isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, t.at(i + 1)));
    }
    *units = 1;
    return c.isLetterOrNumber();
}

// The output, written through a raw pointer: QString::append costs more than the copy itself
// for the many short pieces (entities, single characters) the scanner writes.
class HtmlBuffer
{
public:
    explicit HtmlBuffer(qsizetype capacity)
    {
        m_string.resize(capacity);
        m_begin = m_string.data();
        m_end = m_begin;
        m_limit = m_begin + capacity;
        adviseHugePages();
    }
    qsizetype size() const { return m_end - m_begin; }
    QChar *data() { return m_begin; }
    QStringView view() const { return QStringView(m_begin, m_end); }
    void truncate(qsizetype n) { m_end = m_begin + n; }
    HtmlBuffer &operator+=(QStringView v)
    {
        reserve(v.size());
        memcpy(static_cast<void *>(m_end), v.data(), v.size() * sizeof(QChar));
        m_end += v.size();
        return *this;
    }
    HtmlBuffer &operator+=(QLatin1String l)
    {
        reserve(l.size());
        for (char c : l)
            *m_end++ = QLatin1Char(c);
        return *this;
    }
    HtmlBuffer &operator+=(QChar c)
    {
        reserve(1);
        *m_end++ = c;
        return *this;
    }
    // Appends what was written at [from, to) once more.
    void appendCopy(qsizetype from, qsizetype to)
    {
        reserve(to - from);
        memcpy(static_cast<void *>(m_end), m_begin + from, (to - from) * sizeof(QChar));
        m_end += to - from;
    }
    QString take()
    {
        m_string.resize(size());
        // The buffer was sized for a text heavy with links; give the rest back when it is a
        // lot (shrinking in place, without a copy, as a rule).
        if (m_string.capacity() - m_string.size() > m_string.size() / 2 + 4096)
            m_string.squeeze();
        return std::move(m_string);
    }

private:
    // A large buffer is fresh memory from the kernel, faulted in page by page as it is written:
    // with small pages that is one fault per 2 K characters, a cost that grows the time per
    // character of large texts. Huge pages take that out where the system allows them. Only
    // buffers that the allocator surely maps on their own (32 MB and more) are advised, so
    // that the setting never sticks to memory of the heap that others reuse.
    void adviseHugePages()
    {
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
        constexpr quintptr huge = 2 * 1024 * 1024;
        if (quintptr(m_limit) - quintptr(m_begin) < 32 * 1024 * 1024)
            return;
        const quintptr begin = (quintptr(m_begin) + huge - 1) & ~(huge - 1);
        const quintptr end = quintptr(m_limit) & ~(huge - 1);
        if (end > begin)
            madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
    }

    void reserve(qsizetype n)
    {
        if (m_limit - m_end >= n)
            return;
        const qsizetype used = size();
        m_string.resize(std::max(used + n, 2 * qsizetype(m_string.size()) + 64));
        m_begin = m_string.data();
        m_end = m_begin + used;
        m_limit = m_begin + m_string.size();
        adviseHugePages();
    }
    QString m_string;
    QChar *m_begin;
    QChar *m_end;
    QChar *m_limit;
};

// Every URL prefix starts with one of these.
inline bool mayStartUrl(char16_t u)
{
    switch (u) {
    case u'h':
    case u'v':
    case u'f':
    case u's':
    case u'i':
    case u'm':
    case u'w':
    case u'n':
    case u't':
    case u'x':
        return true;
    default:
        return false;
    }
}

enum CharClass : quint16 {
    Stop = 0x01,
    UrlStart = 0x02,
    PhoneStart = 0x04,
    Marker = 0x08,
    Word = 0x10, // a URL cannot start after it
    PhonePrev = 0x20, // a phone number can start after it
    Space = 0x40, // emphasis can start after it
    VisibleSpace = 0x80, // a space that may have to become "&nbsp;"
    KeyStart = 0x100, // an emoticon key may start with it after whitespace
};

// The context bits of a character, as the character before a possible start.
inline quint8 charClass(QChar c)
{
    const char16_t u = c.unicode();
    quint8 cl = 0;
    if (u < 128 ? (isAsciiAlnum(u) || isAddressSpecial(u)) : c.isLetterOrNumber())
        cl |= Word;
    if (u == u' ' || u == u'\r' || u == u'\t' || u == u'\n' || u == u':')
        cl |= PhonePrev;
    if (c.isSpace())
        cl |= Space;
    return cl;
}

// The second characters of the prefixes that start with an ASCII letter: at most two each, 0
// for none. A table rather than a switch: the scan asks at the start of many words, and a jump
// through a switch there is mispredicted about as often as it runs.
struct UrlSecondTable
{
    char16_t second[128][2] = {};
    constexpr UrlSecondTable()
    {
        second[u'h'][0] = u't';
        second[u'v'][0] = u'n';
        second[u'f'][0] = u'i';
        second[u'f'][1] = u't';
        second[u's'][0] = u'f';
        second[u's'][1] = u'm';
        second[u'i'][0] = u'r';
        second[u'm'][0] = u'a';
        second[u'w'][0] = u'w';
        second[u'n'][0] = u'e';
        second[u't'][0] = u'e';
        second[u'x'][0] = u'm';
    }
};
constexpr UrlSecondTable urlSecond;

// Whether a prefix starts with @p first (ASCII) followed by @p second.
inline bool maySecondOfUrl(char16_t first, char16_t second)
{
    const char16_t *const s = urlSecond.second[first & 0x7F];
    return second != 0 && (second == s[0] || second == s[1]);
}

struct Scanner
{
    const QString &text;
    const qsizetype length;
    const int maxUrlLen;
    const int maxAddressLen;
    const VTextToHTML::Options flags;
    qsizetype pos = 0;
    HtmlBuffer result;
    bool atStartOfLine = true;
    qsizetype column = 0;
    // Where in the input the last item written as a unit (a link or emphasis) ends. Before it,
    // input characters cannot be mapped back to the output one by one.
    qsizetype itemEndInput = 0;
    struct MarkupCache
    {
        qsizetype from = -1;
        qsizetype found = -1; // first closing candidate at or after from, -1 for none
    };
    MarkupCache markupCache[4];
    qsizetype newlineAfter = -1; // the first line feed at or after the last markup try
    // Runs right behind the scan; told what it need not read.
    ReferencePass::EmoticonPass emoticonPass;
    bool emoticons = false;

    Scanner(const QString &t, VTextToHTML::Options f, int urlLen, int addressLen)
        : text(t),
          length(t.size()),
          maxUrlLen(urlLen),
          maxAddressLen(addressLen),
          flags(f),
          // Room for text as link-heavy as mail, so that the buffer grows about never: only
          // what is written is backed by memory.
          result(2 * t.size() + 64)
    {
    }

    QChar at(qsizetype i) const { return text.at(i); }

    // Characters copied unchanged are appended in runs: plainStart marks the start of the run
    // that ends at pos, or is -1. Anything else written to the result flushes it first.
    qsizetype plainStart = -1;
    void keepPlain()
    {
        if (plainStart < 0)
            plainStart = pos;
    }
    void flush(qsizetype upTo)
    {
        if (plainStart >= 0) {
            result += QStringView(text).sliced(plainStart, upTo - plainStart);
            plainStart = -1;
        }
    }
    void flush() { flush(pos); }

    // The length of the URL prefix that starts at @p p, or 0 where no URL can start.
    qsizetype urlPrefixAt(qsizetype p) const;
    bool atUrlStart(qsizetype p) const { return urlPrefixAt(p) > 0; }
    // Whether the enclosed form's closing character @p closing is met within the URL length
    // limit by a read from @p from. Without it the read would run to the next stop, dropping
    // the whitespace of all the text on the way.
    bool closingFollows(qsizetype from, QChar closing);
    qsizetype urlOrSpaceAt(qsizetype i) const;
    struct ClosingCache
    {
        char16_t closing = 0;
        qsizetype from = -1;
        qsizetype found = -1; // first closing character at or after from, -1 for none
    };
    ClosingCache closingCache[4];
    qsizetype stopFrom = -1;
    qsizetype stopFound = -1; // first character that ends any URL at or after stopFrom, or length
    qsizetype prefixLength = 0; // of the URL read last
    QStringView readUrl(bool *badUrl);
    // [readFrom, readTo) is known to be read by a plain URL read without a stop: no space,
    // "<", "[", "]", surrogate or '">' in it; lastHash is its last "#", or -1. A later start
    // inside it resumes at readTo, so that a run of starts in one long URL (each too long, say)
    // reads the run once instead of once per start.
    qsizetype readFrom = -1;
    qsizetype readTo = -1;
    qsizetype lastHash = -1;
    QString urlBuffer; // the URL when whitespace inside it was dropped
    bool tryUrl(bool *badUrl);
    bool tryAddress();
    bool tryPhoneNumber();
    bool tryMarkup();
    void writeLink(QLatin1String scheme, QStringView target, QStringView text);
    // The stretch of output copied plain from the input that the emoticon pass may skip:
    // [quietFrom, quietTo), copied from the input up to quietInput, is yet to be marked.
    qsizetype quietFrom = -1;
    qsizetype quietTo = -1;
    qsizetype quietInput = -1;
    void closeQuiet()
    {
        if (quietFrom >= 0) {
            emoticonPass.markQuiet(quietFrom, quietTo);
            quietFrom = -1;
        }
    }
    // Input [from, from + n) is about to be copied as it is; inside it no key can start.
    void notePlain(qsizetype from, qsizetype n)
    {
        const qsizetype out = result.size() + (plainStart >= 0 ? from - plainStart : 0);
        if (quietFrom >= 0 && out == quietTo && from == quietInput) {
            // Right after more plain text: the first character joins unless a key may start
            // with it after the one before.
            const char16_t u = at(from).unicode();
            const bool mayStart = at(from - 1).isSpace()
                    && ReferencePass::EmoticonPass::mayStartKey(
                            u, from + 1 < length ? at(from + 1).unicode() : u'\0');
            if (!mayStart) {
                quietTo += n;
                quietInput += n;
                return;
            }
        }
        closeQuiet();
        quietFrom = out;
        quietTo = out + n;
        quietInput = from + n;
    }
    // Writes an entity or a tag, marked for the emoticon pass.
    void writeEntity(QStringView entity)
    {
        const qsizetype from = result.size();
        result += entity;
        if (emoticons) {
            closeQuiet();
            emoticonPass.markEntity(from, result.size());
        }
    }
    void writeTag(QLatin1String tag)
    {
        const qsizetype from = result.size();
        result += tag;
        if (emoticons) {
            closeQuiet();
            emoticonPass.markTag(from, result.size());
        }
    }
    void endItem(qsizetype consumedFrom)
    {
        column += pos - consumedFrom;
        itemEndInput = pos;
    }
};

static void appendEscaped(HtmlBuffer &out, QStringView in)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char16_t u = in[i].unicode();
        QStringView entity;
        switch (u) {
        case u'<':
            entity = u"&lt;";
            break;
        case u'>':
            entity = u"&gt;";
            break;
        case u'&':
            entity = u"&amp;";
            break;
        case u'"':
            entity = u"&quot;";
            break;
        case u'\0':
            entity = u"\uFFFD";
            break;
        default:
            continue;
        }
        out += in.sliced(run, i - run);
        out += entity;
        run = i + 1;
    }
    out += in.sliced(run);
}

void Scanner::writeLink(QLatin1String scheme, QStringView target, QStringView linkText)
{
    const qsizetype linkStart = result.size();
    result += u"<a href=\"";
    result += scheme;
    const qsizetype targetStart = result.size();
    appendEscaped(result, target);
    const qsizetype targetEnd = result.size();
    result += u"\">";
    if (linkText.data() == target.data() && linkText.size() == target.size())
        result.appendCopy(targetStart, targetEnd); // escaped already
    else
        appendEscaped(result, linkText);
    result += u"</a>";
    if (emoticons) {
        closeQuiet();
        emoticonPass.markTag(linkStart, result.size());
    }
}

qsizetype Scanner::urlPrefixAt(qsizetype p) const
{
    if (p >= length)
        return 0;
    if (!mayStartUrl(at(p).unicode()))
        return 0;
    if (p > 0) {
        const char16_t u = at(p - 1).unicode();
        qsizetype units;
        if (u < 128 ? (isAsciiAlnum(u) || isAddressSpecial(u))
                    : letterOrNumberBefore(text, p, &units))
            return 0;
    }
    const qsizetype left = length - p;
    const QChar *const t = text.constData() + p;
    auto is = [t, left](const char *prefix) -> qsizetype {
        qsizetype i = 0;
        for (; prefix[i]; ++i) {
            if (i >= left || t[i].unicode() != char16_t(uchar(prefix[i])))
                return 0;
        }
        return i;
    };
    auto any = [&is](std::initializer_list<const char *> prefixes) -> qsizetype {
        for (const char *prefix : prefixes) {
            if (const qsizetype n = is(prefix))
                return n;
        }
        return 0;
    };
    switch (t[0].unicode()) {
    case u'h':
        return any({ "http://", "https://" });
    case u'v':
        return is("vnc://");
    case u'f':
        return any({ "fish://", "ftp://", "ftps://", "ftp.", "file://" });
    case u's':
        return any({ "sftp://", "smb://" });
    case u'i':
        return any({ "irc://", "ircs://" });
    case u'm':
        return is("mailto:");
    case u'w':
        return is("www.");
    case u'n':
        return is("news:");
    case u't':
        return is("tel:");
    case u'x':
        return is("xmpp:");
    default:
        return 0;
    }
}

// The number of code units of the character at @p i when it is whitespace or a character a URL
// can hold, else 0. Code points outside the BMP are tested whole: their surrogates are not
// printable on their own.
qsizetype Scanner::urlOrSpaceAt(qsizetype i) const
{
    const QChar c = at(i);
    const char16_t u = c.unicode();
    if (u >= 0x20 && u < 0x7F)
        return 1;
    if (c.isHighSurrogate()) {
        if (i + 1 < length && at(i + 1).isLowSurrogate()
                && QChar::isPrint(QChar::surrogateToUcs4(c, at(i + 1))))
            return 2;
        return 0;
    }
    return (c.isSpace() || (u >= 0x20 && c.isPrint())) ? 1 : 0;
}

bool Scanner::closingFollows(qsizetype from, QChar closing)
{
    // Both searches only move forward as the scan does, so all tries together read the text
    // once per closing character.
    if (stopFrom < 0 || from < stopFrom || (stopFound < from)) {
        stopFrom = from;
        stopFound = length;
        for (qsizetype k = from; k < length;) {
            const qsizetype units = urlOrSpaceAt(k);
            if (units == 0) {
                stopFound = k;
                break;
            }
            k += units;
        }
    }
    ClosingCache *cache = nullptr;
    for (ClosingCache &c : closingCache) {
        if (c.closing == closing.unicode() || c.closing == 0) {
            c.closing = closing.unicode();
            cache = &c;
            break;
        }
    }
    Q_ASSERT(cache);
    if (cache->from < 0 || from < cache->from || (cache->found >= 0 && cache->found < from)) {
        cache->from = from;
        cache->found = text.indexOf(closing, from);
    }
    return cache->found >= 0 && cache->found < stopFound && cache->found - from <= maxUrlLen;
}

QStringView Scanner::readUrl(bool *badUrl)
{
    QString &url = urlBuffer;
    url.clear();
    prefixLength = urlPrefixAt(pos);
    if (prefixLength == 0)
        return QStringView();

    QChar closing;
    if (pos > 0) {
        switch (at(pos - 1).unicode()) {
        case u'<':
            closing = u'>';
            break;
        case u'>':
            closing = u'<';
            break;
        case u'[':
            closing = u']';
            break;
        case u'"':
            closing = u'"';
            break;
        default:
            break;
        }
    }
    // Only a closing character that does follow makes the enclosed form.
    const bool enclosed = !closing.isNull() && closingFollows(pos, closing);

    // Without skipped whitespace the URL is a slice of the input: copy it once at the end.
    const qsizetype start = pos;
    bool contiguous = true;
    qsizetype urlLength = 0;
    qsizetype copiedEnd = pos; // after the last character copied
    QChar lastCopied;
    bool previousIsSpace = false;
    bool hasHash = false;
    bool resumable = !enclosed; // nothing in the read that a later start would see otherwise
    qsizetype hashAt = -1;
    if (!enclosed && start > readFrom && start < readTo) {
        if (readTo - start > maxUrlLen) {
            // The read would stop at the limit inside the known stretch.
            pos = start + maxUrlLen + 1;
            return QStringView(text).sliced(start, pos - start);
        }
        pos = readTo;
        copiedEnd = pos;
        urlLength = readTo - start;
        lastCopied = at(readTo - 1);
        if (lastHash >= start) {
            hasHash = true;
            hashAt = lastHash;
        }
    }
    while (pos < length) {
        const QChar c = at(pos);
        const char16_t u = c.unicode();
        // Printable ASCII, most of any URL, without the call.
        const bool ascii = u > 0x20 && u < 0x7F;
        const qsizetype units = ascii ? 1 : urlOrSpaceAt(pos);
        if (units == 0)
            break;
        if (units > 1)
            resumable = false;
        const bool space = !ascii && (u == u' ' || c.isSpace());
        if (enclosed ? c == closing : space)
            break;
        // "<" is never part of a URL: in HTML it would start a tag.
        if (u == u'<')
            break;
        if (!previousIsSpace && u == u' ' && pos + 1 < length && atUrlStart(pos + 1))
            break;
        if (space) {
            // Only enclosed URLs get here; their line breaks and spaces are dropped.
            if (contiguous) {
                url = QStringView(text).sliced(start, pos - start).toString();
                contiguous = false;
            }
            previousIsSpace = true;
            ++pos;
            continue;
        }
        if (u == u'[' || u == u']') {
            if (!hasHash)
                break;
            resumable = false;
        }
        if (u == u'>' && lastCopied == u'"') {
            *badUrl = true;
            return QStringView();
        }
        if (!contiguous)
            url += QStringView(text).sliced(pos, units);
        urlLength += units;
        lastCopied = c;
        previousIsSpace = false;
        if (u == u'#') {
            hasHash = true;
            hashAt = pos;
        }
        pos += units;
        copiedEnd = pos;
        if (urlLength > maxUrlLen)
            break;
    }
    if (resumable && contiguous) {
        readFrom = start;
        readTo = copiedEnd;
        lastHash = hashAt;
    }
    // Whitespace after the last character copied is not part of the link: the text keeps it.
    pos = copiedEnd;
    if (contiguous)
        return QStringView(text).sliced(start, pos - start);
    return url;
}

// The bracket pairs whose closer stays at the end of a URL only while it closes an opener in
// the URL: ASCII and the full-width forms of East Asian text.
constexpr char16_t bracketPairs[][2] = {
    { u'(', u')' }, { u'[', u']' }, { u'{', u'}' },
    { u'\uFF08', u'\uFF09' }, // fullwidth parentheses
    { u'\u3010', u'\u3011' }, // black lenticular brackets
    { u'\u300E', u'\u300F' }, // white corner brackets
    { u'\u300C', u'\u300D' }, // corner brackets
    { u'\u300A', u'\u300B' }, // double angle brackets
    { u'\u3008', u'\u3009' }, // angle brackets
};
constexpr int bracketPairCount = int(std::size(bracketPairs));

// The index of the pair @p u opens (or closes, with @p closer), or -1.
inline int bracketPair(char16_t u, bool closer)
{
    if (u < 0x3008 && u != u'(' && u != u')' && u != u'[' && u != u']' && u != u'{' && u != u'}')
        return -1;
    for (int i = 0; i < bracketPairCount; ++i) {
        if (bracketPairs[i][closer ? 1 : 0] == u)
            return i;
    }
    return -1;
}

bool Scanner::tryUrl(bool *badUrl)
{
    const qsizetype start = pos;
    QStringView url = readUrl(badUrl);
    if (*badUrl)
        return false;

    static const QLatin1String barePrefixes[] = {
        QLatin1String("www"),
        QLatin1String("ftp"),
        QLatin1String("tel"),
        QLatin1String("tel:"),
        QLatin1String("news:"),
        QLatin1String("xmpp:"),
        QLatin1String("ftp://"),
        QLatin1String("smb://"),
        QLatin1String("vnc://"),
        QLatin1String("irc://"),
        QLatin1String("mailto"),
        QLatin1String("http://"),
        QLatin1String("fish://"),
        QLatin1String("ftps://"),
        QLatin1String("sftp://"),
        QLatin1String("ircs://"),
        QLatin1String("mailto:"),
        QLatin1String("news://"),
        QLatin1String("https://"),
    };
    bool bare = url.isEmpty() || url.size() > maxUrlLen;
    for (const QLatin1String &prefix : barePrefixes) {
        if (bare || url.size() > 8) // no bare prefix is longer
            break;
        bare = url == prefix;
    }
    if (bare) {
        pos = start;
        return false;
    }

    // Trailing punctuation belongs to the sentence, and a closing bracket to it unless it closes
    // one the URL opened: "(see http://example.org/a_(b))" links ".../a_(b)". Counted once, so
    // that a long run of closers costs no more than the URL. The full-width closers come with
    // the full-width punctuation of the same texts, which is trimmed as the ASCII set is.
    qsizetype trimmed = 0;
    int balance[bracketPairCount]; // closers minus openers
    bool counted = false;
    while (url.size() > 1) {
        const char16_t last = url.back().unicode();
        const bool punctuation = last < 128
                ? (last == u'.' || last == u',' || last == u':' || last == u'!' || last == u'?'
                        || last == u'>')
                : (last == u'\u3001' || last == u'\u3002' || last == u'\uFF0C' || last == u'\uFF0E'
                        || last == u'\uFF1A' || last == u'\uFF01' || last == u'\uFF1F');
        if (!punctuation) {
            const int pair = bracketPair(last, true);
            if (pair < 0)
                break;
            if (!counted) {
                std::fill(std::begin(balance), std::end(balance), 0);
                for (const QChar c : url) {
                    if (const int open = bracketPair(c.unicode(), false); open >= 0)
                        --balance[open];
                    else if (const int close = bracketPair(c.unicode(), true); close >= 0)
                        ++balance[close];
                }
                counted = true;
            }
            if (balance[pair] <= 0)
                break;
            --balance[pair];
        }
        url.chop(1);
        ++trimmed;
    }
    // Give the trimmed characters back to the input, and the whitespace skipped between them
    // and the last character kept: none of it is in the link.
    while (trimmed > 0) {
        --pos;
        if (!at(pos).isSpace())
            --trimmed;
    }
    while (pos > start && at(pos - 1).isSpace())
        --pos;

    // Nothing left after the prefix ("www.", "http://?"): no link to nowhere.
    if (url.sliced(std::min(prefixLength, url.size())).trimmed().isEmpty()) {
        pos = start;
        return false;
    }

    QLatin1String scheme("");
    if (url.startsWith(QLatin1String("www.")))
        scheme = QLatin1String("http://");
    else if (url.startsWith(QLatin1String("ftp.")))
        scheme = QLatin1String("ftp://");
    flush(start);
    writeLink(scheme, url, url);
    endItem(start);
    return true;
}

bool Scanner::tryAddress()
{
    // The local part was already written character by character; find where it begins.
    // Letters and digits of any script count, as in the domain: stopping at the first non-ASCII
    // letter would link, and send mail to, the tail of the address only.
    qsizetype start = pos;
    while (start > 0) {
        const char16_t u = at(start - 1).unicode();
        if (u == u'@')
            return false;
        if (u < 128) {
            if (!(isAsciiAlnum(u) || isAddressSpecial(u)))
                break;
            --start;
            continue;
        }
        qsizetype units;
        if (!letterOrNumberBefore(text, start, &units))
            break;
        start -= units;
    }
    // Characters that went into a link or emphasis before cannot be taken back out of it. An
    // item ends on a whole code point, so the clamp never splits a surrogate pair.
    start = std::max(start, itemEndInput);
    while (start < pos && at(start).unicode() < 128 && !isAsciiAlnum(at(start).unicode()))
        ++start;
    if (start == pos)
        return false;

    qsizetype end = pos + 1;
    qsizetype firstDot = -1;
    while (end < length) {
        const QChar c = at(end);
        if (c == u'@')
            return false;
        if (c == u'.' || c == u'-') {
            if (c == u'.' && firstDot < 0)
                firstDot = end;
            ++end;
            continue;
        }
        qsizetype units;
        if (!letterOrNumberAt(text, end, &units))
            break;
        end += units;
    }
    while (end > pos + 1 && (at(end - 1) == u'.' || at(end - 1) == u'-'))
        --end;
    if (end == pos + 1 || firstDot < 0 || firstDot >= end || end - start > maxAddressLen)
        return false;

    // Cut the output exactly where the local part's characters began: each wrote itself,
    // except "&", which wrote "&amp;". Checked, so that a mismatch can never cut markup.
    flush();
    qsizetype written = 0;
    for (qsizetype i = start; i < pos; ++i)
        written += at(i) == u'&' ? 5 : 1;
    const qsizetype cut = result.size() - written;
    if (cut < 0)
        return false;
    const QStringView localPart = QStringView(text).sliced(start, pos - start);
    {
        // Compare with what the local part wrote without building the escaped copy.
        const QChar *w = result.view().data() + cut;
        static constexpr char16_t ampEntity[] = u"&amp;";
        for (const QChar c : localPart) {
            if (c == u'&') {
                for (qsizetype k = 0; k < 5; ++k) {
                    if (w[k] != QChar(ampEntity[k]))
                        return false;
                }
                w += 5;
            } else if (*w++ != c) {
                return false;
            }
        }
    }
    if (emoticons)
        closeQuiet();
    result.truncate(cut);
    if (emoticons)
        emoticonPass.truncateMarks(cut);

    const QStringView address = QStringView(text).sliced(start, end - start);
    writeLink(QLatin1String("mailto:"), address, address);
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
    const qsizetype matched = phoneNumberLength(QStringView(text).sliced(pos));
    if (matched < 0)
        return false;
    QStringView number = QStringView(text).sliced(pos, matched);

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

    flush();
    const qsizetype linkStart = result.size();
    // The target keeps only digits and "+", none of which needs escaping.
    result += u"<a href=\"tel:";
    for (const QChar d : number) {
        if (d.isDigit() || d == u'+')
            result += d;
    }
    result += u"\">";
    appendEscaped(result, number);
    result += u"</a>";
    if (emoticons) {
        closeQuiet();
        emoticonPass.markTag(linkStart, result.size());
    }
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
    case u'*':
        which = 0;
        break;
    case u'-':
        which = 1;
        break;
    case u'/':
        which = 2;
        break;
    case u'_':
        which = 3;
        break;
    default:
        return false;
    }
    if (pos > 0 && !at(pos - 1).isSpace())
        return false;

    // The expression \M([^\s|^\M].*[^\s|^\M])\M with lazy quantifiers, matched by hand: the
    // first closing marker after a character outside the class ends it, and "." stops at a line
    // feed. A regular expression would recheck the whole text at every try.
    auto excluded = [marker](QChar c) {
        switch (c.unicode()) {
        case u' ':
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case u'|':
        case u'^':
            return true;
        default:
            return c == marker;
        }
    };
    if (pos + 1 >= length || excluded(at(pos + 1)))
        return false;
    // Candidates for the closing marker do not depend on where the match starts, so the
    // search resumes where the last one for this marker stopped.
    MarkupCache &cache = markupCache[which];
    const qsizetype searchFrom = pos + 3;
    if (cache.from < 0 || searchFrom < cache.from
            || (cache.found >= 0 && cache.found < searchFrom)) {
        cache.from = searchFrom;
        cache.found = -1;
        for (qsizetype k = searchFrom; k < length; ++k) {
            if (at(k) == marker && !excluded(at(k - 1))) {
                cache.found = k;
                break;
            }
        }
    }
    if (cache.found < 0)
        return false;
    if (newlineAfter < pos) {
        newlineAfter = text.indexOf(u'\n', pos);
        if (newlineAfter < 0)
            newlineAfter = length;
    }
    if (cache.found > newlineAfter)
        return false;
    const qsizetype end = cache.found + 1;
    if (end < length && !at(end).isSpace())
        return false;

    static const QLatin1String tags[4][2] = {
        { QLatin1String("<b>"), QLatin1String("</b>") },
        { QLatin1String("<s>"), QLatin1String("</s>") },
        { QLatin1String("<i>"), QLatin1String("</i>") },
        { QLatin1String("<u>"), QLatin1String("</u>") },
    };
    flush();
    const QStringView enclosed = QStringView(text).sliced(pos + 1, end - pos - 2);
    writeTag(tags[which][0]);
    result += marker;
    appendEscaped(result, enclosed);
    result += marker;
    writeTag(tags[which][1]);
    const qsizetype from = pos;
    pos = end;
    endItem(from);
    return true;
}

} // namespace

QString TextToHtmlReference::convertToHtml(
        const QString &plainText, VTextToHTML::Options flags, int maxUrlLen, int maxAddressLen)
{
    using namespace VTextToHTML;
    Scanner s(plainText, flags, maxUrlLen, maxAddressLen);
    const bool preserveWhitespace = flags & PreserveWhitespace;
    const bool links = !(flags & NoLinks);
    const bool phoneNumbers = links && (flags & LinkPhoneNumbers);
    const bool markup = flags & HighlightMarkup;
    const qsizetype length = plainText.size();

    // What each ASCII character can do: Stop characters always need the scanner; the others
    // only in the context given by the class of the character before them.
    const bool emoticons = flags & ReplaceEmoticons;
    quint16 table[128];
    for (int c = 0; c < 128; ++c) {
        quint16 cl = charClass(QChar(c));
        if (c == u'"' || c == u'&' || c == u'<' || c == u'>' || c == u'\n' || c == u'@' || c == 0
                || (preserveWhitespace && c == u'\t'))
            cl |= Stop;
        if (preserveWhitespace && c == u' ')
            cl |= VisibleSpace;
        if (links && mayStartUrl(char16_t(c)))
            cl |= UrlStart;
        if (phoneNumbers && ((c >= u'0' && c <= u'9') || c == u'+'))
            cl |= PhoneStart;
        if (markup && (c == u'*' || c == u'-' || c == u'/' || c == u'_'))
            cl |= Marker;
        if (emoticons && ReferencePass::EmoticonPass::isKeyFirst(char16_t(c)))
            cl |= KeyStart;
        table[c] = cl;
    }
    // The plain loop below decides each ASCII character that may start something with one
    // look-up by the kind of the character before it (its Word, PhonePrev and Space bits)
    // instead of a chain of tests whose outcomes follow the text and so are mispredicted
    // often: Continue, Break, or Check for the starts that also depend on the next character
    // or on the scan's state.
    enum Decision : quint8 { Continue, Break, Check };
    // The kind is the three bits Word, PhonePrev, Space: 1 after a word character, 2 after one
    // that may precede a phone number, 4 after whitespace.
    static_assert(Word == 0x10 && PhonePrev == 0x20 && Space == 0x40);
    auto kindOf = [](quint16 cl) { return quint8((cl >> 4) & 7); };
    quint8 decide[8][128];
    for (int c = 0; c < 128; ++c) {
        const quint16 cl = table[c];
        for (int k = 0; k < 8; ++k) {
            const bool afterWord = k & 1;
            const bool afterPhonePrev = k & 2;
            const bool afterSpace = k & 4;
            Decision d = Continue;
            if ((cl & Stop) || ((cl & PhoneStart) && afterPhonePrev)
                    || ((cl & Marker) && afterSpace))
                d = Break;
            else if ((cl & VisibleSpace) || ((cl & UrlStart) && !afterWord)
                    || ((cl & KeyStart) && afterSpace))
                d = Check;
            decide[k][c] = d;
        }
    }

    // Emoticons are replaced right behind the scan, which marks for the pass the tags, links,
    // entities and plain text it need not read. The scan may still take back the local part of
    // an address (at most 5 output characters for each of maxAddressLen input characters), so
    // the pass stays that far behind.
    s.emoticons = emoticons;
    ReferencePass::EmoticonPass &emoticonPass = s.emoticonPass;
    constexpr qsizetype emoticonStep = 16384;
    const qsizetype emoticonLag = 5 * qsizetype(std::max(maxAddressLen, 0)) + 64;
    qsizetype nextEmoticonStep = emoticonLag + emoticonStep;

    while (s.pos < length) {
        if (emoticons && s.result.size() >= nextEmoticonStep) {
            s.closeQuiet();
            emoticonPass.advance(s.result.data(), s.result.size() - emoticonLag, false);
            nextEmoticonStep = s.result.size() + emoticonStep;
        }
        const QChar ch = plainText.at(s.pos);
        const char16_t u = ch.unicode();

        // Copy the run of characters at which nothing can start in one go; the loop below
        // only sees the characters that need a closer look.
        {
            qsizetype i = s.pos;
            quint8 previous = kindOf(PhonePrev | Space); // at the start of the text
            if (i > 0) {
                const QChar before = plainText.at(i - 1);
                previous = kindOf(
                        before.unicode() < 128 ? table[before.unicode()] : charClass(before));
            }
            const char16_t *const data = reinterpret_cast<const char16_t *>(plainText.constData());
            constexpr quint16 contextual =
                    Stop | UrlStart | PhoneStart | Marker | VisibleSpace | KeyStart;
            while (i < length) {
                const char16_t c = data[i];
                if (c < 128) {
                    // The context only for characters that may start something: the look-up
                    // by the kind before would otherwise chain every character to the last.
                    const quint16 cl = table[c];
                    const quint8 d = (cl & contextual) ? decide[previous][c] : quint8(Continue);
                    if (Q_UNLIKELY(d != Continue)) {
                        if (d == Break)
                            break;
                        const char16_t next = i + 1 < length ? data[i + 1] : u'\0';
                        // A single space inside a line stays a plain space.
                        if ((cl & VisibleSpace)
                                && ((i == s.pos && s.atStartOfLine) || i + 1 == length
                                        || next == u' ' || next == u'\n'))
                            break;
                        if ((cl & UrlStart) && !(previous & 1) && maySecondOfUrl(c, next))
                            break;
                        // Ends the run that the emoticon pass may skip; the scan goes on.
                        if ((cl & KeyStart) && (previous & 4) && i > s.pos
                                && ReferencePass::EmoticonPass::mayStartKey(c, next))
                            break;
                    }
                    previous = kindOf(cl);
                    // After a word character, letters and digits start nothing. Only links
                    // give them start bits; without links the plain loop is faster.
                    if (links && (cl & (Word | PhonePrev | Space)) == Word) {
                        const qsizetype run = asciiAlnumRun(data + i + 1, data + length);
                        i += run;
                        // previous stays: the run ends on a letter or digit, a Word character.
                    }
                } else {
                    if (phoneNumbers && (previous & 2) && QChar::isDigit(c))
                        break;
                    previous = kindOf(charClass(QChar(c)));
                }
                ++i;
            }
            if (i > s.pos) {
                if (emoticons)
                    s.notePlain(s.pos, i - s.pos);
                s.keepPlain();
                s.atStartOfLine = false;
                s.column += i - s.pos;
                s.pos = i;
                continue;
            }
        }

        if (preserveWhitespace && u == u' ') {
            if (s.pos + 1 < length && plainText.at(s.pos + 1) == u' ') {
                s.flush();
                while (s.pos < length && plainText.at(s.pos) == u' ') {
                    s.writeEntity(nbsp);
                    ++s.pos;
                    ++s.column;
                }
            } else {
                const bool visible =
                        s.atStartOfLine || s.pos + 1 == length || plainText.at(s.pos + 1) == u'\n';
                if (visible) {
                    s.flush();
                    s.writeEntity(nbsp);
                } else {
                    if (emoticons)
                        s.notePlain(s.pos, 1);
                    s.keepPlain();
                }
                ++s.pos;
                ++s.column;
            }
            s.atStartOfLine = false;
            continue;
        }
        if (preserveWhitespace && u == u'\t') {
            s.flush();
            do {
                s.writeEntity(nbsp);
                ++s.column;
            } while (s.column % 8 != 0);
            ++s.pos;
            s.atStartOfLine = false;
            continue;
        }

        switch (u) {
        case u'\n':
            s.flush();
            s.writeTag(QLatin1String("<br />"));
            s.result += u'\n';
            s.atStartOfLine = true;
            s.column = 0;
            ++s.pos;
            continue;
        case u'"':
            s.flush();
            s.writeEntity(u"&quot;");
            break;
        case u'&':
            s.flush();
            s.writeEntity(u"&amp;");
            break;
        case u'<':
            s.flush();
            s.writeEntity(u"&lt;");
            break;
        case u'>':
            s.flush();
            s.writeEntity(u"&gt;");
            break;
        case u'\0':
            // Never raw into HTML, where parsers treat it each their own way.
            s.flush();
            s.result += QChar(QChar::ReplacementCharacter);
            break;
        default:
            if (links) {
                bool badUrl = false;
                if (mayStartUrl(u) && s.tryUrl(&badUrl))
                    continue;
                if (badUrl) {
                    HtmlBuffer escaped(length + length / 8 + 16);
                    appendEscaped(escaped, plainText);
                    return escaped.take();
                }
                if (u == u'@' && s.tryAddress())
                    continue;
                if (phoneNumbers && s.tryPhoneNumber())
                    continue;
            }
            if (markup && s.tryMarkup())
                continue;
            if (emoticons)
                s.notePlain(s.pos, 1);
            s.keepPlain();
            s.atStartOfLine = false;
            break;
        }
        ++s.pos;
        ++s.column;
    }
    s.flush();

    if (emoticons) {
        s.closeQuiet();
        const qsizetype n = s.result.size();
        emoticonPass.advance(s.result.data(), n, true);
        s.result.truncate(emoticonPass.finish(s.result.data(), n));
    }
    return s.result.take();
}
