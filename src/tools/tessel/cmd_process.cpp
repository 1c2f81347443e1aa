// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel split, quote, expand, run, user, group, sandbox, libexec, and their tour sections.

#include "commands.h"
#include "output.h"

#include <VLibexec>
#include <VMacroExpander>
#include <VProcess>
#include <VSandbox>
#include <VShell>
#include <VSignalHandler>
#include <VUser>

#include <QtCore/qeventloop.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qtimer.h>

#include <algorithm>
#include <csignal>

#include <unistd.h>

// Offers shell splitting and quoting, macro expansion, running a command, account lookup, sandbox
// detection and helper paths as commands. Each builds its own parser, returns the status from
// parseCommand when that reports false, checks its argument count and then writes its answer to
// out(). Wrong usage leaves through usageError; running a command has exit statuses of its own.
// The tour functions work on fixed samples or the current account, write to the stream they are
// given and return whether that worked.
static const char *yesNo(bool b)
{
    return b ? "yes" : "no";
}

int runSplit(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption home(
            QStringLiteral("expand-home"), QStringLiteral("Expand a leading ~ or ~user of a word"));
    const QCommandLineOption meta(QStringLiteral("reject-meta"),
            QStringLiteral("Fail on shell syntax a plain split cannot honour"));
    const QCommandLineOption nul(QStringLiteral("0"), QStringLiteral("End each word with NUL"));
    parser.addOptions({ home, meta, nul });
    parser.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("The command line"));
    int status = ExitOk;
    if (!parseCommand(parser, "split", args, &status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return usageError("split", QStringLiteral("split takes exactly one TEXT"));
    VShell::Options options;
    if (parser.isSet(home))
        options |= VShell::ExpandHome;
    if (parser.isSet(meta))
        options |= VShell::RejectMeta;
    VShell::Errors error;
    const QStringList words =
            VShell::splitArgs(parser.positionalArguments().first(), options, &error);
    if (error == VShell::SplitBadQuote)
        return failure(QStringLiteral("unterminated quote or escape"));
    if (error == VShell::SplitHasMeta)
        return failure(QStringLiteral("shell meta-character or variable assignment"));
    // With -0 the words go out exactly, for a program to read; one per line they are for a
    // terminal, so control characters are escaped as in the other plain output.
    for (const QString &w : words) {
        if (parser.isSet(nul))
            out() << w << QChar(0);
        else
            out() << plainText(w) << Qt::endl;
    }
    out().flush();
    return ExitOk;
}

int runQuote(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("WORD..."), QStringLiteral("The words to quote"));
    int status = ExitOk;
    if (!parseCommand(parser, "quote", args, &status))
        return status;
    if (parser.positionalArguments().isEmpty())
        return usageError("quote", QStringLiteral("quote needs at least one WORD"));
    // joinArgs() quotes as well as joins, which makes this the reverse of runSplit(); tourShell()
    // checks the round trip on a sample.
    out() << VShell::joinArgs(parser.positionalArguments()) << Qt::endl;
    return ExitOk;
}

// Word macros from the command line's definitions; the tool's own, to ask where a refusal was.
class MapExpander : public VWordMacroExpander
{
public:
    MapExpander(const QHash<QString, QString> &map, QChar c) : VWordMacroExpander(c), map(map) { }

protected:
    bool lookupMacro(const QString &name, QStringList &ret) override
    {
        const auto it = map.constFind(name);
        if (it == map.constEnd())
            return false;
        ret.append(*it);
        return true;
    }

private:
    const QHash<QString, QString> &map;
};

int runExpand(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption macro(QStringList { QStringLiteral("m"), QStringLiteral("macro") },
            QStringLiteral("Define a macro"), QStringLiteral("NAME=VALUE"));
    const QCommandLineOption shell(QStringLiteral("shell"),
            QStringLiteral("Treat TEMPLATE as a shell command and quote values"));
    const QCommandLineOption escape(QStringLiteral("escape"),
            QStringLiteral("The escape character (default %; empty: none)"), QStringLiteral("C"),
            QStringLiteral("%"));
    parser.addOptions({ macro, shell, escape });
    parser.addPositionalArgument(QStringLiteral("TEMPLATE"), QStringLiteral("The text to expand"));
    int status = ExitOk;
    if (!parseCommand(parser, "expand", args, &status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return usageError("expand", QStringLiteral("expand takes exactly one TEMPLATE"));
    const QString esc = parser.value(escape);
    if (esc.size() > 1)
        return usageError("expand", QStringLiteral("--escape takes one character"));
    QHash<QString, QString> map;
    for (const QString &def : parser.values(macro)) {
        const qsizetype eq = def.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return usageError(
                    "expand", QStringLiteral("bad macro \"%1\", expected NAME=VALUE").arg(def));
        map.insert(def.left(eq), def.mid(eq + 1));
    }
    const QString templ = parser.positionalArguments().first();
    const QChar c = esc.isEmpty() ? QChar() : esc.at(0);
    if (!parser.isSet(shell)) {
        out() << VMacroExpander::expandMacros(templ, map, c) << Qt::endl;
        return ExitOk;
    }
    MapExpander expander(map, c);
    QString result = templ;
    if (!expander.expandMacrosShellQuote(result)) {
        const int at = expander.refusedAt();
        if (at >= 0)
            return failure(QStringLiteral("cannot expand safely: macro %1 at %2: %3")
                                   .arg(templ.mid(at, expander.refusedLength()))
                                   .arg(at)
                                   .arg(expander.refusalReason()));
        return failure(QStringLiteral("cannot expand safely: the command has an open quote or an "
                                      "unbalanced bracket"));
    }
    out() << result << Qt::endl;
    return ExitOk;
}

int runRun(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption timeout(QStringLiteral("timeout"),
            QStringLiteral("Stop the command and what it started after MS milliseconds, exit 124 "
                           "(default: no limit)"),
            QStringLiteral("MS"), QStringLiteral("0"));
    parser.addOption(timeout);
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("The command line"));
    int status = ExitOk;
    if (!parseCommand(parser, "run", args, &status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return usageError("run", QStringLiteral("run takes exactly one COMMAND (quote it)"));
    bool ok = false;
    const int msecs = parser.value(timeout).toInt(&ok);
    if (!ok || msecs < 0)
        return usageError("run", QStringLiteral("--timeout takes a number of milliseconds"));
    const QString command = parser.positionalArguments().first();
    if (command.trimmed().isEmpty())
        return usageError("run", QStringLiteral("the command is empty"));

    // A wrapper in the way of timeout(1): the command's streams are ours, and its status is ours.
    VProcess p;
    p.setShellCommand(command);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    // As system() does, an interrupt from the terminal is left to the command (it has it too)
    // and the wrapper waits for its status; a termination request is passed on. Watched before
    // the start, so that no request is missed.
    VSignalHandler *signals = VSignalHandler::self();
    for (const int signal : { SIGINT, SIGQUIT, SIGTERM, SIGHUP })
        signals->watchSignal(signal);
    // With a time limit the command leads a process group of its own, so that the time-out
    // ends what it started too, as timeout(1) does. The terminal's interrupts then reach only
    // this wrapper, which passes them on.
    const bool grouped = msecs > 0;
    if (grouped)
        p.setChildProcessModifier([] { ::setpgid(0, 0); });
    const auto signalCommand = [&p, grouped](int signal) {
        const pid_t pid = pid_t(p.processId());
        if (pid > 0)
            ::kill(grouped ? -pid : pid, signal);
    };
    out().flush();
    p.start();
    if (!p.waitForStarted(-1)) {
        err() << "tessel: cannot run \"" << plainText(command) << "\": " << p.errorString()
              << Qt::endl;
        return 127;
    }
    QEventLoop loop;
    bool timedOut = false;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(signals, &VSignalHandler::signalReceived, &loop, [&](int signal) {
        if (signal == SIGTERM || signal == SIGHUP || grouped)
            signalCommand(signal);
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    if (msecs > 0)
        timer.start(msecs);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (timedOut && p.state() != QProcess::NotRunning) {
        // Ask first, as timeout(1) does; a command that ignores the request is killed.
        signalCommand(SIGTERM);
        if (!p.waitForFinished(2000)) {
            signalCommand(SIGKILL);
            p.waitForFinished(-1);
        }
        err() << "tessel: \"" << plainText(command) << "\" timed out after " << msecs << " ms"
              << Qt::endl;
        return 124;
    }
    if (p.exitStatus() == QProcess::CrashExit)
        return 128 + p.exitCode(); // the signal's number
    return p.exitCode();
}

// Only plain digits are an id: " 0" and "+0" are names (that no account has).
static bool isNumber(const QString &s)
{
    if (s.isEmpty() || !std::all_of(s.cbegin(), s.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        })) {
        return false;
    }
    bool ok = false;
    s.toUInt(&ok);
    return ok;
}

// Takes the stream as a parameter because both runUser() and tourUser() print through it.
static void printUser(QTextStream &s, const VUser &u)
{
    s << "login: " << plainText(u.loginName()) << Qt::endl
      << "uid: " << u.userId().nativeId() << Qt::endl
      << "gid: " << u.groupId().nativeId() << Qt::endl
      << "home: " << plainText(u.homeDir()) << Qt::endl
      << "shell: " << plainText(u.shell()) << Qt::endl
      << "full name: " << plainText(u.property(VUser::FullName).toString()) << Qt::endl
      << "groups: " << plainList(u.groupNames()) << Qt::endl;
}

// The ids are cast to qint64, since QJsonValue has no unsigned constructor and an int would turn
// ids above 2147483647 negative.
static QJsonObject userJson(const VUser &u)
{
    return { { QStringLiteral("login"), u.loginName() },
        { QStringLiteral("uid"), qint64(u.userId().nativeId()) },
        { QStringLiteral("gid"), qint64(u.groupId().nativeId()) },
        { QStringLiteral("home"), u.homeDir() }, { QStringLiteral("shell"), u.shell() },
        { QStringLiteral("fullName"), u.property(VUser::FullName).toString() },
        { QStringLiteral("groups"), jsonStrings(u.groupNames()) } };
}

int runUser(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption json = jsonOption();
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("NAME|UID"),
            QStringLiteral("The account (default: the one running this)"));
    int status = ExitOk;
    if (!parseCommand(parser, "user", args, &status))
        return status;
    const QStringList pos = parser.positionalArguments();
    if (pos.size() > 1)
        return usageError("user", QStringLiteral("user takes at most one NAME or UID"));
    // Without an argument the default constructor stands for the account running this.
    const VUser u = pos.isEmpty() ? VUser()
            : isNumber(pos[0])    ? VUser(uid_t(pos[0].toUInt()))
                                  : VUser(pos[0]);
    // value(0) gives an empty string when there is no argument, where pos[0] would be out of
    // range. That case arises when the current account itself cannot be found.
    if (!u.isValid())
        return failure(QStringLiteral("no such user \"%1\"").arg(plainText(pos.value(0))));
    if (parser.isSet(json))
        printJson(userJson(u));
    else
        printUser(out(), u);
    return ExitOk;
}

int runGroup(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption json = jsonOption();
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("NAME|GID"),
            QStringLiteral("The group (default: this process's primary group)"));
    int status = ExitOk;
    if (!parseCommand(parser, "group", args, &status))
        return status;
    const QStringList pos = parser.positionalArguments();
    if (pos.size() > 1)
        return usageError("group", QStringLiteral("group takes at most one NAME or GID"));
    // The same choice as in runUser(): no argument, then a number as GID, then a name.
    const VUserGroup g = pos.isEmpty() ? VUserGroup()
            : isNumber(pos[0])         ? VUserGroup(gid_t(pos[0].toUInt()))
                                       : VUserGroup(pos[0]);
    if (!g.isValid())
        return failure(QStringLiteral("no such group \"%1\"").arg(plainText(pos.value(0))));
    if (parser.isSet(json)) {
        printJson(QJsonObject { { QStringLiteral("name"), g.name() },
                { QStringLiteral("gid"), qint64(g.groupId().nativeId()) },
                { QStringLiteral("members"), jsonStrings(g.userNames()) } });
        return ExitOk;
    }
    out() << "name: " << plainText(g.name()) << Qt::endl
          << "gid: " << g.groupId().nativeId() << Qt::endl
          << "members: " << plainList(g.userNames()) << Qt::endl;
    return ExitOk;
}

// The status is ExitOk inside and outside a sandbox alike, so a script has to read the output.
int runSandbox(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption json = jsonOption();
    parser.addOption(json);
    int status = ExitOk;
    if (!parseCommand(parser, "sandbox", args, &status))
        return status;
    if (!parser.positionalArguments().isEmpty())
        return usageError("sandbox", QStringLiteral("sandbox takes no arguments"));
    if (parser.isSet(json)) {
        printJson(QJsonObject { { QStringLiteral("inside"), VSandbox::isInside() },
                { QStringLiteral("flatpak"), VSandbox::isFlatpak() },
                { QStringLiteral("snap"), VSandbox::isSnap() } });
        return ExitOk;
    }
    out() << "inside: " << yesNo(VSandbox::isInside()) << Qt::endl
          << "flatpak: " << yesNo(VSandbox::isFlatpak()) << Qt::endl
          << "snap: " << yesNo(VSandbox::isSnap()) << Qt::endl;
    return ExitOk;
}

// Prints the candidate paths in the order the library gives them. Nothing here tests whether they
// exist, so the status does not tell if the helper is installed.
int runLibexec(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(
            QStringLiteral("SUBPATH"), QStringLiteral("The helper's sub-path"));
    int status = ExitOk;
    if (!parseCommand(parser, "libexec", args, &status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return usageError("libexec", QStringLiteral("libexec takes exactly one SUBPATH"));
    for (const QString &dir : VLibexec::pathCandidates(parser.positionalArguments().first()))
        out() << plainText(dir) << Qt::endl;
    return ExitOk;
}

// A tab shown as "\t" would read as the backslash and t that shell quoting can also hold, so the
// tour names it instead.
static QString tourVisible(const QString &text)
{
    return plainText(QString(text).replace(QLatin1Char('\t'), QLatin1String("<TAB>")));
}

bool tourShell(QTextStream &out)
{
    const QString line = QStringLiteral("cp 'my file.txt' ~/backup\\ dir $'tab\\there' --verbose");
    VShell::Errors error;
    const QStringList words = VShell::splitArgs(line, VShell::ExpandHome, &error);
    out << "splitArgs of: " << line << Qt::endl;
    for (const QString &w : words)
        out << "  [" << tourVisible(w) << ']' << Qt::endl;
    const QString joined = VShell::joinArgs(words);
    const bool same = VShell::splitArgs(joined) == words;
    out << "joinArgs gives: " << tourVisible(joined) << Qt::endl
        << "  (<TAB> stands for the tab character itself, inside the single quotes)" << Qt::endl
        << "split again: " << (same ? "the same words" : "DIFFERENT words") << Qt::endl;
    return error == VShell::SplitOk && same;
}

bool tourMacros(QTextStream &out)
{
    // One value has spaces and the other an apostrophe, and the template puts them both outside
    // and inside double quotes, so the quoting has to suit the place as well as the value.
    const QHash<QString, QString> map { { QStringLiteral("out"), QStringLiteral("my archive.tgz") },
        { QStringLiteral("in"), QStringLiteral("it's here") } };
    const QString templ = QStringLiteral("tar czf %out \"%in\" && echo \"done: %{out}\"");
    const QString result = VMacroExpander::expandMacrosShellQuote(templ, map);
    out << "template: " << templ << Qt::endl
        << "with out=\"my archive.tgz\", in=\"it's here\":" << Qt::endl
        << "  " << result << Qt::endl;
    return !result.isNull();
}

bool tourUser(QTextStream &out)
{
    const VUser u;
    // A process may run under a UID without an account entry, as happens in containers; the
    // section then fails.
    if (!u.isValid()) {
        out << "the account running this process is not in the account database" << Qt::endl;
        return false;
    }
    printUser(out, u);
    return true;
}
