// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vuser_p.h"

#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qmutex.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

// Builds account records from the C library's user database and answers questions about them.
// Constructors allocate a private record that starts out invalid and pass it to a lookup, whose
// callback copies the fields through VUserPrivate::fill(); when nothing is found, the record stays
// invalid. Simple getters read that copy, while the picture path and the group list are worked out
// afresh at each call. The picture directory override is shared by the whole process and guarded
// by a mutex.
Q_GLOBAL_STATIC(QString, faceIconDirOverride)
Q_GLOBAL_STATIC(QMutex, faceIconDirMutex)

void vtesselSetFaceIconDirectory(const QString &dir)
{
    QMutexLocker lock(faceIconDirMutex());
    *faceIconDirOverride() = dir;
}

static QString faceIconDirectory()
{
    QMutexLocker lock(faceIconDirMutex());
    // The string is copied out while the lock is still held, so a concurrent change of directory
    // cannot disturb the caller.
    if (!faceIconDirOverride()->isEmpty())
        return *faceIconDirOverride();
    return QStringLiteral("/var/lib/AccountsService/icons");
}

void VUserPrivate::fill(const passwd *p)
{
    if (!p)
        return;
    uid = p->pw_uid;
    gid = p->pw_gid;
    loginName = QString::fromLocal8Bit(p->pw_name);
#ifdef Q_OS_ANDROID
    const QString comment; // the platform's record has no comment field
#else
    const QString comment = QString::fromLocal8Bit(p->pw_gecos);
#endif
    QStringList parts = comment.split(QLatin1Char(','));
    // Padding keeps the at() calls below in range: "Ann Lee,12" splits into two parts and gets two
    // null strings for the phones. Parts after the fourth are ignored.
    while (parts.size() < 4)
        parts.append(QString());
    properties.insert(VUser::FullName, parts.at(0));
    properties.insert(VUser::RoomNumber, parts.at(1));
    properties.insert(VUser::WorkPhone, parts.at(2));
    properties.insert(VUser::HomePhone, parts.at(3));
    // HOME belongs to the process's own user, so it counts only when both the real and the
    // effective id match this record. If it is unset or empty, the database entry is used.
    if (uid == getuid() && uid == geteuid())
        homeDir = QString::fromLocal8Bit(qgetenv("HOME"));
    if (homeDir.isEmpty())
        homeDir = QString::fromLocal8Bit(p->pw_dir);
    shell = QString::fromLocal8Bit(p->pw_shell);
}

static void fillByName(VUserPrivate *d, const char *name)
{
    if (name)
        VUserLookup::passwdByName(name, [d](const passwd *p) { d->fill(p); });
}

static void fillById(VUserPrivate *d, uid_t uid)
{
    VUserLookup::passwdById(uid, [d](const passwd *p) { d->fill(p); });
}

VUser::VUser(UIDMode mode) : d(new VUserPrivate)
{
    const uid_t uid = getuid();
    const uid_t euid = geteuid();
    if (mode == UseEffectiveUid && euid != uid) {
        fillById(d.data(), euid);
        return;
    }
    // Several login names may share one id: prefer the one the session announced.
    for (const char *var : { "LOGNAME", "USER" }) {
        const QByteArray name = qgetenv(var);
        QSharedDataPointer<VUserPrivate> candidate(new VUserPrivate);
        fillByName(candidate.data(), name.constData());
        // The variable is only a hint, so its account must have the right id. If ann and bob share
        // id 1000 and LOGNAME is bob, bob's record is taken. An unknown name leaves the candidate
        // at the all-ones id, and the loop goes on.
        if (candidate->uid == uid) {
            d = candidate;
            return;
        }
    }
    fillById(d.data(), uid);
}

VUser::VUser(uid_t uid) : d(new VUserPrivate)
{
    fillById(d.data(), uid);
}

VUser::VUser(VUserId uid) : VUser(uid.nativeId()) { }

VUser::VUser(const QString &name) : d(new VUserPrivate)
{
    QByteArray n;
    if (VUserLookup::encodeName(name, &n))
        fillByName(d.data(), n.constData());
}

VUser::VUser(const char *name) : d(new VUserPrivate)
{
    fillByName(d.data(), name);
}

VUser::VUser(const passwd *p) : d(new VUserPrivate)
{
    d->fill(p);
}

VUser::VUser(const VUser &other) = default;
VUser::VUser(VUser &&other) noexcept = default;
VUser &VUser::operator=(const VUser &other) = default;
VUser &VUser::operator=(VUser &&other) noexcept = default;
VUser::~VUser() = default;

bool VUser::operator==(const VUser &other) const
{
    return isValid() && d->uid == other.d->uid;
}

bool VUser::isValid() const
{
    return d->uid != uid_t(-1);
}

VUserId VUser::userId() const
{
    return VUserId(d->uid);
}

VGroupId VUser::groupId() const
{
    return VGroupId(d->gid);
}

bool VUser::isSuperUser() const
{
    return d->uid == 0;
}

QString VUser::loginName() const
{
    return d->loginName;
}

QString VUser::homeDir() const
{
    return d->homeDir;
}

QString VUser::shell() const
{
    return d->shell;
}

QString VUser::faceIconPath() const
{
    QString candidate;
    // Without a login name the path would be the picture directory itself, which could pass the
    // existence test below.
    if (!d->loginName.isEmpty())
        candidate = faceIconDirectory() + QLatin1Char('/') + d->loginName;
    if (candidate.isEmpty() || !QFile::exists(candidate)) {
        candidate = d->homeDir + QLatin1String("/.face.icon");
        if (!QFileInfo(candidate).isReadable())
            return QString();
    }
    return candidate;
}

// The group ids of the user, primary group first, at most maxCount of them.
static std::vector<gid_t> groupIdsOf(const VUserPrivate *d, uint maxCount)
{
    if (maxCount == 0 || d->uid == uid_t(-1))
        return {};
    const QByteArray name = d->loginName.toLocal8Bit();
    std::vector<gid_t> ids(100);
    int count = int(ids.size());
    // For a user in 130 groups the first call fails and sets count to 130, so the buffer grows to
    // 130 for a second try. With maxCount at 100 or less there is no retry; groups() makes the
    // exact cut.
    if (getgrouplist(name.constData(), d->gid, ids.data(), &count) < 0 && size_t(count) > ids.size()
            && ids.size() < maxCount) {
        qCDebug(lcTessel) << "Buffer was too small: " << ids.size() << ", need" << count;
        ids.resize(size_t(count));
        if (getgrouplist(name.constData(), d->gid, ids.data(), &count) < 0)
            count = qMin(count, int(ids.size()));
    }
    // After a failed call count may exceed the buffer, say 130 against 100 slots, so it is clamped
    // to the ids really stored.
    ids.resize(size_t(qBound(0, count, int(ids.size()))));
    return ids;
}

QList<VUserGroup> VUser::groups(uint maxCount) const
{
    QList<VUserGroup> result;
    for (gid_t gid : groupIdsOf(d.constData(), maxCount)) {
        if (uint(result.size()) >= maxCount)
            break;
        const VUserGroup g(gid);
        if (g.isValid())
            result.append(g);
    }
    return result;
}

QStringList VUser::groupNames(uint maxCount) const
{
    QStringList result;
    for (const VUserGroup &g : groups(maxCount))
        result.append(g.name());
    return result;
}

QVariant VUser::property(UserProperty which) const
{
    return d->properties.value(which);
}

QList<VUser> VUser::allUsers(uint maxCount)
{
    QList<VUser> result;
#ifndef Q_OS_ANDROID
    if (maxCount == 0)
        return result;
    // The limit is tested after appending, which is why zero has to return early above. With a
    // limit of 1, the first account is added and 1 < 1 ends the walk.
    VUserLookup::forEachPasswd([&](const passwd *p) {
        result.append(VUser(p));
        return uint(result.size()) < maxCount;
    });
#else
    Q_UNUSED(maxCount)
#endif
    return result;
}

QStringList VUser::allUserNames(uint maxCount)
{
    QStringList result;
    for (const VUser &u : allUsers(maxCount))
        result.append(u.loginName());
    return result;
}
