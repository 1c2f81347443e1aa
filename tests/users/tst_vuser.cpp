// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VUser>

#include "private/vuser_p.h"

#include <QtCore/qprocess.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qset.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Tests the user and group classes by comparing their answers with what the getent command prints.
// The case set-up reads both databases once into row lists, and most tests loop over those rows,
// look each one up through the classes and compare the fields. Other tests feed in hand-made
// records, bad names or changed process state such as environment variables, the effective uid,
// the lookup buffer size and the icon directory. That state is shared by the whole process, so
// guards or explicit calls put it back before the next test runs.
struct Account
{
    QString name;
    uid_t uid;
    gid_t gid;
    QString gecos;
    QString home;
    QString shell;
};

// The members list holds only what the record's member field names. Accounts that have this group
// as their primary group need not be in it, so tests that want full membership add them from the
// account rows.
struct Group
{
    QString name;
    gid_t gid;
    QStringList members;
};

// Runs the command as a separate process, which makes its output a reference independent of the
// classes under test. A program that does not start, takes over 30 seconds or exits with an error
// gives an empty list.
QList<QStringList> getent(const char *database)
{
    QProcess p;
    p.start(QStringLiteral("getent"), { QLatin1String(database) });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Empty fields are kept here, unlike empty lines above, so that column numbers stay fixed. For
    // "bin:x:1:1::/:/bin/sh" the comment column r[4] is empty and the shell is still r[6].
    for (const QString &line : lines)
        rows.append(line.split(QLatin1Char(':')));
    return rows;
}

QList<Account> accounts()
{
    QList<Account> result;
    for (const QStringList &r : getent("passwd")) {
        // Rows without exactly seven fields are dropped, which also keeps the indexes below in
        // range. Column 1, the password field, is not copied.
        if (r.size() == 7)
            result.append({ r[0], r[2].toUInt(), r[3].toUInt(), r[4], r[5], r[6] });
    }
    return result;
}

QList<Group> groups()
{
    QList<Group> result;
    for (const QStringList &r : getent("group")) {
        // Skipping empty parts matters for groups without listed members: "users:x:100:" has an
        // empty r[3], and a plain split would turn that into one member with an empty name.
        if (r.size() == 4)
            result.append(
                    { r[0], r[2].toUInt(), r[3].split(QLatin1Char(','), Qt::SkipEmptyParts) });
    }
    return result;
}

// Loses order and duplicates, so a caller that cares about either must check it separately, as
// groupsMatchDatabase() does with the list size.
QSet<QString> toSet(const QStringList &l)
{
    return QSet<QString>(l.begin(), l.end());
}

// Sets or unsets an environment variable for one scope.
class EnvGuard
{
public:
    // The initialisers save the old state before the body changes the variable. With set false the
    // value is ignored and the variable is removed.
    EnvGuard(const char *name, const QByteArray &value, bool set = true)
        : name(name),
          old(qgetenv(name)),
          wasSet(qEnvironmentVariableIsSet(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // A variable that was unset and one that was set to nothing both read back as an empty array,
    // so wasSet decides between removing and rewriting it.
    ~EnvGuard()
    {
        if (wasSet)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    // Only the pointer is kept, so the text must outlive the guard. The callers pass string
    // literals.
    const char *name;
    QByteArray old;
    bool wasSet;
};
} // namespace

class tst_VUser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void usersMatchDatabase();
    void groupsMatchDatabase();
    void userGroupsMatchDatabase();
    void longRecordsAreFound();
    void commentFields_data();
    void commentFields();
    void processAccount_data();
    void processAccount();
    void effectiveUser();
    void homeDirectory();
    void faceIcon_data();
    void faceIcon();
    void limits();
    void idsFromNames();
    void invalidRecords();
    void namesWithZeroCharacter_data();
    void namesWithZeroCharacter();
    void enumerationFromThreads();

private:
    // Kept in the order getent printed them, which the enumeration tests compare against. Some
    // tests hold pointers into this list, so it must not change after the set-up.
    QList<Account> passwdRows;
    QList<Group> groupRows;
};

// Qt Test calls this before the other slots, and a skip here skips them all. Later tests can
// therefore call first() on either list without checking for an empty one.
void tst_VUser::initTestCase()
{
    passwdRows = accounts();
    groupRows = groups();
    if (passwdRows.isEmpty() || groupRows.isEmpty())
        QSKIP("getent gives no account data");
}

void tst_VUser::usersMatchDatabase()
{
    QStringList names;
    for (const Account &a : std::as_const(passwdRows)) {
        names.append(a.name);
        const VUser u(a.name);
        QVERIFY2(u.isValid(), qPrintable(a.name));
        QCOMPARE(u.loginName(), a.name);
        QCOMPARE(u.userId().nativeId(), a.uid);
        QCOMPARE(u.groupId().nativeId(), a.gid);
        QCOMPARE(u.shell(), a.shell);
        QCOMPARE(u.isSuperUser(), a.uid == 0);
        // For the process's own uid, HOME may replace the recorded directory; homeDirectory()
        // covers that case.
        if (a.uid != getuid())
            QCOMPARE(u.homeDir(), a.home);
        // The full name is the part of the comment field before the first comma: "Ann
        // Smith,R1,555" gives "Ann Smith".
        QCOMPARE(u.property(VUser::FullName).toString(), a.gecos.section(QLatin1Char(','), 0, 0));
        // Only the id is compared, because two accounts can share a uid and a lookup by id may
        // then return the other name.
        QCOMPARE(VUser(a.uid).userId().nativeId(), a.uid);
    }
    // Compares the whole list, so a missing, repeated or reordered name fails.
    QCOMPARE(VUser::allUserNames(), names);
    // mid() returns what there is when the list is shorter than two, so this also holds with a
    // single account.
    QCOMPARE(VUser::allUserNames(2), names.mid(0, 2));
    QCOMPARE(VUser::allUsers().size(), names.size());
}

void tst_VUser::groupsMatchDatabase()
{
    QStringList names;
    for (const Group &g : std::as_const(groupRows)) {
        names.append(g.name);
        const VUserGroup group(g.name);
        QVERIFY2(group.isValid(), qPrintable(g.name));
        QCOMPARE(group.name(), g.name);
        QCOMPARE(group.groupId().nativeId(), g.gid);
        QCOMPARE(VUserGroup(g.gid).name(), group.name());

        // The member field first, in its order, then the accounts with this primary group.
        QStringList expected = g.members;
        for (const Account &a : std::as_const(passwdRows)) {
            // An account that is both listed in the member field and has this primary group must
            // be counted once.
            if (a.gid == g.gid && !g.members.contains(a.name))
                expected.append(a.name);
        }
        const QStringList members = group.userNames();
        QCOMPARE(members.mid(0, g.members.size()), g.members);
        // The order of the accounts after the listed members is left open, hence the sets. The
        // size check then catches repeats that sets hide: with a, b, c expected, the answer a, b,
        // c, c passes both the prefix and the set check but has four entries.
        QCOMPARE(toSet(members), toSet(expected));
        QCOMPARE(members.size(), expected.size());
    }
    QCOMPARE(VUserGroup::allGroupNames(), names);
    QCOMPARE(VUserGroup::allGroups(1).size(), 1);
}

// Builds the expected groups from the other direction: a user belongs to a group through the
// primary gid or through the member field. Sets are compared, so the order of groupNames() is not
// tested.
void tst_VUser::userGroupsMatchDatabase()
{
    for (const Account &a : std::as_const(passwdRows)) {
        QSet<QString> expected;
        for (const Group &g : std::as_const(groupRows)) {
            if (g.gid == a.gid || g.members.contains(a.name))
                expected.insert(g.name);
        }
        QCOMPARE(toSet(VUser(a.name).groupNames()), expected);
    }
}

void tst_VUser::longRecordsAreFound()
{
    // A buffer too small for any record: the lookups must grow it rather than report nothing.
    vtesselSetAccountBufferSize(8);
    // A failed check returns from the function at once, so the reset has to sit in a guard or the
    // tiny buffer would stay in force for later tests.
    const auto restore = qScopeGuard([] { vtesselSetAccountBufferSize(0); });
    for (const Account &a : std::as_const(passwdRows)) {
        QCOMPARE(VUser(a.name).loginName(), a.name);
        QCOMPARE(VUser(a.uid).userId().nativeId(), a.uid);
        QCOMPARE(VUserId::fromName(a.name).nativeId(), a.uid);
    }
    for (const Group &g : std::as_const(groupRows)) {
        const VUserGroup group(g.gid);
        QCOMPARE(group.name(), g.name);
        QCOMPARE(VUserGroup(g.name).groupId().nativeId(), g.gid);
        QCOMPARE(group.userNames().mid(0, g.members.size()), g.members);
    }
    // The walks too: a record that did not fit comes again with a larger buffer, not skipped.
    QStringList users;
    for (const Account &a : std::as_const(passwdRows))
        users.append(a.name);
    QStringList groups;
    for (const Group &g : std::as_const(groupRows))
        groups.append(g.name);
    QCOMPARE(VUser::allUserNames(), users);
    QCOMPARE(VUserGroup::allGroupNames(), groups);
}

// The four expected strings follow the order of the props array in commentFields(): full name,
// room number, work phone, home phone.
void tst_VUser::commentFields_data()
{
    QTest::addColumn<QByteArray>("gecos");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << QByteArray("") << QStringList { "", "", "", "" };
    QTest::newRow("name only") << QByteArray("Ann Smith")
                               << QStringList { "Ann Smith", "", "", "" };
    QTest::newRow("gaps kept") << QByteArray("Ann,,555,") << QStringList { "Ann", "", "555", "" };
    QTest::newRow("extra parts ignored")
            << QByteArray("A,B,C,D,E,F") << QStringList { "A", "B", "C", "D" };
    // The bytes c3 bc are the UTF-8 form of U+00FC, so they must decode to one character. The hex
    // escape ends before the r because r is not a hex digit.
    QTest::newRow("non-ASCII") << QByteArray("J\xc3\xbcrgen,R1")
                               << QStringList { QStringLiteral("J\u00fcrgen"), "R1", "", "" };
}

void tst_VUser::commentFields()
{
    QFETCH(QByteArray, gecos);
    QFETCH(QStringList, expected);
    // The passwd fields are pointers to non-const char, so these are writable arrays rather than
    // literals.
    char name[] = "someone";
    char dir[] = "/home/someone";
    char shell[] = "/bin/sh";
    passwd pw {};
    pw.pw_name = name;
    // HOME replaces the recorded directory for the process's own uid, so the home check below
    // relies on the tests not running as uid 4242.
    pw.pw_uid = 4242;
    pw.pw_gid = 4243;
    pw.pw_gecos = gecos.data();
    pw.pw_dir = dir;
    pw.pw_shell = shell;
    const VUser u(&pw);
    QVERIFY(u.isValid());
    QCOMPARE(u.loginName(), QStringLiteral("someone"));
    QCOMPARE(u.homeDir(), QStringLiteral("/home/someone"));
    const VUser::UserProperty props[] = { VUser::FullName, VUser::RoomNumber, VUser::WorkPhone,
        VUser::HomePhone };
    for (int i = 0; i < 4; ++i) {
        const QVariant v = u.property(props[i]);
        // A missing part must still be a string, though an empty one. An invalid variant is
        // reserved for a property outside the four, checked after the loop.
        QCOMPARE(v.typeId(), QMetaType::QString);
        QCOMPARE(v.toString(), expected.at(i));
    }
    QVERIFY(!u.property(VUser::UserProperty(4)).isValid());
}

void tst_VUser::processAccount_data()
{
    QTest::addColumn<QByteArray>("logname");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("userSet");
    // An account of another id in LOGNAME must not win over USER naming the real account.
    const uid_t uid = getuid();
    // Stays empty when no account has another uid; the rows that use it then set the variables to
    // an empty value.
    QByteArray other;
    for (const Account &a : accounts()) {
        if (a.uid != uid) {
            other = a.name.toLocal8Bit();
            break;
        }
    }
    const QByteArray own = VUser(uid).loginName().toLocal8Bit();
    QTest::newRow("LOGNAME names the account") << own << QByteArray("nosuchuser-x") << true;
    QTest::newRow("LOGNAME of another id, USER right") << other << own << true;
    QTest::newRow("both of another id") << other << other << true;
    // With userSet false the guard removes USER, so the empty array beside it is not used.
    QTest::newRow("unknown LOGNAME, USER unset")
            << QByteArray("nosuchuser-x") << QByteArray() << false;
}

// Whatever the two variables say, the result must be the account of the real uid. The guards come
// first so that the changed environment is in place when the object is built.
void tst_VUser::processAccount()
{
    QFETCH(QByteArray, logname);
    QFETCH(QByteArray, user);
    QFETCH(bool, userSet);
    const EnvGuard g1("LOGNAME", logname);
    const EnvGuard g2("USER", user, userSet);
    const VUser u(VUser::UseRealUid);
    QVERIFY(u.isValid());
    QCOMPARE(u.userId().nativeId(), getuid());
    QCOMPARE(u, VUser(getuid()));
    QCOMPARE(VUserGroup(VUser::UseRealUid).groupId(), u.groupId());
}

void tst_VUser::effectiveUser()
{
    if (getuid() != 0)
        QSKIP("needs root to change the effective user id");
    const Account *other = nullptr;
    for (const Account &a : std::as_const(passwdRows)) {
        // uid_t(-1) means "leave unchanged" in the system's id-setting calls, so it cannot serve
        // as an account to switch to.
        if (a.uid != 0 && a.uid != uid_t(-1)) {
            other = &a;
            break;
        }
    }
    if (!other)
        QSKIP("no second account");
    const EnvGuard g1("LOGNAME", "root");
    const EnvGuard g2("HOME", "/tmp/somewhere");
    // The three objects are built while the real and effective ids differ. The effective id goes
    // back to 0 before their contents are checked, since a failed check returns early and would
    // leave later tests running as the other user. Going back is permitted because the real uid is
    // still 0.
    QCOMPARE(seteuid(other->uid), 0);
    const VUser effective(VUser::UseEffectiveUid);
    const VUser real(VUser::UseRealUid);
    const VUser rootRecord(uid_t(0));
    QCOMPARE(seteuid(0), 0);
    // Compared through the uid rather than other->name, since a second account with the same uid
    // may be the one found.
    QCOMPARE(effective.loginName(), VUser(other->uid).loginName());
    QCOMPARE(real.userId().nativeId(), uid_t(0));
    // With real and effective ids apart, HOME belongs to neither record.
    QVERIFY(rootRecord.isValid());
    QVERIFY(rootRecord.homeDir() != QLatin1String("/tmp/somewhere"));
}

// HOME counts only for the process's own uid and only when it is not empty; otherwise the database
// entry applies. Each block ends its guard before the next one starts, so each begins from the
// original HOME.
void tst_VUser::homeDirectory()
{
    const Account *other = nullptr;
    for (const Account &a : std::as_const(passwdRows)) {
        if (a.uid != getuid()) {
            other = &a;
            break;
        }
    }
    QString databaseHome;
    for (const Account &a : std::as_const(passwdRows)) {
        if (a.uid == getuid()) {
            databaseHome = a.home;
            break;
        }
    }
    {
        const EnvGuard home("HOME", "/tmp/elsewhere");
        QCOMPARE(VUser(getuid()).homeDir(), QStringLiteral("/tmp/elsewhere"));
        if (other)
            QCOMPARE(VUser(other->name).homeDir(), other->home);
    }
    {
        // An empty but set HOME must act like an unset one, which the next block tests.
        const EnvGuard home("HOME", "");
        QCOMPARE(VUser(getuid()).homeDir(), databaseHome);
    }
    {
        const EnvGuard home("HOME", QByteArray(), false);
        QCOMPARE(VUser(getuid()).homeDir(), databaseHome);
    }
}

void tst_VUser::faceIcon_data()
{
    QTest::addColumn<bool>("servicePicture");
    QTest::addColumn<bool>("homePicture");
    QTest::addColumn<QString>("expected");
    QTest::newRow("service picture wins") << true << true << "service";
    QTest::newRow("home picture") << false << true << "home";
    QTest::newRow("none") << false << false << "";
}

void tst_VUser::faceIcon()
{
    QFETCH(bool, servicePicture);
    QFETCH(bool, homePicture);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString serviceDir = dir.filePath(QStringLiteral("icons"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(serviceDir));
    QVERIFY(QDir().mkpath(home));
    vtesselSetFaceIconDirectory(serviceDir);
    // Locals are destroyed in reverse order, so HOME and the icon directory are reset before the
    // temporary directory is deleted, also when a check fails.
    const auto restore = qScopeGuard([] { vtesselSetFaceIconDirectory(QString()); });
    // Points the current user's home at the temporary directory, which is why the object below is
    // built for getuid().
    const EnvGuard homeEnv("HOME", QFile::encodeName(home));
    const VUser u(getuid());
    const QString servicePath = serviceDir + QLatin1Char('/') + u.loginName();
    const QString homePath = home + QStringLiteral("/.face.icon");
    if (servicePicture) {
        // Opening for writing creates an empty file, and the end of the block closes it. Its
        // existence is all the lookup needs here.
        QFile f(servicePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    if (homePicture) {
        QFile f(homePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString want = expected == QLatin1String("service") ? servicePath
            : expected == QLatin1String("home")               ? homePath
                                                              : QString();
    QCOMPARE(u.faceIconPath(), want);
}

void tst_VUser::limits()
{
    for (const Account &a : std::as_const(passwdRows)) {
        const VUser u(a.name);
        // A limit of zero means no entries, not "no limit".
        QVERIFY(u.groups(0).isEmpty());
        QVERIFY(u.groupNames(0).isEmpty());
        const int all = u.groups().size();
        // qMin covers a user without any group, where a limit of 1 still gives none.
        QCOMPARE(u.groups(1).size(), qMin(all, 1));
        QCOMPARE(u.groupNames(1), u.groupNames().mid(0, 1));
    }
    for (const Group &g : std::as_const(groupRows)) {
        const VUserGroup group(g.gid);
        QVERIFY(group.users(0).isEmpty());
        QCOMPARE(group.userNames(1), group.userNames().mid(0, 1));
    }
}

void tst_VUser::idsFromNames()
{
    static QStringList messages;
    messages.clear();
    const auto oldHandler =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &msg) {
                messages.append(msg);
            });
    const VUserId emptyUser = VUserId::fromName(QString());
    const VGroupId emptyGroup = VGroupId::fromName(QString());
    const VUserId unknownUser = VUserId::fromName(QStringLiteral("nosuchuser-x"));
    const VGroupId unknownGroup = VGroupId::fromName(QStringLiteral("nosuchgroup-x"));
    const VUserId known = VUserId::fromName(passwdRows.first().name);
    const VGroupId knownGroup = VGroupId::fromName(groupRows.first().name);
    qInstallMessageHandler(oldHandler);

    QVERIFY(!emptyUser.isValid());
    QVERIFY(!emptyGroup.isValid());
    QVERIFY(!unknownUser.isValid());
    QVERIFY(!unknownGroup.isValid());
    QCOMPARE(known.nativeId(), passwdRows.first().uid);
    QCOMPARE(knownGroup.nativeId(), groupRows.first().gid);
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages[0].startsWith(QLatin1String("Failed to lookup user nosuchuser-x: ")),
            qPrintable(messages[0]));
    QVERIFY2(messages[1].startsWith(QLatin1String("Failed to lookup group nosuchgroup-x: ")),
            qPrintable(messages[1]));
    // Not found is no error of the C library: its text for 0 would be "Success".
    QCOMPARE(messages[0], QStringLiteral("Failed to lookup user nosuchuser-x: no such entry"));
    QCOMPARE(messages[1], QStringLiteral("Failed to lookup group nosuchgroup-x: no such entry"));

    QCOMPARE(VUserId::currentUserId().nativeId(), getuid());
    QCOMPARE(VUserId::currentEffectiveUserId().nativeId(), geteuid());
    QCOMPARE(VGroupId::currentGroupId().nativeId(), getgid());
    QCOMPARE(VGroupId::currentEffectiveGroupId().nativeId(), getegid());
}

void tst_VUser::invalidRecords()
{
    const VUser a("nosuchuser-x");
    const VUser b(QStringLiteral("nosuchuser-x"));
    // The cast selects the const char pointer constructor; a bare nullptr could also match the one
    // taking a passwd record.
    const VUser null(static_cast<const char *>(nullptr));
    for (const VUser &u : { a, b, null }) {
        QVERIFY(!u.isValid());
        QVERIFY(!u.userId().isValid());
        QVERIFY(!u.groupId().isValid());
        QVERIFY(u.loginName().isEmpty());
        QVERIFY(!u.property(VUser::FullName).isValid());
        QVERIFY(u.groups().isEmpty());
    }
    // Invalid objects compare unequal to everything, even to themselves, much like NaN.
    QVERIFY(a != b);
    QVERIFY(!(a == a));
    QVERIFY(VUserGroup("nosuchgroup-x") != VUserGroup("nosuchgroup-x"));
    QVERIFY(!VUserGroup(static_cast<const char *>(nullptr)).isValid());
    QVERIFY(VUserGroup("nosuchgroup-x").users().isEmpty());

    const Account &first = passwdRows.first();
    QCOMPARE(VUser(first.name), VUser(first.uid));
    const VUser copy = VUser(first.name);
    QCOMPARE(copy, VUser(VUserId(first.uid)));
    QCOMPARE(VUserGroup(groupRows.first().name), VUserGroup(VGroupId(groupRows.first().gid)));
}

// Needs the rows from initTestCase(), because first() must not be called on an empty list.
void tst_VUser::namesWithZeroCharacter_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("group");

    // Each name, cut at its zero character, is an existing account or group.
    const QString u = passwdRows.first().name;
    const QString g = groupRows.first().name;
    const QChar zero(0);
    // For an account "root" this is "root", a zero and "evil". A conversion to a C string would
    // end at the zero and find root, so the lookup has to reject the name instead.
    QTest::newRow("text after the zero") << u + zero + "evil" << g + zero + "evil";
    QTest::newRow("trailing zero") << u + zero << g + zero;
    QTest::newRow("two zeros") << u + zero + zero + u << g + zero + zero + g;
}

void tst_VUser::namesWithZeroCharacter()
{
    QFETCH(QString, user);
    QFETCH(QString, group);
    // Shows that the shortened names do exist, so the rejections below can only come from the zero
    // character and what follows it.
    QVERIFY(VUser(user.left(user.indexOf(QChar(0)))).isValid());
    QVERIFY(VUserGroup(group.left(group.indexOf(QChar(0)))).isValid());

    QVERIFY(!VUser(user).isValid());
    QVERIFY(!VUserGroup(group).isValid());
    // Must precede the call that warns. It also makes the test fail if the expected warning does
    // not appear.
    QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to lookup user ")));
    QVERIFY(!VUserId::fromName(user).isValid());
    QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to lookup group ")));
    QVERIFY(!VGroupId::fromName(group).isValid());
}

void tst_VUser::enumerationFromThreads()
{
    // A group whose members come from the account walk (primary group) as well as its record.
    gid_t walked = gid_t(-1);
    for (const Account &a : std::as_const(passwdRows)) {
        if (VUserGroup(a.gid).isValid()) {
            walked = a.gid;
            break;
        }
    }
    // The reference lists are taken while no other thread is running.
    const QStringList users = VUser::allUserNames();
    const QStringList groups = VUserGroup::allGroupNames();
    const QStringList members = VUserGroup(walked).userNames();
    if (users.size() < 2 || groups.size() < 2 || members.isEmpty())
        QSKIP("too few accounts to tell a disturbed walk from a complete one");

    // Each thread compares whole lists: a walk that another one restarts or advances comes back
    // short, long or out of order.
    constexpr int threads = 8;
    constexpr int calls = 300;
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while threads run. The rest is
        // captured by reference, which holds because every thread is joined before the function
        // returns.
        pool.emplace_back([&, t] {
            for (int i = 0; i < calls; ++i) {
                bool ok = true;
                // Adding t staggers the threads: at i = 0, threads 0, 1 and 2 start with users,
                // groups and members, so different walks overlap.
                switch ((i + t) % 3) {
                case 0:
                    ok = VUser::allUserNames() == users;
                    break;
                case 1:
                    ok = VUserGroup::allGroupNames() == groups;
                    break;
                default:
                    ok = VUserGroup(walked).userNames() == members;
                    break;
                }
                // Threads only count mismatches. A check macro here would return from the lambda
                // alone, so the verdict is left to the main thread after the joins.
                if (!ok)
                    ++wrong;
            }
        });
    }
    // Destroying a thread that is still joinable ends the program, so this comes before the final
    // check, which can return early.
    for (std::thread &th : pool)
        th.join();
    QCOMPARE(wrong.load(), 0);
}

// Supplies a main() with a QCoreApplication, enough for QProcess and without the need for a
// display.
QTEST_GUILESS_MAIN(tst_VUser)
#include "tst_vuser.moc"
