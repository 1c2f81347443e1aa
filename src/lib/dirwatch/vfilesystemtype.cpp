// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vfilesystemtype.h"
#include "vnetworkmounts.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfile.h>

#include "tessel_config_p.h"

#if TESSEL_HAVE_STATFS
#include <sys/vfs.h>
#endif

#if TESSEL_HAVE_STATFS
namespace {

// Sorts a path into a small set of file-system classes and gives each class a translated name.
// Configured prefixes are consulted first, so a path under one gets its answer without a statfs
// call, which could block on an unresponsive server. Other paths go to the kernel, and the table
// here turns the reported number into a class; a number it does not list becomes Other, while
// Unknown is kept for a failed query.
VFileSystemType::Type typeForMagic(quint32 magic)
{
    switch (magic) {
    case 0x6969: // NFS
    case 0x0187: // automounter
    case 0x7D92B1A0:
        return VFileSystemType::Nfs;
    case 0x517B: // SMB
    case 0xFE534D42: // SMB2
    case 0xFF534D42: // CIFS
        return VFileSystemType::Smb;
    case 0x4D44:
        return VFileSystemType::Fat;
    case 0x858458F6:
        return VFileSystemType::Ramfs;
    case 0x5346544E: // the two NTFS drivers
    case 0x7366746E:
        return VFileSystemType::Ntfs;
    case 0x2011BAB0:
        return VFileSystemType::Exfat;
    case 0x65735546:
        return VFileSystemType::Fuse;
    default:
        return VFileSystemType::Other;
    }
}

} // namespace
#endif

VFileSystemType::Type VFileSystemType::fileSystemType(const QString &path)
{
    VNetworkMounts *mounts = VNetworkMounts::self();
    if (mounts->isSlowPath(path, VNetworkMounts::SmbPaths))
        return Smb;
    if (mounts->isSlowPath(path, VNetworkMounts::NfsPaths))
        return Nfs;

#if TESSEL_HAVE_STATFS
    struct statfs buf;
    if (::statfs(QFile::encodeName(path).constData(), &buf) != 0)
        return Unknown;
    // f_type is a signed word; the magic numbers are 32-bit patterns.
    return typeForMagic(static_cast<quint32>(buf.f_type));
#else
    return Unknown; // as when statfs() fails
#endif
}

QString VFileSystemType::fileSystemName(Type type)
{
    switch (type) {
    case Nfs:
        return QCoreApplication::translate("VFileSystemType", "NFS");
    case Smb:
        return QCoreApplication::translate("VFileSystemType", "SMB");
    case Fat:
        return QCoreApplication::translate("VFileSystemType", "FAT");
    case Ramfs:
        return QCoreApplication::translate("VFileSystemType", "RAMFS");
    case Other:
        return QCoreApplication::translate("VFileSystemType", "Other");
    case Ntfs:
        return QCoreApplication::translate("VFileSystemType", "NTFS");
    case Exfat:
        return QCoreApplication::translate("VFileSystemType", "ExFAT");
    case Fuse:
        return QCoreApplication::translate("VFileSystemType", "FUSE");
    case Unknown:
        break;
    }
    // Reached for Unknown and also for a value outside the enum, so the caller gets a printable
    // name either way.
    return QCoreApplication::translate("VFileSystemType", "Unknown");
}
