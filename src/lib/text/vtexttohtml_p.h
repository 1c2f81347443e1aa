// SPDX-License-Identifier: LGPL-2.1-or-later
// Not API: internals of VTextToHTML, may change without notice.
#ifndef VTEXTTOHTML_P_H
#define VTEXTTOHTML_P_H

#include "private/vtesselglobal_p.h"

#include <QtCore/qstring.h>

#include <vector>

namespace VTextToHTMLPrivate {
// The second code units of the emoticon keys by their first code unit, as bit sets of ASCII.
struct KeyStarts
{
    quint64 seconds[128][2];
    bool has(char16_t first, char16_t second) const
    {
        return second < 128 && (seconds[first][second >> 6] >> (second & 63)) & 1;
    }
};
TESSEL_AUTOTEST_EXPORT extern const KeyStarts keyStarts;

// Replaces the emoticons outside tags and links of HTML in place, as the HTML is written: each
// advance() takes the text up to a point after which nothing will change any more, so the
// replacement runs right behind the writer. The writer marks the stretches the pass need not
// read, so that it reads only around the places where a key may start.
class TESSEL_AUTOTEST_EXPORT EmoticonPass
{
public:
    // Replaces what can be decided in data[0, n). With atEnd, n is the end of the text.
    void advance(QChar *data, qsizetype n, bool atEnd);
    // After advance(data, n, true): closes the gaps that replacements left; the new length.
    qsizetype finish(QChar *data, qsizetype n);
    bool replacedAny() const { return copied != 0; }
    qsizetype position() const { return pos; }

    // data[from, to) is a sequence of whole tags, whole links ("<a" to "</a>"), entities and
    // plain text, at none of whose positions a key starts given the character before it. The
    // "&" of its entities outside tags and links are at @p firstAmpersand to @p lastAmpersand,
    // -1 for none. Marks come in increasing order.
    void markSkip(qsizetype from, qsizetype to, qsizetype firstAmpersand, qsizetype lastAmpersand)
    {
        Q_ASSERT(from < to && (marks.empty() || marks.back().to <= from));
        marks.push_back({ from, to, firstAmpersand, lastAmpersand });
    }
    // The writer took back everything from @p n on.
    void truncateMarks(qsizetype n);
    // Whether some key starts with @p first.
    static bool isKeyFirst(char16_t first)
    {
        return first < 128 && (keyStarts.seconds[first][0] | keyStarts.seconds[first][1]);
    }
    // Whether a key may start with @p first followed by @p second, or by any entity.
    static bool mayStartKey(char16_t first, char16_t second)
    {
        return first < 128 && (keyStarts.has(first, u'&') || keyStarts.has(first, second));
    }
    // Whether a key may start after @p c.
    static bool startsAfter(QChar c)
    {
        const char16_t u = c.unicode();
        if (u < 0x80)
            return u == u' ' || (u >= u'\t' && u <= u'\r') || u == u'>';
        return c.isSpace();
    }

private:
    // lastAmpersand after a cut that lost the last one: the mark is entered at its start only.
    static constexpr qsizetype unknownAmpersand = -2;
    struct Mark
    {
        qsizetype from;
        qsizetype to;
        qsizetype firstAmpersand;
        qsizetype lastAmpersand;
    };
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

// Whether the scan uses the processor's wider vectors where it has them; the tests turn it off to
// cover the baseline path as well.
TESSEL_AUTOTEST_EXPORT extern bool useWideVectors;

// Replaces the emoticons outside tags and links of finished HTML, in place.
TESSEL_AUTOTEST_EXPORT QString replaceEmoticons(QString html);

// The length of the match of [+0](( |( ?[/-] ?)?)\(?\d+\)?+){6,30} anchored at the start of
// @p text, or -1. Equivalent to the regular expression (backtracking makes it take microseconds
// per number), computed in one pass.
TESSEL_AUTOTEST_EXPORT qsizetype phoneNumberLength(QStringView text);
} // namespace VTextToHTMLPrivate

#endif
