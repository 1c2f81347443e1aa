// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vlibexec.h"

#include "private/vtesselglobal_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qlibraryinfo.h>

#include <dlfcn.h>

QString VLibexec::pathFromAddress(const QString &subPath, void *address)
{
    Dl_info info {};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) {
        // Without a library there is no directory: a path below "/" would be a wrong answer.
        qCWarning(lcTessel) << "Failed to match address to shared object.";
        return QString();
    }
    const QString libraryPath = QString::fromLocal8Bit(info.dli_fname);
    const QString dir = QFileInfo(libraryPath).absolutePath();
    return QFileInfo(dir + QLatin1Char('/') + subPath).absoluteFilePath();
}

// subPath is not appended to the three directories; it is just the last entry.
QStringList VLibexec::pathCandidates(const QString &subPath)
{
    const QString libexec = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath);
    return { QCoreApplication::applicationDirPath(), libexec, libexec + QStringLiteral("/vx6"),
        subPath };
}
