// SPDX-License-Identifier: LGPL-2.1-or-later
// Plain text to HTML with links and emoticons, and fuzzy filtering of a list.
#include <VFuzzyMatcher>
#include <VTextToHTML>

#include <QtCore/qcoreapplication.h>

#include <algorithm>
#include <cstdio>

// Converts one sample string to HTML and prints it, then cuts a list of four names down to those
// the pattern matches, sorts them by score and prints each one. The exit code is 1 when no name
// matched.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    //! [html]
    const QString html = VTextToHTML::convertToHtml(
            QStringLiteral("See https://example.org/docs, mail ada@example.com :-)\n*bold* text"),
            VTextToHTML::ReplaceEmoticons | VTextToHTML::HighlightMarkup);
    std::printf("%s\n", qPrintable(html));
    //! [html]

    //! [fuzzy]
    QStringList names = { QStringLiteral("Document Viewer"), QStringLiteral("Disk Usage"),
        QStringLiteral("Text Editor"), QStringLiteral("Dictionary") };
    const QString pattern = QStringLiteral("dv");
    // remove_if only moves the kept names to the front, so erase has to drop the leftover tail
    // before the sort.
    names.erase(std::remove_if(names.begin(), names.end(),
                        [&](const QString &n) { return !VFuzzyMatcher::match(pattern, n).isMatch; }),
            names.end());
    // The highest score comes first; names with equal scores may come out in either order, since
    // std::sort is not stable.
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return VFuzzyMatcher::match(pattern, a).score > VFuzzyMatcher::match(pattern, b).score;
    });
    for (const QString &name : names)
        std::printf("match: %s (score %d)\n", qPrintable(name), VFuzzyMatcher::match(pattern, name).score);
    //! [fuzzy]
    return names.isEmpty() ? 1 : 0;
}
