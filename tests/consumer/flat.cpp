// SPDX-License-Identifier: LGPL-2.1-or-later
// The flat include form, as <QObject>; main.cpp uses the module-qualified one.
#include <VTessel>
#include <VJob>
#include <vjob.h>

QString flatVersion()
{
    return VTessel::versionString();
}
