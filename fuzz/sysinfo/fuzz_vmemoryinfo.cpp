// SPDX-License-Identifier: LGPL-2.1-or-later
// Feeds arbitrary bytes to the memory-figures reader, through a file as the kernel's would be.
#include "private/vmemoryinfo_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>

#include <cstdint>

static void discard(QtMsgType, const QMessageLogContext &, const QString &) { }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = [] {
        qInstallMessageHandler(discard);
        const QString p = QDir::tempPath() + QStringLiteral("/fuzz_vmemoryinfo-")
                + QString::number(QCoreApplication::applicationPid());
        vSetMemoryInfoPathForTests(p);
        return p;
    }();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    const VMemoryInfo info;
    // A file may claim a total of 0 (a null snapshot with other figures), but never more
    // available than total memory.
    if (info.availablePhysical() > info.totalPhysical())
        __builtin_trap();
    if (info.isNull() != (info.totalPhysical() == 0))
        __builtin_trap();
    return 0;
}
