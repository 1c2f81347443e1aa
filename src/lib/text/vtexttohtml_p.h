// Not API: internals of VTextToHTML, may change without notice.
#ifndef VTEXTTOHTML_P_H
#define VTEXTTOHTML_P_H

#include "vtesselglobal_p.h"

#include <QtCore/qstring.h>

namespace VTextToHTMLPrivate {
// Replaces the emoticons outside tags and links of finished HTML, in place.
QString replaceEmoticons(QString html);

// The length of the match of [+0](( |( ?[/-] ?)?)\(?\d+\)?+){6,30} anchored at the start of
// @p text, or -1. Equivalent to the regular expression (backtracking makes it take microseconds
// per number), computed in one pass.
TESSEL_AUTOTEST_EXPORT qsizetype phoneNumberLength(QStringView text);
} // namespace VTextToHTMLPrivate

#endif
