// SPDX-License-Identifier: LGPL-2.1-or-later
// Fuzzy matching, general and for paths, over (pattern, candidate) pairs of arbitrary UTF-16, candidates up to a few
// thousand code units: no out-of-bounds access, and ranges that are in bounds, ascending,
// disjoint and, for a full match, cover exactly the pattern's characters.

#include <VFuzzyMatcher>

#include <QtCore/qstring.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Splits the input into a pattern and a candidate, runs the general and the path matching on them,
// and aborts when the results contradict each other. Scores and match flags are checked first,
// then the ranges of both variants, whose characters must spell the start of the pattern once both
// sides are folded to lower case.
static char16_t fold(QChar c)
{
    if (c.unicode() < 128)
        return (c >= u'A' && c <= u'Z') ? char16_t(c.unicode() + 32) : c.unicode();
    return c.category() == QChar::Letter_Lowercase ? c.unicode() : c.toLower().unicode();
}

[[noreturn]] static void fail(const char *why)
{
    fprintf(stderr, "fuzzy matcher: %s\n", why);
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: pattern length in code units; the rest is UTF-16 (pattern, then candidate).
    const size_t units = (size - 1) / 2;
    // Clamped to what is there: 9 input bytes give 4 units, so a first byte of 200 makes all 4 the
    // pattern and leaves the candidate empty.
    const size_t patternLength = std::min<size_t>(data[0], units);
    QString all(qsizetype(units), Qt::Uninitialized);
    // Copied because data + 1 may not be aligned for 16-bit reads; an odd last byte is dropped.
    memcpy(all.data(), data + 1, units * 2);
    const QStringView pattern = QStringView(all).first(qsizetype(patternLength));
    const QStringView candidate = QStringView(all).sliced(qsizetype(patternLength));

    const bool simple = VFuzzyMatcher::matchSimple(pattern, candidate);
    const VFuzzyMatcher::MatchResult match = VFuzzyMatcher::match(pattern, candidate);
    // Checked one way only: match() may turn down a pair that matchSimple() accepts, while
    // matchPath() below must agree with it exactly.
    if (match.isMatch && !simple)
        fail("match without matchSimple");
    if (!match.isMatch && match.score != 0)
        fail("score without a match");

    const VFuzzyMatcher::MatchResult path = VFuzzyMatcher::matchPath(pattern, candidate);
    if (path.isMatch != simple)
        fail("path match differs from matchSimple");
    // A path score is 0 for a failed match or an empty pattern, and above 0 otherwise.
    if (path.score < 0 || (path.score == 0) != (!path.isMatch || pattern.isEmpty()))
        fail("path score not positive exactly for the matches");

    // 0 and 1 test the general ranges, 2 and 3 the path ranges; odd values ask for AnyMatch.
    for (int which = 0; which < 4; ++which) {
        const auto type = which % 2 ? VFuzzyMatcher::RangeType::AnyMatch
                                    : VFuzzyMatcher::RangeType::OnlyFullMatch;
        const QList<VFuzzyMatcher::MatchRange> ranges = which < 2
                ? VFuzzyMatcher::matchedRanges(pattern, candidate, type)
                : VFuzzyMatcher::matchedPathRanges(pattern, candidate, type);
        const VFuzzyMatcher::MatchResult result = which < 2 ? match : path;
        qsizetype covered = 0;
        // Last index covered so far; -1 lets the first range start at 0. Touching ranges pass:
        // after 0 to 1, a start of 2 is accepted.
        qsizetype end = -1;
        QString matched;
        for (const VFuzzyMatcher::MatchRange &r : ranges) {
            if (r.length < 1 || r.start <= end || r.start + r.length > candidate.size())
                fail("range out of order or bounds");
            end = r.start + r.length - 1;
            covered += r.length;
            for (int k = r.start; k < r.start + r.length; ++k)
                matched += QChar(fold(candidate[k]));
        }
        // Must come before pattern.first(covered), which requires a count within the pattern.
        if (covered > pattern.size())
            fail("more matched characters than the pattern has");
        QString folded;
        for (QChar c : pattern.first(covered))
            folded += QChar(fold(c));
        if (matched != folded)
            fail("ranges do not spell the pattern");
        if (type == VFuzzyMatcher::RangeType::OnlyFullMatch && !ranges.isEmpty()
                && covered != pattern.size())
            fail("full match ranges do not cover the pattern");
        // Holds for AnyMatch too: partial ranges are accepted only when the match failed.
        if (result.isMatch && !pattern.isEmpty() && covered != pattern.size())
            fail("a match whose ranges miss part of the pattern");
    }
    return 0;
}
