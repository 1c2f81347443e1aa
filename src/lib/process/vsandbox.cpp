// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vsandbox.h"

#include "vsandbox_p.h"

#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qmutex.h>
#include <QtCore/qprocess.h>

#include <optional>

namespace {
// Detects a Flatpak or Snap sandbox and rewrites a process's command so that it runs on the host.
// Three yes/no answers share one global state and one mutex; each is computed at its first query
// and kept until vtesselResetSandbox() clears them. startHostProcess() takes its command from
// makeHostContext(), which wraps it in the spawner only if both isFlatpak() and mayTalkToHost()
// hold.
struct SandboxState
{
    QMutex mutex;
    QString infoPath = QStringLiteral("/.flatpak-info");
    std::optional<bool> flatpak;
    std::optional<bool> snap;
    std::optional<bool> talk;
};
Q_GLOBAL_STATIC(SandboxState, sandboxState)

// Computes a cached answer once, under the state's lock.
template <typename F> bool cached(std::optional<bool> SandboxState::*member, F compute)
{
    SandboxState *s = sandboxState();
    // The lock is held while compute runs and is not recursive, so a compute function must not
    // call cached() again; it reads the state it is passed.
    QMutexLocker lock(&s->mutex);
    std::optional<bool> &value = s->*member;
    // Tests whether an answer exists, not what it is: a stored false is not computed again.
    if (!value)
        value = compute(*s);
    return *value;
}

bool mayTalkToHost()
{
    return cached(&SandboxState::talk, [](const SandboxState &s) {
        QFile f(s.infoPath);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // The newlines on both sides demand a whole line, so a longer key or a value other than
        // "talk" does not match.
        return f.readAll().contains("\norg.freedesktop.Flatpak=talk\n");
    });
}
} // namespace

void vtesselResetSandbox(const QString &flatpakInfoPath)
{
    SandboxState *s = sandboxState();
    QMutexLocker lock(&s->mutex);
    // The path and the answers change under one lock, so no thread can pair an old answer with the
    // new path.
    s->infoPath = flatpakInfoPath.isEmpty() ? QStringLiteral("/.flatpak-info") : flatpakInfoPath;
    s->flatpak.reset();
    s->snap.reset();
    s->talk.reset();
}

bool VSandbox::isFlatpak()
{
    return cached(&SandboxState::flatpak,
            [](const SandboxState &s) { return QFileInfo::exists(s.infoPath); });
}

bool VSandbox::isSnap()
{
    // Being set is enough, even to an empty value.
    return cached(&SandboxState::snap,
            [](const SandboxState &) { return qEnvironmentVariableIsSet("SNAP"); });
}

bool VSandbox::isInside()
{
    return isFlatpak() || isSnap();
}

VSandbox::HostCommand VSandbox::makeHostContext(const QProcess &process)
{
    // With no program the first argument would take its place, and inside Flatpak become an
    // option of the spawner.
    if (process.program().isEmpty()) {
        qCWarning(lcTessel) << "VSandbox::makeHostContext: no program to run";
        return {};
    }
    if (!isFlatpak())
        return { process.program(), process.arguments() };
    if (!mayTalkToHost()) {
        qCWarning(lcTessel) << "Process execution expects 'org.freedesktop.Flatpak=talk'"
                            << process.program();
        // Without the permission the command still runs, but inside the sandbox.
        return { process.program(), process.arguments() };
    }
    QStringList args { QStringLiteral("--watch-bus"), QStringLiteral("--host"),
        QStringLiteral("--forward-fd=1"), QStringLiteral("--forward-fd=2") };
    if (!process.workingDirectory().isEmpty())
        args.append(QStringLiteral("--directory=") + process.workingDirectory());
    const QStringList own = QProcessEnvironment::systemEnvironment().toStringList();
    for (const QString &entry : process.processEnvironment().toStringList()) {
        // Whole "NAME=value" entries are compared, so new and changed variables both pass: LANG=C
        // here and LANG=de in the process adds "--env=LANG=de".
        if (!own.contains(entry))
            args.append(QStringLiteral("--env=") + entry);
    }
    // Ends the spawner's options: a program or argument such as "--env=..." is not one of them.
    args.append(QStringLiteral("--"));
    // The order matters: for "ls -l" in "/tmp" the list ends in "--directory=/tmp", any "--env="
    // entries, "--", "ls", "-l".
    args.append(process.program());
    args += process.arguments();
    return { QStringLiteral("/usr/bin/flatpak-spawn"), args };
}

void VSandbox::startHostProcess(QProcess &process, QIODevice::OpenMode mode)
{
    const HostCommand ctx = makeHostContext(process);
    // This overload stores what it is given, so once wrapped, process.program() names the spawner.
    process.start(ctx.program, ctx.arguments, mode);
}
