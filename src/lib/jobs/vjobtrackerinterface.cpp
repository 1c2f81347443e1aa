// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vjobtrackerinterface.h"

// Empty for now: the pointer keeps room for state without changing the size of the class.
class VJobTrackerInterfacePrivate
{
};

VJobTrackerInterface::VJobTrackerInterface(QObject *parent)
    : QObject(parent),
      d(new VJobTrackerInterfacePrivate)
{
    qRegisterMetaType<VJob::Unit>();
    qRegisterMetaType<std::pair<QString, QString>>("std::pair<QString,QString>");
}

VJobTrackerInterface::~VJobTrackerInterface() = default;

void VJobTrackerInterface::registerJob(VJob *job)
{
    // Through the virtual slots, so that a subclass's overrides are the ones called; the
    // unregister connection comes first so that the base version cuts the rest on finished().
    // Unique connections: a job registered twice must not draw every update twice.
    constexpr auto unique = Qt::UniqueConnection;
    connect(job, &VJob::finished, this, &VJobTrackerInterface::unregisterJob, unique);
    connect(job, &VJob::finished, this, &VJobTrackerInterface::finished, unique);
    connect(job, &VJob::suspended, this, &VJobTrackerInterface::suspended, unique);
    connect(job, &VJob::resumed, this, &VJobTrackerInterface::resumed, unique);
    connect(job, &VJob::description, this, &VJobTrackerInterface::description, unique);
    connect(job, &VJob::infoMessage, this, &VJobTrackerInterface::infoMessage, unique);
    connect(job, &VJob::warning, this, &VJobTrackerInterface::warning, unique);
    connect(job, &VJob::totalAmountChanged, this, &VJobTrackerInterface::totalAmount, unique);
    connect(job, &VJob::processedAmountChanged, this, &VJobTrackerInterface::processedAmount,
            unique);
    connect(job, &VJob::percentChanged, this, &VJobTrackerInterface::percent, unique);
    connect(job, &VJob::speed, this, &VJobTrackerInterface::speed, unique);
}

void VJobTrackerInterface::unregisterJob(VJob *job)
{
    // May run while the job is still emitting finished(): Qt skips connections removed during an
    // emission, so the finished() slot connected after this one is not reached.
    job->disconnect(this);
}

void VJobTrackerInterface::finished(VJob *) { }
void VJobTrackerInterface::suspended(VJob *) { }
void VJobTrackerInterface::resumed(VJob *) { }
void VJobTrackerInterface::description(VJob *, const QString &, const std::pair<QString, QString> &,
        const std::pair<QString, QString> &)
{
}
void VJobTrackerInterface::infoMessage(VJob *, const QString &) { }
void VJobTrackerInterface::warning(VJob *, const QString &) { }
void VJobTrackerInterface::totalAmount(VJob *, VJob::Unit, qulonglong) { }
void VJobTrackerInterface::processedAmount(VJob *, VJob::Unit, qulonglong) { }
void VJobTrackerInterface::percent(VJob *, unsigned long) { }
void VJobTrackerInterface::speed(VJob *, unsigned long) { }
