// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vurlmimedata.h"

#include "private/vtesselglobal_p.h"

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

// An empty or invalid URL encodes to nothing, and a blank line is skipped: such URLs are written
// as these lines instead, which keep their place. Both are invalid URLs to any reader (the host
// is neither an IPv6 address nor a future form), so readers that do not know them keep the
// count too.
const QByteArray emptyUrlLine("//[empty]");
const QByteArray invalidUrlLine("//[invalid]");

QList<QUrl> primaryUrls(const QMimeData *mimeData)
{
    QList<QUrl> urls;
    const QByteArray data = mimeData->data(primaryFormat());
    for (const QByteArray &line : data.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed == emptyUrlLine)
            urls.append(QUrl());
        else
            urls.append(QUrl::fromEncoded(trimmed, QUrl::TolerantMode));
    }
    return urls;
}

// RFC 2483: a line of "text/uri-list" that starts with "#" is a comment. QMimeData reads it as a
// URL made of a fragment alone, which no list of this kind can mean.
QList<QUrl> localUrls(const QMimeData *mimeData)
{
    QList<QUrl> urls = mimeData->urls();
    urls.removeIf([](const QUrl &url) { return url.isValid() && url.toEncoded().startsWith('#'); });
    return urls;
}

// A key or value that the format cannot carry: a NUL ends the data, and a separator inside it, or
// a "$@@" right before the one that follows it, splits it in the wrong place.
bool isCarried(const QString &text)
{
    return !text.contains(QChar(0)) && !text.contains(separator)
            && !text.endsWith(QLatin1String("$@@"));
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
        data += url.isEmpty()   ? emptyUrlLine
                : url.isValid() ? url.toEncoded(QUrl::FullyEncoded)
                                : invalidUrlLine;
        data += "\r\n";
    }
    mimeData->setData(primaryFormat(), data);
}

void VUrlMimeData::setMetaData(const QMap<QString, QString> &metaData, QMimeData *mimeData)
{
    if (!mimeData)
        return;
    QString text;
    for (auto it = metaData.cbegin(); it != metaData.cend(); ++it) {
        if (!isCarried(it.key()) || !isCarried(it.value())) {
            qCWarning(lcTessel) << "VUrlMimeData::setMetaData: leaving out the entry" << it.key()
                                << "(a NUL, \"$@@$\" or a final \"$@@\" in its key or value)";
            continue;
        }
        text += it.key() + separator + it.value() + separator;
    }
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
    if (decodeOptions.testFlag(LocalUrlsFirst)) {
        urls = localUrls(mimeData);
        if (urls.isEmpty())
            urls = primaryUrls(mimeData);
    } else {
        urls = primaryUrls(mimeData);
        if (urls.isEmpty())
            urls = localUrls(mimeData);
    }

    if (metaData) {
        QByteArray data = mimeData->data(metaDataFormat());
        if (!data.isEmpty()) {
            const qsizetype zero = data.indexOf('\0');
            if (zero >= 0)
                data.truncate(zero);
            QString text = QString::fromUtf8(data);
            text.chop(separator.size());
            const QStringList parts = text.split(separator);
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
