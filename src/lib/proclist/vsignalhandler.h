// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VSIGNALHANDLER_H
#define VSIGNALHANDLER_H

#include "tessel_export.h"

#include <QtCore/qobject.h>

#include <memory>

class VSignalHandlerPrivate;

/**
 * @class VSignalHandler vsignalhandler.h <VSignalHandler>
 * Delivers Unix signals (SIGTERM, SIGHUP, ...) as a Qt signal in the event loop.
 *
 * There is one instance per process, created by self() and destroyed at exit, which restores
 * the default action of every watched signal. A C handler queues each signal number; the
 * instance emits signalReceived() for them, in order, once its thread's event loop runs.
 * Occurrences of one signal that the kernel merges arrive as one; when the queue is full (a
 * burst while the event loop is busy) further signals are lost rather than block the process.
 *
 * @sa VProcess
 */
class TESSEL_EXPORT VSignalHandler : public QObject
{
    Q_OBJECT

public:
    /** The process's instance, created on the first call in the calling thread. */
    static VSignalHandler *self();
    /** Restores the default action of the watched signals. */
    ~VSignalHandler() override;

    /**
     * Installs the handler for @p signal, replacing any other handler, and delivers it through
     * signalReceived() from now on. Watching a signal twice is harmless.
     */
    void watchSignal(int signal);

Q_SIGNALS:
    /** The Unix signal @p signal arrived. */
    void signalReceived(int signal);

private:
    VSignalHandler();
    Q_DECLARE_PRIVATE(VSignalHandler)
    Q_DISABLE_COPY(VSignalHandler)
    const std::unique_ptr<VSignalHandlerPrivate> d_ptr;
};

#endif
