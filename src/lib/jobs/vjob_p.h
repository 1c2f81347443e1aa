// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VJOB_P_H
#define VJOB_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vjob.h"
#include "private/vtesselglobal_p.h"

#include <QtCore/qeventloop.h>
#include <QtCore/qtimer.h>

#include <array>

class VCompositeJob;

class TESSEL_AUTOTEST_EXPORT VJobPrivate
{
public:
    VJobPrivate() = default;
    virtual ~VJobPrivate();

    void finishJob(bool emitResult);
    void speedTimeout();
    static bool isValidUnit(VJob::Unit unit)
    {
        return unit >= VJob::Bytes && unit < VJob::UnitsCount;
    }

    struct Amounts
    {
        qulonglong processed = 0;
        qulonglong total = 0;
    };
    // The setters of both amounts; `function` names the public one in the warning.
    void setAmount(
            const char *function, VJob::Unit unit, qulonglong amount, qulonglong Amounts::*field);

    VJob *q_ptr = nullptr;
    VJobUiDelegate *uiDelegate = nullptr;
    QString errorText;
    int error = VJob::NoJobError;
    VJob::Unit progressUnit = VJob::Bytes;
    std::array<Amounts, VJob::UnitsCount> amounts {};
    unsigned long percentage = 0;
    QTimer *speedTimer = nullptr;
    QEventLoop *eventLoop = nullptr;
    // While exec() runs: where the destructor leaves the error code for it.
    int *execError = nullptr;
    // Keeps the application from quitting through its quit lock while any job exists.
    QEventLoopLocker eventLoopLocker;
    VJob::Capabilities capabilities = VJob::NoCapabilities;
    bool suspended = false;
    bool isAutoDelete = true;
    bool isFinishedNotificationHidden = false;
    bool isFinished = false;
    bool startedWithExec = false;
    // The composite job whose sub-job this is, if any: a job has one holder at a time.
    VCompositeJob *holder = nullptr;

    Q_DECLARE_PUBLIC(VJob)
};

#endif
