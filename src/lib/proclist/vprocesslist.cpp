// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vprocesslist.h"
#include "vprocesslist_p.h"

#include <QtCore/qprocess.h>

using namespace VProcessList;

// Provides the process record and the two functions that produce records. Listing prefers the proc
// file system and falls back to running ps, whose table is cut into fields here; a lookup by id
// goes straight to the proc reader. Each path ends in the four-argument constructor, which marks a
// record valid, while this default one leaves it as the invalid record.
VProcessInfo::VProcessInfo() : d(new VProcessInfoPrivate) { }

VProcessInfo::VProcessInfo(qint64 pid, const QString &command, const QString &user)
    : VProcessInfo(pid, command, command, user)
{
}

VProcessInfo::VProcessInfo(
        qint64 pid, const QString &command, const QString &name, const QString &user)
    : d(new VProcessInfoPrivate)
{
    d->pid = pid;
    d->command = command;
    d->name = name;
    d->user = user;
    // Valid says that the record was built from values; neither the id nor the process's existence
    // is checked here.
    d->valid = true;
}

VProcessInfo::VProcessInfo(const VProcessInfo &other) = default;
VProcessInfo::VProcessInfo(VProcessInfo &&other) noexcept = default;
VProcessInfo &VProcessInfo::operator=(const VProcessInfo &other) = default;
VProcessInfo &VProcessInfo::operator=(VProcessInfo &&other) noexcept = default;
VProcessInfo::~VProcessInfo() = default;

bool VProcessInfo::isValid() const
{
    return d->valid;
}

qint64 VProcessInfo::pid() const
{
    return d->pid;
}

QString VProcessInfo::name() const
{
    return d->name;
}

QString VProcessInfo::user() const
{
    return d->user;
}

QString VProcessInfo::command() const
{
    return d->command;
}

QList<VProcessInfo> VProcessListPrivate::parsePsOutput(const QByteArray &output)
{
    QList<VProcessInfo> result;
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    // Starts at 1 because the first line holds the column titles.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // simplified() trims the line and reduces the column padding to single spaces, which the
        // searches below depend on.
        const QString line = lines.at(i).simplified();
        const QLatin1Char space(' ');
        const qsizetype s1 = line.indexOf(space);
        const qsizetype s2 = s1 < 0 ? -1 : line.indexOf(space, s1 + 1);
        const qsizetype s3 = s2 < 0 ? -1 : line.indexOf(space, s2 + 1);
        // Skips lines with fewer than four fields, including the empty one after the final
        // newline.
        if (s3 < 0)
            continue;
        // For "12 S joe sh sh -c x" the spaces s1 to s4 are at 2, 4, 8 and 11: the user is "joe",
        // the name "sh", and the command everything from 12, its own spaces included.
        const qsizetype s4 = line.indexOf(space, s3 + 1);
        const uint pid = line.left(s1).toUInt();
        const QString user = line.mid(s2 + 1, s3 - s2 - 1);
        const QString name = s4 < 0 ? line.mid(s3 + 1) : line.mid(s3 + 1, s4 - s3 - 1);
        const QString command = s4 < 0 ? line : line.mid(s4 + 1);
        result.append(VProcessInfo(pid, command, name, user));
    }
    return result;
}

static QList<VProcessInfo> psProcessList()
{
    const QStringList args { QStringLiteral("-e"), QStringLiteral("-o"),
        // user:64: a plain "user" column cuts names longer than 8 characters ("tessel-+").
        QStringLiteral("pid,state,user:64,comm,cmd") };
    QProcess ps;
    ps.start(QStringLiteral("ps"), args);
    if (!ps.waitForStarted(30000)) {
        qCWarning(lcTessel) << "Failed to execute ps" << args;
        return {};
    }
    ps.waitForFinished(30000);
    const QByteArray output = ps.readAllStandardOutput();
    const QByteArray errors = ps.readAllStandardError();
    if (!errors.isEmpty())
        qCWarning(lcTessel) << "ps said" << errors;
    return VProcessListPrivate::parsePsOutput(output);
}

QList<VProcessInfo> VProcessList::processInfoList()
{
    if (VProcessListPrivate::hasProcFileSystem())
        return VProcessListPrivate::procProcessList();
    return psProcessList();
}

VProcessInfo VProcessList::processInfo(qint64 pid)
{
    // The id serves as a directory name under the proc root. A negative one fails the reader's
    // digits-only check and gives an invalid record.
    return VProcessListPrivate::procProcessInfo(QByteArray::number(pid));
}
