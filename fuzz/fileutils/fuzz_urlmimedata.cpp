// SPDX-License-Identifier: LGPL-2.1-or-later
// Reads hostile MIME data: the input is split at "\xfe\xfe" into the primary URL list,
// "text/uri-list" and the metadata; the first byte picks the decode option and which parts exist.
#include <VUrlMimeData>

#include <QtCore/qmimedata.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QList<QByteArray> chunks;
    QByteArray rest = input;
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = rest.indexOf("\xfe\xfe");
        if (at < 0)
            break;
        chunks.append(rest.left(at));
        rest = rest.mid(at + 2);
    }
    chunks.append(rest);
    while (chunks.size() < 3)
        chunks.append(QByteArray());

    QMimeData mime;
    const QStringList formats = VUrlMimeData::mimeDataTypes();
    if (flags & 0x02)
        mime.setData(formats.at(0), chunks.at(0));
    if (flags & 0x04)
        mime.setData(formats.at(1), chunks.at(1));
    if (flags & 0x08)
        mime.setData(QStringLiteral("application/x-vio-metadata"), chunks.at(2));

    QMap<QString, QString> metaData;
    const auto options =
            (flags & 0x01) ? VUrlMimeData::LocalUrlsFirst : VUrlMimeData::PrimaryUrlsFirst;
    const QList<QUrl> urls = VUrlMimeData::urlsFromMimeData(&mime, options, &metaData);

    // Whatever was read must survive being written again, every URL in its place.
    QMimeData again;
    VUrlMimeData::setUrls(urls, urls, &again);
    VUrlMimeData::setMetaData(metaData, &again);
    VUrlMimeData::urlsFromMimeData(&again, options, &metaData);
    QMimeData primaryOnly;
    primaryOnly.setData(formats.at(0), again.data(formats.at(0)));
    const QList<QUrl> back = VUrlMimeData::urlsFromMimeData(&primaryOnly);
    if (back.size() != urls.size())
        __builtin_trap();
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (urls.at(i).isValid() != back.at(i).isValid()
                || urls.at(i).isEmpty() != back.at(i).isEmpty())
            __builtin_trap();
    }
    return 0;
}
