// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vfuzzymatcher.h"

#include <QtCore/qvarlengtharray.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int maxMatches = 256;
constexpr int recursionLimit = 10;

// Positions are stored as int rather than bytes so that matches beyond index 255 of long
// candidates keep their true positions.
using MatchBuffer = int[maxMatches];

inline bool isLowerChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return u >= u'a' && u <= u'z';
    return c.category() == QChar::Letter_Lowercase;
}

inline bool isUpperChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return u >= u'A' && u <= u'Z';
    return c.category() == QChar::Letter_Uppercase;
}

inline char16_t fold(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
    return c.category() == QChar::Letter_Lowercase ? u : c.toLower().unicode();
}

struct Search
{
    QStringView pattern;
    QStringView str;
    int recursionCount = 0;
};

int scoreOf(QStringView str, const int *matches, int count)
{
    qint64 score = 100;
    score += std::max<qint64>(-5 * qint64(matches[0]), -15);
    score -= qint64(str.size()) - count;
    int lastSequence = -1; // last entry of the list of matches that continue a sequence
    for (int i = 0; i < count; ++i) {
        const int c = matches[i];
        if (i > 0 && c == matches[i - 1] + 1) {
            if (lastSequence == i - 1) {
                score += 25;
                lastSequence = i;
            } else {
                score += 10;
            }
        }
        if (c == 0) {
            score += 15;
            lastSequence = i;
            continue;
        }
        const QChar before = str[c - 1];
        const QChar current = str[c];
        if (isLowerChar(before) && isUpperChar(current))
            score += 25;
        else if (before == QLatin1Char('_') || before == QLatin1Char(' '))
            score += 25;
    }
    return int(std::clamp<qint64>(score, INT_MIN, INT_MAX));
}

bool matchRecursive(Search &s, qsizetype patternIndex, qsizetype strIndex, const int *inherited,
        int inheritedCount, int *matches, int *matchCount, int *outScore)
{
    if (++s.recursionCount >= recursionLimit)
        return false;
    const qsizetype patternLength = s.pattern.size();
    const qsizetype strLength = s.str.size();
    if (patternIndex == patternLength || strIndex == strLength)
        return false;

    bool recursiveMatch = false;
    MatchBuffer bestRecursiveMatches;
    int bestRecursiveCount = 0;
    int bestRecursiveScore = 0;

    int nextMatch = inheritedCount;
    bool first = true;
    bool inSequence = true;
    while (patternIndex != patternLength && strIndex != strLength) {
        if (fold(s.pattern[patternIndex]) == fold(s.str[strIndex])) {
            if (nextMatch >= maxMatches)
                return false;
            if (first) {
                std::copy_n(inherited, inheritedCount, matches);
                first = false;
            }
            if (!inSequence) {
                MatchBuffer recursiveMatches;
                int recursiveCount = 0;
                int recursiveScore = 0;
                if (matchRecursive(s, patternIndex, strIndex + 1, matches, nextMatch,
                            recursiveMatches, &recursiveCount, &recursiveScore)) {
                    if (!recursiveMatch || recursiveScore > bestRecursiveScore) {
                        std::copy_n(recursiveMatches, recursiveCount, bestRecursiveMatches);
                        bestRecursiveCount = recursiveCount;
                        bestRecursiveScore = recursiveScore;
                    }
                    recursiveMatch = true;
                }
            }
            matches[nextMatch++] = int(strIndex);
            ++patternIndex;
        } else {
            inSequence = false;
        }
        ++strIndex;
    }

    const bool matched = patternIndex == patternLength;
    int score = 0;
    if (matched)
        score = scoreOf(s.str, matches, nextMatch);
    // Without a match of its own this invocation holds only what it inherited.
    *matchCount = first ? 0 : nextMatch;

    if (recursiveMatch && (!matched || bestRecursiveScore > score)) {
        std::copy_n(bestRecursiveMatches, bestRecursiveCount, matches);
        *matchCount = bestRecursiveCount;
        *outScore = bestRecursiveScore;
        return true;
    }
    *outScore = score;
    return matched;
}

} // namespace

bool VFuzzyMatcher::matchSimple(QStringView pattern, QStringView str)
{
    if (pattern.isEmpty())
        return true;
    const QChar *p = pattern.data();
    const QChar *const pEnd = p + pattern.size();

    auto variants = [](QChar c, char16_t *a, char16_t *b) {
        const char16_t u = c.unicode();
        *a = u;
        if (u < 128) {
            if (u >= u'a' && u <= u'z')
                *b = char16_t(u - 32);
            else if (u >= u'A' && u <= u'Z')
                *b = char16_t(u + 32);
            else
                *b = u;
        } else {
            *b = isLowerChar(c) ? c.toUpper().unicode() : c.toLower().unicode();
        }
    };

    char16_t a, b;
    variants(*p, &a, &b);
    for (const QChar c : str) {
        const char16_t u = c.unicode();
        if (u == a || u == b) {
            if (++p == pEnd)
                return true;
            variants(*p, &a, &b);
        }
    }
    return false;
}

VFuzzyMatcher::MatchResult VFuzzyMatcher::match(QStringView pattern, QStringView str)
{
    MatchResult result;
    if (!matchSimple(pattern, str))
        return result;
    if (pattern.isEmpty()) {
        result.isMatch = true;
        return result;
    }
    Search s { pattern, str };
    MatchBuffer matches;
    int count = 0;
    int score = 0;
    if (matchRecursive(s, 0, 0, nullptr, 0, matches, &count, &score)) {
        result.score = score;
        result.isMatch = true;
    }
    return result;
}

QList<VFuzzyMatcher::MatchRange> VFuzzyMatcher::matchedRanges(
        QStringView pattern, QStringView str, RangeType type)
{
    QList<MatchRange> ranges;
    if (pattern.isEmpty())
        return ranges;
    Search s { pattern, str };
    MatchBuffer matches;
    int count = 0;
    int score = 0;
    const bool matched = matchRecursive(s, 0, 0, nullptr, 0, matches, &count, &score);
    if (type == RangeType::OnlyFullMatch && !matched)
        return ranges;
    for (int i = 0; i < count; ++i) {
        if (!ranges.isEmpty() && matches[i] == matches[i - 1] + 1)
            ++ranges.last().length;
        else
            ranges.append(MatchRange { matches[i], 1 });
    }
    return ranges;
}

// ---- Paths ----
//
// A dynamic programme over (pattern character, path position) finds the placement with the best
// score, so the order of candidates does not depend on where a greedy first placement lands.
// Text before the first match costs nothing, and a gap costs at most a fixed amount, so that
// neither the depth of a path nor the length of its directory names weighs on the order.
namespace {

constexpr int pathMatchScore = 16;
constexpr int pathBonusSlash = 12; // after "/" or at the very start
constexpr int pathBonusSeparator = 9; // after ".", "-", "_" or a space
constexpr int pathBonusCamel = 8; // an upper-case letter after a lower-case one
constexpr int pathBonusConsecutive = 8;
constexpr int pathBonusLastComponent = 3; // per character matched in the file name
constexpr int pathGapOpen = 5;
constexpr int pathGapExtend = 1;
constexpr int pathGapCap = 14;
constexpr int pathNone = INT_MIN / 4; // no placement; far from overflowing when added to

inline int boundaryBonus(QStringView path, qsizetype j)
{
    if (j == 0)
        return pathBonusSlash;
    const QChar before = path[j - 1];
    switch (before.unicode()) {
    case u'/':
        return pathBonusSlash;
    case u'.':
    case u'-':
    case u'_':
    case u' ':
        return pathBonusSeparator;
    default:
        break;
    }
    return isLowerChar(before) && isUpperChar(path[j]) ? pathBonusCamel : 0;
}

inline int gapPenalty(qsizetype gap)
{
    return int(std::min<qsizetype>(pathGapCap, pathGapOpen + pathGapExtend * (gap - 1)));
}

// Scores every placement of pattern[0..i] ending at each path position, row by row. With
// @p rows, the whole table is kept (rows->size() == m * n) for tracing back the ranges.
struct PathTable
{
    QStringView pattern;
    QStringView path;
    QVarLengthArray<char16_t, 512> folded;
    QVarLengthArray<qint8, 512> bonus; // boundary bonus of each position
    qsizetype lastSlash;

    PathTable(QStringView p, QStringView s) : pattern(p), path(s)
    {
        const qsizetype n = s.size();
        folded.resize(n);
        bonus.resize(n);
        lastSlash = s.lastIndexOf(u'/');
        for (qsizetype j = 0; j < n; ++j) {
            folded[j] = fold(s[j]);
            bonus[j] = qint8(boundaryBonus(s, j));
        }
    }
    int charScore(qsizetype j) const
    {
        return pathMatchScore + (j > lastSlash ? pathBonusLastComponent : 0);
    }

    // Fills @p current (size n) from @p previous for pattern row i (previous unused for i 0).
    void row(qsizetype i, const int *previous, int *current) const
    {
        const qsizetype n = path.size();
        const qsizetype m = pattern.size();
        const char16_t p = fold(pattern[i]);
        const qsizetype first = i;
        const qsizetype last = n - (m - i); // later positions leave no room for the rest
        for (qsizetype j = 0; j < first && j < n; ++j)
            current[j] = pathNone;
        int affine = pathNone; // best previous placement ending at k <= j - 2, affine gap cost
        int capped = pathNone; // the same with the capped cost
        for (qsizetype j = first; j <= last; ++j) {
            if (i > 0 && j >= 2) {
                const int h = previous[j - 2];
                affine = std::max(affine - pathGapExtend, h - pathGapOpen);
                capped = std::max(capped, h - pathGapCap);
            }
            if (folded[j] != p) {
                current[j] = pathNone;
                continue;
            }
            if (i == 0) {
                current[j] = charScore(j) + 2 * bonus[j];
                continue;
            }
            int best = pathNone;
            if (previous[j - 1] > pathNone)
                best = previous[j - 1] + std::max<int>(pathBonusConsecutive, bonus[j]);
            const int gap = std::max(affine, capped);
            if (gap > pathNone)
                best = std::max(best, gap + bonus[j]);
            current[j] = best > pathNone ? best + charScore(j) : pathNone;
        }
        for (qsizetype j = std::max(last + 1, first); j < n; ++j)
            current[j] = pathNone;
    }
};

} // namespace

VFuzzyMatcher::MatchResult VFuzzyMatcher::matchPath(QStringView pattern, QStringView path)
{
    MatchResult result;
    if (!matchSimple(pattern, path))
        return result;
    result.isMatch = true;
    if (pattern.isEmpty())
        return result;
    const PathTable table(pattern, path);
    const qsizetype n = path.size();
    QVarLengthArray<int, 512> a(n), b(n);
    int *previous = a.data();
    int *current = b.data();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        table.row(i, previous, current);
        std::swap(previous, current);
    }
    int best = pathNone;
    for (qsizetype j = 0; j < n; ++j)
        best = std::max(best, previous[j]);
    result.score = best;
    return result;
}

QList<VFuzzyMatcher::MatchRange> VFuzzyMatcher::matchedPathRanges(
        QStringView pattern, QStringView path, RangeType type)
{
    QList<MatchRange> ranges;
    if (pattern.isEmpty())
        return ranges;
    const qsizetype m = pattern.size();
    const qsizetype n = path.size();
    auto add = [&ranges](qsizetype at) {
        if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == at)
            ++ranges.last().length;
        else
            ranges.append(MatchRange { int(at), 1 });
    };
    if (!matchSimple(pattern, path)) {
        if (type == RangeType::OnlyFullMatch)
            return ranges;
        // What a partial match can show: the characters found in order before the path ended.
        qsizetype i = 0;
        for (qsizetype j = 0; j < n && i < m; ++j) {
            if (fold(pattern[i]) == fold(path[j])) {
                add(j);
                ++i;
            }
        }
        return ranges;
    }

    const PathTable table(pattern, path);
    QVarLengthArray<int, 2048> all(m * n);
    for (qsizetype i = 0; i < m; ++i)
        table.row(i, i > 0 ? all.data() + (i - 1) * n : nullptr, all.data() + i * n);
    // Trace back from the best end, preferring the run (as the forward pass does on ties).
    QVarLengthArray<qsizetype, 64> positions(m);
    const int *lastRow = all.data() + (m - 1) * n;
    qsizetype j = std::max_element(lastRow, lastRow + n) - lastRow;
    for (qsizetype i = m - 1; i >= 0; --i) {
        positions[i] = j;
        if (i == 0)
            break;
        const int *previous = all.data() + (i - 1) * n;
        const int here = all[i * n + j] - table.charScore(j);
        if (previous[j - 1] > pathNone
                && previous[j - 1] + std::max<int>(pathBonusConsecutive, table.bonus[j]) == here) {
            j = j - 1;
            continue;
        }
        for (qsizetype k = j - 2; k >= 0; --k) {
            if (previous[k] > pathNone && previous[k] - gapPenalty(j - k - 1) + table.bonus[j] == here) {
                j = k;
                break;
            }
        }
    }
    for (qsizetype i = 0; i < m; ++i)
        add(positions[i]);
    return ranges;
}
