// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VUSER_H
#define VUSER_H

#include "tessel_export.h"

#include <QtCore/qlist.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qvariant.h>

#include <sys/types.h>

#include <climits>

struct passwd;
struct group;
class VUserGroup;
class VUserPrivate;
class VUserGroupPrivate;

/**
 * @class VUserId vuser.h <VUserId>
 * A native user id. The all-ones value is the invalid id. fromName() uses the C library's
 * re-entrant lookup and may be called from any thread.
 *
 * @sa VUser, VGroupId
 */
class TESSEL_EXPORT VUserId
{
public:
    /** The invalid id. */
    VUserId() = default;
    /** Wraps @p uid. */
    explicit VUserId(uid_t uid) : id(uid) { }

    /** Whether the id is not the all-ones value. */
    bool isValid() const { return id != uid_t(-1); }
    /** The native id. */
    uid_t nativeId() const { return id; }
    /** Whether both hold the same native id. */
    bool operator==(VUserId other) const { return id == other.id; }
    /** Whether the native ids differ. */
    bool operator!=(VUserId other) const { return id != other.id; }

    /**
     * The id of the account named @p name, or the invalid id (with a warning if not found; a
     * name holding a zero character finds nothing).
     */
    static VUserId fromName(const QString &name);
    /** The real user id of the process. */
    static VUserId currentUserId();
    /** The effective user id of the process. */
    static VUserId currentEffectiveUserId();

private:
    uid_t id = uid_t(-1);
};

/**
 * @class VGroupId vuser.h <VGroupId>
 * A native group id. The all-ones value is the invalid id. fromName() uses the C library's
 * re-entrant lookup and may be called from any thread.
 *
 * @sa VUserGroup, VUserId
 */
class TESSEL_EXPORT VGroupId
{
public:
    /** The invalid id. */
    VGroupId() = default;
    /** Wraps @p gid. */
    explicit VGroupId(gid_t gid) : id(gid) { }

    /** Whether the id is not the all-ones value. */
    bool isValid() const { return id != gid_t(-1); }
    /** The native id. */
    gid_t nativeId() const { return id; }
    /** Whether both hold the same native id. */
    bool operator==(VGroupId other) const { return id == other.id; }
    /** Whether the native ids differ. */
    bool operator!=(VGroupId other) const { return id != other.id; }

    /**
     * The id of the group named @p name, or the invalid id (with a warning if not found; a name
     * holding a zero character finds nothing).
     */
    static VGroupId fromName(const QString &name);
    /** The real group id of the process. */
    static VGroupId currentGroupId();
    /** The effective group id of the process. */
    static VGroupId currentEffectiveGroupId();

private:
    gid_t id = gid_t(-1);
};

/**
 * @class VUser vuser.h <VUser>
 * An account of the operating system's account database: an immutable, implicitly shared record.
 *
 * A lookup that finds nothing gives an invalid record (isValid() false, empty strings, no
 * properties). Records are fixed at construction. A name holding a zero character, or one the
 * local 8-bit encoding cannot spell exactly, finds no account.
 *
 * Every function may be called from any thread. Lookups use the C library's re-entrant calls;
 * allUsers() and VUserGroup::users() walk the account database under a lock of the library, so
 * they do not disturb each other. The C library keeps one enumeration cursor per process,
 * though: an application's own setpwent()/getpwent() loop shares it and must not run while
 * another thread is in these functions.
 *
 * @sa VUserGroup, VUserId
 */
class TESSEL_EXPORT VUser
{
    Q_GADGET
    Q_PROPERTY(bool valid READ isValid CONSTANT) ///< what isValid() returns
    Q_PROPERTY(bool superUser READ isSuperUser CONSTANT) ///< what isSuperUser() returns
    Q_PROPERTY(QString loginName READ loginName CONSTANT) ///< what loginName() returns
    Q_PROPERTY(QString homeDir READ homeDir CONSTANT) ///< what homeDir() returns
    Q_PROPERTY(QString shell READ shell CONSTANT) ///< what shell() returns
    Q_PROPERTY(QString faceIconPath READ faceIconPath CONSTANT) ///< what faceIconPath() returns
    Q_PROPERTY(QStringList groupNames READ groupNames CONSTANT) ///< what groupNames() returns
public:
    /** Which user id describes the running process. */
    enum UIDMode {
        UseEffectiveUid = 0, ///< the effective user when it differs from the real one
        UseRealUid = 1, ///< always the real user
    };

    /** The descriptive properties, taken from the account's comment field. */
    enum UserProperty : int {
        FullName = 0, ///< the first comma-separated part
        RoomNumber = 1, ///< the second part
        WorkPhone = 2, ///< the third part
        HomePhone = 3, ///< the fourth part
    };

    /** The account running the process; the session's login name wins among accounts sharing an id. */
    explicit VUser(UIDMode mode = UseEffectiveUid);
    /** The account with user id @p uid. */
    explicit VUser(uid_t uid);
    /** The account with user id @p uid. */
    explicit VUser(VUserId uid);
    /** The account with login name @p name. */
    explicit VUser(const QString &name);
    /** The account with login name @p name; a null name gives an invalid record. */
    explicit VUser(const char *name);
    /** A record built from the C library's account record @p p (null gives an invalid record). */
    explicit VUser(const passwd *p);
    /** Shares @p other's record. */
    VUser(const VUser &other);
    /** Takes @p other's record. */
    VUser(VUser &&other) noexcept;
    /** Shares @p other's record. */
    VUser &operator=(const VUser &other);
    /** Takes @p other's record. */
    VUser &operator=(VUser &&other) noexcept;
    /** Releases the record. */
    ~VUser();
    /** Swaps the records. */
    void swap(VUser &other) noexcept { d.swap(other.d); }

    /** True when this user is valid and both have the same user id; never for invalid users. */
    bool operator==(const VUser &other) const;
    /** The negation of operator==. */
    bool operator!=(const VUser &other) const { return !operator==(other); }

    /** Whether an account was found. */
    bool isValid() const;
    /** The user id. */
    VUserId userId() const;
    /** The primary group id. */
    VGroupId groupId() const;
    /** Whether the user id is 0. */
    bool isSuperUser() const;
    /** The login name. */
    QString loginName() const;
    /** The home directory; for the process's own account the value of HOME when set. */
    QString homeDir() const;
    /** The login shell. */
    QString shell() const;
    /** The path of the user's picture, or an empty string when there is none. */
    QString faceIconPath() const;
    /** The groups the user belongs to, primary group included, at most @p maxCount. */
    QList<VUserGroup> groups(uint maxCount = UINT_MAX) const;
    /** The names of groups(). */
    QStringList groupNames(uint maxCount = UINT_MAX) const;
    /** The property @p which, or an invalid QVariant when the record has none. */
    QVariant property(UserProperty which) const;

    /** All accounts, at most @p maxCount; empty on Android. */
    static QList<VUser> allUsers(uint maxCount = UINT_MAX);
    /** The login names of allUsers(). */
    static QStringList allUserNames(uint maxCount = UINT_MAX);

private:
    QSharedDataPointer<VUserPrivate> d;
};
Q_DECLARE_SHARED(VUser)

/**
 * @class VUserGroup vuser.h <VUserGroup>
 * A group of the operating system's account database: an immutable, implicitly shared record.
 *
 * A lookup that finds nothing gives an invalid record (isValid() false, empty name); so does a
 * name holding a zero character. Every function may be called from any thread: allGroups() walks
 * the group database under a lock of the library, which an application's own
 * setgrent()/getgrent() loop does not take (the C library's cursor is shared with it).
 *
 * @sa VUser, VGroupId
 */
class TESSEL_EXPORT VUserGroup
{
    Q_GADGET
    Q_PROPERTY(bool valid READ isValid CONSTANT) ///< what isValid() returns
    Q_PROPERTY(QString name READ name CONSTANT) ///< what name() returns
    Q_PROPERTY(QStringList userNames READ userNames CONSTANT) ///< what userNames() returns
public:
    /** The primary group of VUser(@p mode). */
    explicit VUserGroup(VUser::UIDMode mode = VUser::UseEffectiveUid);
    /** The group with id @p gid. */
    explicit VUserGroup(gid_t gid);
    /** The group with id @p gid. */
    explicit VUserGroup(VGroupId gid);
    /** The group named @p name. */
    explicit VUserGroup(const QString &name);
    /** The group named @p name; a null name gives an invalid record. */
    explicit VUserGroup(const char *name);
    /** A record built from the C library's group record @p g (null gives an invalid record). */
    explicit VUserGroup(const group *g);
    /** Shares @p other's record. */
    VUserGroup(const VUserGroup &other);
    /** Takes @p other's record. */
    VUserGroup(VUserGroup &&other) noexcept;
    /** Shares @p other's record. */
    VUserGroup &operator=(const VUserGroup &other);
    /** Takes @p other's record. */
    VUserGroup &operator=(VUserGroup &&other) noexcept;
    /** Releases the record. */
    ~VUserGroup();
    /** Swaps the records. */
    void swap(VUserGroup &other) noexcept { d.swap(other.d); }

    /** True when this group is valid and both have the same id; never for invalid groups. */
    bool operator==(const VUserGroup &other) const;
    /** The negation of operator==. */
    bool operator!=(const VUserGroup &other) const { return !operator==(other); }

    /** Whether a group was found. */
    bool isValid() const;
    /** The group id. */
    VGroupId groupId() const;
    /** The group name. */
    QString name() const;
    /**
     * The members, at most @p maxCount: the accounts the group record names, in its order, then
     * (except on Android) the accounts whose primary group this is.
     */
    QList<VUser> users(uint maxCount = UINT_MAX) const;
    /** The login names of users(). */
    QStringList userNames(uint maxCount = UINT_MAX) const;

    /** All groups, at most @p maxCount; empty on Android. */
    static QList<VUserGroup> allGroups(uint maxCount = UINT_MAX);
    /** The names of allGroups(). */
    static QStringList allGroupNames(uint maxCount = UINT_MAX);

private:
    QSharedDataPointer<VUserGroupPrivate> d;
};
Q_DECLARE_SHARED(VUserGroup)

#endif
