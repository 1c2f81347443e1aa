// SPDX-License-Identifier: LGPL-2.1-or-later
// Looks users and groups up by arbitrary names, and builds records from arbitrary C-library
// records. A name finds its own account or nothing: never another one (a zero character or an
// unencodable one must not shorten or change it), the id lookups agree with the record lookups,
// and the comment field splits into properties without a comma.
// The first byte picks the form; the rest is the name or the record's fields, split at ':'.

#include <VUser>

#include "private/vuser_p.h"

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <grp.h>
#include <pwd.h>

namespace {

[[noreturn]] void fail(const char *why, const QString &name)
{
    std::fprintf(stderr, "users: %s: \"%s\"\n", why, name.toUtf8().constData());
    std::abort();
}

void lookUpByName(const QByteArray &bytes)
{
    const QString name = QString::fromUtf8(bytes);
    const VUser byString(name);
    const VUserGroup groupByString(name);
    if (byString.isValid() && byString.loginName() != name)
        fail("a user name found another account", name);
    if (groupByString.isValid() && groupByString.name() != name)
        fail("a group name found another group", name);
    if (name.contains(QChar(0)) && (byString.isValid() || groupByString.isValid()))
        fail("a name with a zero character found a record", name);
    if (VUserId::fromName(name).isValid() != byString.isValid()
            || (byString.isValid() && VUserId::fromName(name) != byString.userId()))
        fail("VUserId::fromName disagrees with VUser", name);
    if (VGroupId::fromName(name).isValid() != groupByString.isValid()
            || (groupByString.isValid() && VGroupId::fromName(name) != groupByString.groupId()))
        fail("VGroupId::fromName disagrees with VUserGroup", name);

    // The C-string forms stop at the first zero byte, as C strings do.
    const QByteArray cName =
            bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    const VUser byBytes(cName.constData());
    if (byBytes.isValid() && byBytes.loginName().toLocal8Bit() != cName)
        fail("a C-string user name found another account", name);
    const VUserGroup groupByBytes(cName.constData());
    if (groupByBytes.isValid() && groupByBytes.name().toLocal8Bit() != cName)
        fail("a C-string group name found another group", name);
    if (byString.isValid()) {
        for (const QString &group : byString.groupNames(64)) {
            if (group.isEmpty())
                fail("a user's group without a name", name);
        }
    }
}

// Splits at ':' into at least `n` fields.
std::vector<QByteArray> fields(const QByteArray &bytes, size_t n)
{
    std::vector<QByteArray> parts;
    for (const QByteArray &part : bytes.split(':'))
        parts.push_back(part);
    while (parts.size() < n)
        parts.emplace_back();
    return parts;
}

uint32_t number(const QByteArray &text)
{
    uint32_t v = 0;
    for (char c : text)
        v = v * 31 + uint8_t(c);
    return v;
}

void fromPasswd(const QByteArray &bytes)
{
    std::vector<QByteArray> f = fields(bytes, 7);
    passwd p {};
    p.pw_name = f[0].data();
    p.pw_passwd = f[1].data();
    p.pw_uid = number(f[2]);
    p.pw_gid = number(f[3]);
    p.pw_gecos = f[4].data();
    p.pw_dir = f[5].data();
    p.pw_shell = f[6].data();
    const VUser user(&p);
    if (!user.isValid() && p.pw_uid != uid_t(-1))
        fail("a record gave an invalid user", user.loginName());
    for (VUser::UserProperty which :
            { VUser::FullName, VUser::RoomNumber, VUser::WorkPhone, VUser::HomePhone }) {
        if (user.property(which).toString().contains(QLatin1Char(',')))
            fail("a property holds the separator", user.property(which).toString());
    }
    (void)user.shell();
    (void)user.homeDir();
    (void)user.faceIconPath();
}

void fromGroup(const QByteArray &bytes)
{
    // As in the group file: name, password, id, members separated by commas (at most a
    // handful, each looked up by name).
    std::vector<QByteArray> f = fields(bytes, 4);
    QList<QByteArray> members = f[3].split(',');
    while (members.size() > 8)
        members.removeLast();
    std::vector<char *> list;
    for (QByteArray &m : members)
        list.push_back(m.data());
    list.push_back(nullptr);
    group g {};
    g.gr_name = f[0].data();
    g.gr_passwd = f[1].data();
    g.gr_gid = number(f[2]);
    g.gr_mem = list.data();
    const VUserGroup record(&g);
    for (const QString &member : record.userNames(16)) {
        if (member.isEmpty())
            fail("a member without a name", record.name());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        lookUpByName(bytes);
        break;
    case 1:
        fromPasswd(bytes);
        break;
    default:
        fromGroup(bytes);
        break;
    }
    return 0;
}
