// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESSEL_CACHEFUZZING_H
#define TESSEL_CACHEFUZZING_H

#include <QtCore/qloggingcategory.h>
#include <QtCore/qstandardpaths.h>

// Once per process: caches in the test locations, and the library's own messages silent (the
// targets damage files on purpose) unless FUZZ_VSDC_LOG is set.
inline void setUpCacheFuzzing()
{
    static const bool once = [] {
        QStandardPaths::setTestModeEnabled(true);
        if (!qEnvironmentVariableIsSet("FUZZ_VSDC_LOG"))
            QLoggingCategory::setFilterRules(QStringLiteral("vx.tessel*=false"));
        return true;
    }();
    Q_UNUSED(once);
}

#endif
