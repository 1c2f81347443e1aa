// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vtexttohtml.h"
#include "vtexttohtml_p.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#ifdef __SSE2__
#include <immintrin.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// What the plain-run scan of convertToHtml() looks for.
struct CalmScan
{
    bool preserveWhitespace;
    bool links;
    bool phoneNumbers;
    bool markup;
    bool emoticons;
};

#if defined(__SSE2__) && (defined(Q_CC_GNU) || defined(Q_CC_CLANG))
#define TESSEL_CALM_VECTORS
// Code units in lanes, compared as signed: units from 0x8000 on are negative and fall outside
// every ASCII range.
typedef short CalmVector8 __attribute__((vector_size(16)));

// The lanes at which the plain-run scan may stop, for the characters @p c, those before them
// (@p p) and after them (@p n). A superset of what can stop the scan: a letter or digit stands
// for any word character before a URL, "+" to "9" for a phone number's start, and whatever
// follows a non-ASCII character (a letter or whitespace of its script) is looked at. Out
// parameters and references rather than vector values, so that no wide vector crosses a
// function boundary of the baseline instruction set.
template <bool Contextual, typename V>
Q_ALWAYS_INLINE void calmStops(const V &p, const V &c, const V &n, const CalmScan &on, V &stop)
{
    // Code units in lanes of two bytes, or ASCII in lanes of one byte with every other unit as
    // 0x80; either way what is not ASCII has the sign bit set.
    using E = std::decay_t<decltype(c[0])>;
    // Line feed, NUL and the other controls up to it; '"' and '&'; '<' and '>'; '@'.
    stop = ((c >= 0) & (c <= E(u'\n'))) | ((c | 4) == E(u'&')) | ((c | 2) == E(u'>'))
            | (c == E(u'@'));
    // With whitespace kept, a space before a space or a line break becomes "&nbsp;".
    if (on.preserveWhitespace)
        stop |= (c == E(u' ')) & ((n == E(u' ')) | (n == E(u'\n')));
    if constexpr (Contextual) {
        const V asciiC = (c & E(-128)) == 0;
        const V asciiP = (p & E(-128)) == 0;
        const V spaceP = ((p >= E(u'\t')) & (p <= E(u'\r'))) | (p == E(u' '));
        V after = (c & 0); // what may start after whitespace
        if (on.markup)
            after |= (c == E(u'*')) | ((c | 2) == E(u'/')) | (c == E(u'_'));
        if (on.emoticons) {
            // No key starts with a space or a control character, nor with a letter followed
            // by a lowercase one.
            const V lowerC = c | 0x20;
            const V letterC = (lowerC >= E(u'a')) & (lowerC <= E(u'z'));
            const V lowerN = (n >= E(u'a')) & (n <= E(u'z'));
            after |= asciiC & (c > E(u' ')) & ~(letterC & lowerN);
        }
        stop |= spaceP & after;
        if (on.phoneNumbers) {
            const V phoneC = ((c >= E(u'+')) & (c <= E(u'9'))) | ~asciiC;
            stop |= phoneC & (spaceP | (p == E(u':')));
        }
        if (on.links) {
            const V lowerP = p | 0x20;
            const V alnumP =
                    ((p >= E(u'0')) & (p <= E(u'9'))) | ((lowerP >= E(u'a')) & (lowerP <= E(u'z')));
            // The first two characters of a URL prefix.
            V url;
            if constexpr (sizeof(E) == 2) {
                const V pair = (c << 8) | (n & 0xFF);
                auto is = [](char a, char b) { return E(a << 8 | b); };
                url = (pair == is('h', 't')) | (pair == is('w', 'w')) | (pair == is('f', 'i'))
                        | (pair == is('f', 't')) | (pair == is('s', 'f')) | (pair == is('s', 'm'))
                        | (pair == is('i', 'r')) | (pair == is('m', 'a')) | (pair == is('v', 'n'))
                        | (pair == is('n', 'e')) | (pair == is('t', 'e')) | (pair == is('x', 'm'));
            } else {
                url = ((c == E('h')) & (n == E('t'))) | ((c == E('w')) & (n == E('w')))
                        | ((c == E('f')) & ((n == E('i')) | (n == E('t'))))
                        | ((c == E('s')) & ((n == E('f')) | (n == E('m'))))
                        | ((c == E('i')) & (n == E('r'))) | ((c == E('m')) & (n == E('a')))
                        | ((c == E('v')) & (n == E('n'))) | ((c == E('n')) & (n == E('e')))
                        | ((c == E('t')) & (n == E('e'))) | ((c == E('x')) & (n == E('m')));
            }
            stop |= url & ~alnumP;
        }
        stop |= asciiC & ~asciiP;
    }
}

Q_ALWAYS_INLINE void loadLanes(const char16_t *at, CalmVector8 &v)
{
    memcpy(&v, at, sizeof v);
}

#if defined(Q_PROCESSOR_X86_64) && !defined(__AVX2__)
#define TESSEL_CALM_AVX2
#endif
// The number of code units at the start of [p, p + n) for which @p keep holds, eight at a
// time: @p lanes is the same test over a vector of them.
template <typename Keep, typename Lanes>
Q_ALWAYS_INLINE qsizetype leadingRun(const char16_t *p, qsizetype n, Keep keep, Lanes lanes)
{
    qsizetype i = 0;
    while (n - i >= 8) {
        CalmVector8 c, ok;
        loadLanes(p + i, c);
        lanes(c, ok);
        const unsigned mask = unsigned(_mm_movemask_epi8(__m128i(ok)));
        if (mask != 0xFFFF)
            return i + qCountTrailingZeroBits(~mask) / 2;
        i += 8;
    }
    while (i < n && keep(p[i]))
        ++i;
    return i;
}
#else
template <typename Keep, typename Lanes>
inline qsizetype leadingRun(const char16_t *p, qsizetype n, Keep keep, Lanes)
{
    qsizetype i = 0;
    while (i < n && keep(p[i]))
        ++i;
    return i;
}
#endif

// The characters that need no escaping.
inline qsizetype unescapedRun(const char16_t *p, qsizetype n)
{
    return leadingRun(
            p, n,
            [](char16_t u) { return u != u'<' && u != u'>' && u != u'&' && u != u'"' && u != 0; },
            [](const auto &c, auto &ok) {
                ok = (c != short(u'<')) & (c != short(u'>')) & (c != short(u'&'))
                        & (c != short(u'"')) & (c != 0);
            });
}

// Printable ASCII that a URL read takes without a second look: not '"', "#", "<", ">", "[" or
// "]", which end it or change how it goes on.
inline qsizetype simpleUrlRun(const char16_t *p, qsizetype n)
{
    return leadingRun(
            p, n,
            [](char16_t u) {
                return u > 0x20 && u < 0x7F && u != u'"' && u != u'#' && u != u'<' && u != u'>'
                        && u != u'[' && u != u']';
            },
            [](const auto &c, auto &ok) {
                ok = (c > short(0x20)) & (c < short(0x7F)) & (c != short(u'"')) & (c != short(u'#'))
                        & (c != short(u'<')) & (c != short(u'>')) & (c != short(u'['))
                        & (c != short(u']'));
            });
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

enum Decision : quint8 { Continue, Break, Check };

// The kind of a character as the one before a possible start: its Word, PhonePrev and Space
// bits, 1 for a word character, 2 for one that may precede a phone number, 4 for whitespace.
inline quint8 kindOf(quint16 cl)
{
    static_assert(Word == 0x10 && PhonePrev == 0x20 && Space == 0x40);
    return quint8((cl >> 4) & 7);
}

// What the run of plain characters in convertToHtml() is decided by.
struct PlainRun
{
    const char16_t *data;
    qsizetype length;
    const quint16 *table; // the classes of ASCII
    const quint8 (*decide)[128]; // by kind before and character
    CalmScan on;
    bool anyContext; // links, emphasis or emoticons

    Q_ALWAYS_INLINE quint8 kindBefore(qsizetype k) const
    {
        if (k == 0)
            return kindOf(PhonePrev | Space); // at the start of the text
        const char16_t b = data[k - 1];
        return kindOf(b < 128 ? table[b] : charClass(QChar(b)));
    }

    // Whether the run that starts at @p start ends at @p k: something may start there.
    Q_ALWAYS_INLINE bool endsAt(qsizetype k, qsizetype start, bool atStartOfLine) const
    {
        const char16_t c = data[k];
        const quint8 previous = kindBefore(k);
        if (c >= 128)
            return on.phoneNumbers && (previous & 2) && QChar::isDigit(c);
        // The context only for characters that may start something, by one look-up on the kind
        // before instead of a chain of tests whose outcomes follow the text.
        constexpr quint16 contextual =
                Stop | UrlStart | PhoneStart | Marker | VisibleSpace | KeyStart;
        const quint16 cl = table[c];
        const quint8 d = (cl & contextual) ? decide[previous][c] : quint8(Continue);
        if (Q_LIKELY(d == Continue))
            return false;
        if (d == Break)
            return true;
        const char16_t next = k + 1 < length ? data[k + 1] : u'\0';
        // A single space inside a line stays a plain space.
        if ((cl & VisibleSpace)
                && ((k == start && atStartOfLine) || k + 1 == length || next == u' '
                        || next == u'\n'))
            return true;
        if ((cl & UrlStart) && !(previous & 1) && maySecondOfUrl(c, next))
            return true;
        // Ends the run that the emoticon pass may skip; the scan goes on.
        return (cl & KeyStart) && (previous & 4) && k > start
                && VTextToHTMLPrivate::EmoticonPass::mayStartKey(c, next);
    }

    // The characters that may stop a run, a bit each, 32 to a word, from chunkFrom to
    // chunkEnd: they depend on the text alone, so they are found for a chunk at a time in one
    // pass without branches, and the runs in it only look at the flagged ones.
    static constexpr qsizetype chunkWords = 128;
    quint32 masks[chunkWords] = {};
    qsizetype chunkFrom = 0;
    qsizetype chunkEnd = 0;
    bool wide = false; // AVX2

#ifdef TESSEL_CALM_VECTORS
    Q_ALWAYS_INLINE __m128i stops8(qsizetype i) const
    {
        CalmVector8 p, c, n, stop;
        loadLanes(data + i - 1, p);
        loadLanes(data + i, c);
        loadLanes(data + i + 1, n);
        if (anyContext)
            calmStops<true>(p, c, n, on, stop);
        else
            calmStops<false>(p, c, n, on, stop);
        return __m128i(stop);
    }
    void fillSse2(qsizetype from, qsizetype words)
    {
        for (qsizetype w = 0; w < words; ++w) {
            const qsizetype i = from + 32 * w;
            const quint32 low =
                    quint32(_mm_movemask_epi8(_mm_packs_epi16(stops8(i), stops8(i + 8))));
            const quint32 high =
                    quint32(_mm_movemask_epi8(_mm_packs_epi16(stops8(i + 16), stops8(i + 24))));
            masks[w] = low | high << 16;
        }
    }
#endif
#ifdef TESSEL_CALM_AVX2
    void fillAvx2(qsizetype from, qsizetype words);
#endif

    // The end of the run of characters from @p start, at which nothing starts, to the first
    // character after it at which something may start; the caller tested the start.
    qsizetype end(qsizetype start, bool atStartOfLine)
    {
        qsizetype i = start + 1;
#ifdef TESSEL_CALM_VECTORS
        for (;;) {
            if (i < chunkFrom || i >= chunkEnd) {
                // A word's test reads the characters before and after it.
                const qsizetype words = std::min(chunkWords, (length - 1 - i) / 32);
                if (words <= 0)
                    break;
#ifdef TESSEL_CALM_AVX2
                if (wide)
                    fillAvx2(i, words);
                else
#endif
                    fillSse2(i, words);
                chunkFrom = i;
                chunkEnd = i + 32 * words;
            }
            const qsizetype offset = i - chunkFrom;
            const qsizetype words = (chunkEnd - chunkFrom) / 32;
            qsizetype w = offset / 32;
            quint32 bits = masks[w] & (~quint32(0) << (offset % 32));
            for (;;) {
                while (bits != 0) {
                    const qsizetype k = chunkFrom + 32 * w + qCountTrailingZeroBits(bits);
                    if (endsAt(k, start, atStartOfLine))
                        return k;
                    bits &= bits - 1;
                }
                if (++w == words)
                    break;
                bits = masks[w];
            }
            i = chunkEnd;
        }
#endif
        while (i < length && !endsAt(i, start, atStartOfLine))
            ++i;
        return i;
    }
};

#ifdef TESSEL_CALM_AVX2
typedef signed char CalmBytes32 __attribute__((vector_size(32)));

// 32 code units from @p at as bytes: ASCII as it is, anything else as 0x80.
__attribute__((target("avx2"))) Q_ALWAYS_INLINE void loadBytes(
        const char16_t *at, CalmBytes32 &bytes)
{
    const __m256i limit = _mm256_set1_epi16(0x80);
    const __m256i low =
            _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)), limit);
    const __m256i high =
            _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 16)), limit);
    // The packing interleaves the halves of each: put them back in order.
    bytes = CalmBytes32(_mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
}

// PlainRun::fillSse2() in lanes of one byte, 32 at a time, where the processor has AVX2.
__attribute__((target("avx2"))) void PlainRun::fillAvx2(qsizetype from, qsizetype words)
{
    for (qsizetype w = 0; w < words; ++w) {
        const qsizetype i = from + 32 * w;
        CalmBytes32 p, c, n, stop;
        loadBytes(data + i - 1, p);
        loadBytes(data + i, c);
        loadBytes(data + i + 1, n);
        if (anyContext)
            calmStops<true>(p, c, n, on, stop);
        else
            calmStops<false>(p, c, n, on, stop);
        masks[w] = quint32(_mm256_movemask_epi8(__m256i(stop)));
    }
}
#endif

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
    VTextToHTMLPrivate::EmoticonPass emoticonPass;
    bool emoticons = false;
    const quint16 *classes = nullptr; // of ASCII, with KeyStart where emoticons are replaced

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
    // The stretch of output [skipFrom, skipTo) that the emoticon pass may jump over, yet to be
    // marked: whole pieces (plain text, entities, tags, links) at none of whose positions a key
    // can start. The "&" of its entities are at skipFirstAmp to skipLastAmp, or -1.
    qsizetype skipFrom = -1;
    qsizetype skipTo = -1;
    qsizetype skipFirstAmp = -1;
    qsizetype skipLastAmp = -1;
    void closeSkip()
    {
        if (skipFrom >= 0) {
            if (skipTo - skipFrom > 1)
                emoticonPass.markSkip(skipFrom, skipTo, skipFirstAmp, skipLastAmp);
            skipFrom = -1;
        }
    }
    // Output [from, to) is one piece, its "&" at @p amp (or -1); a key may start at its first
    // position only when @p keyAtStart, nowhere else in it. Right after the stretch it joins
    // it; otherwise it starts a new one, after its first position when a key may start there.
    Q_ALWAYS_INLINE void noteSkip(qsizetype from, qsizetype to, bool keyAtStart, qsizetype amp)
    {
        if (skipFrom >= 0 && from == skipTo && !keyAtStart) {
            skipTo = to;
            if (amp >= 0) {
                if (skipFirstAmp < 0)
                    skipFirstAmp = amp;
                skipLastAmp = amp;
            }
            return;
        }
        closeSkip();
        skipFrom = keyAtStart ? from + 1 : from;
        skipTo = to;
        skipFirstAmp = skipLastAmp = amp >= skipFrom ? amp : -1;
    }
    // The last character written, or a space at the start: what the pass sees before the next.
    QChar lastWritten() const { return result.size() > 0 ? result.view().back() : QChar(u' '); }
    // Input [from, from + n) is about to be copied as it is; no key can start inside it, given
    // the character before.
    Q_ALWAYS_INLINE void notePlain(qsizetype from, qsizetype n)
    {
        const bool pending = plainStart >= 0;
        const qsizetype out = result.size() + (pending ? from - plainStart : 0);
        const char16_t u = at(from).unicode();
        // The classes first: most runs start with a character no key starts with.
        const bool keyAtStart = u < 128 && (classes[u] & KeyStart)
                && VTextToHTMLPrivate::EmoticonPass::startsAfter(
                        pending && from > plainStart ? at(from - 1) : lastWritten())
                && VTextToHTMLPrivate::EmoticonPass::mayStartKey(
                        u, from + 1 < length ? at(from + 1).unicode() : u'\0');
        noteSkip(out, out + n, keyAtStart, -1);
    }
    // Writes an entity or a tag, noted for the emoticon pass.
    void writeEntity(QStringView entity)
    {
        const qsizetype from = result.size();
        const bool keyAtStart = emoticons
                && VTextToHTMLPrivate::EmoticonPass::startsAfter(lastWritten())
                && VTextToHTMLPrivate::EmoticonPass::mayStartKey(u'&', entity[1].unicode());
        result += entity;
        if (emoticons)
            noteSkip(from, result.size(), keyAtStart, from);
    }
    void writeTag(QLatin1String tag)
    {
        const qsizetype from = result.size();
        result += tag;
        if (emoticons)
            noteSkip(from, result.size(), false, -1);
    }
    // Writes a character at which no key starts and that is no "&".
    void writeQuiet(QChar c)
    {
        result += c;
        if (emoticons)
            noteSkip(result.size() - 1, result.size(), false, -1);
    }
    void endItem(qsizetype consumedFrom)
    {
        column += pos - consumedFrom;
        itemEndInput = pos;
    }
};

static void appendEscaped(HtmlBuffer &out, QStringView in)
{
    const char16_t *const data = in.utf16();
    qsizetype run = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        i += unescapedRun(data + i, in.size() - i);
        if (i == in.size())
            break;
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
    if (emoticons)
        noteSkip(linkStart, result.size(), false, -1);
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
        // Most of a URL is taken as it is, at most up to where it gets too long.
        if (const qsizetype simple = std::min(
                    simpleUrlRun(reinterpret_cast<const char16_t *>(text.constData()) + pos,
                            length - pos),
                    qsizetype(maxUrlLen) - urlLength + 1);
                simple > 0) {
            if (!contiguous)
                url += QStringView(text).sliced(pos, simple);
            urlLength += simple;
            pos += simple;
            lastCopied = at(pos - 1);
            previousIsSpace = false;
            copiedEnd = pos;
            if (urlLength > maxUrlLen)
                break;
            continue;
        }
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
        closeSkip();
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
    const qsizetype matched = VTextToHTMLPrivate::phoneNumberLength(QStringView(text).sliced(pos));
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
    if (emoticons)
        noteSkip(linkStart, result.size(), false, -1);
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

static bool isAsciiDigitAt(QStringView t, qsizetype k)
{
    return k < t.size() && t[k] >= u'0' && t[k] <= u'9';
}

// Digits, optionally after "(" as \(?\d+ needs.
static bool digitsStartAt(QStringView t, qsizetype k)
{
    return isAsciiDigitAt(t, k) || (k < t.size() && t[k] == u'(' && isAsciiDigitAt(t, k + 1));
}

qsizetype VTextToHTMLPrivate::phoneNumberLength(QStringView t)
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

bool VTextToHTMLPrivate::useWideVectors = true;

QString VTextToHTML::convertToHtml(
        const QString &plainText, const Options &flags, int maxUrlLen, int maxAddressLen)
{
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
        if (emoticons && VTextToHTMLPrivate::EmoticonPass::isKeyFirst(char16_t(c)))
            cl |= KeyStart;
        table[c] = cl;
    }
    // The plain loop below decides each ASCII character that may start something with one
    // look-up by the kind of the character before it (its Word, PhonePrev and Space bits)
    // instead of a chain of tests whose outcomes follow the text and so are mispredicted
    // often: Continue, Break, or Check for the starts that also depend on the next character
    // or on the scan's state.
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

    PlainRun plainRun { reinterpret_cast<const char16_t *>(plainText.constData()), length, table,
        decide, { preserveWhitespace, links, phoneNumbers, markup, emoticons },
        links || markup || emoticons };
#ifdef TESSEL_CALM_AVX2
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    plainRun.wide = hasAvx2 && VTextToHTMLPrivate::useWideVectors;
#endif

    // Emoticons are replaced right behind the scan, which marks for the pass the tags, links,
    // entities and plain text it need not read. The scan may still take back the local part of
    // an address (at most 5 output characters for each of maxAddressLen input characters), so
    // the pass stays that far behind.
    s.emoticons = emoticons;
    s.classes = table;
    VTextToHTMLPrivate::EmoticonPass &emoticonPass = s.emoticonPass;
    constexpr qsizetype emoticonStep = 16384;
    const qsizetype emoticonLag = 5 * qsizetype(std::max(maxAddressLen, 0)) + 64;
    qsizetype nextEmoticonStep = emoticonLag + emoticonStep;

    while (s.pos < length) {
        if (emoticons && s.result.size() >= nextEmoticonStep) {
            s.closeSkip();
            emoticonPass.advance(s.result.data(), s.result.size() - emoticonLag, false);
            nextEmoticonStep = s.result.size() + emoticonStep;
        }
        const QChar ch = plainText.at(s.pos);
        const char16_t u = ch.unicode();

        // Copy the run of characters at which nothing can start in one go; the loop below
        // only sees the characters that need a closer look.
        {
            // About half the runs end where they start, at an item: tested here, without the
            // call.
            qsizetype i = s.pos;
            if (!plainRun.endsAt(s.pos, s.pos, s.atStartOfLine))
                i = plainRun.end(s.pos, s.atStartOfLine);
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
            s.writeQuiet(u'\n');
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
            s.writeQuiet(QChar(QChar::ReplacementCharacter));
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
        s.closeSkip();
        const qsizetype n = s.result.size();
        emoticonPass.advance(s.result.data(), n, true);
        s.result.truncate(emoticonPass.finish(s.result.data(), n));
    }
    return s.result.take();
}
