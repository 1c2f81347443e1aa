// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VTEXTTOHTML_H
#define VTEXTTOHTML_H

#include "tessel_export.h"

#include <QtCore/qflags.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qstring.h>

/**
 * @namespace VTextToHTML
 * Conversion of plain text into an HTML fragment for display.
 *
 * The output is safe to show whatever the input: every character of the input that means
 * something in HTML is escaped, and the only markup in the output is what the conversion adds
 * itself (links, line breaks and, on request, emphasis).
 */
namespace VTextToHTML {
Q_NAMESPACE_EXPORT(TESSEL_EXPORT)

/** What convertToHtml() does besides escaping and turning line feeds into "<br />". */
enum Option {
    /** Runs of spaces, a space at the start or end of a line, and tabs become "&nbsp;". */
    PreserveWhitespace = 0x02,
    /** Emoticons such as ":-)" outside links become emoji. */
    ReplaceEmoticons = 0x04,
    /** No URL, e-mail or phone-number links. */
    NoLinks = 0x08,
    /** *bold*, /italic/, _underline_ and -strike- are rendered, the markers kept visible. */
    HighlightMarkup = 0x10,
    /** Phone numbers starting with "+" or "0" become "tel:" links (not with NoLinks). */
    LinkPhoneNumbers = 0x20,
};
/** A combination of Option values. */
Q_DECLARE_FLAGS(Options, Option)
Q_FLAG_NS(Options)

/**
 * Converts @p plainText into HTML according to @p flags.
 *
 * URLs longer than @p maxUrlLen and e-mail addresses longer than @p maxAddressLen characters
 * stay plain (escaped) text. A URL that ends in a double quote followed by ">" makes the whole
 * result the escaped input, without links, line breaks or emoticons.
 *
 * A URL right after "<", ">", "[" or a double quote may span spaces and line breaks (which are
 * dropped from the link) only when the matching closing character (">", "<", "]", the double
 * quote) follows within @p maxUrlLen characters; otherwise it ends at the first whitespace like
 * any other URL. Whitespace read after the URL's last character stays in the text. A prefix with
 * nothing after it once trailing punctuation is trimmed ("www.", "http://?") is not linked.
 * U+0000 is replaced by U+FFFD, the replacement character.
 *
 * "<" always ends a URL. Trailing ".,:!?>" and their full-width forms (and "、", "。") are
 * trimmed from a URL, and so is a trailing closing bracket unless it closes an opening one of
 * its kind inside the URL: "()", "[]", "{}", and the full-width "（）", "【】", "『』", "「」",
 * "《》", "〈〉". Characters are tested as code points, so letters and symbols outside the BMP
 * belong to URLs and addresses as others do. The local part of an e-mail address, like its
 * domain, takes letters and digits of any script.
 */
TESSEL_EXPORT QString convertToHtml(const QString &plainText, const Options &flags = {},
        int maxUrlLen = 4096, int maxAddressLen = 255);
} // namespace VTextToHTML

Q_DECLARE_OPERATORS_FOR_FLAGS(VTextToHTML::Options)

#endif
