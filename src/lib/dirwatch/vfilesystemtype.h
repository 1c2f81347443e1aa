// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VFILESYSTEMTYPE_H
#define VFILESYSTEMTYPE_H

#include "tessel_export.h"

#include <QtCore/qobjectdefs.h>
#include <QtCore/qstring.h>

/**
 * @namespace VFileSystemType
 * Classifies paths by the file system they lie on.
 *
 * Prefixes configured in VNetworkMounts (SmbPaths, then NfsPaths) are answered without touching
 * the file system; every other path is classified by the kernel's file-system magic number.
 */
namespace VFileSystemType {
Q_NAMESPACE_EXPORT(TESSEL_EXPORT)

/** The classes of file systems that callers treat differently. */
enum Type {
    Unknown = 0, ///< the file system could not be determined (for example, a missing path)
    Nfs = 1, ///< NFS, including automounted NFS
    Smb = 2, ///< SMB, SMB2 or CIFS
    Fat = 3, ///< MS-DOS FAT
    Ramfs = 4, ///< ramfs
    Other = 5, ///< any other local file system (ext4, btrfs, tmpfs, ...)
    Ntfs = 6, ///< NTFS, with either of its drivers
    Exfat = 7, ///< exFAT
    Fuse = 8, ///< a FUSE file system
};
Q_ENUM_NS(Type)

/** The type of the file system that holds @p path; Unknown when it cannot be examined. */
TESSEL_EXPORT Type fileSystemType(const QString &path);

/** The translated display name of @p type ("NFS", "SMB", ...). */
TESSEL_EXPORT QString fileSystemName(Type type);
} // namespace VFileSystemType

#endif
