// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcompositejob.h"
#include "vcompositejob_p.h"

#include <QtCore/qpointer.h>

VCompositeJobPrivate::~VCompositeJobPrivate() = default;

void VCompositeJobPrivate::disconnectSubjob(VJob *job)
{
    Q_Q(VCompositeJob);
    VCompositeJob::holderOf(job) = nullptr;
    job->setParent(nullptr);
    QObject::disconnect(job, &VJob::result, q, &VCompositeJob::slotResult);
    QObject::disconnect(job, &VJob::infoMessage, q, &VCompositeJob::slotInfoMessage);
    QObject::disconnect(destroyedConnections.take(job));
}

void VCompositeJobPrivate::subjobDestroyed(VJob *job)
{
    // Only the address is used: the job is past its own destructor.
    subjobs.removeAll(job);
    destroyedConnections.remove(job);
}

VCompositeJob::VCompositeJob(QObject *parent) : VJob(*new VCompositeJobPrivate, parent) { }

VCompositeJob::VCompositeJob(VCompositeJobPrivate &dd, QObject *parent) : VJob(dd, parent) { }

VCompositeJob::~VCompositeJob()
{
    Q_D(VCompositeJob);
    // The sub-jobs still owned die with the QObject base, after the private object is gone.
    for (const QMetaObject::Connection &c : std::as_const(d->destroyedConnections))
        disconnect(c);
    d->destroyedConnections.clear();
    for (VJob *job : std::as_const(d->subjobs))
        holderOf(job) = nullptr;
}

VCompositeJob *&VCompositeJob::holderOf(VJob *job)
{
    return job->d_ptr->holder;
}

bool VCompositeJob::addSubjob(VJob *job)
{
    Q_D(VCompositeJob);
    // A finished job has delivered its result already: the composite would wait for it forever.
    if (!job || job->isFinished() || d->subjobs.contains(job) || holderOf(job))
        return false;
    // The composite itself or one that holds it, directly or further up, would own itself: a
    // cycle of parents that no destructor ends and that passes info messages round for ever.
    for (const QObject *o = this; o; o = o->parent()) {
        if (o == job)
            return false;
    }
    for (const VJob *o = this; o; o = o->d_ptr->holder) {
        if (o == job)
            return false;
    }
    holderOf(job) = this;
    job->setParent(this);
    d->subjobs.append(job);
    connect(job, &VJob::result, this, &VCompositeJob::slotResult);
    connect(job, &VJob::infoMessage, this, &VCompositeJob::slotInfoMessage);
    d->destroyedConnections.insert(job, connect(job, &QObject::destroyed, this,
            [d, job] { d->subjobDestroyed(job); }));
    return true;
}

bool VCompositeJob::removeSubjob(VJob *job)
{
    Q_D(VCompositeJob);
    if (d->subjobs.removeAll(job) == 0)
        return false;
    d->disconnectSubjob(job);
    return true;
}

bool VCompositeJob::hasSubjobs() const
{
    return !d_func()->subjobs.isEmpty();
}

const QList<VJob *> &VCompositeJob::subjobs() const
{
    return d_func()->subjobs;
}

void VCompositeJob::clearSubjobs()
{
    Q_D(VCompositeJob);
    for (VJob *job : std::as_const(d->subjobs))
        d->disconnectSubjob(job);
    d->subjobs.clear();
}

void VCompositeJob::slotResult(VJob *job)
{
    // Only the first failing sub-job decides the composite's error.
    if (job->error() && !error()) {
        setError(job->error());
        setErrorText(job->errorText());
        // A handler of this job's signals may delete it, and the sub-jobs with it.
        QPointer<VCompositeJob> alive(this);
        emitResult();
        if (!alive)
            return;
    }
    removeSubjob(job);
}

void VCompositeJob::slotInfoMessage(VJob *job, const QString &message)
{
    Q_EMIT infoMessage(job, message);
}
