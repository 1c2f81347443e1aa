// Not API: internals of VTextToHTML, may change without notice.
#ifndef VTEXTTOHTML_P_H
#define VTEXTTOHTML_P_H

#include <QtCore/qstring.h>

namespace VTextToHTMLPrivate {
// Replaces the emoticons outside tags and links of finished HTML; returns @p html itself when
// nothing was replaced.
QString replaceEmoticons(const QString &html);
} // namespace VTextToHTMLPrivate

#endif
