// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VAUTOSAVEFILE_P_H
#define VAUTOSAVEFILE_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "private/vtesselglobal_p.h"

#include <QtCore/qlockfile.h>
#include <QtCore/qurl.h>

#include <functional>
#include <memory>

class VAutoSaveFilePrivate
{
public:
    QUrl managedFile;
    std::unique_ptr<QLockFile> lock;
    QString lockPath; // the path `lock` was made for
    bool managedFileNameChanged = false;
};

// The auto-save file name of `managedFile`, with `drawRandom` giving the eight random characters
// (drawn again until the marker after the encoded file name is unambiguous).
TESSEL_AUTOTEST_EXPORT QString vAutoSaveFileName(
        const QUrl &managedFile, const std::function<QString()> &drawRandom);

#endif
