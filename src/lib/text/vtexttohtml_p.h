// SPDX-License-Identifier: LGPL-2.1-or-later
// Not API: internals of VTextToHTML, may change without notice.
#ifndef VTEXTTOHTML_P_H
#define VTEXTTOHTML_P_H

#include "vtesselglobal_p.h"

#include <QtCore/qstring.h>

namespace VTextToHTMLPrivate {
// Replaces the emoticons outside tags and links of HTML in place, as the HTML is written: each
// advance() takes the text up to a point after which nothing will change any more, so the
// replacement runs right behind the writer, over text that is still in the cache.
class TESSEL_AUTOTEST_EXPORT EmoticonPass
{
public:
    // Replaces what can be decided in data[0, n). With atEnd, n is the end of the text.
    void advance(QChar *data, qsizetype n, bool atEnd);
    // After advance(data, n, true): closes the gaps that replacements left; the new length.
    qsizetype finish(QChar *data, qsizetype n);
    bool replacedAny() const { return copied != 0; }
    qsizetype position() const { return pos; }

private:
    qsizetype written = 0; // end of the output, at or before copied
    qsizetype pos = 0;
    qsizetype copied = 0; // end of the last replacement
    bool inTag = false;
    bool inLink = false;
    bool ampersand = false;
    QChar previous = u' ';
};

// Replaces the emoticons outside tags and links of finished HTML, in place.
TESSEL_AUTOTEST_EXPORT QString replaceEmoticons(QString html);

// The length of the match of [+0](( |( ?[/-] ?)?)\(?\d+\)?+){6,30} anchored at the start of
// @p text, or -1. Equivalent to the regular expression (backtracking makes it take microseconds
// per number), computed in one pass.
TESSEL_AUTOTEST_EXPORT qsizetype phoneNumberLength(QStringView text);
} // namespace VTextToHTMLPrivate

#endif
