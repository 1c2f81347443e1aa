// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VSANDBOX_H
#define VSANDBOX_H

#include "tessel_export.h"

#include <QtCore/qiodevice.h>
#include <QtCore/qstringlist.h>

class QProcess;

/**
 * @namespace VSandbox
 * Whether the process runs inside a Flatpak or Snap sandbox, and running commands on the host
 * from inside Flatpak. The answers are computed once per process.
 */
namespace VSandbox {
/** A program and its arguments. */
struct HostCommand
{
    QString program; ///< the program to start
    QStringList arguments; ///< its arguments
};

/** Whether the process runs inside Flatpak or Snap. */
TESSEL_EXPORT bool isInside();
/** Whether the process runs inside Flatpak ("/.flatpak-info" exists). */
TESSEL_EXPORT bool isFlatpak();
/** Whether the process runs inside Snap (SNAP is set). */
TESSEL_EXPORT bool isSnap();

/**
 * The command that runs @p process's program on the host: through "flatpak-spawn --host" inside
 * a Flatpak sandbox that may talk to the host (the key "org.freedesktop.Flatpak" of the section
 * "Session Bus Policy" of "/.flatpak-info" is "talk" or "own"), else the process's own program
 * and arguments. The working directory and the variables that differ from this process's
 * environment are passed on, and those the process's environment lacks are removed
 * ("--unset-env"); "--" ends the spawner's options before the program, so neither the program
 * nor its arguments can be taken for options. A process without a program is refused: the result is
 * empty (no program, no arguments) and the warning "VSandbox::makeHostContext: no program to
 * run" is written.
 */
TESSEL_EXPORT HostCommand makeHostContext(const QProcess &process);
/** Starts @p process with makeHostContext(@p process) and open mode @p mode. */
TESSEL_EXPORT void startHostProcess(
        QProcess &process, QIODevice::OpenMode mode = QIODevice::ReadWrite);
} // namespace VSandbox

#endif
