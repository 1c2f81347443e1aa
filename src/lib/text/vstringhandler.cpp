// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vstringhandler.h"

#include <QtCore/qregularexpression.h>

// Copies the list first, so the caller's strings stay as they are. Empty elements are skipped
// because they have no first character to read, and they keep their place in the result.
QStringList VStringHandler::capwords(const QStringList &list)
{
    QStringList result = list;
    for (QString &word : result) {
        if (!word.isEmpty())
            word[0] = word.at(0).toUpper();
    }
    return result;
}

// Works on the trimmed text and then puts the result back between the original outer whitespace.
QString VStringHandler::capwords(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString stripped = text.trimmed();
    if (stripped.isEmpty())
        return text;
    // split() keeps empty parts, so "a  b" becomes "a", "", "b" and join() restores both spaces.
    const QString words = capwords(stripped.split(QLatin1Char(' '))).join(QLatin1Char(' '));
    QString result = text;
    // The trimmed text spans everything from the first to the last non-space character, so it
    // occurs exactly once here and the replacement cannot hit a second place.
    result.replace(stripped, words);
    return result;
}

QString VStringHandler::lsqueeze(const QString &str, int maxlen)
{
    if (str.size() <= maxlen)
        return str;
    // In 64 bits: a limit near INT_MIN must not overflow.
    const qsizetype part = qsizetype(maxlen) - 3;
    return QStringLiteral("...") + (part < 0 ? str : str.right(part));
}

QString VStringHandler::csqueeze(const QString &str, int maxlen)
{
    if (str.size() <= maxlen || maxlen <= 3)
        return str;
    // Integer division can leave the result one short of the limit: maxlen 10 gives 3 + 3 + 3 = 9.
    const int part = (maxlen - 3) / 2;
    return str.left(part) + QStringLiteral("...") + str.right(part);
}

QString VStringHandler::rsqueeze(const QString &str, int maxlen)
{
    if (str.size() <= maxlen)
        return str;
    const qsizetype part = qsizetype(maxlen) - 3;
    return (part < 0 ? str : str.left(part)) + QStringLiteral("...");
}

QStringList VStringHandler::perlSplit(QStringView sep, QStringView str, int max)
{
    QStringList list;
    // An empty separator matches everywhere without advancing.
    if (sep.isEmpty()) {
        if (!str.isEmpty())
            list.append(str.toString());
        return list;
    }
    // A negative limit also counts as limited; the loop below then never runs and the text comes
    // back whole.
    const bool limited = max != 0;
    qsizetype searchStart = 0;
    qsizetype tokenStart = str.indexOf(sep, searchStart);
    // Only stored parts count, so dropped empty ones do not use up the limit. Splitting "a,,b,c"
    // at "," with max 2 stores "a", stops, and returns ",b,c" as the rest, leading separator
    // included.
    while (tokenStart >= 0 && (!limited || list.size() < max - 1)) {
        const QStringView token = str.sliced(searchStart, tokenStart - searchStart);
        if (!token.isEmpty())
            list.append(token.toString());
        searchStart = tokenStart + sep.size();
        tokenStart = str.indexOf(sep, searchStart);
    }
    const QStringView rest = str.sliced(searchStart);
    if (!rest.isEmpty())
        list.append(rest.toString());
    return list;
}

QStringList VStringHandler::perlSplit(const QString &sep, const QString &str, int max)
{
    return perlSplit(QStringView(sep), QStringView(str), max);
}

QStringList VStringHandler::perlSplit(const QChar &sep, const QString &str, int max)
{
    // The view points at the caller's character, which outlives this call.
    return perlSplit(QStringView(&sep, 1), QStringView(str), max);
}

QStringList VStringHandler::perlSplit(const QRegularExpression &sep, const QString &str, int max)
{
    QStringList list;
    if (str.isEmpty())
        return list;
    // A copy, because the options are replaced and the caller's expression is const.
    QRegularExpression separator(sep);
    separator.setPatternOptions(QRegularExpression::UseUnicodePropertiesOption);
    const bool limited = max != 0;
    qsizetype start = 0;
    QRegularExpressionMatchIterator it = separator.globalMatch(str);
    while (it.hasNext() && (!limited || list.size() < max - 1)) {
        const QRegularExpressionMatch m = it.next();
        const QStringView chunk = QStringView(str).sliced(start, m.capturedStart() - start);
        if (!chunk.isEmpty())
            list.append(chunk.toString());
        // After an empty match this equals the match start, so an expression that matches nothing
        // but empty text splits "abc" into "a", "b" and "c".
        start = m.capturedEnd();
    }
    const QStringView rest = QStringView(str).sliced(start);
    if (!rest.isEmpty())
        list.append(rest.toString());
    return list;
}

QString VStringHandler::tagUrls(const QString &text)
{
    // Static, so the expression is compiled once. The outermost parentheses are group 1, which
    // supplies both the link target and its text; adding a group before them would shift that
    // number.
    static const QRegularExpression urlEx(
            QStringLiteral(R"((www\.(?!\.)|(fish|ftp|http|https)://[\d\w./,:_~?=&;#@\-+%$()]+))"),
            QRegularExpression::UseUnicodePropertiesOption);
    QString result = text;
    result.replace(urlEx, QStringLiteral(R"(<a href="\1">\1</a>)"));
    return result;
}

QString VStringHandler::obscure(const QString &str)
{
    // Above 0x10000 so that the mapping is its own inverse modulo 0x10000.
    constexpr uint key = 0x1001F;
    QString result(str.size(), Qt::Uninitialized);
    const QChar *in = str.constData();
    QChar *out = result.data();
    for (qsizetype i = 0; i < str.size(); ++i) {
        const uint c = in[i].unicode();
        // Here c is at least 0x22, so the difference stays between 0x20 and 0xFFFD. "A" (0x41)
        // becomes 0xFFDE, and 0x1001F - 0xFFDE is 0x41 again.
        out[i] = c <= 0x21 ? in[i] : QChar(char16_t((key - c) & 0xFFFF));
    }
    return result;
}

static bool isOpeningBracket(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{');
}

static bool isClosingBracket(QChar c)
{
    return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}');
}

QString VStringHandler::preProcessWrap(const QString &text)
{
    const QChar zwsp(0x200B);
    const QChar wordJoiner(0x2060);
    const QChar apostrophe = QLatin1Char('\'');

    // Any whitespace in the text turns off the camel-case breaks for all of it; breaks at brackets
    // and punctuation remain.
    bool containsSpace = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            containsSpace = true;
            break;
        }
    }

    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const bool isLast = i == n - 1;
        // A break just written counts as a space, so ")(" gets one zero-width space between its
        // brackets, not two. The start of the text counts as well, so nothing is inserted before
        // the first character.
        const bool prevIsSpace =
                i == 0 || text.at(i - 1).isSpace() || (!result.isEmpty() && result.back() == zwsp);
        // The end counts as a space, so no break is added after the last character.
        const bool nextIsSpace = isLast || text.at(i + 1).isSpace();
        const bool nextIsUpper = !isLast && text.at(i + 1).isUpper();
        const bool opening = isOpeningBracket(c);

        // A bracket may move to the next line together with what it opens, while an apostrophe is
        // tied to the letter before it, as in "don't".
        if (opening && !prevIsSpace)
            result += zwsp;
        else if (c == apostrophe && !prevIsSpace)
            result += wordJoiner;

        result += c;

        // "fooBar" can break before "B", but "HTTPServer" only where a lower-case letter meets a
        // capital, so not at all.
        const bool camelBreak = !containsSpace && c.isLower() && nextIsUpper;
        const bool punctBreak = c != apostrophe && !opening
                && (isClosingBracket(c) || c.isPunct() || c.isSymbol()) && !nextIsSpace;
        if (camelBreak || punctBreak)
            result += zwsp;
    }
    return result;
}

int VStringHandler::logicalLength(const QString &text)
{
    int length = 0;
    // Decoding to code points first makes a surrogate pair one entry, so a Han character outside
    // the basic plane counts 2, not 4.
    const QList<uint> ucs4 = text.toUcs4();
    for (const uint c : ucs4) {
        // The script decides, not the glyph width: full-width Latin letters belong to the Latin
        // script and count 1.
        switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hangul:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Yi:
            length += 2;
            break;
        default:
            length += (c >= 0xD800 && c <= 0xDBFF) ? 2 : 1;
            break;
        }
    }
    return length;
}
