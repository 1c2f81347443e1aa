#include "vfuzzymatcher.h"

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
