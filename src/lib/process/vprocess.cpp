// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vprocess.h"

#include "vshell.h"
#include "private/vtesselglobal_p.h"

#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qstandardpaths.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include <unistd.h>

// Sets up a QProcess from argv lists, shell command lines and single environment edits, then runs
// it blocking or detached. The program, arguments and environment stay in QProcess itself; only
// the open mode is held here, for start() to hand over. setShellCommand() and the list overloads
// reduce their input to one executable plus arguments and end in setProgram(exe, args). The static
// execute() overloads fill a temporary object and go through the member execute(), which starts,
// waits and kills on timeout.
class VProcessPrivate
{
public:
    QIODevice::OpenMode openMode = QIODevice::ReadWrite;
};

// Older versions stored an empty environment as this one entry; it still means "empty".
static QString dummyName()
{
    return QStringLiteral("_VPROCESS_DUMMY_");
}

VProcess::VProcess(QObject *parent) : QProcess(parent), d_ptr(new VProcessPrivate)
{
    // QProcess keeps the channels separate by default; with forwarding, a caller that wants to
    // read output must change the mode before starting.
    setOutputChannelMode(OutputForwarded);
}

// Defined here because unique_ptr needs the complete VProcessPrivate to delete it, and the header
// only declares that class.
VProcess::~VProcess() = default;

void VProcess::setOutputChannelMode(OutputChannelMode mode)
{
    // The cast keeps the meaning because each enumerator is defined as the QProcess value it
    // stands for.
    setProcessChannelMode(QProcess::ProcessChannelMode(mode));
}

VProcess::OutputChannelMode VProcess::outputChannelMode() const
{
    return OutputChannelMode(processChannelMode());
}

void VProcess::setNextOpenMode(QIODevice::OpenMode mode)
{
    Q_D(VProcess);
    d->openMode = mode;
}

// Edited through QProcessEnvironment, which keeps each variable's bytes: a round trip through
// QStringList would turn every value that is not UTF-8 into U+FFFD.
static QProcessEnvironment editableEnvironment(const QProcess &p)
{
    QProcessEnvironment env = p.processEnvironment();
    if (env.inheritsFromParent())
        env = QProcessEnvironment::systemEnvironment();
    if (env.contains(dummyName()) && env.value(dummyName()).isEmpty())
        env.remove(dummyName());
    return env;
}

// The C library cannot pass such a variable: a NUL ends the entry, and the first "=" ends the name.
static bool isPassable(const QString &name, const QString &value)
{
    if (name.isEmpty() || name.contains(QLatin1Char('=')) || name.contains(QChar(0))
            || value.contains(QChar(0))) {
        qCWarning(lcTessel) << "VProcess: refusing the environment variable" << name
                            << "(empty name, or a name with \"=\" or NUL, or a value with NUL)";
        return false;
    }
    return true;
}

void VProcess::setEnv(const QString &name, const QString &value, bool replace)
{
    if (!isPassable(name, value))
        return;
    QProcessEnvironment env = editableEnvironment(*this);
    if (env.contains(name) && !replace)
        return;
    env.insert(name, value);
    setProcessEnvironment(env);
}

void VProcess::unsetEnv(const QString &name)
{
    QProcessEnvironment env = editableEnvironment(*this);
    if (!env.contains(name))
        return;
    env.remove(name);
    setProcessEnvironment(env);
}

void VProcess::clearEnvironment()
{
    // A default QProcessEnvironment is empty, not inherited: the child gets no variable at all.
    setProcessEnvironment(QProcessEnvironment());
}

void VProcess::setProgram(const QString &exe, const QStringList &args)
{
    QProcess::setProgram(exe);
    setArguments(args);
}

void VProcess::setProgram(const QStringList &argv)
{
    if (argv.isEmpty()) {
        qCWarning(lcTessel) << "VProcess::setProgram(const QStringList &argv) called on an empty "
                               "string list, no process will be started.";
        // Drops any program set earlier, so a later start() cannot run that one instead.
        clearProgram();
        return;
    }
    setProgram(argv.first(), argv.mid(1));
}

VProcess &VProcess::operator<<(const QString &arg)
{
    // The base class must be asked: VProcess::program() returns at least one element even when no
    // program is set. On a new object, << "ls" << "-l" gives program "ls" and argument "-l".
    if (QProcess::program().isEmpty())
        QProcess::setProgram(arg);
    else
        setArguments(arguments() << arg);
    return *this;
}

VProcess &VProcess::operator<<(const QStringList &args)
{
    if (QProcess::program().isEmpty())
        setProgram(args);
    else
        setArguments(arguments() << args);
    return *this;
}

void VProcess::clearProgram()
{
    QProcess::setProgram(QString());
    setArguments({});
}

// The directories the shell of the child would search: false when the child inherits this
// process's environment. An edited environment without PATH gives an empty list, and the shell
// (which has a built-in default) decides.
static bool childSearchPath(const QProcess &p, QStringList *dirs)
{
    const QProcessEnvironment env = p.processEnvironment();
    if (env.inheritsFromParent())
        return false;
    dirs->clear();
    if (!env.contains(QStringLiteral("PATH")))
        return true;
    const QDir base(p.workingDirectory().isEmpty() ? QDir::currentPath() : p.workingDirectory());
    // An empty entry is the working directory, as in the shell.
    for (const QString &dir : env.value(QStringLiteral("PATH")).split(QLatin1Char(':')))
        dirs->append(base.absoluteFilePath(dir.isEmpty() ? QStringLiteral(".") : dir));
    return true;
}

void VProcess::setShellCommand(const QString &cmd)
{
    // The split takes tabs and newlines as word characters; the shell splits words and commands
    // at them, so such a line only means what it says under the shell.
    const bool shellWhitespace = cmd.contains(QLatin1Char('\t')) || cmd.contains(QLatin1Char('\n'));
    VShell::Errors error = VShell::SplitBadQuote;
    const QStringList argv = shellWhitespace
            ? QStringList()
            : VShell::splitArgs(cmd, VShell::ExpandHome | VShell::RejectMeta, &error);
    if (error == VShell::SplitOk && !argv.isEmpty()) {
        const QString &first = argv.first();
        QString exe;
        QStringList searchPath;
        if (first.contains(QLatin1Char('/'))) {
            // The shell runs such a word as it stands, never from PATH; QProcess resolves it in
            // the child's working directory as well.
            const QString base =
                    workingDirectory().isEmpty() ? QDir::currentPath() : workingDirectory();
            const QFileInfo info(QDir(base).filePath(first));
            if (info.isFile() && info.isExecutable())
                exe = first;
        } else if (!childSearchPath(*this, &searchPath)) {
            exe = QStandardPaths::findExecutable(first);
        } else if (!searchPath.isEmpty()) {
            exe = QStandardPaths::findExecutable(first, searchPath);
        }
        if (!exe.isEmpty()) {
            setProgram(exe, argv.mid(1));
            return;
        }
    }
    // A command starting with "-" or "+" would be read as shell options.
    QStringList args { QStringLiteral("-c") };
    if (cmd.startsWith(QLatin1Char('-')) || cmd.startsWith(QLatin1Char('+')))
        args.append(QStringLiteral("--"));
    args.append(cmd);
    setProgram(QStringLiteral("/bin/sh"), args);
}

QStringList VProcess::program() const
{
    return QStringList(QProcess::program()) + arguments();
}

// Whether starting the program is sure to fail. Qt 6.4 leaks a pipe for every start that fails
// (a missing program, a missing working directory): such a start is not attempted. Only certain
// failures count; anything else is left to QProcess.
static int certainStartFailure(const QProcess &p)
{
    const QString program = p.program();
    if (program.isEmpty())
        return 0; // QProcess refuses it before it creates anything
    const QString workDir = p.workingDirectory();
    if (!workDir.isEmpty() && !QFileInfo(workDir).isDir())
        return ENOENT;
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(
                QDir(workDir.isEmpty() ? QDir::currentPath() : workDir).filePath(program));
        if (!info.exists())
            return ENOENT;
        return info.isFile() && info.isExecutable() ? 0 : EACCES;
    }
    if (!QStandardPaths::findExecutable(program).isEmpty())
        return 0;
    QStringList childPath;
    if (childSearchPath(p, &childPath) && !childPath.isEmpty()
            && !QStandardPaths::findExecutable(program, childPath).isEmpty())
        return 0;
    return ENOENT;
}

void VProcess::start()
{
    Q_D(VProcess);
    if (const int error = certainStartFailure(*this)) {
        // QProcess reports FailedToStart for a missing program without creating anything; the
        // program is put back and the message made the real one.
        const QString program = QProcess::program();
        QProcess::setProgram(QString());
        QProcess::start(d->openMode);
        QProcess::setProgram(program);
        setErrorString(QStringLiteral("execvp: ") + qt_error_string(error));
        return;
    }
    QProcess::start(d->openMode);
}

int VProcess::execute(int msecs)
{
    // With a time limit the child leads a process group of its own, so that the time-out ends
    // what it started as well (as timeout(1) does), not only the child itself.
    const bool limited = msecs >= 0;
    const std::function<void()> modifier = childProcessModifier();
    if (limited) {
        setChildProcessModifier([modifier] {
            ::setpgid(0, 0);
            if (modifier)
                modifier();
        });
    }
    start();
    if (limited)
        setChildProcessModifier(modifier);
    if (waitForFinished(msecs))
        return exitStatus() == QProcess::CrashExit ? -1 : exitCode();
    if (limited && state() != QProcess::NotRunning) {
        const pid_t group = pid_t(processId());
        if (group > 0)
            ::kill(-group, SIGKILL);
    }
    kill();
    waitForFinished(-1);
    return -2;
}

int VProcess::execute(const QString &exe, const QStringList &args, int msecs)
{
    VProcess p;
    p.setProgram(exe, args);
    return p.execute(msecs);
}

int VProcess::execute(const QStringList &argv, int msecs)
{
    VProcess p;
    p.setProgram(argv);
    return p.execute(msecs);
}

int VProcess::startDetached()
{
    qint64 pid = 0;
    if (!QProcess::startDetached(QProcess::program(), arguments(), workingDirectory(), &pid))
        return 0;
    return int(pid);
}

int VProcess::startDetached(const QString &exe, const QStringList &args)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(exe, args, QString(), &pid))
        return 0;
    return int(pid);
}

int VProcess::startDetached(const QStringList &argv)
{
    // first() must not be called on an empty list, so this check has to come before it.
    if (argv.isEmpty()) {
        qCWarning(lcTessel) << "VProcess::startDetached(const QStringList &argv) called on an "
                               "empty string list, no process will be started.";
        return 0;
    }
    return startDetached(argv.first(), argv.mid(1));
}
