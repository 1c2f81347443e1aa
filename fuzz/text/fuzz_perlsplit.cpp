// SPDX-License-Identifier: LGPL-2.1-or-later
// Splitting at a text and at a regular expression: no empty part, at most the limit of parts,
// and the parts the unlimited split gives, the last holding the unsplit rest when the limit
// is reached. The expression's own options must not matter.
//
// Input: one byte of limit, one byte of pattern length, the pattern, the text (UTF-8). A
// pattern with more than one quantifier is skipped: nested quantifiers make the expression
// engine, not the splitting, take the time.

#include <VStringHandler>

#include <QtCore/qregularexpression.h>
#include <QtCore/qstringlist.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

[[noreturn]] static void fail(const char *why, const QString &sep, const QString &text)
{
    fprintf(stderr, "perlSplit: %s (separator \"%s\", text \"%s\")\n", why,
            sep.toUtf8().constData(), text.toUtf8().constData());
    abort();
}

static void check(const QStringList &parts, const QStringList &full, int max, const QString &sep,
        const QString &text)
{
    for (const QString &p : parts) {
        if (p.isEmpty())
            fail("empty part", sep, text);
    }
    if (max > 0 && parts.size() > max)
        fail("more parts than the limit", sep, text);
    const bool limitReached = max > 0 && parts.size() == max && parts != full;
    const qsizetype same = limitReached ? parts.size() - 1 : parts.size();
    if (!limitReached && parts != full)
        fail("parts differ from the unlimited split", sep, text);
    for (qsizetype i = 0; i < same; ++i) {
        if (i >= full.size() || parts.at(i) != full.at(i))
            fail("part differs from the unlimited split", sep, text);
    }
    if (limitReached && !text.endsWith(parts.last()))
        fail("the last part is not the rest of the text", sep, text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int max = data[0] % 8;
    const size_t patternBytes = std::min<size_t>(data[1] % 17, size - 2);
    const QString pattern =
            QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(patternBytes));
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2 + patternBytes),
            qsizetype(size - 2 - patternBytes));

    // The text form, also with one character.
    if (!pattern.isEmpty()) {
        const QStringList full = text.split(pattern, Qt::SkipEmptyParts);
        check(VStringHandler::perlSplit(pattern, text, max), full, max, pattern, text);
        const QString one = pattern.left(1);
        check(VStringHandler::perlSplit(one.at(0), text, max), text.split(one, Qt::SkipEmptyParts),
                max, one, text);
    }

    int quantifiers = 0;
    for (QChar c : pattern)
        quantifiers += c == u'*' || c == u'+' || c == u'?' || c == u'{';
    if (quantifiers > 1)
        return 0;
    const QRegularExpression reference(pattern, QRegularExpression::UseUnicodePropertiesOption);
    if (!reference.isValid())
        return 0;
    const QRegularExpression given(pattern,
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption
                    | QRegularExpression::DotMatchesEverythingOption);
    check(VStringHandler::perlSplit(given, text, max), text.split(reference, Qt::SkipEmptyParts),
            max, pattern, text);
    return 0;
}
