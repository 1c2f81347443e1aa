// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vjobuidelegate.h"
#include "vjob.h"

#include "private/vtesselglobal_p.h"

#include <QtCore/qdebug.h>

class VJobUiDelegatePrivate
{
public:
    VJob *job = nullptr;
    bool autoErrorHandling = false;
    bool autoWarningHandling = true;
};

VJobUiDelegate::VJobUiDelegate(Flags flags) : d(new VJobUiDelegatePrivate)
{
    d->autoErrorHandling = flags & AutoErrorHandling;
}

VJobUiDelegate::~VJobUiDelegate() = default;

VJob *VJobUiDelegate::job() const
{
    return d->job;
}

bool VJobUiDelegate::setJob(VJob *job)
{
    if (d->job) {
        qCWarning(lcTessel) << "Trying to attach UI delegate:" << this << "to job" << job
                            << "but this delegate is already attached to a different job" << d->job;
        return false;
    }
    d->job = job;
    // As a child the delegate is deleted along with the job; Qt requires both to live in the same
    // thread.
    setParent(job);
    return true;
}

void VJobUiDelegate::connectJob(VJob *job)
{
    connect(job, &VJob::result, this, [this](VJob *j) {
        // A killed job (error 1) passes this test too. Only the base showErrorMessage() leaves it
        // out, so an override is called for it.
        if (j->error() != 0 && d->autoErrorHandling)
            showErrorMessage();
    });
    connect(job, &VJob::warning, this, &VJobUiDelegate::slotWarning);
}

void VJobUiDelegate::showErrorMessage()
{
    if (d->job && d->job->error() != VJob::JobKilledError)
        qCWarning(lcTessel) << d->job->errorString();
}

void VJobUiDelegate::setAutoErrorHandlingEnabled(bool enable)
{
    d->autoErrorHandling = enable;
}

bool VJobUiDelegate::isAutoErrorHandlingEnabled() const
{
    return d->autoErrorHandling;
}

void VJobUiDelegate::setAutoWarningHandlingEnabled(bool enable)
{
    d->autoWarningHandling = enable;
}

bool VJobUiDelegate::isAutoWarningHandlingEnabled() const
{
    return d->autoWarningHandling;
}

void VJobUiDelegate::slotWarning(VJob *, const QString &) { }
