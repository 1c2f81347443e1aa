// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qhash.h>
#include <QtCore/qprocess.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qset.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <VProcessList>

#include "private/vprocesslist_p.h"

#include <pwd.h>
#include <unistd.h>

using VProcessList::VProcessInfo;

namespace {

// Checks the process listing against the live /proc and ps, against small hand-made proc trees,
// and against fixed ps text. Tests of the last two kinds go through VProcessListPrivate, whose
// setProcRootForTests() redirects later lookups until cleanup() undoes it. Live processes come and
// go during a test, so comparisons allow for those that end midway, and children are polled until
// they run their new program. Users are compared as names through userName() or as ids through
// uidOf(), and byPid() turns a listing into a lookup table.
QString userName(uid_t uid)
{
    const passwd *pw = getpwuid(uid);
    // A uid without a passwd entry, common in containers, becomes its decimal number.
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

// ps prints a numeric id for names wider than its column: compare as ids.
uid_t uidOf(const QString &user)
{
    // The number is tried first: "1000" gives 1000 without a lookup, while "alice" fails the
    // conversion and goes to getpwnam().
    bool numeric = false;
    const uint id = user.toUInt(&numeric);
    if (numeric)
        return id;
    const passwd *pw = getpwnam(user.toLocal8Bit().constData());
    return pw ? pw->pw_uid : uid_t(-1);
}

// A repeated pid overwrites the earlier record, so a result smaller than the list reveals
// duplicates; matchesProcAndPs() relies on this.
QHash<qint64, VProcessInfo> byPid(const QList<VProcessInfo> &list)
{
    QHash<qint64, VProcessInfo> result;
    for (const VProcessInfo &info : list)
        result.insert(info.pid(), info);
    return result;
}

// True only if every byte was accepted. The file is flushed and closed on return, so the listing
// can read it at once.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Ends its process on every way out of a test, including the early return of a failed check, so
// that no sleep or helper outlives it.
struct ChildProcess
{
    QProcess process;
    ~ChildProcess()
    {
        process.kill();
        process.waitForFinished();
    }
};

} // namespace

class tst_VProcessList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void matchesProcAndPs();
    void childProcess_data();
    void childProcess();
    void userIsEffectiveUidOfNonDumpableProcess();
    void missingProcess_data();
    void missingProcess();
    void craftedProcTree_data();
    void craftedProcTree();
    void ownerWithoutAccount();
    void psFallback();
    void parsePsOutput_data();
    void parsePsOutput();
};

// QtTest calls this after each test function and each data row, even a failed one, so a redirected
// root can't reach the next test.
void tst_VProcessList::cleanup()
{
    VProcessListPrivate::setProcRootForTests(QString());
}

static QSet<qint64> procPids()
{
    QSet<qint64> pids;
    // The numeric check drops ".", ".." and names such as "self" or "sys"; what is left are the
    // process directories.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok)
            pids.insert(pid);
    }
    return pids;
}

// The command line as the kernel holds it, arguments separated by blanks.
static QString procCommand(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    // A process that has ended gives an empty string, just like a kernel thread, and the caller
    // then skips the command comparison.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(f.readAll().replace('\0', ' ')).trimmed();
}

// The order matters: ps and a first snapshot of /proc, then the listing, then a second snapshot. A
// pid in both snapshots must be in the listing, while one in only one of them may have started or
// ended meanwhile.
void tst_VProcessList::matchesProcAndPs()
{
    QProcess ps;
    // The empty titles in "pid=,user=" suppress the header, so each output line is a process.
    ps.start(QStringLiteral("ps"),
            { QStringLiteral("-e"), QStringLiteral("-o"), QStringLiteral("pid=,user=") });
    QVERIFY(ps.waitForFinished());
    QHash<qint64, QString> commandsBefore;
    for (const qint64 pid : procPids())
        commandsBefore.insert(pid, procCommand(pid));
    const QList<VProcessInfo> list = VProcessList::processInfoList();
    const QSet<qint64> after = procPids();
    const QHash<qint64, VProcessInfo> listed = byPid(list);
    QCOMPARE(listed.size(), list.size()); // no pid twice

    // Every process that lived through the listing is in it, with its command line (unless it
    // ran another program meanwhile).
    for (auto before = commandsBefore.cbegin(); before != commandsBefore.cend(); ++before) {
        if (!after.contains(before.key()))
            continue;
        const auto it = listed.constFind(before.key());
        QVERIFY2(it != listed.constEnd(), qPrintable(QString::number(before.key())));
        // Reading the command line again detects a process that has changed it since the first
        // snapshot; such a process is not compared.
        if (!before->isEmpty() && procCommand(before.key()) == *before) // kernel threads: none
            QCOMPARE(it->command(), *before);
    }

    int compared = 0;
    const QStringList lines = QString::fromLocal8Bit(ps.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        QCOMPARE(fields.size(), 2);
        const auto it = listed.constFind(fields.at(0).toLongLong());
        if (it == listed.constEnd())
            continue; // ended between the two listings
        // Both sides go through uidOf(), so a name on one side matches a number on the other.
        QVERIFY2(uidOf(it->user()) == uidOf(fields.at(1)),
                qPrintable(QStringLiteral("pid %1: %2 vs ps %3")
                                   .arg(it->pid())
                                   .arg(it->user(), fields.at(1))));
        ++compared;
    }
    // Guards against a loop that skipped nearly everything: of 200 ps lines at least 100 must have
    // been compared.
    QVERIFY2(compared >= lines.size() / 2, qPrintable(QString::number(compared)));

    const VProcessInfo self = listed.value(QCoreApplication::applicationPid());
    QVERIFY(self.isValid());
    // At 16 characters the name is one longer than the kernel's stat file holds, so it must come
    // from elsewhere to be complete.
    QCOMPARE(self.name(), QStringLiteral("tst_vprocesslist"));
    QCOMPARE(self.user(), userName(geteuid()));
}

void tst_VProcessList::childProcess_data()
{
    QTest::addColumn<QString>("linkName"); // empty: run sleep itself

    QTest::newRow("path") << QString();
    QTest::newRow("space-and-parentheses") << QStringLiteral("a b(c) d");
}

void tst_VProcessList::childProcess()
{
    QFETCH(QString, linkName);
    QString program = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!program.isEmpty());
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    if (!linkName.isEmpty()) {
        // The kernel names the process after the link, so its stat file holds the blanks too.
        const QString link = dir.filePath(linkName);
        // A symbolic link is enough, because the process takes its name from the path it was
        // started by, not from the link's target.
        QVERIFY(QFile::link(program, link));
        program = link;
    }
    const QString expectedName = linkName.isEmpty() ? QStringLiteral("sleep") : linkName;

    // Declared after the directory, so the child is ended before the link it was started through
    // is removed.
    ChildProcess child;
    child.process.start(program, { QStringLiteral("1000"), QStringLiteral("7") });
    QVERIFY(child.process.waitForStarted());
    const qint64 pid = child.process.processId();
    // The child may still be between fork and exec: wait for its new image.
    QTRY_COMPARE(VProcessList::processInfo(pid).name(), expectedName);

    const VProcessInfo info = VProcessList::processInfo(pid);
    QVERIFY(info.isValid());
    QCOMPARE(info.pid(), pid);
    // The first argument is the path given to QProcess, so the second row expects the link's path,
    // blanks included.
    QCOMPARE(info.command(), program + QStringLiteral(" 1000 7"));
    QCOMPARE(info.user(), userName(geteuid()));

    // The full listing and the single lookup must agree on the same process.
    const VProcessInfo listed = byPid(VProcessList::processInfoList()).value(pid);
    QCOMPARE(listed.name(), expectedName);
    QCOMPARE(listed.command(), info.command());
}

void tst_VProcessList::userIsEffectiveUidOfNonDumpableProcess()
{
    // The /proc files of such a process belong to root whatever its user.
    const QString helper =
            QCoreApplication::applicationDirPath() + QStringLiteral("/proclist_nondumpable_helper");
    ChildProcess child;
    child.process.start(helper, {});
    // The helper prints "ready" only after prctl() has succeeded; checking the owner earlier could
    // still find the user's own files.
    QVERIFY(child.process.waitForReadyRead());
    QCOMPARE(child.process.readLine().trimmed(), QByteArray("ready"));
    const qint64 pid = child.process.processId();
    QFileInfo stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Confirms the premise: with any other owner, the test could not tell the file owner from the
    // effective user.
    QCOMPARE(stat.ownerId(), 0u);

    // Started as root, the helper switches to 65534; otherwise it keeps the user of this test.
    const QString expected = userName(getuid() == 0 ? 65534 : geteuid());
    // If root were expected, a lookup that wrongly used the file owner would pass too.
    QVERIFY(expected != QLatin1String("root"));
    // The effective uid is the second field of the status file's "Uid:" line.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray text = status.readAll();
    const qsizetype uidLine = text.indexOf("\nUid:");
    QVERIFY(uidLine >= 0);
    // "\nUid:" is five characters long, so the slice starts after the colon and ends before the
    // next newline. From "65534 65534 65534 65534" value(1) takes the second, effective id.
    const QByteArray uids = text.mid(uidLine + 5, text.indexOf('\n', uidLine + 1) - uidLine - 5);
    QCOMPARE(userName(uids.simplified().split(' ').value(1).toUInt()), expected);
    QCOMPARE(VProcessList::processInfo(pid).user(), expected);
    QCOMPARE(byPid(VProcessList::processInfoList()).value(pid).user(), expected);
}

void tst_VProcessList::missingProcess_data()
{
    QTest::addColumn<qint64>("pid");

    QTest::newRow("zero") << qint64(0);
    QTest::newRow("negative") << qint64(-1);
    // Linux caps pid_max at 4194304, so this pid can't exist.
    QTest::newRow("beyond pid_max") << qint64(4194305);
    // 2^40 has only zeros in its low 32 bits; cut to 32 bits it would become 0.
    QTest::newRow("beyond 32 bits") << (qint64(1) << 40);
}

// A failed lookup must give the blank record: invalid, pid -1 and no text, with nothing left over
// from a partial read.
void tst_VProcessList::missingProcess()
{
    QFETCH(qint64, pid);
    const VProcessInfo info = VProcessList::processInfo(pid);
    QVERIFY(!info.isValid());
    QCOMPARE(info.pid(), qint64(-1));
    QVERIFY(info.name().isEmpty());
    QVERIFY(info.command().isEmpty());
    QVERIFY(info.user().isEmpty());
}

void tst_VProcessList::craftedProcTree_data()
{
    QTest::addColumn<QString>("dirName");
    QTest::addColumn<QByteArray>("stat"); // null: no stat file
    QTest::addColumn<QByteArray>("cmdline");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("command");

    QTest::newRow("kernel thread") << "2" << QByteArray("2 (kworker/0:1) I 0 0 0") << QByteArray()
                                   << true << qint64(2) << "kworker/0:1"
                                   << "kworker/0:1";
    QTest::newRow("program path") << "10" << QByteArray("10 (foo) S 1")
                                  << QByteArray("/usr/bin/foo\0--bar\0x\0", 21) << true
                                  << qint64(10) << "foo"
                                  << "/usr/bin/foo --bar x";
    QTest::newRow("blank in stat name") << "11" << QByteArray("11 (my prog) S 1") << QByteArray()
                                        << true << qint64(11) << "my prog"
                                        << "my prog";
    QTest::newRow("parenthesis in stat name")
            << "12" << QByteArray("12 (a)b) S 1") << QByteArray() << true << qint64(12) << "a)b"
            << "a)b";
    QTest::newRow("zombie with a blank") << "21" << QByteArray("21 (a b) Z 1 21 21 0")
                                         << QByteArray() << true << qint64(21) << "a b"
                                         << "a b";
    QTest::newRow("stat fields inside the name")
            << "22" << QByteArray("22 (x) Z 1 (y) S 1 22 22") << QByteArray() << true << qint64(22)
            << "x) Z 1 (y"
            << "x) Z 1 (y";
    QTest::newRow("arguments rewritten without NUL")
            << "13" << QByteArray("13 (d) S 1") << QByteArray("daemon: worker 3 ") << true
            << qint64(13) << "d"
            << "daemon: worker 3";
    QTest::newRow("title with a slash")
            << "23" << QByteArray("23 (sshd) S 1") << QByteArray("sshd: root@pts/0\0\0\0", 19)
            << true << qint64(23) << "sshd"
            << "sshd: root@pts/0";
    QTest::newRow("first argument empty")
            << "14" << QByteArray("14 (e) S 1") << QByteArray("\0x", 2) << true << qint64(14) << "e"
            << "x";
    QTest::newRow("login shell") << "24" << QByteArray("24 (bash) S 1") << QByteArray("-bash\0", 6)
                                 << true << qint64(24) << "bash"
                                 << "-bash";
    QTest::newRow("script") << "25" << QByteArray("25 (run.sh) S 1")
                            << QByteArray("/bin/sh\0./run.sh\0", 17) << true << qint64(25)
                            << "run.sh"
                            << "/bin/sh ./run.sh";
    QTest::newRow("name cut by the kernel") << "26" << QByteArray("26 (a-long-program-) S 1")
                                            << QByteArray("/opt/a-long-program-name\0-v\0", 28)
                                            << true << qint64(26) << "a-long-program-name"
                                            << "/opt/a-long-program-name -v";
    QTest::newRow("cut name, other first argument")
            << "27" << QByteArray("27 (a-long-program-) S 1") << QByteArray("worker\0", 7) << true
            << qint64(27) << "a-long-program-"
            << "worker";
    QTest::newRow("long command line")
            << "15" << QByteArray("15 (f) S") << QByteArray("/f\0", 3) + QByteArray(100000, 'a')
            << true << qint64(15) << "f"
            << QStringLiteral("/f ") + QString(100000, QLatin1Char('a'));
    QTest::newRow("stat of one field")
            << "17" << QByteArray("17") << QByteArray() << false << qint64(-1) << ""
            << "";
    QTest::newRow("empty stat") << "18" << QByteArray("") << QByteArray() << false << qint64(-1)
                                << ""
                                << "";
    QTest::newRow("vanished: no stat")
            << "19" << QByteArray() << QByteArray() << false << qint64(-1) << ""
            << "";
    QTest::newRow("not a pid") << "self" << QByteArray("20 (h) S") << QByteArray() << false
                               << qint64(-1) << ""
                               << "";
    QTest::newRow("pid beyond 32 bits")
            << "4294967296" << QByteArray("0 (i) S") << QByteArray() << false << qint64(-1) << ""
            << "";
    QTest::newRow("pid zero") << "0" << QByteArray("0 (i) S") << QByteArray() << false << qint64(-1)
                              << ""
                              << "";
}

void tst_VProcessList::craftedProcTree()
{
    QFETCH(QString, dirName);
    QFETCH(QByteArray, stat);
    QFETCH(QByteArray, cmdline);
    QFETCH(bool, listed);
    QFETCH(qint64, pid);
    QFETCH(QString, name);
    QFETCH(QString, command);

    QTemporaryDir root;
    QVERIFY2(root.isValid(), qPrintable(root.errorString()));
    QVERIFY(QDir(root.path()).mkdir(dirName));
    const QString dir = root.filePath(dirName) + QLatin1Char('/');
    QVERIFY(stat.isNull() || writeFile(dir + QStringLiteral("stat"), stat));
    QVERIFY(writeFile(dir + QStringLiteral("cmdline"), cmdline));
    // A plain file with a numeric name must be neither listed nor found by pid, so the count below
    // stays at 1 or 0.
    QVERIFY(writeFile(root.filePath(QStringLiteral("42")), "42 (not a directory) S"));
    VProcessListPrivate::setProcRootForTests(root.path());

    const QList<VProcessInfo> list = VProcessList::processInfoList();
    QCOMPARE(list.size(), listed ? 1 : 0);
    QCOMPARE(VProcessList::processInfo(42).isValid(), false);
    if (!listed)
        return;
    const VProcessInfo &info = list.first();
    QVERIFY(info.isValid());
    QCOMPARE(info.pid(), pid);
    QCOMPARE(info.name(), name);
    QCOMPARE(info.command(), command);
    // The tree has no status file to give an effective uid, which leaves the directory's owner as
    // the user.
    QCOMPARE(info.user(), userName(QFileInfo(dir).ownerId())); // the directory's owner
    // Rows with pid 0 are left out, since looking up pid 0 finds nothing, as missingProcess()
    // checks.
    if (pid > 0)
        QCOMPARE(VProcessList::processInfo(pid).command(), command);
}

// As ps shows it: the number of an owner that has no account.
void tst_VProcessList::ownerWithoutAccount()
{
    if (geteuid() != 0)
        QSKIP("giving a directory to another owner needs root");
    uid_t uid = 54321;
    while (getpwuid(uid))
        ++uid;
    QTemporaryDir root;
    QVERIFY2(root.isValid(), qPrintable(root.errorString()));
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("31")));
    const QString dir = root.filePath(QStringLiteral("31"));
    QVERIFY(writeFile(dir + QStringLiteral("/stat"), "31 (orphan) S 1"));
    QVERIFY(::chown(QFile::encodeName(dir).constData(), uid, gid_t(-1)) == 0);
    VProcessListPrivate::setProcRootForTests(root.path());

    QCOMPARE(VProcessList::processInfo(31).user(), QString::number(uid));
}

void tst_VProcessList::psFallback()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    // A root that doesn't exist makes the listing take its data from ps.
    VProcessListPrivate::setProcRootForTests(dir.filePath(QStringLiteral("missing")));
    const QHash<qint64, VProcessInfo> fromPs = byPid(VProcessList::processInfoList());
    // Reset here rather than in cleanup(), because the lookup of pid 1 below must read the real
    // /proc.
    VProcessListPrivate::setProcRootForTests(QString());

    const VProcessInfo self = fromPs.value(QCoreApplication::applicationPid());
    QVERIFY(self.isValid());
    QCOMPARE(uidOf(self.user()), geteuid());
    QVERIFY(self.name().startsWith(QStringLiteral("tst_vprocessl"))); // ps cuts names at 15
    QVERIFY(self.command().contains(QStringLiteral("tst_vprocesslist")));
    const VProcessInfo init = fromPs.value(1);
    QVERIFY(init.isValid());
    // ps gives at most 15 characters, so the name from /proc is shortened to match; a short one
    // such as "systemd" is unchanged.
    QCOMPARE(init.name(), VProcessList::processInfo(1).name().left(15));
}

void tst_VProcessList::parsePsOutput_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("expected"); // pid|user|name|command per record

    const QByteArray header = "  PID S USER     COMMAND         CMD\n";
    QTest::newRow("header only") << header << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList();
    // The state column is dropped, and runs of blanks in the command shrink to one: "./my-prog
    // --flag   x" becomes "./my-prog --flag x".
    QTest::newRow("records") << header
                    + "    1 S root     init            /sbin/init splash\n"
                      "  812 R alice    my-prog         ./my-prog  --flag   x\n"
                             << QStringList { "1|root|init|/sbin/init splash",
                                    "812|alice|my-prog|./my-prog --flag x" };
    // Lines with fewer than four columns and blank lines give no record. The last line has exactly
    // four and no CMD, and its command is the whole line.
    QTest::newRow("too few columns skipped") << header + "1 S root\n\n2 S\n3 S root cat\n"
                                             << QStringList { "3|root|cat|3 S root cat" };
    // Neither "x" nor 99999999999, which exceeds 32 bits, converts to a pid. Both records are kept
    // with pid 0.
    QTest::newRow("bad pid") << header + "x S bob sh sh -c y\n99999999999 S bob sh sh\n"
                             << QStringList { "0|bob|sh|sh -c y", "0|bob|sh|sh" };
}

void tst_VProcessList::parsePsOutput()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, expected);
    QStringList actual;
    for (const VProcessInfo &info : VProcessListPrivate::parsePsOutput(output)) {
        QVERIFY(info.isValid());
        // Joins each record into one string such as "3|root|cat|3 S root cat", so a single
        // comparison covers fields, order and number of records.
        actual << QStringList { QString::number(info.pid()), info.user(), info.name(),
            info.command() }
                          .join(QLatin1Char('|'));
    }
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(tst_VProcessList)
#include "tst_vprocesslist.moc"
