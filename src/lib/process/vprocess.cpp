// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vprocess.h"

#include "vshell.h"
#include "vtesselglobal_p.h"

#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qstandardpaths.h>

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

// QProcess takes an empty environment to mean "inherit"; this entry stands for "empty".
static QString dummyEntry()
{
    return QStringLiteral("_VPROCESS_DUMMY_=");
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

static QStringList editableEnvironment(const QProcess &p)
{
    QStringList env = p.environment();
    if (env.isEmpty()) {
        env = QProcess::systemEnvironment();
        // This process may itself have been started with the placeholder in its environment;
        // dropping it keeps it out of the copy being edited.
        env.removeAll(dummyEntry());
    }
    return env;
}

static qsizetype findVariable(const QStringList &env, const QString &name)
{
    // The "=" belongs to the prefix so that looking for "PATH" does not hit "PATHEXT=...".
    const QString prefix = name + QLatin1Char('=');
    for (qsizetype i = 0; i < env.size(); ++i) {
        if (env.at(i).startsWith(prefix))
            return i;
    }
    return -1;
}

void VProcess::setEnv(const QString &name, const QString &value, bool replace)
{
    // When the variable exists and replace is false, the method returns before writing, so an
    // inheriting process goes on inheriting instead of getting a frozen copy.
    QStringList env = editableEnvironment(*this);
    const qsizetype i = findVariable(env, name);
    if (i < 0)
        env.append(name + QLatin1Char('=') + value);
    else if (replace)
        env[i] = name + QLatin1Char('=') + value;
    else
        return;
    setEnvironment(env);
}

void VProcess::unsetEnv(const QString &name)
{
    QStringList env = editableEnvironment(*this);
    const qsizetype i = findVariable(env, name);
    if (i < 0)
        return;
    env.removeAt(i);
    // Removing the last variable would leave an empty list, which QProcess reads as "inherit", and
    // the child would get everything back.
    if (env.isEmpty())
        env.append(dummyEntry());
    setEnvironment(env);
}

void VProcess::clearEnvironment()
{
    setEnvironment({ dummyEntry() });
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

void VProcess::setShellCommand(const QString &cmd)
{
    // The split takes tabs and newlines as word characters; the shell splits words and commands
    // at them, so such a line only means what it says under the shell.
    const bool shellWhitespace = cmd.contains(QLatin1Char('\t')) || cmd.contains(QLatin1Char('\n'));
    // Starting from an error value sends a line whose split is skipped below straight to the shell
    // branch.
    VShell::Errors error = VShell::SplitBadQuote;
    const QStringList argv = shellWhitespace
            ? QStringList()
            : VShell::splitArgs(cmd, VShell::ExpandHome | VShell::RejectMeta, &error);
    if (error == VShell::SplitOk && !argv.isEmpty()) {
        const QString &first = argv.first();
        QString exe;
        if (first.contains(QLatin1Char('/'))) {
            // The shell runs such a word as it stands, never from PATH; QProcess resolves it in
            // the child's working directory as well.
            const QString base =
                    workingDirectory().isEmpty() ? QDir::currentPath() : workingDirectory();
            // An absolute word is unaffected by the base. With working directory "/srv", "bin/run"
            // is tested as "/srv/bin/run" but stored as "bin/run".
            const QFileInfo info(QDir(base).filePath(first));
            // Directories can carry the execute permission too, hence the isFile() test.
            if (info.isFile() && info.isExecutable())
                exe = first;
        } else {
            // Gives an empty string when PATH has no such file, so a shell builtin without a file
            // of its name falls through to the shell.
            exe = QStandardPaths::findExecutable(first);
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
    // The whole line stays one argument, so the shell does the parsing: "-x a" becomes "-c", "--",
    // "-x a".
    args.append(cmd);
    setProgram(QStringLiteral("/bin/sh"), args);
}

QStringList VProcess::program() const
{
    return QStringList(QProcess::program()) + arguments();
}

void VProcess::start()
{
    Q_D(VProcess);
    QProcess::start(d->openMode);
}

int VProcess::execute(int msecs)
{
    start();
    // The exit code means something only after a normal exit, so a crash is mapped to -1 first. A
    // failed start also makes the wait return false and ends in -2.
    if (waitForFinished(msecs))
        return exitStatus() == QProcess::CrashExit ? -1 : exitCode();
    kill();
    // Waits without limit for the killed child to be collected, so that it is no longer running
    // when the caller gets -2.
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
