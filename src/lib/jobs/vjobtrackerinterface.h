// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VJOBTRACKERINTERFACE_H
#define VJOBTRACKERINTERFACE_H

#include "tessel_export.h"
#include "vjob.h"

#include <QtCore/qobject.h>

#include <memory>

class VJobTrackerInterfacePrivate;

/**
 * @class VJobTrackerInterface vjobtrackerinterface.h <VJobTrackerInterface>
 * Base class of progress observers. A subclass overrides the protected slots it cares about and
 * registers jobs; one tracker follows any number of jobs. The tracker keeps no list of jobs: its
 * state is its connections.
 *
 * The base unregisterJob() runs first when a job finishes and removes all of its connections, so
 * finished() is only called when a subclass overrides unregisterJob() too.
 *
 * @sa VJob, VTerminalJobTracker
 */
class TESSEL_EXPORT VJobTrackerInterface : public QObject
{
    Q_OBJECT

public:
    /** Creates a tracker; registers the meta-types that queued job signals need. */
    explicit VJobTrackerInterface(QObject *parent = nullptr);
    ~VJobTrackerInterface() override;

public Q_SLOTS:
    /**
     * Connects @p job's signals to this tracker's slots. Registering a job that is registered
     * already does nothing: each of its updates reaches the tracker once. (Earlier versions
     * connected again, so that a second registration doubled every call.)
     */
    virtual void registerJob(VJob *job);
    /** Removes every connection from @p job to this tracker, whoever made it. */
    virtual void unregisterJob(VJob *job);

protected Q_SLOTS:
    /** The job finished. */
    virtual void finished(VJob *job);
    /** The job was suspended. */
    virtual void suspended(VJob *job);
    /** The job was resumed. */
    virtual void resumed(VJob *job);
    /** The job described itself. */
    virtual void description(VJob *job, const QString &title,
            const std::pair<QString, QString> &field1, const std::pair<QString, QString> &field2);
    /** The job sent an information message. */
    virtual void infoMessage(VJob *job, const QString &message);
    /** The job sent a warning. */
    virtual void warning(VJob *job, const QString &message);
    /** The total amount of @p unit changed. */
    virtual void totalAmount(VJob *job, VJob::Unit unit, qulonglong amount);
    /** The processed amount of @p unit changed. */
    virtual void processedAmount(VJob *job, VJob::Unit unit, qulonglong amount);
    /** The percentage changed. */
    virtual void percent(VJob *job, unsigned long percent);
    /** The speed changed. */
    virtual void speed(VJob *job, unsigned long value);

private:
    Q_DISABLE_COPY(VJobTrackerInterface)
    std::unique_ptr<VJobTrackerInterfacePrivate> const d;
};

#endif
