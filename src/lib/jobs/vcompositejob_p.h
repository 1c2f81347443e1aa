// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCOMPOSITEJOB_P_H
#define VCOMPOSITEJOB_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vcompositejob.h"
#include "vjob_p.h"

#include <QtCore/qhash.h>

class VCompositeJobPrivate : public VJobPrivate
{
public:
    ~VCompositeJobPrivate() override;

    void disconnectSubjob(VJob *job);
    void subjobDestroyed(VJob *job);

    QList<VJob *> subjobs;
    // Per sub-job: the connection that drops it from the list when it is destroyed.
    QHash<VJob *, QMetaObject::Connection> destroyedConnections;

    Q_DECLARE_PUBLIC(VCompositeJob)
};

#endif
