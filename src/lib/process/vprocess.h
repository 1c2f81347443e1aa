// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VPROCESS_H
#define VPROCESS_H

#include "tessel_export.h"

#include <QtCore/qprocess.h>
#include <QtCore/qstringlist.h>

#include <memory>

class VProcessPrivate;

/**
 * @class VProcess vprocess.h <VProcess>
 * A QProcess with argv-style program setting, a shell-command mode that avoids the shell when it
 * can, simple environment editing and blocking or detached starts with fixed result codes.
 *
 * Differences from QProcess that catch its users:
 * - A new VProcess forwards the child's stdout and stderr to this process's (OutputForwarded),
 *   where a QProcess reads them: readAllStandardOutput() gives nothing until
 *   setOutputChannelMode() asks for a channel to be read.
 * - Its start() takes no arguments and hides every QProcess::start() overload, among them
 *   start(program, arguments, mode): set the command with setProgram() or setShellCommand(), or
 *   call QProcess::start() explicitly.
 * - program() returns the program followed by its arguments; QProcess::program() (still
 *   reachable through the base class) returns the program alone.
 *
 * Limits inherited from Qt 6.4: arguments, the program and the working directory are QString
 * values, so bytes that are not UTF-8 reach the child as U+FFFD, as does a value given to
 * setEnv() (the inherited variables it leaves alone keep their bytes). QProcess leaks one pipe
 * for each start that fails; start() and execute() avoid the starts that are sure to fail (a
 * missing or non-executable program, a missing working directory) and report FailedToStart for
 * them without trying.
 *
 * @sa VShell, VMacroExpander, VSignalHandler
 */
class TESSEL_EXPORT VProcess : public QProcess
{
    Q_OBJECT

public:
    /** How the child's stdout and stderr are handled. */
    enum OutputChannelMode {
        OutputSeparate = QProcess::SeparateChannels, ///< both read separately
        OutputMerged = QProcess::MergedChannels, ///< stderr merged into stdout, read
        OutputForwarded = QProcess::ForwardedChannels, ///< both forwarded; the default
        OutputReadStderr = QProcess::ForwardedOutputChannel, ///< stdout forwarded, stderr read
        OutputReadStdout = QProcess::ForwardedErrorChannel, ///< stderr forwarded, stdout read
    };
    Q_ENUM(OutputChannelMode)

    /** Creates a process with no program. */
    explicit VProcess(QObject *parent = nullptr);
    /** Destroys the object as QProcess does (killing a running child). */
    ~VProcess() override;

    /** Sets the channel mode. */
    void setOutputChannelMode(OutputChannelMode mode);
    /** The channel mode. */
    OutputChannelMode outputChannelMode() const;
    /** The open mode of later start() and execute() calls; initially ReadWrite. */
    void setNextOpenMode(QIODevice::OpenMode mode);

    /**
     * Sets variable @p name to @p value in the child's environment (a copy of this process's
     * environment until one is set). An existing variable is kept unless @p replace is true.
     * Every other variable keeps its bytes, also those that are not UTF-8. A name that is empty
     * or holds "=" or NUL, or a value that holds NUL, cannot reach the child as given: it is
     * refused with a warning and nothing changes.
     */
    void setEnv(const QString &name, const QString &value, bool replace = true);
    /** Removes variable @p name from the child's environment; the others keep their bytes. */
    void unsetEnv(const QString &name);
    /**
     * Gives the child an empty environment: it sees no variable at all. (Older versions passed
     * the placeholder "_VPROCESS_DUMMY_=", which editing still drops.) environment() is then an
     * empty list, as it also is for an inherited environment: processEnvironment() tells them
     * apart with QProcessEnvironment::inheritsFromParent().
     */
    void clearEnvironment();

    /** Sets the program @p exe and its arguments @p args. */
    void setProgram(const QString &exe, const QStringList &args = QStringList());
    /** Sets the program to the first element of @p argv and the arguments to the rest. */
    void setProgram(const QStringList &argv);
    /** Sets the program if there is none yet, else appends @p arg to the arguments. */
    VProcess &operator<<(const QString &arg);
    /** As setProgram(@p args) if there is no program yet, else appends @p args to the arguments. */
    VProcess &operator<<(const QStringList &args);
    /** Clears the program and the arguments. */
    void clearProgram();

    /**
     * Sets a shell command line. A line that splits cleanly (no shell syntax, no leading
     * assignment) and names an existing program runs without a shell; anything else runs
     * unchanged under "/bin/sh -c". As in the shell, a first word without "/" is looked up in
     * PATH, while one with a "/" names that file itself, relative to the working directory (the
     * one set at the time of the call, else the current directory); it is kept as written. A
     * leading "~" is the value of HOME, "~name" the home directory of the account name.
     * The PATH searched is the child's: the one set with setEnv() or setProcessEnvironment()
     * before this call, else this process's. A child environment without PATH leaves the line
     * to the shell.
     */
    void setShellCommand(const QString &cmd);

    /** The program followed by its arguments. */
    QStringList program() const;

    /** Starts the process with the remembered open mode. */
    void start();
    /**
     * Starts the process and waits up to @p msecs for it (-1: no limit). Returns the exit code,
     * -1 if it crashed, or -2 if the time ran out or it could not be started. After -2, error()
     * is QProcess::FailedToStart when it could not be started; any other value means that the
     * time ran out.
     *
     * With a time limit the child leads a process group of its own, and a time-out kills the
     * whole group, so that what the child started ends too (as with timeout(1)). Such a child
     * is not in the terminal's foreground group: Ctrl+C in the terminal does not reach it, and
     * reading the terminal stops it.
     */
    int execute(int msecs = 30000);
    /** execute() of a temporary process running @p exe with @p args. */
    static int execute(
            const QString &exe, const QStringList &args = QStringList(), int msecs = 30000);
    /** execute() of a temporary process running @p argv. */
    static int execute(const QStringList &argv, int msecs = 30000);

    /** Starts the program detached; returns its process id, or 0 on failure. */
    int startDetached();
    /** Starts @p exe with @p args detached; returns its process id, or 0 on failure. */
    static int startDetached(const QString &exe, const QStringList &args = QStringList());
    /** Starts @p argv detached; returns its process id, or 0 on failure (or for an empty list). */
    static int startDetached(const QStringList &argv);

private:
    Q_DECLARE_PRIVATE(VProcess)
    const std::unique_ptr<VProcessPrivate> d_ptr;
};

#endif
