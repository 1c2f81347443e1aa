// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VPROCESSLIST_P_H
#define VPROCESSLIST_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vprocesslist.h"

#include "private/vtesselglobal_p.h"

#include <QtCore/qbytearray.h>

namespace VProcessList {

class VProcessInfoPrivate : public QSharedData
{
public:
    QString name;
    QString user;
    QString command;
    qint64 pid = -1;
    bool valid = false;
};

} // namespace VProcessList

namespace VProcessListPrivate {

// The /proc reader (vprocesslist_linux.cpp). procRoot is "/proc" outside tests.
QByteArray procRoot();
bool hasProcFileSystem();
QList<VProcessList::VProcessInfo> procProcessList();
VProcessList::VProcessInfo procProcessInfo(const QByteArray &dirName);

// Lets tests point the reader at a crafted tree, or at a missing directory to force the "ps"
// fallback. An empty root restores "/proc".
TESSEL_AUTOTEST_EXPORT void setProcRootForTests(const QString &root);
// The records of "ps -e -o pid,state,user,comm,cmd" output.
TESSEL_AUTOTEST_EXPORT QList<VProcessList::VProcessInfo> parsePsOutput(const QByteArray &output);

} // namespace VProcessListPrivate

#endif
