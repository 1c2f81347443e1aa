// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vuser_p.h"

#include <QtCore/qmutex.h>
#include <QtCore/qvarlengtharray.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

// Wraps the C library's re-entrant account and group lookups and its enumeration calls, and
// resolves names to ids on top of them. Every lookup runs through withBuffer(), which repeats the
// call with a larger buffer while the library reports ERANGE, and hands the record to a callback
// while that buffer is alive. Enumerations use the same loop under one mutex per database, since
// the library's cursor is shared by the whole process. Names are checked by encodeName() before
// they reach a lookup by id type.
static std::atomic<size_t> bufferSizeOverride { 0 };

void vtesselSetAccountBufferSize(size_t size)
{
    bufferSizeOverride = size;
}

static size_t initialBufferSize(bool forGroups)
{
    static const size_t passwdSize = [] {
        // sysconf() gives -1 when there is no fixed limit, so 1024 is used then. The size must be
        // positive, as withBuffer() grows it by doubling and could not get away from zero.
        const long s = sysconf(_SC_GETPW_R_SIZE_MAX);
        return s > 0 ? size_t(s) : size_t(1024);
    }();
    static const size_t groupSize = [] {
        const long s = sysconf(_SC_GETGR_R_SIZE_MAX);
        return s > 0 ? size_t(s) : size_t(1024);
    }();
    if (const size_t o = bufferSizeOverride)
        return o;
    return forGroups ? groupSize : passwdSize;
}

int VUserLookup::withBuffer(bool forGroups, const std::function<int(char *, size_t)> &call)
{
    // Records past this size are not accounts anyone can use; stop growing there.
    constexpr size_t maxSize = size_t(1) << 24;
    // Up to 1024 bytes stay inside the array object; larger sizes go to the heap.
    QVarLengthArray<char, 1024> buf(qsizetype(initialBufferSize(forGroups)));
    for (;;) {
        const int rc = call(buf.data(), size_t(buf.size()));
        // From 1024 the sizes run 2048, 4096 and so on. The call at the maximum size is still
        // made, and its ERANGE is returned to the caller.
        if (rc != ERANGE || size_t(buf.size()) >= maxSize)
            return rc;
        buf.resize(buf.size() * 2);
    }
}

namespace {
// One *_r lookup by `key`: the record goes to `use` unless the buffer was too small, in which case
// withBuffer() calls again with a larger one.
template <typename Record, typename Key, typename Get>
int lookUp(bool forGroups, Key key, Get get, const std::function<void(const Record *)> &use)
{
    return VUserLookup::withBuffer(forGroups, [&](char *buf, size_t size) {
        Record record;
        Record *result = nullptr;
        const int rc = get(key, &record, buf, size, &result);
        if (rc != ERANGE)
            use(rc == 0 ? result : nullptr);
        return rc;
    });
}
} // namespace

int VUserLookup::passwdByName(const char *name, const std::function<void(const passwd *)> &use)
{
    return lookUp<passwd>(false, name, getpwnam_r, use);
}

int VUserLookup::passwdById(uid_t uid, const std::function<void(const passwd *)> &use)
{
    return lookUp<passwd>(false, uid, getpwuid_r, use);
}

int VUserLookup::groupByName(const char *name, const std::function<void(const group *)> &use)
{
    return lookUp<group>(true, name, getgrnam_r, use);
}

int VUserLookup::groupById(gid_t gid, const std::function<void(const group *)> &use)
{
    return lookUp<group>(true, gid, getgrgid_r, use);
}

#ifndef Q_OS_ANDROID // the platform cannot list its accounts
namespace {
QMutex passwdEnumeration;
QMutex groupEnumeration;

// getpwent_r/getgrent_r keep their place on ERANGE, so the same record comes again with a larger
// buffer.
template <typename Record, typename Get>
void enumerate(QMutex &mutex, void (*rewind)(), void (*close)(), Get get, bool forGroups,
        const std::function<bool(const Record *)> &use)
{
    // The lock is held while the callback runs, and QMutex is not recursive: a callback that
    // starts another walk of the same database would deadlock.
    QMutexLocker lock(&mutex);
    rewind();
    // A record too large for any buffer ends the walk, like the end of the database.
    bool more = true;
    while (more) {
        // Cleared before each fetch, so that the end of the database, an error or a final ERANGE
        // all stop the loop. Only a delivered record whose callback returns true sets it again.
        more = false;
        VUserLookup::withBuffer(forGroups, [&](char *buf, size_t size) {
            Record record;
            Record *result = nullptr;
            const int rc = get(&record, buf, size, &result);
            if (rc == 0 && result)
                more = use(result);
            return rc;
        });
    }
    close();
}
} // namespace

void VUserLookup::forEachPasswd(const std::function<bool(const passwd *)> &use)
{
    enumerate<passwd>(passwdEnumeration, setpwent, endpwent, getpwent_r, false, use);
}

void VUserLookup::forEachGroup(const std::function<bool(const group *)> &use)
{
    enumerate<group>(groupEnumeration, setgrent, endgrent, getgrent_r, true, use);
}
#endif

bool VUserLookup::encodeName(const QString &name, QByteArray *out)
{
    if (name.contains(QChar(0)))
        return false;
    *out = name.toLocal8Bit();
    // Decoding the bytes again shows whether anything was lost: an unpaired surrogate has no UTF-8
    // form, so it comes back as a different character. The output is already written when this
    // returns false, so callers must check the result.
    return QString::fromLocal8Bit(*out) == name;
}

// The reason a lookup found nothing. "Not found" is 0 in glibc (strerror would say "Success"),
// ENOENT or ESRCH in some other C libraries and NSS modules.
static const char *lookupFailure(int rc)
{
    return rc == 0 || rc == ENOENT || rc == ESRCH ? "no such entry" : strerror(rc);
}

// The name as the warnings show it: a zero character would end the text there.
static QByteArray printableName(const QString &name)
{
    QByteArray n = name.toLocal8Bit();
    n.replace('\0', "\\0");
    return n;
}

// The id that the account or group database gives `name`, found by `byName`; -1, with a
// warning naming `what` ("user", "group"), when there is none.
template <typename Record, typename Id>
Id idFromName(const char *what, const QString &name,
        int (*byName)(const char *, const std::function<void(const Record *)> &), Id Record::*field)
{
    QByteArray n;
    if (!VUserLookup::encodeName(name, &n)) {
        qCWarning(lcTessel, "Failed to lookup %s %s: %s", what, printableName(name).constData(),
                strerror(EINVAL));
        return Id(-1);
    }
    Id id = Id(-1);
    const int rc = byName(n.constData(), [&](const Record *r) {
        if (r)
            id = r->*field;
    });
    if (id == Id(-1))
        qCWarning(lcTessel, "Failed to lookup %s %s: %s", what, n.constData(), lookupFailure(rc));
    return id;
}

VUserId VUserId::fromName(const QString &name)
{
    if (name.isEmpty())
        return VUserId();
    return VUserId(idFromName("user", name, VUserLookup::passwdByName, &passwd::pw_uid));
}

VUserId VUserId::currentUserId()
{
    return VUserId(getuid());
}

VUserId VUserId::currentEffectiveUserId()
{
    return VUserId(geteuid());
}

VGroupId VGroupId::fromName(const QString &name)
{
    if (name.isEmpty())
        return VGroupId();
    return VGroupId(idFromName("group", name, VUserLookup::groupByName, &group::gr_gid));
}

VGroupId VGroupId::currentGroupId()
{
    return VGroupId(getgid());
}

VGroupId VGroupId::currentEffectiveGroupId()
{
    return VGroupId(getegid());
}
