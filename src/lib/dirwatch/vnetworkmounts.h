// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VNETWORKMOUNTS_H
#define VNETWORKMOUNTS_H

#include "tessel_export.h"

#include <QtCore/qobject.h>
#include <QtCore/qstringlist.h>

#include <memory>

class VNetworkMountsPrivate;

/**
 * @class VNetworkMounts vnetworkmounts.h <VNetworkMounts>
 * The process-wide settings that mark path prefixes as network mounts (NFS, SMB) or as symbolic
 * links to them, with switches that let file-handling code skip expensive work on such paths.
 *
 * The settings live in the INI file "network_mounts" in the user's configuration directory. Every
 * stored prefix ends with "/", so a prefix matches the directory itself and everything below it.
 * Changes made through the setters are written when the settings sync (at the latest on sync()
 * or at exit); changes by other processes are seen after sync().
 *
 * The object, its settings and the canonical-path cache may be used from any thread.
 *
 * @sa VDirWatch, VFileSystemType
 */
class TESSEL_EXPORT VNetworkMounts : public QObject
{
    Q_OBJECT

public:
    /** Switches for callers; each is also the name of its configuration key. */
    enum VNetworkMountOption {
        LowSideEffectsOptimizations = 0, ///< optimisations with hardly visible effects
        MediumSideEffectsOptimizations = 1, ///< optimisations with some visible effects
        StrongSideEffectsOptimizations = 2, ///< optimisations with clearly visible effects
        VDirWatchDontAddWatches = 3, ///< VDirWatch does not watch such paths at all
        SymlinkPathsUseCache = 4, ///< canonicalSymlinkPath() caches its answers
    };
    Q_ENUM(VNetworkMountOption)

    /** The path lists; each is also the name of its configuration key. */
    enum VNetworkMountsType {
        NfsPaths = 0, ///< prefixes of NFS mounts
        SmbPaths = 1, ///< prefixes of SMB mounts
        SymlinkDirectory = 2, ///< directories whose children may link to network mounts
        SymlinkToNetworkMount = 3, ///< paths that are symbolic links to network mounts
        Any = 4, ///< in queries: all four lists, in the order above
    };
    Q_ENUM(VNetworkMountsType)

    /** The process-wide instance, created on first use and destroyed at exit. */
    static VNetworkMounts *self();

    ~VNetworkMounts() override;

    /** Whether optimisations are enabled at all ("EnableOptimizations", default false). */
    bool isEnabled() const;
    /** Sets the master switch of isOptionEnabledForPath(). */
    void setEnabled(bool value);

    /** The stored value of @p option, or @p defaultValue when it is not stored. */
    bool isOptionEnabled(VNetworkMountOption option, bool defaultValue = true) const;
    /** Stores @p value for @p option. */
    void setOption(VNetworkMountOption option, bool value);

    /** The prefixes stored for @p type; for Any, all four lists concatenated. */
    QStringList paths(VNetworkMountsType type = Any) const;
    /** Replaces the list of @p type; a "/" is appended to every non-empty path lacking one. */
    void setPaths(const QStringList &paths, VNetworkMountsType type);
    /** Appends @p path (with a trailing "/") to the list of @p type; duplicates are kept. */
    void addPath(const QString &path, VNetworkMountsType type);

    /** Whether @p path is equal to or below a prefix of the list of @p type. */
    bool isSlowPath(const QString &path, VNetworkMountsType type = Any);
    /**
     * True when optimisations are enabled, @p path lies below any configured prefix and
     * @p option is not switched off (options default to on).
     */
    bool isOptionEnabledForPath(const QString &path, VNetworkMountOption option);

    /**
     * @p path with a configured symbolic link it passes through (a SymlinkToNetworkMount path, or
     * a direct child of a SymlinkDirectory) replaced by the link's target. Answers are cached
     * per path while SymlinkPathsUseCache is on; the cache is kept until clearCache().
     */
    QString canonicalSymlinkPath(const QString &path);
    /** Empties the cache of canonicalSymlinkPath(). */
    void clearCache();

    /** Writes pending changes to the file and rereads changes made by other processes. */
    void sync();

private:
    VNetworkMounts();
    Q_DISABLE_COPY(VNetworkMounts)
    const std::unique_ptr<VNetworkMountsPrivate> d;
};

#endif
