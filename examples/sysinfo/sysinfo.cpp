// SPDX-License-Identifier: LGPL-2.1-or-later
// The operating system's release data and the memory figures of the machine.
#include <VFormat>
#include <VMemoryInfo>
#include <VOSRelease>

#include <QtCore/qcoreapplication.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    //! [osrelease]
    const VOSRelease os; // /etc/os-release, or /usr/lib/os-release
    std::printf("%s (id %s, version %s)\n", qPrintable(os.prettyName()), qPrintable(os.id()),
            qPrintable(os.versionId()));
    //! [osrelease]

    //! [memory]
    const VMemoryInfo memory; // read from /proc/meminfo once
    if (memory.isNull())
        return 1;
    const VFormat format;
    std::printf("memory: %s total, %s available\n", qPrintable(format.formatByteSize(memory.totalPhysical())),
            qPrintable(format.formatByteSize(memory.availablePhysical())));
    //! [memory]
    return 0;
}
