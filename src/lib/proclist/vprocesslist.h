// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VPROCESSLIST_H
#define VPROCESSLIST_H

#include "tessel_export.h"

#include <QtCore/qlist.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

/**
 * @namespace VProcessList
 * Lists the processes running on this system, read from /proc (or from "ps" where /proc is
 * missing).
 */
namespace VProcessList {

class VProcessInfoPrivate;

/**
 * @class VProcessInfo vprocesslist.h <VProcessList>
 * One process: its id, name, user and command line. An implicitly shared value.
 *
 * The name is the kernel's name for the process (what "ps -o comm" shows: the program's file
 * name, or what the process set with prctl()), cut by the kernel to 15 bytes; when it was cut and
 * the base name of the first argument is the name it was cut from, that full name. A first
 * argument that a process rewrote ("sshd: user@pts/0"), left empty or prefixed ("-bash") does not
 * change the name. The command is the whole command line with its arguments separated by single
 * spaces (the name, for kernel threads and zombies, which have no command line). Directories of
 * /proc whose name is not a process id of 1 to 4294967295 are skipped. The user is the name of
 * the effective user, or its decimal id when the account database has no name for it.
 *
 * @sa VProcessList, VListOpenFilesJob
 */
class TESSEL_EXPORT VProcessInfo
{
    Q_GADGET
    Q_PROPERTY(bool valid READ isValid CONSTANT) ///< what isValid() returns
    Q_PROPERTY(qint64 pid READ pid CONSTANT) ///< what pid() returns
    Q_PROPERTY(QString name READ name CONSTANT) ///< what name() returns
    Q_PROPERTY(QString user READ user CONSTANT) ///< what user() returns
    Q_PROPERTY(QString command READ command CONSTANT) ///< what command() returns
public:
    /** An invalid record: pid() is -1 and every text empty. */
    VProcessInfo();
    /** A valid record whose name is @p command. */
    VProcessInfo(qint64 pid, const QString &command, const QString &user);
    /** A valid record. */
    VProcessInfo(qint64 pid, const QString &command, const QString &name, const QString &user);
    /** Shares the data of @p other. */
    VProcessInfo(const VProcessInfo &other);
    /** Takes the data of @p other. */
    VProcessInfo(VProcessInfo &&other) noexcept;
    /** Shares the data of @p other. */
    VProcessInfo &operator=(const VProcessInfo &other);
    /** Takes the data of @p other. */
    VProcessInfo &operator=(VProcessInfo &&other) noexcept;
    /** Releases this record's share of the data. */
    ~VProcessInfo();

    /** Swaps the data of this record and @p other. */
    void swap(VProcessInfo &other) noexcept { d.swap(other.d); }

    /** Whether the record describes a process (false for the default record). */
    bool isValid() const;
    /** The process id, or -1. */
    qint64 pid() const;
    /** The program's name. */
    QString name() const;
    /** The name (or decimal id) of the process's effective user. */
    QString user() const;
    /** The command line. */
    QString command() const;

private:
    QSharedDataPointer<VProcessInfoPrivate> d;
};

/**
 * Every process that could be read, in the order /proc lists them. Processes that end while the
 * list is read are left out. Without /proc, runs "ps" and blocks for up to a minute.
 */
TESSEL_EXPORT QList<VProcessInfo> processInfoList();

/** The process with the id @p pid, or an invalid record when there is none (or it is unreadable). */
TESSEL_EXPORT VProcessInfo processInfo(qint64 pid);

} // namespace VProcessList

Q_DECLARE_SHARED(VProcessList::VProcessInfo)

#endif
