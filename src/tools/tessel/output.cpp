// SPDX-License-Identifier: LGPL-2.1-or-later
#include "output.h"

#include "commands.h"

#include <QtCore/qcommandlineoption.h>
#include <QtCore/qjsondocument.h>

#include <cstdio>
#include <unistd.h>

namespace {

// The listed values all lie below 0x10000, so plainText() can test single UTF-16 units without
// first joining surrogate pairs.
bool needsEscape(char32_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) // C0, DEL, C1
            || c == 0x200e || c == 0x200f || c == 0x061c // directional marks
            || (c >= 0x202a && c <= 0x202e) // embeddings and overrides
            || (c >= 0x2066 && c <= 0x2069) // isolates
            || c == 0x2028 || c == 0x2029; // line and paragraph separators
}

void appendEscape(QString *out, char32_t c)
{
    switch (c) {
    // Doubling the backslash keeps the output unambiguous: a real newline shows as \n, while a
    // typed backslash and n show as \\n.
    case '\\':
        out->append(QLatin1String("\\\\"));
        return;
    case '\n':
        out->append(QLatin1String("\\n"));
        return;
    case '\r':
        out->append(QLatin1String("\\r"));
        return;
    case '\t':
        out->append(QLatin1String("\\t"));
        return;
    case 0x1b:
        out->append(QLatin1String("\\e"));
        return;
    default:
        break;
    }
    if (c < 0x100)
        out->append(QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0')));
    else
        out->append(QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')));
}

} // namespace

QString plainText(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Most text needs nothing: return it without copying.
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        // Stops at valid surrogate pairs too; telling them from lone halves is left to the second
        // loop.
        if (c == '\\' || needsEscape(c) || QChar::isSurrogate(c))
            break;
    }
    if (i == n)
        return text;
    // Keeps the part already checked, and the next loop goes on from the same index.
    QString out = text.left(i);
    out.reserve(n + 16);
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n
                && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out.append(text.at(i));
            // Steps over the low half, which would otherwise be taken for a lone one on the next
            // round.
            out.append(text.at(++i));
        } else if (QChar::isSurrogate(c)) {
            appendEscape(&out, c); // a lone half of a pair shows as what it is
        } else if (c == '\\' || needsEscape(c)) {
            appendEscape(&out, c);
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

// Items are escaped before joining, so the separator itself is written exactly as given.
QString plainList(const QStringList &list, const QString &separator)
{
    QStringList escaped;
    escaped.reserve(list.size());
    for (const QString &s : list)
        escaped << plainText(s);
    return escaped.join(separator);
}

void printJson(const QJsonObject &object)
{
    // The indented form already ends in a newline, so none is added.
    out() << QJsonDocument(object).toJson(QJsonDocument::Indented);
}

void printJson(const QJsonArray &array)
{
    out() << QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QJsonArray jsonStrings(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QCommandLineOption jsonOption()
{
    return QCommandLineOption(QStringLiteral("json"), QStringLiteral("Print JSON"));
}

bool colourOutput()
{
    return qEnvironmentVariableIsEmpty("NO_COLOR") && ::isatty(STDOUT_FILENO);
}

bool finishOutput()
{
    // Empties the stream into stdio before stdio is flushed; the other order would leave text
    // unchecked.
    out().flush();
    const bool streamOk = out().status() == QTextStream::Ok;
    // ferror() also reports a write that failed earlier, which a later flush with nothing to do
    // would not.
    const bool fileOk = std::fflush(stdout) == 0 && !std::ferror(stdout);
    return streamOk && fileOk;
}
