#ifndef VCOMPOSITEJOB_P_H
#define VCOMPOSITEJOB_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vcompositejob.h"
#include "vjob_p.h"

class VCompositeJobPrivate : public VJobPrivate
{
public:
    ~VCompositeJobPrivate() override;

    void disconnectSubjob(VJob *job);

    QList<VJob *> subjobs;

    Q_DECLARE_PUBLIC(VCompositeJob)
};

#endif
