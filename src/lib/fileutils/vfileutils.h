// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VFILEUTILS_H
#define VFILEUTILS_H

#include "tessel_export.h"

#include <QtCore/qstringlist.h>
#include <QtCore/qurl.h>

/**
 * @namespace VFileUtils
 * File-name suggestions and collecting files by name from several directories.
 */
namespace VFileUtils {

/**
 * The next name in the " (n)" sequence: " (1)" goes before the extension (known two-part
 * suffixes such as tar.gz count as one), and an existing "(n)" in the name before its extension
 * becomes "(n+1)". The result always differs from @p oldName.
 */
TESSEL_EXPORT QString makeSuggestedName(const QString &oldName);

/**
 * A name from the sequence of makeSuggestedName() that is free in the local directory
 * @p baseURL: no file, directory or symbolic link (dangling ones included) has it. For a URL that
 * is not local the first suggestion is returned unchecked.
 *
 * Only the file-name part of @p oldName counts (what follows its last "/"), so the result is
 * always a plain name inside @p baseURL. For example "../../x.txt" gives "x (1).txt" and
 * "/etc/passwd" gives "passwd (1)".
 */
TESSEL_EXPORT QString suggestName(const QUrl &baseURL, const QString &oldName);

/**
 * Paths of the files in @p dirs (not recursive, hidden files skipped) whose names match
 * @p nameFilters, one path per file name: the first directory in which a name occurs wins.
 * Paths are in discovery order.
 */
TESSEL_EXPORT QStringList findAllUniqueFiles(
        const QStringList &dirs, const QStringList &nameFilters = QStringList());

} // namespace VFileUtils

#endif
