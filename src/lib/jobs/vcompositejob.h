// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCOMPOSITEJOB_H
#define VCOMPOSITEJOB_H

#include "tessel_export.h"
#include "vjob.h"

#include <QtCore/qlist.h>

class VCompositeJobPrivate;

/**
 * @class VCompositeJob vcompositejob.h <VCompositeJob>
 * A job that runs other jobs as parts of its work.
 *
 * The composite owns its sub-jobs while they are in its list, takes over the first error of any
 * sub-job and finishes with it, and passes the sub-jobs' information messages on. Subclasses
 * start the sub-jobs and call emitResult() when all went well.
 *
 * A sub-job that is destroyed (deleted by anyone, or by its own auto-delete) leaves the list at
 * once, so subjobs() never holds a dangling pointer. A job that has finished already is refused
 * by addSubjob(): its result was delivered and would never reach the composite. So are the
 * composite itself, the composites above it and a job that another composite holds.
 *
 * Not thread-safe: the composite and its sub-jobs live in one thread (see VJob).
 *
 * @sa VJob, VJobTrackerInterface
 */
class TESSEL_EXPORT VCompositeJob : public VJob
{
    Q_OBJECT

public:
    /** Creates a composite job with no sub-jobs. */
    explicit VCompositeJob(QObject *parent = nullptr);
    ~VCompositeJob() override;

protected:
    /**
     * Adds @p job as a sub-job and takes ownership of it; it is not started. False, changing
     * nothing (no ownership taken), for null, for a job that has finished, for a job that is a
     * sub-job already (of this or of another composite job: a job has one holder), and for this
     * job itself or any object above it (its QObject parents and the composites that hold it),
     * which would make the composite own itself.
     */
    virtual bool addSubjob(VJob *job);
    /** Removes @p job from the sub-jobs and gives up ownership; false when it was not one. */
    virtual bool removeSubjob(VJob *job);
    /** Whether there are sub-jobs. */
    bool hasSubjobs() const;
    /** The sub-jobs in the order they were added. */
    const QList<VJob *> &subjobs() const;
    /** Removes all sub-jobs without killing or deleting them; they are no longer owned. */
    void clearSubjobs();

protected Q_SLOTS:
    /**
     * A sub-job delivered its result. When it failed and this job has no error yet, this job
     * takes its error code and text and finishes; in every case the sub-job is removed.
     */
    virtual void slotResult(VJob *job);
    /** Emits infoMessage() of this job with the sub-job as the job argument. */
    virtual void slotInfoMessage(VJob *job, const QString &message);

protected:
    /// @cond internal
    VCompositeJob(VCompositeJobPrivate &dd, QObject *parent);
    /// @endcond

private:
    static VCompositeJob *&holderOf(VJob *job);
    Q_DECLARE_PRIVATE(VCompositeJob)
    Q_DISABLE_COPY(VCompositeJob)
};

#endif
