// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VBACKUP_H
#define VBACKUP_H

#include "tessel_export.h"

#include <QtCore/qstring.h>

/**
 * @namespace VBackup
 * Backup copies of a file, made before the caller overwrites it.
 *
 * Neither function ever touches @p filename itself, and an existing backup is only replaced once
 * the new copy has been written completely: when the copy fails, the old backups stay as they
 * were and the function returns false.
 */
namespace VBackup {

/**
 * Copies @p filename to one backup file.
 *
 * The backup is @p filename + @p backupExtension, or, when @p backupDir is not empty, the file
 * name of @p filename + @p backupExtension inside @p backupDir. An existing backup is replaced
 * atomically; a symbolic link at the backup name is replaced, never written through. Returns true
 * when the backup was written; false when the copy failed or the backup name would be
 * @p filename itself.
 */
TESSEL_EXPORT bool simpleBackupFile(const QString &filename, const QString &backupDir = QString(),
        const QString &backupExtension = QStringLiteral("~"));

/**
 * Copies @p filename to the newest file of a numbered backup series.
 *
 * Backup number n is @p filename + "." + n + @p backupExtension (inside @p backupDir when that is
 * not empty). Existing numbers are shifted up by one and number 1 receives the copy; numbers from
 * @p maxBackups on are removed, so at most @p maxBackups backups remain (with 0, only number 1).
 * Only names of exactly that form belong to the series. A symbolic link with such a name is
 * shifted and removed like a backup, as a link: what it points to is never opened, written or
 * removed. Returns true when number 1 was written; when the copy cannot be made, nothing in the
 * series is renamed or removed.
 */
TESSEL_EXPORT bool numberedBackupFile(const QString &filename, const QString &backupDir = QString(),
        const QString &backupExtension = QStringLiteral("~"), unsigned int maxBackups = 10);

} // namespace VBackup

#endif
