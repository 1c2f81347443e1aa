// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VMEMORYINFO_H
#define VMEMORYINFO_H

#include "tessel_export.h"

#include <QtCore/qobjectdefs.h>
#include <QtCore/qshareddata.h>

class VMemoryInfoPrivate;

/**
 * @class VMemoryInfo vmemoryinfo.h <VMemoryInfo>
 * A snapshot of the system's memory figures, in bytes, taken from /proc/meminfo when the
 * object is constructed. An implicitly shared value; construct a new object for new figures.
 *
 * When the file is missing or does not hold every expected figure, all figures are 0 and
 * isNull() is true.
 *
 * @sa VOSRelease
 */
class TESSEL_EXPORT VMemoryInfo
{
    Q_GADGET
    Q_PROPERTY(quint64 totalPhysical READ totalPhysical CONSTANT) ///< what totalPhysical() returns
    Q_PROPERTY(quint64 freePhysical READ freePhysical CONSTANT) ///< what freePhysical() returns
    Q_PROPERTY(quint64 availablePhysical READ availablePhysical CONSTANT) ///< what availablePhysical() returns
    Q_PROPERTY(quint64 cached READ cached CONSTANT) ///< what cached() returns
    Q_PROPERTY(quint64 buffers READ buffers CONSTANT) ///< what buffers() returns
    Q_PROPERTY(quint64 totalSwapFile READ totalSwapFile CONSTANT) ///< what totalSwapFile() returns
    Q_PROPERTY(quint64 freeSwapFile READ freeSwapFile CONSTANT) ///< what freeSwapFile() returns
public:
    /** Takes a snapshot. */
    VMemoryInfo();
    /** Shares the snapshot of @p other. */
    VMemoryInfo(const VMemoryInfo &other);
    /** Takes the snapshot of @p other. */
    VMemoryInfo(VMemoryInfo &&other) noexcept;
    /** Shares the snapshot of @p other. */
    VMemoryInfo &operator=(const VMemoryInfo &other);
    /** Takes the snapshot of @p other. */
    VMemoryInfo &operator=(VMemoryInfo &&other) noexcept;
    /** Releases this object's share of the snapshot. */
    ~VMemoryInfo();

    /** Swaps the snapshots of this object and @p other. */
    void swap(VMemoryInfo &other) noexcept { d.swap(other.d); }

    /** Whether both hold the same seven figures. */
    bool operator==(const VMemoryInfo &other) const;
    /** Whether any of the seven figures differs. */
    bool operator!=(const VMemoryInfo &other) const;

    /** Whether the snapshot failed (totalPhysical() is 0). */
    bool isNull() const;

    /** The physical memory in total. */
    quint64 totalPhysical() const;
    /** The physical memory that is not used at all. */
    quint64 freePhysical() const;
    /**
     * The physical memory available to new programs without swapping, never more than
     * totalPhysical(); freePhysical() when the kernel does not estimate it.
     */
    quint64 availablePhysical() const;
    /** The page cache and reclaimable kernel memory, without shared memory (never below 0). */
    quint64 cached() const;
    /** The memory in block-device buffers. */
    quint64 buffers() const;
    /** The swap space in total. */
    quint64 totalSwapFile() const;
    /** The swap space not in use. */
    quint64 freeSwapFile() const;

private:
    QSharedDataPointer<VMemoryInfoPrivate> d;
};

Q_DECLARE_SHARED(VMemoryInfo)

#endif
