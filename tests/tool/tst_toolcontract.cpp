// SPDX-License-Identifier: LGPL-2.1-or-later
// The tool's contract with scripts and terminals, command by command: exit statuses, one-line
// usage errors, write errors, JSON shapes and escaped plain output.
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qprocess.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qset.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <csignal>

#include <unistd.h>

namespace {

// Runs the tessel program as a separate process and checks what a script would see of it: exit
// status, standard output and standard error. tessel() performs one complete run and returns a
// Result, describe() turns that into a failure message, and the table-driven slots compare it with
// their rows. A status of -1 means that the tool did not start or did not finish in time.
// initTestCase prepares a directory, a cache name and a long-lived process with an awkward name,
// on which later rows depend. The tests for watching and for termination drive QProcess
// themselves, because they have to act while the tool is running.
struct Result
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// With stdoutFile set, the output goes to that file and Result::out stays empty. A run that hangs
// is killed and returned with status -1 and without its output, so it cannot match an expected
// status.
Result tessel(const QStringList &args, const QByteArray &input = QByteArray(),
        const QString &stdoutFile = QString())
{
    QProcess p;
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    // TESSEL_TOOL has to be a string literal supplied by the build, as QStringLiteral accepts
    // nothing else.
    p.start(QStringLiteral(TESSEL_TOOL), args);
    Result r;
    if (!p.waitForStarted(30000))
        return r;
    p.write(input);
    // Closing the channel gives the tool an end of file after the input. A command that reads
    // standard input would otherwise wait until the time-out.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // An abnormal end is moved to 1000 and above, out of the range of ordinary exit statuses, so a
    // crash is not mistaken for an expected 1 or 2.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 1000 + p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Both streams are cut to 400 bytes to keep messages readable. They are filled in by one arg()
// call with two values, so a "%4" that happens to be in the standard output is not replaced by the
// standard error.
QString describe(const QStringList &args, const Result &r)
{
    return QStringLiteral("tessel %1 -> %2\nstdout: %3\nstderr: %4")
            .arg(args.join(QLatin1Char(' ')))
            .arg(r.status)
            .arg(QString::fromUtf8(r.out.left(400)), QString::fromUtf8(r.err.left(400)));
}

} // namespace

class tst_ToolContract : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void badUsage_data();
    void badUsage();
    void everyCommandRefusesAnUnknownOption_data();
    void everyCommandRefusesAnUnknownOption();
    void success_data();
    void success();
    void failure_data();
    void failure();
    void fullOutput_data();
    void fullOutput();
    void watchReportsAChange_data();
    void watchReportsAChange();
    void run_data();
    void run();
    void runPassesTerminationOn();
    void json_data();
    void json();
    void jsonCoversEveryCommand();
    void craftedNames_data();
    void craftedNames();
    void splitEscapesPlainOutput_data();
    void splitEscapesPlainOutput();
    void documentationAgrees();
    void formatUsesTheLocalesWords_data();
    void formatUsesTheLocalesWords();
    void osReleasePrintsTheFilesKeys_data();
    void osReleasePrintsTheFilesKeys();

private:
    void addSuccessRows();
    QStringList commands();

    // The directory and everything in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_file; // a small file with three lines
    QString m_cache;
    QProcess m_crafted; // a process whose name and command line hold control characters
    QString m_craftedName;
};

// Runs once, before the other tests and also before their _data functions, which is why those can
// use m_file, m_cache and the process id of m_crafted.
void tst_ToolContract::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("lines.txt"));
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("alpha\nbeta\ngamma\n");
    f.close();
    // Stays empty: the plugins command is pointed at it to get the message for a directory without
    // plugins.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("empty")));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("backups")));
    // The process id keeps test programs that run at the same time from sharing a cache.
    m_cache = QStringLiteral("tessel-contract-%1").arg(getpid());

    // argv[0] starts the command line the listing shows; its standard input is a file in m_dir, so
    // that lsof finds it there.
    m_craftedName = QStringLiteral("ev\x1b[31mil\rrow\nfake\u202eZ\tq\u2066x\x7fy\\n");
    m_crafted.setStandardInputFile(m_file);
    // The argument after the -c script becomes $0, and "exec -a" hands it to sleep as argv[0]. As
    // exec replaces the shell, the process id that QProcess knows is still the right one
    // afterwards.
    m_crafted.start(QStringLiteral("bash"),
            { QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" sleep 1000"), m_craftedName });
    QVERIFY(m_crafted.waitForStarted());
    const QString cmdline = QStringLiteral("/proc/%1/cmdline").arg(m_crafted.processId());
    // waitForStarted() only says that bash is running. Until its exec has happened, the command
    // line still begins with "bash", so this polls until the crafted name shows up, at most 200
    // times with a pause of 20 ms.
    for (int i = 0; i < 200; ++i) {
        QFile c(cmdline);
        if (c.open(QIODevice::ReadOnly) && c.readAll().startsWith(m_craftedName.toUtf8()))
            break;
        QTest::qWait(20);
    }
}

// sleep would go on for up to 1000 seconds, so it is killed and waited for. The cache was created
// by the rows that use m_cache and lies outside m_dir, so removing the directory would not remove
// it.
void tst_ToolContract::cleanupTestCase()
{
    m_crafted.kill();
    m_crafted.waitForFinished();
    tessel({ QStringLiteral("cache"), m_cache, QStringLiteral("delete") });
}

// Returns the names found in the help text, or an empty list if the section is missing; the caller
// has to check for that.
QStringList tst_ToolContract::commands()
{
    // The command table as --help shows it: two spaces, a name, a space.
    const Result help = tessel({ QStringLiteral("--help") });
    QStringList names;
    const QString text = QString::fromUtf8(help.out);
    // Takes what follows "Commands:" up to the first blank line, so option lists elsewhere in the
    // help are not read as commands.
    const QString section =
            text.section(QLatin1String("Commands:\n"), 1).section(QLatin1String("\n\n"), 0, 0);
    // Exactly two spaces must come before the name. A continuation line that is indented further
    // has a space where the letter is expected and is skipped.
    static const QRegularExpression line(QStringLiteral("^  ([a-z][a-z-]*)(?: |$)"));
    for (const QString &l : section.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

// An empty message column means that only the general form of the error is checked, not its
// wording.
void tst_ToolContract::badUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    const auto row = [](const char *name, const QStringList &args, const char *message) {
        QTest::newRow(name) << args << QString::fromUtf8(message);
    };
    row("no command", {}, "tessel: no command given");
    row("unknown command", { "nope" }, "tessel: unknown command \"nope\"");
    row("version with an argument", { "--version", "extra" },
            "tessel: --version takes no arguments");
    row("help with an argument", { "--help", "extra" }, "");
    row("platform argument", { "platform", "x" }, "tessel: platform takes no arguments");
    row("job steps", { "job", "--steps", "0" }, "tessel: bad --steps value \"0\"");
    row("job step time", { "job", "--step-time", "-1" }, "tessel: bad --step-time value \"-1\"");
    // The product is 600,000,000,000 ms, while a day has 86,400,000. It also does not fit into 32
    // bits, so the limit must hold for large products too.
    row("job longer than a day", { "job", "--steps", "10000000", "--step-time", "60000" },
            "tessel: 10000000 steps of 60000 ms would run longer than a day");
    row("format nan", { "format", "size", "nan" }, "tessel: bad number \"nan\"");
    row("format infinity", { "format", "value", "inf" }, "tessel: bad number \"inf\"");
    // The "-5" has to arrive as a value for this message to appear; if it were taken for an
    // option, the error would be about an unknown option.
    row("format negative duration", { "format", "duration", "-5" },
            "tessel: bad duration \"-5\" (milliseconds)");
    row("format no verb", { "format" }, "tessel: format needs a verb");
    row("plugins empty", { "plugins", "" }, "tessel: the directory is empty");
    row("watch empty path", { "watch", "" }, "tessel: an empty path names nothing to watch");
    row("watch nothing", { "watch" }, "tessel: no path given");
    row("fstype two paths", { "fstype", "/", "/" }, "tessel: fstype takes exactly one path");
    row("cache json of get", { "cache", "x", "get", "k", "--json" },
            "tessel: --json applies to stats only");
    row("quote nothing", { "quote" }, "tessel: quote needs at least one WORD");
    row("run nothing", { "run" }, "tessel: run takes exactly one COMMAND (quote it)");
    // A command that consists of blanks only is treated like an empty one.
    row("run empty", { "run", " " }, "tessel: the command is empty");
    row("run bad timeout", { "run", "--timeout", "-1", "true" },
            "tessel: --timeout takes a number of milliseconds");
    row("ps bad pid", { "ps", "--pid", "-3" }, "tessel: bad --pid value \"-3\"");
    row("lsof nothing", { "lsof" }, "tessel: lsof takes one directory");
    row("signals nothing", { "signals" }, "tessel: no signal given");
    row("user two", { "user", "a", "b" }, "tessel: user takes at most one NAME or UID");
    row("fuzzy nothing", { "fuzzy" }, "tessel: fuzzy takes a pattern and at most one file");
    row("random negative", { "random", "-3" }, "tessel: LENGTH must be a non-negative number");
    row("squeeze to nothing", { "squeeze", "center", "0", "abc" },
            "tessel: MAXLEN must be at least 4");
    row("squeeze negative", { "squeeze", "left", "-2", "abc" },
            "tessel: MAXLEN must be at least 4");
    row("text nothing", { "text" }, "tessel: text needs an operation");
    row("os-release empty", { "os-release", "" }, "tessel: the file name is empty");
    row("meminfo argument", { "meminfo", "x" }, "tessel: meminfo takes no arguments");
    row("backup nothing", { "backup" }, "tessel: backup takes exactly one FILE");
    row("stale two", { "stale", "a", "b" }, "tessel: stale takes at most one APPNAME");
    row("tour argument", { "tour", "x" }, "tessel: tour takes no arguments");
}

// Status 2 is reserved for wrong usage. Nothing may reach standard output, where a script would
// take it for data, and standard error holds exactly one line that starts with the program's name.
void tst_ToolContract::badUsage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Result r = tessel(args);
    QVERIFY2(r.status == 2, qPrintable(describe(args, r)));
    QVERIFY2(r.out.isEmpty(), qPrintable(describe(args, r)));
    QVERIFY2(r.err.endsWith('\n') && r.err.count('\n') == 1 && r.err.startsWith("tessel: "),
            qPrintable(describe(args, r)));
    if (!message.isEmpty())
        QCOMPARE(QString::fromUtf8(r.err), message + QLatin1Char('\n'));
}

// The rows come from the tool's own help, so a command added to that list is tested without any
// change here.
void tst_ToolContract::everyCommandRefusesAnUnknownOption_data()
{
    QTest::addColumn<QString>("command");
    const QStringList names = commands();
    // Guards against a help text that could not be read: with an empty list there would be no rows
    // to test.
    QVERIFY(names.contains(QLatin1String("ps")));
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void tst_ToolContract::everyCommandRefusesAnUnknownOption()
{
    QFETCH(QString, command);
    const QStringList args { command, QStringLiteral("--no-such-option") };
    const Result r = tessel(args);
    QVERIFY2(r.status == 2, qPrintable(describe(args, r)));
    QVERIFY2(r.out.isEmpty(), qPrintable(describe(args, r)));
    QCOMPARE(
            QString::fromUtf8(r.err), QStringLiteral("tessel: unknown option \"no-such-option\"\n"));
}

// Shared by success_data and fullOutput_data. It also creates the columns, so it must run before
// any further row is added. A row with prints set to false makes no claim about the output; it is
// skipped where a write error is wanted.
void tst_ToolContract::addSuccessRows()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("prints"); // writes to standard output

    const auto row = [](const char *name, const QStringList &args, bool prints = true,
                             const QByteArray &input = QByteArray()) {
        QTest::newRow(name) << args << input << prints;
    };
    const QString self = QString::number(getpid());
    row("help", { "--help" });
    row("version", { "--version" });
    row("author", { "--author" });
    row("license", { "--license" });
    row("man page", { "--man" });
    row("completion", { "--bash-completion" });
    row("command help", { "ps", "--help" });
    row("format help", { "format", "--help" });
    row("platform", { "platform" }, false);
    row("job", { "job", "--steps", "3", "--step-time", "0" });
    row("format size", { "format", "size", "1024" });
    // A negative number must be accepted as a value although it looks like an option. The next row
    // repeats this after a real option; by contrast, "-0" of the split command is an option.
    row("format negative value", { "format", "value", "-5", "--unit", "m" });
    row("format negative after an option", { "format", "value", "--precision", "0", "-1.5" });
    row("plugins", { "plugins", "tessel/examples" });
    row("fstype", { "fstype", "/" });
    row("cache stats", { "cache", m_cache, "stats" });
    row("split", { "split", "a 'b c'" });
    row("split word -0 is an option", { "split", "-0", "a b" });
    row("quote", { "quote", "a b", "-5" });
    row("expand", { "expand", "%a", "-m", "a=b" });
    row("run", { "run", "echo hello" });
    row("sandbox", { "sandbox" });
    row("libexec", { "libexec", "helper" });
    row("ps", { "ps" });
    // The test's own process is certain to exist while the tool looks for it.
    row("ps one", { "ps", "--pid", self });
    // There is something to list because m_crafted has a file in this directory open as its
    // standard input.
    row("lsof", { "lsof", m_dir.path() });
    row("user", { "user" });
    row("group", { "group" });
    row("fuzzy", { "fuzzy", "al", m_file });
    row("fuzzy stdin", { "fuzzy", "ga" }, true, "gamma\n");
    row("html", { "html" }, true, "see https://example.org/\n");
    row("random", { "random", "8" });
    row("squeeze", { "squeeze", "center", "5", "abcdefgh" });
    row("text", { "text", "length", "abc" });
    row("os-release", { "os-release" });
    row("meminfo", { "meminfo" });
    row("suggest-name", { "suggest-name", m_dir.path(), "lines.txt" });
    row("backup", { "backup", m_file, "--dir", m_dir.filePath("backups") });
    // Whether anything stale exists depends on the machine, so no output is demanded.
    row("stale", { "stale" }, false);
}

void tst_ToolContract::success_data()
{
    addSuccessRows();
}

void tst_ToolContract::success()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(bool, prints);
    const Result r = tessel(args, input);
    QVERIFY2(r.status == 0, qPrintable(describe(args, r)));
    if (prints)
        QVERIFY2(!r.out.isEmpty(), qPrintable(describe(args, r)));
}

// These requests are well formed but cannot be carried out, which gives status 1 instead of the 2
// for wrong usage. Only the start of the message is compared, as some messages go on with text
// that depends on the machine.
void tst_ToolContract::failure_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message"); // the start of the one line on stderr

    const auto row = [](const char *name, const QStringList &args, const QString &message) {
        QTest::newRow(name) << args << message;
    };
    // Nothing creates this path, so it serves all rows that need a file or directory that does not
    // exist.
    const QString missing = m_dir.filePath(QStringLiteral("missing"));
    row("job fails", { "job", "--steps", "2", "--step-time", "0", "--fail" }, QString());
    row("plugins none below", { "plugins", "tessel/none" },
            "tessel: no plugins in \"tessel/none\" below ");
    row("plugins none in an absolute directory", { "plugins", m_dir.filePath("empty") },
            "tessel: no plugins in \"" + m_dir.filePath("empty") + "\"");
    row("plugins missing id", { "plugins", "tessel/examples", "--id", "nope" },
            "tessel: no plugin \"nope\" in \"tessel/examples\"");
    row("fstype missing", { "fstype", missing },
            "tessel: cannot examine \"" + missing + "\": no such file or directory");
    row("cache get missing", { "cache", m_cache, "get", "nokey" },
            "tessel: \"nokey\" is not in cache");
    row("ps no such pid", { "ps", "--pid", "4194305" }, "tessel: no process with pid 4194305");
    row("lsof missing", { "lsof", missing },
            "tessel: cannot examine \"" + missing + "\": no such file or directory");
    row("lsof file", { "lsof", m_file }, "tessel: \"" + m_file + "\" is not a directory");
    row("user missing", { "user", "no-such-user-tessel" },
            "tessel: no such user \"no-such-user-tessel\"");
    row("group missing", { "group", "no-such-group-tessel" },
            "tessel: no such group \"no-such-group-tessel\"");
    // Finding no match is a failure by status alone; with the empty message, standard error is not
    // looked at.
    row("fuzzy no match", { "fuzzy", "zzzz", m_file }, QString());
    row("fuzzy missing file", { "fuzzy", "a", missing }, "tessel: cannot open \"" + missing + "\"");
    row("os-release directory", { "os-release", m_dir.path() },
            "tessel: cannot read \"" + m_dir.path() + "\": is a directory");
    row("os-release missing", { "os-release", missing },
            "tessel: cannot read \"" + missing + "\": no such file or directory");
    row("backup missing", { "backup", missing }, "tessel: \"" + missing + "\" is not a file");
    row("suggest-name missing", { "suggest-name", missing, "x" },
            "tessel: \"" + missing + "\" is not a directory");
}

void tst_ToolContract::failure()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Result r = tessel(args);
    QVERIFY2(r.status == 1, qPrintable(describe(args, r)));
    if (!message.isEmpty()) {
        QVERIFY2(r.err.count('\n') == 1 && QString::fromUtf8(r.err).startsWith(message),
                qPrintable(describe(args, r)));
    }
}

// Repeats the successful calls with an output that cannot be written, so each command that prints
// has to notice the error and report it.
void tst_ToolContract::fullOutput_data()
{
    addSuccessRows();
    QTest::newRow("run passes the command's own failure")
            << QStringList { "run", "echo hello" } << QByteArray() << true;
}

void tst_ToolContract::fullOutput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(bool, prints);
    if (!prints)
        QSKIP("prints nothing here");
    // On Linux, writing to /dev/full fails with "no space left on device". Systems without it skip
    // the test.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    const Result r = tessel(args, input, QStringLiteral("/dev/full"));
    // Short output usually sits in a buffer until the program ends, so the failure may first show
    // when it is flushed. A tool that ignored the result of that flush would exit with 0 here.
    QVERIFY2(r.status == 1, qPrintable(describe(args, r)));
    QVERIFY2(!r.err.isEmpty(), qPrintable(describe(args, r)));
}

void tst_ToolContract::watchReportsAChange_data()
{
    QTest::addColumn<QString>("stdoutFile");
    QTest::addColumn<int>("status");
    QTest::newRow("success") << QString() << 0;
    QTest::newRow("output cannot be written") << QStringLiteral("/dev/full") << 1;
}

// Uses a directory of its own, so that files made by other tests cannot trigger a report.
void tst_ToolContract::watchReportsAChange()
{
    QFETCH(QString, stdoutFile);
    QFETCH(int, status);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set in the child's environment only; the test process and the other runs are not affected.
    env.insert(QStringLiteral("VDIRWATCH_POLLINTERVAL"), QStringLiteral("50"));
    p.setProcessEnvironment(env);
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(QStringLiteral(TESSEL_TOOL),
            { QStringLiteral("watch"), QStringLiteral("--count"), QStringLiteral("1"),
                    QStringLiteral("--method"), QStringLiteral("stat"), dir.path() });
    QVERIFY(p.waitForStarted());
    // Files appear until the watch, which may still be setting up, reports one.
    for (int i = 0; i < 100 && !p.waitForFinished(100); ++i) {
        QFile f(dir.filePath(QStringLiteral("new%1").arg(i)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    if (p.state() != QProcess::NotRunning) {
        // QFAIL returns from the function, so the process has to be stopped before it.
        p.kill();
        p.waitForFinished();
        QFAIL("watch reported nothing within ten seconds");
    }
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    if (stdoutFile.isEmpty()) {
        const QByteArray out = p.readAllStandardOutput();
        // Either the changed directory or the new file may be what the single report names, so
        // both words are accepted.
        QVERIFY2(out.contains("dirty ") || out.contains("created "), out.constData());
    }
}

void tst_ToolContract::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err");

    // The output has no line feed at its end, so the comparison would show one that the tool added
    // itself.
    QTest::newRow("success, output untouched")
            << QStringList { "run", "printf 'a\\nb'" } << 0 << QByteArray("a\nb") << QString();
    QTest::newRow("the command's status")
            << QStringList { "run", "false" } << 1 << QByteArray() << QString();
    QTest::newRow("any status") << QStringList { "run", "exit 42" } << 42 << QByteArray()
                                << QString();
    // A death by signal is reported the way shells do it, as 128 plus the signal number; SIGTERM
    // is 15, which gives 143. "$$" is the shell that runs the command, so it ends itself.
    QTest::newRow("signal") << QStringList { "run", "kill -TERM $$" } << 128 + 15 << QByteArray()
                            << QString();
    QTest::newRow("time-out") << QStringList { "run", "--timeout", "100", "sleep 30" } << 124
                              << QByteArray() << "tessel: \"sleep 30\" timed out after 100 ms\n";
    // The err column is left empty because the message comes from the shell and its wording
    // differs between shells; an empty value is not compared.
    QTest::newRow("not found") << QStringList { "run", "no-such-program-tessel" } << 127
                               << QByteArray() << QString();
    QTest::newRow("stdin reaches the command")
            << QStringList { "run", "cat" } << 0 << QByteArray("fed\n") << QString();
}

// Each row gets "fed\n" on standard input, though only the cat row reads it and must hand it back
// unchanged.
void tst_ToolContract::run()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    const Result r = tessel(args, QByteArray("fed\n"));
    QVERIFY2(r.status == status, qPrintable(describe(args, r)));
    QCOMPARE(r.out, out); // nothing of the wrapper's own on stdout
    if (!err.isEmpty())
        QCOMPARE(QString::fromUtf8(r.err), err);
}

void tst_ToolContract::runPassesTerminationOn()
{
    // The wrapper asked to stop passes the request on and reports how its command ended.
    QProcess p;
    // The exec lets sleep take the place of sh, so no shell is left in between that could outlive
    // the signal or change the status.
    p.start(QStringLiteral(TESSEL_TOOL),
            { QStringLiteral("run"), QStringLiteral("sh -c 'echo started; exec sleep 30'") });
    // The line proves that the inner command is running. A signal sent earlier could reach the
    // wrapper before it has anything to pass it on to.
    QVERIFY(p.waitForReadyRead(30000));
    QCOMPARE(p.readLine(), QByteArray("started\n"));
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(30000));
    // The wrapper itself must end normally and express the signal in its status, 128 + 15 = 143.
    // If it simply died of the signal, this would be a crash exit.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 128 + SIGTERM);
}

void tst_ToolContract::json_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("shape"); // "object", "array" (of objects) or "strings"
    QTest::addColumn<QString>("keys"); // name:type, types s(tring) n(umber) b(ool) a(rray)
    QTest::addColumn<bool>("nonEmpty");

    const auto row = [](const char *name, const QStringList &args, const char *shape,
                             const char *keys, bool nonEmpty = false) {
        QTest::newRow(name) << args << QString::fromLatin1(shape) << QString::fromLatin1(keys)
                            << nonEmpty;
    };
    const QString self = QString::number(getpid());
    row("platform", { "platform", "--json" }, "strings", "");
    row("plugins", { "plugins", "tessel/examples", "--json" }, "array",
            "id:s name:s version:s fileName:s static:b", true);
    row("plugin", { "plugins", "tessel/examples", "--id", "goodplugin", "--json" }, "object",
            "id:s name:s version:s fileName:s static:b");
    row("fstype", { "fstype", "/", "--json" }, "object", "type:s kernelType:s networkMount:b");
    row("cache stats", { "cache", m_cache, "stats", "--json" }, "object",
            "totalSize:n freeSize:n pageSize:n evictionPolicy:s items:n");
    row("sandbox", { "sandbox", "--json" }, "object", "inside:b flatpak:b snap:b");
    row("ps", { "ps", "--json" }, "array", "pid:n name:s user:s command:s", true);
    row("ps one is an array too", { "ps", "--pid", self, "--json" }, "array",
            "pid:n name:s user:s command:s", true);
    row("lsof", { "lsof", m_dir.path(), "--json" }, "array", "pid:n name:s command:s", true);
    row("user", { "user", "--json" }, "object",
            "login:s uid:n gid:n home:s shell:s fullName:s groups:a");
    row("group", { "group", "--json" }, "object", "name:s gid:n members:a");
    row("os-release", { "os-release", "--json" }, "object", "NAME:s ID:s PRETTY_NAME:s");
    row("meminfo", { "meminfo", "--json" }, "object",
            "totalPhysical:n availablePhysical:n freePhysical:n cached:n buffers:n totalSwap:n "
            "freeSwap:n");
    row("stale", { "stale", "--json" }, "array", "file:s managedFile:s");
}

// Checks that the listed keys exist and have the right type. Values are not compared, and
// additional keys in the output do not fail the test.
void tst_ToolContract::json()
{
    QFETCH(QStringList, args);
    QFETCH(QString, shape);
    QFETCH(QString, keys);
    QFETCH(bool, nonEmpty);
    const Result r = tessel(args);
    QVERIFY2(r.status == 0, qPrintable(describe(args, r)));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

    QJsonArray records;
    if (shape == QLatin1String("object")) {
        QVERIFY2(doc.isObject(), r.out.constData());
        // A single object is put into an array of one, so the loop below handles both shapes.
        records.append(doc.object());
    } else {
        QVERIFY2(doc.isArray(), r.out.constData());
        records = doc.array();
    }
    if (nonEmpty)
        QVERIFY2(!records.isEmpty(), r.out.constData());
    for (const QJsonValue &record : std::as_const(records)) {
        if (shape == QLatin1String("strings")) {
            QVERIFY(record.isString());
            continue;
        }
        QVERIFY(record.isObject());
        const QJsonObject o = record.toObject();
        for (const QString &key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // "pid:n" is split into the name "pid" and the type letter "n". A missing key yields
            // an undefined value, which matches none of the four types and so fails as well.
            const QString name = key.section(QLatin1Char(':'), 0, 0);
            const QChar type = key.section(QLatin1Char(':'), 1).at(0);
            const QJsonValue v = o.value(name);
            const bool ok = (type == QLatin1Char('s') && v.isString())
                    || (type == QLatin1Char('n') && v.isDouble())
                    || (type == QLatin1Char('b') && v.isBool())
                    || (type == QLatin1Char('a') && v.isArray());
            QVERIFY2(ok,
                    qPrintable(name + QLatin1String(" in ") + QString::fromUtf8(r.out.left(500))));
        }
    }
}

void tst_ToolContract::jsonCoversEveryCommand()
{
    // Every command that offers --json has a documented shape above.
    const Result completion = tessel({ QStringLiteral("--bash-completion") });
    QCOMPARE(completion.status, 0);
    QSet<QString> offering;
    static const QRegularExpression line(QStringLiteral("^    ([a-z-]+)\\)(?: files=1;)? words='([^']*)'"),
            QRegularExpression::MultilineOption);
    auto it = line.globalMatch(QString::fromUtf8(completion.out));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2).split(QLatin1Char(' ')).contains(QLatin1String("--json")))
            offering.insert(m.captured(1));
    }
    const QSet<QString> expected { "platform", "plugins", "fstype", "cache", "sandbox", "ps",
        "lsof", "user", "group", "os-release", "meminfo", "stale" };
    QCOMPARE(offering, expected);
}

void tst_ToolContract::craftedNames_data()
{
    QTest::addColumn<QStringList>("args");
    const QString pid = QString::number(m_crafted.processId());
    QTest::newRow("ps") << QStringList { "ps", "--pid", pid };
    QTest::newRow("ps all") << QStringList { "ps" };
    QTest::newRow("lsof") << QStringList { "lsof", m_dir.path() };
}

void tst_ToolContract::craftedNames()
{
    QFETCH(QStringList, args);
    const QString pid = QString::number(m_crafted.processId());

    // Plain: escaped as ls -b would, and the row stays one row.
    const Result plain = tessel(args);
    QVERIFY2(plain.status == 0, qPrintable(describe(args, plain)));
    const QString text = QString::fromUtf8(plain.out);
    // A backslash of the name is doubled: "\\n" cannot pass for an escaped newline.
    const QString escaped =
            QStringLiteral("ev\\e[31mil\\rrow\\nfake\\u202eZ\\tq\\u2066x\\x7fy\\\\n");
    QVERIFY2(text.contains(escaped), qPrintable(text.left(2000)));
    for (const QChar c :
            { QChar(0x1b), QChar(u'\r'), QChar(u'\t'), QChar(0x202e), QChar(0x2066), QChar(0x7f) })
        QVERIFY2(!text.contains(c), qPrintable(QString::number(c.unicode(), 16)));
    const QStringList rows =
            text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                    .filter(QRegularExpression(QLatin1String("^ *") + pid + QLatin1Char(' ')));
    QCOMPARE(rows.size(), 1);

    // JSON: exact.
    const Result json = tessel(args + QStringList { QStringLiteral("--json") });
    QVERIFY2(json.status == 0, qPrintable(describe(args, json)));
    bool found = false;
    for (const QJsonValue &v : QJsonDocument::fromJson(json.out).array()) {
        const QJsonObject o = v.toObject();
        if (o.value(QLatin1String("pid")).toInteger() != m_crafted.processId())
            continue;
        found = true;
        // The name is the kernel's, which exec -a does not change.
        QCOMPARE(o.value(QLatin1String("name")).toString(), QStringLiteral("sleep"));
        QCOMPARE(o.value(QLatin1String("command")).toString(),
                m_craftedName + QLatin1String(" 1000"));
    }
    QVERIFY(found);
}

QTEST_GUILESS_MAIN(tst_ToolContract)
// The help, the man page and the README say the same: help fits 80 columns, the man page has
// every section a reader looks for, and the README names every variable the man page does.
void tst_ToolContract::splitEscapesPlainOutput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("escape sequence")
            << QStringList { "split", "x\x1b[31my z" } << QByteArray("x\\e[31my\nz\n");
    QTest::newRow("tab, newline, DEL")
            << QStringList { "split", "$'a\\tb\\nc\\x7f'" } << QByteArray("a\\tb\\nc\\x7f\n");
    QTest::newRow("backslash doubled")
            << QStringList { "split", "'a\\tb' \u202e" } << QByteArray("a\\\\tb\n\\u202e\n");
    QTest::newRow("-0 stays exact") << QStringList { "split", "-0", "x\x1b[31my $'a\\tb' c\\\\d" }
                                    << QByteArray("x\x1b[31my\0a\tb\0c\\d\0", 16);
}

void tst_ToolContract::splitEscapesPlainOutput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, expected);
    const Result r = tessel(args);
    QVERIFY2(r.status == 0, qPrintable(describe(args, r)));
    QCOMPARE(r.out, expected);
}

void tst_ToolContract::documentationAgrees()
{
    const Result help = tessel({ QStringLiteral("--help") });
    QCOMPARE(help.status, 0);
    for (const QByteArray &line : help.out.split('\n'))
        QVERIFY2(QString::fromUtf8(line).size() <= 80, line.constData());
    const Result man = tessel({ QStringLiteral("--man") });
    QCOMPARE(man.status, 0);
    for (const char *section : { ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH COMMANDS",
                                 ".SH ENVIRONMENT", ".SH EXIT STATUS", ".SH EXAMPLES",
                                 ".SH SEE ALSO" })
        QVERIFY2(man.out.contains(section), section);
    QFile readme(QStringLiteral(TESSEL_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString readmeText = QString::fromUtf8(readme.readAll());
    static const QRegularExpression variable(QStringLiteral("^\\.TP\n\\.B ([A-Z_\\\\-]+)$"),
                                             QRegularExpression::MultilineOption);
    const QString manText = QString::fromUtf8(man.out);
    const qsizetype environment = manText.indexOf(QLatin1String(".SH ENVIRONMENT"));
    const QString environmentSection = manText.mid(environment,
            manText.indexOf(QLatin1String(".SH "), environment + 1) - environment);
    int variables = 0;
    for (auto it = variable.globalMatch(environmentSection); it.hasNext(); ++variables) {
        const QString name = it.next().captured(1).remove(QLatin1Char('\\'));
        QVERIFY2(readmeText.contains(QLatin1Char('`') + name + QLatin1Char('`')), qPrintable(name));
    }
    QVERIFY(variables >= 5);
    // The README's table of commands is the one the tool generates from its command table.
    const Result table = tessel({ QStringLiteral("--readme-table") });
    QCOMPARE(table.status, 0);
    QVERIFY(table.out.startsWith("| Capability |"));
    QVERIFY2(readmeText.contains(QString::fromUtf8(table.out)),
            "README.md's table differs from `tessel --readme-table`");
    // Every command of the help is in the README's table.
    for (const QByteArray &line : help.out.split('\n')) {
        static const QRegularExpression command(QStringLiteral("^  ([a-z][a-z-]*)( |$)"));
        const QRegularExpressionMatch m = command.match(QString::fromUtf8(line));
        if (m.hasMatch())
            QVERIFY2(readmeText.contains(QLatin1Char('`') + m.captured(1)), qPrintable(m.captured(1)));
    }
}

// --locale brings that locale's catalog in over the system's, falling back to the language alone.
void tst_ToolContract::formatUsesTheLocalesWords_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("German") << QStringLiteral("de_DE") << QByteArray("2 Stunden\n");
    QTest::newRow("language alone") << QStringLiteral("de_AT") << QByteArray("2 Stunden\n");
    QTest::newRow("Brazilian") << QStringLiteral("pt_BR") << QByteArray("2 horas\n");
    QTest::newRow("English") << QStringLiteral("en_GB") << QByteArray("2 hours\n");
}

void tst_ToolContract::formatUsesTheLocalesWords()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, expected);
    const QStringList args { QStringLiteral("format"), QStringLiteral("spellout"),
        QStringLiteral("7200000"), QStringLiteral("--locale"), locale };
    const Result r = tessel(args);
    QVERIFY2(r.status == 0, qPrintable(describe(args, r)));
    QCOMPARE(r.out, expected);
}

// Keys the file lacks are not printed as empty ones; the defaults the library gives stay.
void tst_ToolContract::osReleasePrintsTheFilesKeys_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QStringList>("jsonKeys");
    QTest::newRow("one key") << QByteArray("ID=x\n") << QByteArray("NAME=Linux\nID=x\nPRETTY_NAME=Linux\n")
                             << QStringList { "ID", "NAME", "PRETTY_NAME" };
    QTest::newRow("like and extra")
            << QByteArray("NAME=N\nID=n\nID_LIKE=\"a b\"\nX_KEY=1\nPRETTY_NAME=P\n")
            << QByteArray("NAME=N\nID=n\nID_LIKE=a b\nPRETTY_NAME=P\nX_KEY=1\n")
            << QStringList { "ID", "ID_LIKE", "NAME", "PRETTY_NAME", "X_KEY" };
}

void tst_ToolContract::osReleasePrintsTheFilesKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, plain);
    QFETCH(QStringList, jsonKeys);
    const QString path = m_dir.filePath(QStringLiteral("os-release-keys"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(file);
    f.close();
    const Result r = tessel({ QStringLiteral("os-release"), path });
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, plain);
    const Result j = tessel({ QStringLiteral("os-release"), path, QStringLiteral("--json") });
    QCOMPARE(j.status, 0);
    QStringList keys = QJsonDocument::fromJson(j.out).object().keys();
    keys.sort();
    QCOMPARE(keys, jsonKeys);
}

#include "tst_toolcontract.moc"
