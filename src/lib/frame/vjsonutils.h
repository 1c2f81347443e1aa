// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VJSONUTILS_H
#define VJSONUTILS_H

#include "tessel_export.h"

#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qstring.h>

/**
 * @namespace VJsonUtils
 * Reading translated values from JSON objects that hold a text under a key K and its
 * translations under K[ll_CC] and K[ll].
 *
 * The locale is the process's default QLocale at each call. Reentrant.
 */
namespace VJsonUtils {
/**
 * The value of @p key for the default locale: K[ll_CC] if present, else K[ll], else K, else
 * @p defaultValue. A present key wins whatever its value, null included.
 */
TESSEL_EXPORT QJsonValue readTranslatedValue(
        const QJsonObject &jo, const QString &key, const QJsonValue &defaultValue = QJsonValue());
/**
 * readTranslatedValue() as a string; a found value that is not a string gives @p defaultValue.
 */
TESSEL_EXPORT QString readTranslatedString(
        const QJsonObject &jo, const QString &key, const QString &defaultValue = QString());
/**
 * The best text of @p key for the default locale among those that are strings: K[ll_CC], else
 * K[ll], else K, skipping any that is missing or not a string (a translation given as a number
 * or null falls back to the untranslated text); @p defaultValue when none is a string. Plugin
 * metadata and VAboutPerson::fromJSON() read their texts this way.
 */
TESSEL_EXPORT QString readTranslatedText(
        const QJsonObject &jo, const QString &key, const QString &defaultValue = QString());
} // namespace VJsonUtils

#endif
