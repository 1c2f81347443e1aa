// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VProcess>

#include <QtCore/qdir.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <pwd.h>
#include <unistd.h>

// Runs VProcess against real child processes and compares the argv it builds, the output it
// captures and the codes it returns. The data functions supply rows, and each test builds its own
// VProcess, configures it, then reads `program()` or `environment()` back or executes it. Tests
// that change PATH, HOME or the current directory change them for the whole test process, so a
// scope guard puts the old values back. `dummy` is the entry expected in an environment that was
// emptied on purpose.
static const QString dummy = QStringLiteral("_VPROCESS_DUMMY_=");

// QProcess keeps the environment as a map: compare the entries, not their order.
static QStringList sorted(QStringList l)
{
    // Sorts the by-value copy, so a list such as `expected` keeps its order in the caller.
    l.sort();
    return l;
}

// QtTest finds the private slots through the meta-object and runs them in declaration order. A
// slot with a `_data` partner runs once for each row that partner adds.
class tst_VProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shellCommand_data();
    void shellCommand();
    void shellCommandRuns_data();
    void shellCommandRuns();
    void shellCommandProgramWithSlash_data();
    void shellCommandProgramWithSlash();
    void shellCommandTilde_data();
    void shellCommandTilde();
    void environment();
    void childSeesEnvironment();
    void programBuilding();
    void execute_data();
    void execute();
    void staticExecute();
    void startDetached();
    void modes();
};

void tst_VProcess::shellCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("argv"); // empty: through the shell
    // The rows expect a command that needs no shell to name its program by full path, so the path
    // is looked up here instead of being fixed.
    const QString ls = QStandardPaths::findExecutable(QStringLiteral("ls"));
    QTest::newRow("simple") << "ls -l ~/x" << QStringList { ls, "-l", QDir::homePath() + "/x" };
    QTest::newRow("quoted words") << "ls 'a b' \"c\"" << QStringList { ls, "a b", "c" };
    QTest::newRow("absolute program") << (ls + " x") << QStringList { ls, "x" };
    // From here on the rows expect the shell: operators, assignments, variables and globs need
    // one, and an unknown program or a bad quote is left for the shell to report.
    QTest::newRow("pipe") << "ls | wc" << QStringList();
    QTest::newRow("assignment") << "FOO=1 ls" << QStringList();
    QTest::newRow("variable") << "ls $HOME" << QStringList();
    QTest::newRow("glob") << "ls *" << QStringList();
    QTest::newRow("unknown program") << "nosuchprogram" << QStringList();
    QTest::newRow("bad quote") << "ls 'x" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
    // A shell splits words at a tab and commands at a newline, so both of these lines are expected
    // to reach it whole.
    QTest::newRow("tab") << "ls a\tb" << QStringList();
    QTest::newRow("newline") << "ls a\nls b" << QStringList();
}

void tst_VProcess::shellCommand()
{
    QFETCH(QString, command);
    QFETCH(QStringList, argv);
    VProcess p;
    p.setShellCommand(command);
    // The command goes to the shell unchanged as one argument: `ls | wc` must give `/bin/sh`,
    // `-c`, `ls | wc`. No row here begins with a dash or plus; `shellCommandRuns` checks those by
    // their output.
    if (argv.isEmpty())
        argv = QStringList { "/bin/sh", "-c", command };
    QCOMPARE(p.program(), argv);
}

void tst_VProcess::shellCommandRuns_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("output");
    // `printf` reuses `%s` for its second argument, so `a  b` and `$'x` come out back to back.
    // Inside double quotes `$'` is plain text, not the start of a dollar quote.
    QTest::newRow("without a shell") << "printf %s 'a  b' \"$'x\"" << QByteArray("a  b$'x");
    QTest::newRow("through the shell") << "printf %s x | tr x y" << QByteArray("y");
    QTest::newRow("tab separates words") << "printf '[%s]' a\tb" << QByteArray("[a][b]");
    QTest::newRow("newline separates commands") << "printf a\nprintf b" << QByteArray("ab");
    // Taken as shell options unless the shell is told where its options end.
    QTest::newRow("leading dash") << "-x 2>/dev/null; printf ok" << QByteArray("ok");
    QTest::newRow("leading plus") << "+x 2>/dev/null; printf ok" << QByteArray("ok");
}

void tst_VProcess::shellCommandRuns()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, output);
    VProcess p;
    // The default mode forwards output to the parent, which would leave nothing to read back.
    p.setOutputChannelMode(VProcess::OutputReadStdout);
    p.setShellCommand(command);
    p.execute();
    QCOMPARE(p.readAllStandardOutput(), output);
}

void tst_VProcess::shellCommandProgramWithSlash_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("viaCurrentDir"); // no working directory: the current one counts
    // A leading `PATH` in this column is a placeholder that the test replaces with the temporary
    // PATH directory.
    QTest::addColumn<QString>("program"); // empty: through the shell
    QTest::addColumn<QByteArray>("output");

    // The working directory and a PATH directory both hold "ls" and "tools/run"; each prints
    // where it lies.
    QTest::newRow("./ls") << "./ls -x" << false << "./ls" << QByteArray("wd ls -x");
    // The trailing space in the expected output is the separator of `'%s %s'` followed by an empty
    // `$*`, since no argument is passed.
    QTest::newRow("tools/run") << "tools/run" << false << "tools/run"
                               << QByteArray("wd tools/run ");
    QTest::newRow("current directory")
            << "tools/run a" << true << "tools/run" << QByteArray("wd tools/run a");
    // Resolved from the working directory, `../wd/ls` leads back to the same script, yet the
    // program must keep the text as typed.
    QTest::newRow("dot-dot") << "../wd/ls" << false << "../wd/ls" << QByteArray("wd ls ");
    QTest::newRow("plain word still from PATH")
            << "ls" << false << "PATH/ls" << QByteArray("path ls ");
    // Not an executable file where the shell would look: the shell reports it.
    QTest::newRow("only in PATH") << "tools/only" << false << QString() << QByteArray();
    // The name exists in the working directory but is a directory, so existence alone must not be
    // enough to run it directly.
    QTest::newRow("directory") << "./tools" << false << QString() << QByteArray();
    QTest::newRow("not executable") << "./plain" << false << QString() << QByteArray();
}

void tst_VProcess::shellCommandProgramWithSlash()
{
    QFETCH(QString, command);
    QFETCH(bool, viaCurrentDir);
    QFETCH(QString, program);
    QFETCH(QByteArray, output);

    QTemporaryDir tmp;
    QVERIFY2(tmp.isValid(), qPrintable(tmp.errorString()));
    const QDir root(tmp.path());
    const auto script = [&](const QString &path, const QByteArray &text, bool executable = true) {
        // Opening a file for writing does not create its directories, so `wd/tools` has to exist
        // before `wd/tools/run` is written.
        QVERIFY(root.mkpath(QFileInfo(root.filePath(path)).path()));
        QFile f(root.filePath(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script prints its label, a space and its arguments joined by spaces, so the output
        // shows both which copy ran and what it received. The label sits in single quotes and must
        // not contain an apostrophe.
        f.write("#!/bin/sh\nprintf '%s %s' '" + text + "' \"$*\"\n");
        // Closing flushes the text to disk, and the system can refuse to execute a file that is
        // still open for writing.
        f.close();
        if (executable)
            QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
    };
    script(QStringLiteral("wd/ls"), "wd ls");
    script(QStringLiteral("wd/tools/run"), "wd tools/run");
    // This copy lacks the execute bit while `path/plain` has it, so a lookup that wrongly fell
    // back to PATH would succeed and fail the row.
    script(QStringLiteral("wd/plain"), "wd plain", false);
    script(QStringLiteral("path/ls"), "path ls");
    script(QStringLiteral("path/tools/run"), "path tools/run");
    script(QStringLiteral("path/tools/only"), "path tools/only");
    script(QStringLiteral("path/plain"), "path plain");

    const QByteArray oldPath = qgetenv("PATH");
    const QString oldCurrent = QDir::currentPath();
    // Runs on the early return for shell rows and on a failed check too. It is declared after
    // `tmp`, so it is destroyed first and the process leaves the temporary tree before that is
    // removed.
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", oldPath);
        QDir::setCurrent(oldCurrent);
    });
    // The temporary directory comes first, so a plain `ls` resolves to the script there and not to
    // the system's `ls`.
    qputenv("PATH", QFile::encodeName(root.filePath(QStringLiteral("path"))) + ":/usr/bin:/bin");
    const QString wd = root.filePath(QStringLiteral("wd"));

    VProcess p;
    p.setOutputChannelMode(VProcess::OutputReadStdout);
    // The directory is chosen before `setShellCommand()`, so it is already in place when the
    // command's relative program is looked at. One row leaves the VProcess without a directory and
    // moves the test process instead.
    if (viaCurrentDir)
        QVERIFY(QDir::setCurrent(wd));
    else
        p.setWorkingDirectory(wd);
    p.setShellCommand(command);
    // Turns `PATH/ls` into the full path of the script; expectations without the placeholder, and
    // the empty one, stay as they are.
    program.replace(QLatin1String("PATH"), root.filePath(QStringLiteral("path")));
    // The shell gets the command untouched and fails to run it, so only a nonzero result is
    // required and there is no output to compare.
    if (program.isEmpty()) {
        QCOMPARE(p.program(), (QStringList { "/bin/sh", "-c", command }));
        QVERIFY(p.execute() != 0);
        return;
    }
    // Only the program word is compared here, because the arguments show up in the script's
    // output.
    QCOMPARE(p.program().first(), program);
    QCOMPARE(p.execute(), 0);
    QCOMPARE(p.readAllStandardOutput(), output);
}

void tst_VProcess::shellCommandTilde_data()
{
    QTest::addColumn<QString>("word");

    const passwd *own = getpwuid(getuid());
    // Without an account entry `login` stays empty, and the two own-name rows simply repeat `~`
    // and `~/x`.
    const QString login = own ? QString::fromLocal8Bit(own->pw_name) : QString();
    QTest::newRow("bare") << "~";
    QTest::newRow("bare, path") << "~/x";
    // The running user's own account by name: its directory, not HOME.
    QTest::newRow("own name") << "~" + login;
    QTest::newRow("own name, path") << "~" + login + "/x";
    QTest::newRow("root") << "~root/y";
    QTest::newRow("unknown account") << "~nosuchuser-x/z";
}

void tst_VProcess::shellCommandTilde()
{
    QFETCH(QString, word);

    const QByteArray oldHome = qgetenv("HOME");
    const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
    // HOME now differs from the account's directory, so `~` and `~name` give different results.
    // The directory need not exist, since its path is only printed.
    qputenv("HOME", "/tmp/elsewhere");

    QProcess sh;
    // The shell's own expansion of the unquoted word is the expected value, so no row has to spell
    // out a directory that varies between machines.
    sh.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), "printf %s " + word });
    QVERIFY(sh.waitForFinished());
    const QByteArray expected = sh.readAllStandardOutput();

    VProcess p;
    p.setOutputChannelMode(VProcess::OutputReadStdout);
    p.setShellCommand("printf %s " + word);
    QCOMPARE(p.execute(), 0);
    QCOMPARE(p.readAllStandardOutput(), expected);
}

void tst_VProcess::environment()
{
    {
        VProcess p;
        // The first change to an untouched process has to start from a copy of the system
        // environment; otherwise the child would see `TESSEL_A` alone.
        p.setEnv(QStringLiteral("TESSEL_A"), QStringLiteral("1"));
        QStringList expected = QProcess::systemEnvironment();
        expected.append(QStringLiteral("TESSEL_A=1"));
        QCOMPARE(sorted(p.environment()), sorted(expected));
        // With `false` as the last argument an existing value stays, so `1` must survive this
        // call.
        p.setEnv(QStringLiteral("TESSEL_A"), QStringLiteral("2"), false);
        QVERIFY(p.environment().contains(QStringLiteral("TESSEL_A=1")));
        p.setEnv(QStringLiteral("TESSEL_A"), QStringLiteral("3"));
        QVERIFY(p.environment().contains(QStringLiteral("TESSEL_A=3")));
        // Overwriting must replace the entry; a second `TESSEL_A` would make the list one longer.
        QCOMPARE(p.environment().size(), expected.size());
        p.unsetEnv(QStringLiteral("TESSEL_A"));
        QCOMPARE(sorted(p.environment()), sorted(QProcess::systemEnvironment()));
    }
    {
        // Keeping an existing variable stores nothing, not even the copied environment.
        VProcess p;
        p.setEnv(QStringLiteral("PATH"), QStringLiteral("/x"), false);
        QVERIFY(p.environment().isEmpty());
        // Removing a name that is not set must not copy the environment either. An empty list
        // still means that the child inherits everything.
        p.unsetEnv(QStringLiteral("TESSEL_NOT_SET"));
        QVERIFY(p.environment().isEmpty());
    }
    {
        VProcess p;
        p.clearEnvironment();
        // QProcess treats an empty environment as "inherit", so a deliberately cleared one must
        // hold the placeholder to stay distinct.
        QCOMPARE(p.environment(), QStringList { dummy });
        p.setEnv(QStringLiteral("A"), QStringLiteral("1"));
        QCOMPARE(sorted(p.environment()), sorted({ dummy, "A=1" }));
    }
    {
        VProcess p;
        p.setEnvironment({ QStringLiteral("A=1") });
        // Removing the last variable must leave the placeholder, not an empty list, or the child
        // would get the whole system environment back.
        p.unsetEnv(QStringLiteral("A"));
        QCOMPARE(p.environment(), QStringList { dummy });
        // The placeholder is not carried into a fresh copy of the system environment.
        p.setEnvironment({});
        p.setEnv(QStringLiteral("AB"), QStringLiteral("x"));
        QVERIFY(!p.environment().contains(dummy));
        // A prefix of another name is a different variable.
        p.setEnvironment({ QStringLiteral("AB=1") });
        // Both entries must remain: matching `A` against the start of `AB=1` would overwrite the
        // wrong variable.
        p.setEnv(QStringLiteral("A"), QStringLiteral("2"));
        QCOMPARE(sorted(p.environment()), sorted({ "AB=1", "A=2" }));
    }
}

void tst_VProcess::childSeesEnvironment()
{
    VProcess p;
    p.setOutputChannelMode(VProcess::OutputReadStdout);
    p.clearEnvironment();
    p.setEnv(QStringLiteral("TESSEL_X"), QStringLiteral("a b"));
    // `env` without arguments prints the environment it received, one entry per line. The
    // placeholder is a real entry, so the child sees it as well.
    p.setProgram(QStringLiteral("/usr/bin/env"));
    QCOMPARE(p.execute(), 0);
    // Splitting at newlines works because no value here contains one, and skipping empty parts
    // drops the piece after the last newline.
    QCOMPARE(sorted(QString::fromUtf8(p.readAllStandardOutput())
                             .split(QLatin1Char('\n'), Qt::SkipEmptyParts)),
            sorted({ dummy, "TESSEL_X=a b" }));
}

void tst_VProcess::programBuilding()
{
    VProcess p;
    // With nothing set, `program()` gives a list holding one empty string, not an empty list.
    QCOMPARE(p.program(), QStringList { QString() });
    // The first word streamed into an empty process becomes the program, and later ones are
    // appended as arguments, whether they come singly or as a list.
    p << QStringLiteral("a");
    p << QStringList { QStringLiteral("b"), QStringLiteral("c") };
    QCOMPARE(p.program(), (QStringList { "a", "b", "c" }));
    p << QStringLiteral("d");
    QCOMPARE(p.arguments(), (QStringList { "b", "c", "d" }));
    p.clearProgram();
    QCOMPARE(p.program(), QStringList { QString() });
    // After clearing, the first entry of a list takes the program's place again.
    p << QStringList { QStringLiteral("x"), QStringLiteral("y") };
    QCOMPARE(p.program(), (QStringList { "x", "y" }));
    p.setProgram(QStringLiteral("e"), { QStringLiteral("f") });
    QCOMPARE(p.program(), (QStringList { "e", "f" }));
    // The expected message has to be registered before the call that emits it, and the test fails
    // if it never arrives.
    QTest::ignoreMessage(QtWarningMsg,
            "VProcess::setProgram(const QStringList &argv) called on an empty string "
            "list, no process will be started.");
    // An empty list also drops the earlier `e f`, so a later start cannot run the old program.
    p.setProgram(QStringList());
    QCOMPARE(p.program(), QStringList { QString() });
}

void tst_VProcess::execute_data()
{
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<int>("msecs");
    QTest::addColumn<int>("result");
    QTest::newRow("exit code") << QStringList { "/bin/sh", "-c", "exit 3" } << 30000 << 3;
    QTest::newRow("success") << QStringList { "/bin/sh", "-c", "true" } << 30000 << 0;
    // `$$` is the shell's own process id, so the shell kills itself with a signal, and a crash is
    // reported as -1 instead of an exit code.
    QTest::newRow("crash") << QStringList { "/bin/sh", "-c", "kill -SEGV $$" } << 30000 << -1;
    // The 100 ms limit ends long before the five seconds of sleep. A time-out and a program that
    // cannot start share the result -2.
    QTest::newRow("time-out") << QStringList { "sleep", "5" } << 100 << -2;
    QTest::newRow("cannot start") << QStringList { "/nonexistent/program" } << 30000 << -2;
}

void tst_VProcess::execute()
{
    QFETCH(QStringList, argv);
    QFETCH(int, msecs);
    QFETCH(int, result);
    VProcess p;
    p.setProgram(argv);
    QCOMPARE(p.execute(msecs), result);
    // Matters most for the time-out row: `execute()` must not return while its child is still
    // running.
    QCOMPARE(p.state(), QProcess::NotRunning);
}

void tst_VProcess::staticExecute()
{
    QCOMPARE(VProcess::execute(
                     QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QStringLiteral("exit 4") }),
            4);
    QCOMPARE(VProcess::execute(QStringList { "/bin/sh", "-c", "exit 5" }), 5);
}

void tst_VProcess::startDetached()
{
    QVERIFY(VProcess::startDetached(QStringList { "true" }) > 0);
    QVERIFY(VProcess::startDetached(QStringLiteral("true")) > 0);
    // A failed start gives 0, which no started process has as its id, so callers can test for a
    // value above 0.
    QCOMPARE(VProcess::startDetached(QStringLiteral("/nonexistent/program")), 0);
    QTest::ignoreMessage(QtWarningMsg,
            "VProcess::startDetached(const QStringList &argv) called on an empty "
            "string list, no process will be started.");
    QCOMPARE(VProcess::startDetached(QStringList()), 0);
    VProcess p;
    p.setProgram(QStringLiteral("true"));
    QVERIFY(p.startDetached() > 0);
    // The same object is used again after a successful start, and its result must reflect the new
    // program.
    p.setProgram(QStringLiteral("/nonexistent/program"));
    QCOMPARE(p.startDetached(), 0);
}

void tst_VProcess::modes()
{
    VProcess p;
    QCOMPARE(p.outputChannelMode(), VProcess::OutputForwarded);
    QCOMPARE(p.processChannelMode(), QProcess::ForwardedChannels);
    // Reading only stderr means that stdout is still forwarded, hence QProcess's
    // `ForwardedOutputChannel`.
    p.setOutputChannelMode(VProcess::OutputReadStderr);
    QCOMPARE(p.processChannelMode(), QProcess::ForwardedOutputChannel);
    p.setOutputChannelMode(VProcess::OutputMerged);
    QCOMPARE(p.outputChannelMode(), VProcess::OutputMerged);
    p.setProgram(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("echo x; echo y >&2") });
    // `start()` takes no open mode here, so the mode set beforehand has to be the one the device
    // reports.
    p.setNextOpenMode(QIODevice::ReadOnly);
    p.start();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.openMode(), QIODevice::ReadOnly);
    // Both streams share one channel, so the stderr line follows the stdout line in the order
    // written.
    QCOMPARE(p.readAll(), QByteArray("x\ny\n"));
}

// No test needs a display, so a core application is enough. The moc file is included below because
// the `Q_OBJECT` class is declared in this source file.
QTEST_GUILESS_MAIN(tst_VProcess)
#include "tst_vprocess.moc"
