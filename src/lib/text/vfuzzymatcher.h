#ifndef VFUZZYMATCHER_H
#define VFUZZYMATCHER_H

#include "tessel_export.h"

#include <QtCore/qlist.h>
#include <QtCore/qstringview.h>

/**
 * @namespace VFuzzyMatcher
 * Case-insensitive subsequence matching of a typed pattern against candidate strings, with a
 * score for sorting and the matched ranges for highlighting.
 *
 * The score rewards matches at the start, consecutive runs, matches after "_" or a space and
 * camel-case humps; it penalises leading and unmatched characters. A bounded search looks for a
 * better placement than the first one found. At most 256 pattern characters can be matched.
 * All functions are reentrant and allocate nothing but their results.
 */
namespace VFuzzyMatcher {
/** The outcome of match(). A failed match has score 0 and isMatch false. */
struct MatchResult
{
    /** Higher is better; comparable between candidates for the same pattern. */
    int score = 0;
    /** Whether the whole pattern was found. */
    bool isMatch = false;
};

/** A run of matched characters in a candidate. */
struct MatchRange
{
    /** Index of the first matched UTF-16 code unit. */
    int start = 0;
    /** Number of consecutive matched code units. */
    int length = 0;
};

/** Which ranges matchedRanges() reports. */
enum class RangeType : unsigned char {
    OnlyFullMatch = 0, /**< Ranges only when the whole pattern matched. */
    AnyMatch = 1, /**< Also the ranges of a partial match. */
};

/**
 * Whether @p pattern is a case-insensitive subsequence of @p str. A single pass without
 * allocation, meant to filter large candidate lists before match(). An empty pattern matches.
 */
TESSEL_EXPORT bool matchSimple(QStringView pattern, QStringView str);

/** Scores the best placement of @p pattern in @p str found by the bounded search. */
TESSEL_EXPORT MatchResult match(QStringView pattern, QStringView str);

/**
 * The ranges of @p str that the placement chosen by match() covers, in ascending order. An
 * empty pattern gives no ranges.
 */
TESSEL_EXPORT QList<MatchRange> matchedRanges(
        QStringView pattern, QStringView str, RangeType type = RangeType::OnlyFullMatch);
} // namespace VFuzzyMatcher

Q_DECLARE_TYPEINFO(VFuzzyMatcher::MatchRange, Q_PRIMITIVE_TYPE);

#endif
