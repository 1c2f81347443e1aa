// SPDX-License-Identifier: LGPL-2.1-or-later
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
 * matchPath() ranks file paths instead, where "/" separates the words that matter.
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

/**
 * Scores the best placement of @p pattern in @p str found by the bounded search.
 *
 * Every unmatched character costs a point, so a long candidate can match with a negative score
 * and then sorts below the non-matches (score 0) for a caller that sorts by score alone: check
 * isMatch first.
 */
TESSEL_EXPORT MatchResult match(QStringView pattern, QStringView str);

/**
 * The ranges of @p str that the placement chosen by match() covers, in ascending order. An
 * empty pattern gives no ranges.
 */
TESSEL_EXPORT QList<MatchRange> matchedRanges(
        QStringView pattern, QStringView str, RangeType type = RangeType::OnlyFullMatch);
/**
 * Scores @p pattern against a file path. Matches exactly the candidates that matchSimple()
 * accepts, but ranks them for paths: "/", ".", "-", "_" and a space start words (as do
 * camel-case humps), contiguous runs and matches in the last path component count most, and
 * neither the characters before the first match nor the depth of the path cost anything; a gap
 * between matched characters costs a little, growing with its length up to a fixed amount.
 * The best placement is always found (no search limit). A match scores at least 2 points per
 * pattern character, so every match sorts above the non-matches; an empty pattern scores 0.
 * Scores compare only with other matchPath() scores for the same pattern. The cost grows with
 * the pattern length times the path length.
 */
TESSEL_EXPORT MatchResult matchPath(QStringView pattern, QStringView path);

/**
 * The ranges of @p path that the placement chosen by matchPath() covers, in ascending order,
 * as matchedRanges() gives them for match(). With RangeType::AnyMatch a partial match gives
 * the characters of the pattern found in order before the path ended.
 */
TESSEL_EXPORT QList<MatchRange> matchedPathRanges(
        QStringView pattern, QStringView path, RangeType type = RangeType::OnlyFullMatch);
} // namespace VFuzzyMatcher

Q_DECLARE_TYPEINFO(VFuzzyMatcher::MatchRange, Q_PRIMITIVE_TYPE);

#endif
