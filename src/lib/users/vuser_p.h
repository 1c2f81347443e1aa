// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VUSER_P_H
#define VUSER_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "private/vtesselglobal_p.h"
#include "vuser.h"

#include <QtCore/qmap.h>

#include <functional>

class VUserPrivate : public QSharedData
{
public:
    void fill(const passwd *p);

    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    QString loginName;
    QString homeDir;
    QString shell;
    QMap<VUser::UserProperty, QVariant> properties;
};

class VUserGroupPrivate : public QSharedData
{
public:
    void fill(const group *g);

    gid_t gid = gid_t(-1);
    QString name;
};

namespace VUserLookup {
// Runs a *_r lookup with a buffer that grows on ERANGE, so long records are not taken for missing
// ones. `call` gets the buffer and its size, returns the C library's result code and uses the
// record while the buffer is alive. Returns the last result code.
int withBuffer(bool forGroups, const std::function<int(char *, size_t)> &call);

// Re-entrant lookups; `use` sees the record (or null) while its storage is valid.
int passwdByName(const char *name, const std::function<void(const passwd *)> &use);
int passwdById(uid_t uid, const std::function<void(const passwd *)> &use);
int groupByName(const char *name, const std::function<void(const group *)> &use);
int groupById(gid_t gid, const std::function<void(const group *)> &use);

// Walk the whole account or group database in order, stopping when `use` returns false. The
// C library keeps one enumeration cursor per process: the walks of the library are serialised
// by one lock per database, and read the records into their own buffers.
void forEachPasswd(const std::function<bool(const passwd *)> &use);
void forEachGroup(const std::function<bool(const group *)> &use);

// The local 8-bit form of an account or group name, or false when there is none that names it
// exactly: a zero character would end the C string early ("root\0x" would find root), and a
// character the encoding lacks would become another one.
bool encodeName(const QString &name, QByteArray *out);
} // namespace VUserLookup

// Test hooks: the initial lookup buffer size (0 restores the system's value), and the directory
// that holds the account service's pictures.
TESSEL_AUTOTEST_EXPORT void vtesselSetAccountBufferSize(size_t size);
TESSEL_AUTOTEST_EXPORT void vtesselSetFaceIconDirectory(const QString &dir);

#endif
