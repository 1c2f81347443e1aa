// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vlistopenfilesjob.h"

#include "private/vjob_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qprocess.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qstandardpaths.h>

// Runs lsof on one directory and turns the process ids it prints into process records. start()
// checks the directory and looks up the program, then launches it without waiting. The signals
// connected in the constructor later lead to lsofError() or lsofFinished(), which fill in the
// error or the list and emit the result. Both paths share hasEmittedResult, so a job reports one
// result even when QProcess signals twice.
class VListOpenFilesJobPrivate : public VJobPrivate
{
public:
    explicit VListOpenFilesJobPrivate(const QString &path) : path(path) { }

    void finishWithError(int code, const QString &text);
    void lsofError(QProcess::ProcessError error);
    void lsofFinished();

    const QDir path;
    QProcess lsofProcess;
    QList<VProcessList::VProcessInfo> processes;
    bool hasEmittedResult = false;

    Q_DECLARE_PUBLIC(VListOpenFilesJob)
};

void VListOpenFilesJobPrivate::finishWithError(int code, const QString &text)
{
    Q_Q(VListOpenFilesJob);
    // A crash of lsof makes QProcess send errorOccurred() and then finished(); whichever handler
    // runs first sets the flag and the other returns here or in lsofFinished().
    if (hasEmittedResult)
        return;
    hasEmittedResult = true;
    // Keeps the promise that the list is empty after an error.
    processes.clear();
    q->setError(code);
    q->setErrorText(text);
    q->emitResult();
}

void VListOpenFilesJobPrivate::lsofError(QProcess::ProcessError error)
{
    finishWithError(102,
            QCoreApplication::translate("QObject", "Failed to execute `lsof'. Error code %1")
                    .arg(int(error)));
}

// The first line of lsof's stderr that is not part of a warning (such as a file system it could
// not examine), or an empty string.
static QString lsofComplaint(const QByteArray &stderrBytes)
{
    for (const QByteArray &line : stderrBytes.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith("lsof: WARNING:")
                || trimmed.startsWith("Output information may be incomplete")) {
            continue;
        }
        return QString::fromLocal8Bit(trimmed);
    }
    return QString();
}

void VListOpenFilesJobPrivate::lsofFinished()
{
    Q_Q(VListOpenFilesJob);
    if (hasEmittedResult)
        return;
    // lsof exits with 1 both when nothing is open and when it fails; only a failure explains
    // itself on stderr with more than warnings.
    if (lsofProcess.exitCode() != 0) {
        const QString complaint = lsofComplaint(lsofProcess.readAllStandardError());
        if (!complaint.isEmpty()) {
            finishWithError(102,
                    QCoreApplication::translate("QObject", "`lsof' failed: %1").arg(complaint));
            return;
        }
    }
    hasEmittedResult = true;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QStringList words = QString::fromLocal8Bit(lsofProcess.readAllStandardOutput())
                                      .split(whiteSpace, Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const qint64 pid = word.toLongLong();
        if (pid != 0)
            processes.append(VProcessList::processInfo(pid));
    }
    q->emitResult();
}

VListOpenFilesJob::VListOpenFilesJob(const QString &path)
    : VJob(*new VListOpenFilesJobPrivate(path), nullptr)
{
    Q_D(VListOpenFilesJob);
    connect(&d->lsofProcess, &QProcess::errorOccurred, this,
            [d](QProcess::ProcessError error) { d->lsofError(error); });
    connect(&d->lsofProcess, &QProcess::finished, this, [d] { d->lsofFinished(); });
}

VListOpenFilesJob::~VListOpenFilesJob()
{
    Q_D(VListOpenFilesJob);
    // Stop lsof here, with the handlers gone, rather than let QProcess's destructor warn and
    // report the kill to a half-destroyed job.
    d->lsofProcess.disconnect(this);
    if (d->lsofProcess.state() != QProcess::NotRunning) {
        d->lsofProcess.kill();
        d->lsofProcess.waitForFinished(5000);
    }
}

void VListOpenFilesJob::start()
{
    Q_D(VListOpenFilesJob);
    if (!d->path.exists()) {
        d->finishWithError(111,
                QCoreApplication::translate("QObject", "Path %1 doesn't exist")
                        .arg(d->path.path()));
        return;
    }
    const QString lsof = QStandardPaths::findExecutable(QStringLiteral("lsof"));
    if (lsof.isEmpty()) {
        d->finishWithError(102,
                QCoreApplication::translate("QObject", "Could not find lsof executable in PATH:")
                        + QLatin1Char(' ') + QString::fromLocal8Bit(qgetenv("PATH")));
        return;
    }
    // Absolute, so that a directory named "-x" or "+y" cannot be read as an option.
    d->lsofProcess.start(lsof,
            { QStringLiteral("-t"), QStringLiteral("+d"), d->path.absolutePath() },
            QIODevice::ReadWrite);
}

QList<VProcessList::VProcessInfo> VListOpenFilesJob::processInfoList() const
{
    return d_func()->processes;
}
