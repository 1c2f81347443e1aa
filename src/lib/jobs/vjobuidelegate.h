// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VJOBUIDELEGATE_H
#define VJOBUIDELEGATE_H

#include "tessel_export.h"

#include <QtCore/qobject.h>

#include <memory>

class VJob;
class VJobUiDelegatePrivate;

/**
 * @class VJobUiDelegate vjobuidelegate.h <VJobUiDelegate>
 * A job's companion for user interaction: shows its error and handles its warnings.
 *
 * Give it to a job with VJob::setUiDelegate(); the job owns it from then on. A delegate attaches
 * to one job only, once. Subclasses override showErrorMessage() and slotWarning().
 *
 * @sa VJob
 */
class TESSEL_EXPORT VJobUiDelegate : public QObject
{
    Q_OBJECT

public:
    /** What the delegate handles by itself. */
    enum Flag {
        NoAutoHandling = 0, ///< nothing
        AutoErrorHandling = 1, ///< show the error when the job fails
        AutoWarningHandling = 2, ///< handle warnings (always on initially)
        AutoHandlingEnabled = AutoErrorHandling | AutoWarningHandling, ///< both
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    /**
     * Creates an unattached delegate. Automatic error handling starts on when @p flags contains
     * AutoErrorHandling; automatic warning handling always starts on.
     */
    explicit VJobUiDelegate(Flags flags = {});
    ~VJobUiDelegate() override;

    /** The job the delegate is attached to, or null. */
    VJob *job() const;

    /**
     * Attaches the delegate to @p job and makes it the job's child; VJob::setUiDelegate() calls
     * it. Returns false, with a warning, when the delegate is attached already (to any job,
     * @p job included).
     */
    virtual bool setJob(VJob *job);

    /**
     * Shows the job's error. The base writes errorString() as a warning, except for a killed
     * job (error 1), which never shows an error.
     */
    virtual void showErrorMessage();

    /** Sets whether a failed job's error is shown automatically when it delivers its result. */
    void setAutoErrorHandlingEnabled(bool enable);
    /** Whether errors are shown automatically. */
    bool isAutoErrorHandlingEnabled() const;
    /** Sets the flag that subclasses consult in slotWarning(). */
    void setAutoWarningHandlingEnabled(bool enable);
    /** Whether warnings are to be handled automatically. */
    bool isAutoWarningHandlingEnabled() const;

protected Q_SLOTS:
    /** Handles a warning of the job; the base does nothing. */
    virtual void slotWarning(VJob *job, const QString &message);

private:
    friend class VJob;
    void connectJob(VJob *job);
    Q_DISABLE_COPY(VJobUiDelegate)
    std::unique_ptr<VJobUiDelegatePrivate> const d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VJobUiDelegate::Flags)

#endif
