// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vjsonutils.h"

#include <QtCore/qlocale.h>

QJsonValue VJsonUtils::readTranslatedValue(
        const QJsonObject &jo, const QString &key, const QJsonValue &defaultValue)
{
    const QString fullTag = QLocale().name();
    auto it = jo.constFind(key + QLatin1Char('[') + fullTag + QLatin1Char(']'));
    if (it != jo.constEnd())
        return it.value();

    const QString languageTag = fullTag.section(QLatin1Char('_'), 0, 0);
    it = jo.constFind(key + QLatin1Char('[') + languageTag + QLatin1Char(']'));
    if (it != jo.constEnd())
        return it.value();

    it = jo.constFind(key);
    if (it != jo.constEnd())
        return it.value();
    return defaultValue;
}

QString VJsonUtils::readTranslatedString(
        const QJsonObject &jo, const QString &key, const QString &defaultValue)
{
    return readTranslatedValue(jo, key, QJsonValue(defaultValue)).toString(defaultValue);
}

QString VJsonUtils::readTranslatedText(
        const QJsonObject &jo, const QString &key, const QString &defaultValue)
{
    const QString fullTag = QLocale().name();
    const QString languageTag = fullTag.section(QLatin1Char('_'), 0, 0);
    const QString candidates[] = { key + QLatin1Char('[') + fullTag + QLatin1Char(']'),
        key + QLatin1Char('[') + languageTag + QLatin1Char(']'), key };
    for (const QString &candidate : candidates) {
        const QJsonValue value = jo.value(candidate);
        if (value.isString())
            return value.toString();
    }
    return defaultValue;
}
