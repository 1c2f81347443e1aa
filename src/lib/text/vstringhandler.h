// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VSTRINGHANDLER_H
#define VSTRINGHANDLER_H

#include "tessel_export.h"

#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qstringview.h>

class QRegularExpression;

/**
 * @namespace VStringHandler
 * Stateless helpers on strings that user interfaces need again and again.
 *
 * Lengths are counted in UTF-16 code units unless a function says otherwise. All functions are
 * reentrant.
 */
namespace VStringHandler {
/**
 * Capitalises the first code unit of every word of @p text. Words are separated by the space
 * character only (a tab does not start a word); leading, trailing and repeated spaces are kept.
 */
TESSEL_EXPORT QString capwords(const QString &text);
/** Capitalises the first code unit of every element of @p list; the rest is left as it is. */
TESSEL_EXPORT QStringList capwords(const QStringList &list);

/**
 * Shortens @p str from the left: when it is longer than @p maxlen, returns "..." followed by its
 * last @p maxlen - 3 code units (all of it when @p maxlen is below 3).
 */
TESSEL_EXPORT QString lsqueeze(const QString &str, int maxlen);
/**
 * Shortens @p str in the middle: when it is longer than @p maxlen and @p maxlen is above 3,
 * keeps (@p maxlen - 3) / 2 code units on each side of "...". Otherwise returns @p str.
 */
TESSEL_EXPORT QString csqueeze(const QString &str, int maxlen);
/**
 * Shortens @p str from the right: when it is longer than @p maxlen, returns its first
 * @p maxlen - 3 code units followed by "..." (all of it when @p maxlen is below 3).
 */
TESSEL_EXPORT QString rsqueeze(const QString &str, int maxlen);

/**
 * Splits @p str at every occurrence of @p sep, dropping empty parts. A @p max of 0 means no
 * limit; otherwise at most @p max parts are returned, the last holding the unsplit rest (so a
 * @p max below 2 returns the non-empty @p str whole). An empty @p sep returns the non-empty
 * @p str as its only part.
 */
TESSEL_EXPORT QStringList perlSplit(QStringView sep, QStringView str, int max = 0);
/** Same as the QStringView form. */
TESSEL_EXPORT QStringList perlSplit(const QString &sep, const QString &str, int max = 0);
/** Same as the QStringView form with a one-character separator. */
TESSEL_EXPORT QStringList perlSplit(const QChar &sep, const QString &str, int max = 0);
/**
 * Splits @p str at every match of @p sep, with the rules of the text form. The expression is
 * matched with exactly QRegularExpression::UseUnicodePropertiesOption: its own options,
 * case-insensitivity included, are ignored.
 */
TESSEL_EXPORT QStringList perlSplit(const QRegularExpression &sep, const QString &str, int max = 0);

/**
 * Turns URLs with the schemes fish, ftp, http and https into HTML links; of a bare "www." only
 * those four characters are linked. @p text is not HTML-escaped: pass HTML, not plain text.
 */
TESSEL_EXPORT QString tagUrls(const QString &text);

/**
 * A reversible scrambling (not encryption) for texts that should not be readable at a glance.
 * Code units up to U+0021 are kept; every other unit c becomes (0x1001F - c) modulo 0x10000.
 * Applying obscure() twice gives the input back, except for the non-characters U+FFFE and
 * U+FFFF, whose images fall into the kept range.
 */
TESSEL_EXPORT QString obscure(const QString &str);

/**
 * Inserts zero-width spaces (U+200B) and word joiners (U+2060) so that a text without natural
 * break points, such as a long identifier, can be wrapped. No character is removed.
 */
TESSEL_EXPORT QString preProcessWrap(const QString &text);

/**
 * The display length of @p text in columns: code points of the Han, Hangul, Hiragana, Katakana
 * and Yi scripts count 2, every other code point 1.
 */
TESSEL_EXPORT int logicalLength(const QString &text);
} // namespace VStringHandler

#endif
