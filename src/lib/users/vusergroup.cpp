// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vuser_p.h"

#include <grp.h>
#include <pwd.h>

// Builds group records from the C library's group database and lists the members of a group.
// Constructors start with an invalid record and let a lookup callback copy id and name into it
// here; a null record changes nothing, so a failed lookup stays invalid. Listing members takes two
// sources in turn, the names in the group record and then a walk over the accounts for those that
// have the group as primary.
void VUserGroupPrivate::fill(const group *g)
{
    if (!g)
        return;
    gid = g->gr_gid;
    name = QString::fromLocal8Bit(g->gr_name);
}

VUserGroup::VUserGroup(VUser::UIDMode mode) : VUserGroup(VUser(mode).groupId()) { }

VUserGroup::VUserGroup(gid_t gid) : d(new VUserGroupPrivate)
{
    // The all-ones id marks an invalid group, for instance the primary group of an account that
    // was not found, so it is not looked up.
    if (gid != gid_t(-1))
        VUserLookup::groupById(gid, [this](const group *g) { d->fill(g); });
}

VUserGroup::VUserGroup(VGroupId gid) : VUserGroup(gid.nativeId()) { }

VUserGroup::VUserGroup(const QString &name) : d(new VUserGroupPrivate)
{
    QByteArray n;
    if (VUserLookup::encodeName(name, &n))
        VUserLookup::groupByName(n.constData(), [this](const group *g) { d->fill(g); });
}

VUserGroup::VUserGroup(const char *name) : d(new VUserGroupPrivate)
{
    if (name)
        VUserLookup::groupByName(name, [this](const group *g) { d->fill(g); });
}

VUserGroup::VUserGroup(const group *g) : d(new VUserGroupPrivate)
{
    d->fill(g);
}

VUserGroup::VUserGroup(const VUserGroup &other) = default;
VUserGroup::VUserGroup(VUserGroup &&other) noexcept = default;
VUserGroup &VUserGroup::operator=(const VUserGroup &other) = default;
VUserGroup &VUserGroup::operator=(VUserGroup &&other) noexcept = default;
VUserGroup::~VUserGroup() = default;

bool VUserGroup::operator==(const VUserGroup &other) const
{
    return isValid() && d->gid == other.d->gid;
}

bool VUserGroup::isValid() const
{
    return d->gid != gid_t(-1);
}

VGroupId VUserGroup::groupId() const
{
    return VGroupId(d->gid);
}

QString VUserGroup::name() const
{
    return d->name;
}

QList<VUser> VUserGroup::users(uint maxCount) const
{
    QList<VUser> result;
    if (maxCount == 0 || !isValid())
        return result;
    QList<QByteArray> members;
    bool found = false;
    VUserLookup::groupById(d->gid, [&](const group *g) {
        if (!g)
            return;
        found = true;
        // The names are copied because the record's storage is gone once the lookup returns, and
        // the accounts are looked up after that.
        for (char **m = g->gr_mem; m && *m; ++m)
            members.append(QByteArray(*m));
    });
    if (!found)
        return result;
    for (const QByteArray &name : std::as_const(members)) {
        if (uint(result.size()) >= maxCount)
            return result;
        // Names listed in the group may have no account; they are skipped and do not count towards
        // maxCount.
        const VUser u(name.constData());
        if (u.isValid())
            result.append(u);
    }
#ifndef Q_OS_ANDROID
    // The member field leaves out accounts that have the group as their primary group.
    if (uint(result.size()) >= maxCount)
        return result;
    // Accounts already named by the group are passed over so that they do not appear twice. The
    // callback appends before it tests the limit, so a full result must return before the walk
    // starts.
    VUserLookup::forEachPasswd([&](const passwd *p) {
        if (p->pw_gid != d->gid || members.contains(QByteArray(p->pw_name)))
            return true;
        result.append(VUser(p));
        return uint(result.size()) < maxCount;
    });
#endif
    return result;
}

QStringList VUserGroup::userNames(uint maxCount) const
{
    QStringList result;
    for (const VUser &u : users(maxCount))
        result.append(u.loginName());
    return result;
}

QList<VUserGroup> VUserGroup::allGroups(uint maxCount)
{
    QList<VUserGroup> result;
#ifndef Q_OS_ANDROID
    if (maxCount == 0)
        return result;
    // VUserGroup(g) copies the record, whose buffer does not outlive the callback.
    VUserLookup::forEachGroup([&](const group *g) {
        result.append(VUserGroup(g));
        return uint(result.size()) < maxCount;
    });
#else
    Q_UNUSED(maxCount)
#endif
    return result;
}

QStringList VUserGroup::allGroupNames(uint maxCount)
{
    QStringList result;
    for (const VUserGroup &g : allGroups(maxCount))
        result.append(g.name());
    return result;
}
