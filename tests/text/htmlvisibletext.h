// SPDX-License-Identifier: LGPL-2.1-or-later
// Shared by the text-to-HTML test and fuzz target: whether HTML shows the text it was made from.
#ifndef HTMLVISIBLETEXT_H
#define HTMLVISIBLETEXT_H

#include <QtCore/qstring.h>

namespace HtmlVisibleText {

// An empty string when @p html, as written without emoticons and without kept whitespace, shows
// @p text: every character outside links exactly, a link's characters in order with only
// whitespace between them dropped (an enclosed URL may span line breaks), and every link
// leading where its text says. Otherwise what differs first.
inline QString mismatch(const QString &text, const QString &html)
{
    const qsizetype n = text.size();
    qsizetype i = 0; // in text
    bool inLink = false;
    QString target;
    QString linkText;
    auto where = [&](qsizetype h) {
        return QStringLiteral(" at text %1, HTML %2: %3").arg(i).arg(h).arg(html.mid(h, 40));
    };
    auto match = [&](QChar c, qsizetype h) -> QString {
        if (inLink && !linkText.isEmpty()) {
            while (i < n && text.at(i) != c && text.at(i).isSpace())
                ++i;
        }
        if (i >= n || text.at(i) != c)
            return QStringLiteral("shows '%1' instead of '%2'")
                           .arg(c)
                           .arg(i < n ? text.at(i) : QChar(u'$'))
                    + where(h);
        ++i;
        if (inLink)
            linkText += c;
        return QString();
    };
    static const QLatin1String entities[][2] = {
        { QLatin1String("&lt;"), QLatin1String("<") },
        { QLatin1String("&gt;"), QLatin1String(">") },
        { QLatin1String("&amp;"), QLatin1String("&") },
        { QLatin1String("&quot;"), QLatin1String("\"") },
    };
    auto unescape = [](QString s) {
        s.replace(QLatin1String("&lt;"), QLatin1String("<"));
        s.replace(QLatin1String("&gt;"), QLatin1String(">"));
        s.replace(QLatin1String("&quot;"), QLatin1String("\""));
        s.replace(QLatin1String("&amp;"), QLatin1String("&"));
        return s;
    };
    const QStringView hv(html);
    qsizetype h = 0;
    while (h < hv.size()) {
        const QStringView rest = hv.sliced(h);
        if (rest.startsWith(u'<')) {
            if (rest.startsWith(QLatin1String("<br />\n"))) {
                if (i >= n || text.at(i) != u'\n')
                    return QStringLiteral("line break too many") + where(h);
                ++i;
                h += 7;
                continue;
            }
            const qsizetype close = rest.indexOf(u'>');
            if (close < 0)
                return QStringLiteral("unterminated tag") + where(h);
            const QStringView tag = rest.first(close + 1);
            h += close + 1;
            if (tag.startsWith(QLatin1String("<a href=\""))) {
                if (inLink)
                    return QStringLiteral("nested link") + where(h);
                inLink = true;
                target = unescape(tag.sliced(9, tag.size() - 11).toString());
                linkText.clear();
            } else if (tag == QLatin1String("</a>")) {
                if (!inLink)
                    return QStringLiteral("unopened link") + where(h);
                inLink = false;
                QString expected;
                if (target.startsWith(QLatin1String("mailto:"))
                        && !linkText.startsWith(QLatin1String("mailto:"))) {
                    expected = QLatin1String("mailto:") + linkText;
                } else if (target.startsWith(QLatin1String("tel:"))
                        && !linkText.startsWith(QLatin1String("tel:"))) {
                    expected = QLatin1String("tel:");
                    for (const QChar c : linkText) {
                        if (c.isDigit() || c == u'+')
                            expected += c;
                    }
                } else if (linkText.startsWith(QLatin1String("www."))) {
                    expected = QLatin1String("http://") + linkText;
                } else if (linkText.startsWith(QLatin1String("ftp."))) {
                    expected = QLatin1String("ftp://") + linkText;
                } else {
                    expected = linkText;
                }
                if (target != expected)
                    return QStringLiteral("link to \"%1\" shows \"%2\"").arg(target, linkText)
                            + where(h);
            }
            // <b>, <i>, <u>, <s> and their ends show nothing.
            continue;
        }
        if (rest.startsWith(u'&')) {
            bool known = false;
            for (const auto &e : entities) {
                if (rest.startsWith(e[0])) {
                    if (QString err = match(QChar(e[1][0]), h); !err.isEmpty())
                        return err;
                    h += e[0].size();
                    known = true;
                    break;
                }
            }
            if (!known)
                return QStringLiteral("unknown entity") + where(h);
            continue;
        }
        if (QString err = match(rest.front(), h); !err.isEmpty())
            return err;
        ++h;
    }
    if (inLink)
        return QStringLiteral("unclosed link");
    if (i != n)
        return QStringLiteral("text lost from %1: %2").arg(i).arg(text.mid(i, 40));
    return QString();
}

} // namespace HtmlVisibleText

#endif
