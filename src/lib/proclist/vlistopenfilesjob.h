// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VLISTOPENFILESJOB_H
#define VLISTOPENFILESJOB_H

#include "tessel_export.h"
#include "vjob.h"
#include "vprocesslist.h"

class VListOpenFilesJobPrivate;

/**
 * @class VListOpenFilesJob vlistopenfilesjob.h <VListOpenFilesJob>
 * A job that finds the processes holding files open directly in one directory, by running
 * "lsof" found through PATH.
 *
 * It covers exactly one directory: files open in its sub-directories are not found (list each
 * directory with a job of its own). Unlike most jobs it takes no parent: it is owned by whoever
 * created it, and deletes itself after its result unless setAutoDelete(false) was called. A
 * relative path is taken relative to the current directory at start().
 *
 * Errors: 111 when the directory does not exist; 102 when "lsof" cannot be found, fails to run,
 * or ends with an error message on stderr (warnings alone do not count). lsof's exit status
 * alone is not an error: it reports "nothing open" that way. The job cannot be killed, suspended
 * or resumed beyond what VJob itself does.
 *
 * @sa VProcessList, VJob
 */
class TESSEL_EXPORT VListOpenFilesJob : public VJob
{
    Q_OBJECT

public:
    /** A job without parent for the directory @p path; nothing runs until start(). */
    explicit VListOpenFilesJob(const QString &path);
    /** Destroys the job and stops a still running "lsof". */
    ~VListOpenFilesJob() override;

    /** Starts the search; the result comes through the VJob signals. */
    void start() override;

    /**
     * The processes found. Complete once result() was emitted; empty after an error. Processes
     * that ended before they could be read appear as invalid records.
     */
    QList<VProcessList::VProcessInfo> processInfoList() const;

private:
    Q_DECLARE_PRIVATE(VListOpenFilesJob)
    Q_DISABLE_COPY(VListOpenFilesJob)
};

#endif
