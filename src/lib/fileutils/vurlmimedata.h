// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VURLMIMEDATA_H
#define VURLMIMEDATA_H

#include "tessel_export.h"

#include <QtCore/qflags.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qurl.h>

QT_BEGIN_NAMESPACE
class QMimeData;
QT_END_NAMESPACE

/**
 * @namespace VUrlMimeData
 * Lists of URLs and a metadata map in QMimeData, for drag and drop and the clipboard.
 *
 * Two lists travel together: the primary URLs (any scheme) in "application/x-vorn4-urilist", and
 * their most local form in the standard "text/uri-list" that other programs read. The metadata
 * map goes into "application/x-vio-metadata".
 */
namespace VUrlMimeData {

/** Which of the two URL lists urlsFromMimeData() prefers. */
enum DecodeOption {
    PrimaryUrlsFirst = 0, ///< the primary list; "text/uri-list" only when that is empty
    LocalUrlsFirst = 1, ///< "text/uri-list"; the primary list only when that is empty
};
/** Combination of DecodeOption values. */
Q_DECLARE_FLAGS(DecodeOptions, DecodeOption)

/**
 * Writes @p localUrls as "text/uri-list" and @p urls as "application/x-vorn4-urilist" (each URL
 * fully encoded and followed by "\r\n") into @p mimeData. Does nothing when @p mimeData is null.
 *
 * In the primary list an empty URL is written as the line "//[empty]" and an invalid one as
 * "//[invalid]", so that every URL keeps its position; urlsFromMimeData() reads them back as an
 * empty and an invalid QUrl. "text/uri-list" has no form for either: inside this process
 * QMimeData keeps them, but the bytes other programs read leave them out.
 */
TESSEL_EXPORT void setUrls(
        const QList<QUrl> &urls, const QList<QUrl> &localUrls, QMimeData *mimeData);

/**
 * Writes @p metaData as "application/x-vio-metadata": key, "$@@$", value, "$@@$" for each entry
 * in key order, in UTF-8. Does nothing when @p mimeData is null. The format has no escape: an
 * entry whose key or value holds NUL or "$@@$", or ends with "$@@", would corrupt the entries
 * after it and is left out with a warning.
 */
TESSEL_EXPORT void setMetaData(const QMap<QString, QString> &metaData, QMimeData *mimeData);

/** The formats that can carry URLs: "application/x-vorn4-urilist", then "text/uri-list". */
TESSEL_EXPORT QStringList mimeDataTypes();

/**
 * The URLs in @p mimeData, from the list that @p decodeOptions prefers, or from the other one when
 * that is empty. Lines that are not valid URLs give invalid QUrl values. Comment lines of
 * "text/uri-list" (starting with "#", RFC 2483) are skipped. When @p metaData is not
 * null, the metadata entries found are inserted into it (it is not cleared first). An empty list
 * when @p mimeData is null or carries no URLs.
 */
TESSEL_EXPORT QList<QUrl> urlsFromMimeData(const QMimeData *mimeData,
        DecodeOptions decodeOptions = PrimaryUrlsFirst, QMap<QString, QString> *metaData = nullptr);

/** Always false: there is no desktop portal to export files to. @p mimeData is left unchanged. */
TESSEL_EXPORT bool exportUrlsToPortal(QMimeData *mimeData);

} // namespace VUrlMimeData

Q_DECLARE_OPERATORS_FOR_FLAGS(VUrlMimeData::DecodeOptions)

#endif
