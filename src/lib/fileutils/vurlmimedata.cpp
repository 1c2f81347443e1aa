// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vurlmimedata.h"

#include <QtCore/qmimedata.h>

namespace {

QString primaryFormat()
{
    return QStringLiteral("application/x-vorn4-urilist");
}

QString metaDataFormat()
{
    return QStringLiteral("application/x-vio-metadata");
}

const QLatin1String separator("$@@$");

// A missing format gives empty data, which splits into a single empty piece, so the result is then
// an empty list and the caller can turn to the other format.
QList<QUrl> primaryUrls(const QMimeData *mimeData)
{
    QList<QUrl> urls;
    const QByteArray data = mimeData->data(primaryFormat());
    for (const QByteArray &line : data.split('\n')) {
        // Splitting at "\n" leaves the "\r" of each line end behind, and an empty piece after the
        // last one. Trimming removes the first and lets the check below drop the second.
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            urls.append(QUrl::fromEncoded(trimmed, QUrl::TolerantMode));
    }
    return urls;
}

} // namespace

void VUrlMimeData::setUrls(
        const QList<QUrl> &urls, const QList<QUrl> &localUrls, QMimeData *mimeData)
{
    if (!mimeData)
        return;
    mimeData->setUrls(localUrls);
    QByteArray data;
    for (const QUrl &url : urls) {
        data += url.toEncoded(QUrl::FullyEncoded);
        data += "\r\n";
    }
    mimeData->setData(primaryFormat(), data);
}

void VUrlMimeData::setMetaData(const QMap<QString, QString> &metaData, QMimeData *mimeData)
{
    if (!mimeData)
        return;
    QString text;
    for (auto it = metaData.cbegin(); it != metaData.cend(); ++it)
        text += it.key() + separator + it.value() + separator;
    mimeData->setData(metaDataFormat(), text.toUtf8());
}

QStringList VUrlMimeData::mimeDataTypes()
{
    return { primaryFormat(), QStringLiteral("text/uri-list") };
}

QList<QUrl> VUrlMimeData::urlsFromMimeData(
        const QMimeData *mimeData, DecodeOptions decodeOptions, QMap<QString, QString> *metaData)
{
    if (!mimeData)
        return {};
    QList<QUrl> urls;
    // PrimaryUrlsFirst is 0 and has no bit to test, so the absence of LocalUrlsFirst is what
    // selects the primary list.
    if (decodeOptions.testFlag(LocalUrlsFirst)) {
        urls = mimeData->urls();
        if (urls.isEmpty())
            urls = primaryUrls(mimeData);
    } else {
        urls = primaryUrls(mimeData);
        if (urls.isEmpty())
            urls = mimeData->urls();
    }

    if (metaData) {
        QByteArray data = mimeData->data(metaDataFormat());
        if (!data.isEmpty()) {
            // Anything from the first zero byte on is dropped. This has to precede the chop below,
            // which would otherwise cut characters after the text instead of its last separator.
            const qsizetype zero = data.indexOf('\0');
            if (zero >= 0)
                data.truncate(zero);
            QString text = QString::fromUtf8(data);
            // setMetaData() also ends the last value with a separator. Without it, "a$@@$1$@@$"
            // becomes "a$@@$1" and splits into "a" and "1".
            text.chop(separator.size());
            const QStringList parts = text.split(separator);
            // Parts are taken in pairs, so a last key without a value is ignored. A key that the
            // caller's map already holds gets the new value.
            for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
                metaData->insert(parts.at(i), parts.at(i + 1));
        }
    }
    return urls;
}

bool VUrlMimeData::exportUrlsToPortal(QMimeData *mimeData)
{
    Q_UNUSED(mimeData);
    return false;
}
