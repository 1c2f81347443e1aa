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

static std::atomic<size_t> bufferSizeOverride { 0 };

void vtesselSetAccountBufferSize(size_t size)
{
    bufferSizeOverride = size;
}

static size_t initialBufferSize(bool forGroups)
{
    static const size_t passwdSize = [] {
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
    QVarLengthArray<char, 1024> buf(qsizetype(initialBufferSize(forGroups)));
    for (;;) {
        const int rc = call(buf.data(), size_t(buf.size()));
        if (rc != ERANGE || size_t(buf.size()) >= maxSize)
            return rc;
        buf.resize(buf.size() * 2);
    }
}

int VUserLookup::passwdByName(const char *name, const std::function<void(const passwd *)> &use)
{
    return withBuffer(false, [&](char *buf, size_t size) {
        passwd pw;
        passwd *result = nullptr;
        const int rc = getpwnam_r(name, &pw, buf, size, &result);
        if (rc != ERANGE)
            use(rc == 0 ? result : nullptr);
        return rc;
    });
}

int VUserLookup::passwdById(uid_t uid, const std::function<void(const passwd *)> &use)
{
    return withBuffer(false, [&](char *buf, size_t size) {
        passwd pw;
        passwd *result = nullptr;
        const int rc = getpwuid_r(uid, &pw, buf, size, &result);
        if (rc != ERANGE)
            use(rc == 0 ? result : nullptr);
        return rc;
    });
}

int VUserLookup::groupByName(const char *name, const std::function<void(const group *)> &use)
{
    return withBuffer(true, [&](char *buf, size_t size) {
        group gr;
        group *result = nullptr;
        const int rc = getgrnam_r(name, &gr, buf, size, &result);
        if (rc != ERANGE)
            use(rc == 0 ? result : nullptr);
        return rc;
    });
}

int VUserLookup::groupById(gid_t gid, const std::function<void(const group *)> &use)
{
    return withBuffer(true, [&](char *buf, size_t size) {
        group gr;
        group *result = nullptr;
        const int rc = getgrgid_r(gid, &gr, buf, size, &result);
        if (rc != ERANGE)
            use(rc == 0 ? result : nullptr);
        return rc;
    });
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
    QMutexLocker lock(&mutex);
    rewind();
    // A record too large for any buffer ends the walk, like the end of the database.
    bool more = true;
    while (more) {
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

VUserId VUserId::fromName(const QString &name)
{
    if (name.isEmpty())
        return VUserId();
    QByteArray n;
    if (!VUserLookup::encodeName(name, &n)) {
        qCWarning(lcTessel, "Failed to lookup user %s: %s", printableName(name).constData(),
                strerror(EINVAL));
        return VUserId();
    }
    uid_t uid = uid_t(-1);
    const int rc = VUserLookup::passwdByName(n.constData(), [&](const passwd *p) {
        if (p)
            uid = p->pw_uid;
    });
    if (uid == uid_t(-1))
        qCWarning(lcTessel, "Failed to lookup user %s: %s", n.constData(), lookupFailure(rc));
    return VUserId(uid);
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
    QByteArray n;
    if (!VUserLookup::encodeName(name, &n)) {
        qCWarning(lcTessel, "Failed to lookup group %s: %s", printableName(name).constData(),
                strerror(EINVAL));
        return VGroupId();
    }
    gid_t gid = gid_t(-1);
    const int rc = VUserLookup::groupByName(n.constData(), [&](const group *g) {
        if (g)
            gid = g->gr_gid;
    });
    if (gid == gid_t(-1))
        qCWarning(lcTessel, "Failed to lookup group %s: %s", n.constData(), lookupFailure(rc));
    return VGroupId(gid);
}

VGroupId VGroupId::currentGroupId()
{
    return VGroupId(getgid());
}

VGroupId VGroupId::currentEffectiveGroupId()
{
    return VGroupId(getegid());
}
