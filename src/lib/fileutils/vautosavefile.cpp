// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vautosavefile.h"
#include "vautosavefile_p.h"

#include "vrandom.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qsysinfo.h>

#include <algorithm>

namespace {

constexpr int staleLockTime = 60000;
// Names with a directory part cut to fit are exactly this long.
constexpr qsizetype cutNameLength = 243;
// The file-system limit of 255 bytes, less the ".lock" of the lock file beside it.
constexpr qsizetype maxNameLength = 255 - 5;
constexpr qsizetype randomLength = 8;
constexpr qsizetype markerLength = 3;

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString staleFilesSuffix(const QString &applicationName)
{
    return QStringLiteral("/stalefiles/") + applicationName;
}

// The application name becomes one directory below "stalefiles": anything that would name
// another directory ("..", "a/../../b") could list, and then discard, files outside it.
bool isSafeApplicationName(const QString &name)
{
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
            || name.contains(QChar(0))) {
        qCWarning(lcTessel) << "Refusing application name for auto-save files:" << name;
        return false;
    }
    return true;
}

// The pieces a reader recovers from a stale file name, by the same first-occurrence rule that
// name building guarantees.
struct NameParts
{
    QString fileNameEnc;
    QString dirPart;
    bool hasSeparator = false;
};

NameParts splitName(const QString &name)
{
    NameParts parts;
    const QString marker = name.right(markerLength);
    const qsizetype markerPos = name.indexOf(marker);
    parts.fileNameEnc = name.left(markerPos);
    const qsizetype underscore = name.indexOf(QLatin1Char('_'), markerPos);
    if (underscore >= 0) {
        parts.hasSeparator = true;
        parts.dirPart = name.mid(underscore + 1,
                std::max<qsizetype>(0, name.size() - underscore - 1 - randomLength));
    }
    return parts;
}

QString directoryEnc(const QUrl &url)
{
    return encoded(
            url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash).path(QUrl::FullyDecoded));
}

bool matchesManagedFile(const QString &name, const QUrl &url)
{
    const NameParts parts = splitName(name);
    if (!parts.hasSeparator
            || QUrl::fromPercentEncoding(parts.fileNameEnc.toLatin1())
                    != url.fileName(QUrl::FullyDecoded))
        return false;
    // Only a directory that was cut to fit needs the prefix test; a whole one must be equal, or
    // /home/u/a.txt would claim the stale files of /home/user/a.txt and /home/u/sub/a.txt.
    if (name.size() >= cutNameLength)
        return QUrl::toPercentEncoding(url.path(QUrl::FullyDecoded))
                .startsWith(parts.dirPart.toLatin1());
    return parts.dirPart.isEmpty() || parts.dirPart == directoryEnc(url);
}

QUrl managedFileFromName(const QString &name)
{
    const NameParts parts = splitName(name);
    const QString fileName =
            QFileInfo(QUrl::fromPercentEncoding(parts.fileNameEnc.toLatin1())).fileName();
    QString dir = QUrl::fromPercentEncoding(parts.dirPart.toLatin1());
    if (!dir.endsWith(QLatin1Char('/'))) // a file in "/" recorded its directory as "/"
        dir += QLatin1Char('/');
    QUrl url;
    url.setPath(dir + fileName, QUrl::DecodedMode);
    return url;
}

} // namespace

QString vAutoSaveFileName(const QUrl &managedFile, const std::function<QString()> &drawRandom)
{
    QString nameEnc = encoded(managedFile.fileName(QUrl::FullyDecoded));
    QString scheme = managedFile.scheme();
    const QString dirEnc = directoryEnc(managedFile);
    const qsizetype fixed = markerLength + 1 + randomLength;
    const qsizetype limit = cutNameLength - fixed - scheme.size() - nameEnc.size();

    QString dirPart;
    if (limit >= 0) {
        dirPart = dirEnc.left(limit);
    } else if (nameEnc.size() + scheme.size() + fixed > maxNameLength) {
        // Even without a directory the name would not fit: shorten the encoded file name (never
        // inside a "%XX"), so the work can still be saved although staleFiles(url) will not
        // recognise it.
        scheme.truncate(maxNameLength - fixed);
        qsizetype keep = maxNameLength - fixed - scheme.size();
        if (keep >= 1 && nameEnc.at(keep - 1) == QLatin1Char('%'))
            keep -= 1;
        else if (keep >= 2 && nameEnc.at(keep - 2) == QLatin1Char('%'))
            keep -= 2;
        // Nor inside a UTF-8 sequence: back off over continuation bytes (%80 to %BF).
        const auto isContinuation = [&nameEnc](qsizetype i) {
            return nameEnc.at(i) == QLatin1Char('%')
                    && QStringLiteral("89AB").contains(nameEnc.at(i + 1));
        };
        while (keep >= 3 && keep < nameEnc.size() && isContinuation(keep))
            keep -= 3;
        nameEnc.truncate(keep);
    }

    // The reader splits at the first occurrence of the last three characters, so they must not
    // occur inside the encoded file name or across its end.
    for (;;) {
        const QString junk = drawRandom();
        const QString marker = junk.right(markerLength);
        const QString name = nameEnc + marker + scheme + QLatin1Char('_') + dirPart + junk;
        if (name.indexOf(marker) == nameEnc.size())
            return name;
    }
}

VAutoSaveFile::VAutoSaveFile(const QUrl &filename, QObject *parent) : VAutoSaveFile(parent)
{
    Q_D(VAutoSaveFile);
    d->managedFile = filename;
    d->managedFileNameChanged = true;
}

VAutoSaveFile::VAutoSaveFile(QObject *parent) : QFile(parent), d_ptr(new VAutoSaveFilePrivate) { }

VAutoSaveFile::~VAutoSaveFile()
{
    VAutoSaveFile::releaseLock();
}

QUrl VAutoSaveFile::managedFile() const
{
    return d_func()->managedFile;
}

void VAutoSaveFile::setManagedFile(const QUrl &filename)
{
    Q_D(VAutoSaveFile);
    releaseLock();
    d->managedFile = filename;
    d->managedFileNameChanged = true;
}

void VAutoSaveFile::releaseLock()
{
    Q_D(VAutoSaveFile);
    if (!d->lock || !d->lock->isLocked())
        return;
    d->lock.reset();
    d->lockPath.clear();
    if (!fileName().isEmpty())
        remove();
}

// Why tryLock() failed, for errorString(): QFile has no error of its own for it.
static QString lockFailure(const QLockFile &lock)
{
    switch (lock.error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host;
        QString app;
        if (!lock.getLockInfo(&pid, &host, &app))
            return VAutoSaveFile::tr("locked by another process");
        if (!host.isEmpty() && host != QSysInfo::machineHostName())
            return VAutoSaveFile::tr("locked by process %1 on %2").arg(pid).arg(host);
        return VAutoSaveFile::tr("locked by process %1").arg(pid);
    }
    case QLockFile::PermissionError:
        return VAutoSaveFile::tr("cannot create the lock file: permission denied");
    default:
        return VAutoSaveFile::tr("cannot create the lock file");
    }
}

bool VAutoSaveFile::open(OpenMode openmode)
{
    Q_D(VAutoSaveFile);
    // Open already: the error string still describes the file as it is.
    if (isOpen())
        return false;
    if (d->managedFile.isEmpty()) {
        setErrorString(tr("no managed file"));
        return false;
    }

    QString path;
    if (d->managedFileNameChanged) {
        const QString app = QCoreApplication::applicationName();
        if (!isSafeApplicationName(app)) {
            setErrorString(tr("the application name cannot name a directory"));
            return false;
        }
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                + staleFilesSuffix(app);
        if (!QDir().mkpath(dir)) {
            setErrorString(tr("cannot create the directory %1").arg(dir));
            return false;
        }
        path = dir + QLatin1Char('/') + vAutoSaveFileName(d->managedFile, [] {
            return VRandom::randomString(randomLength);
        });
    } else {
        path = fileName();
    }
    d->managedFileNameChanged = false;
    setFileName(path);

    const QString lockPath = path + QStringLiteral(".lock");
    if (!d->lock || d->lockPath != lockPath) {
        d->lock = std::make_unique<QLockFile>(lockPath);
        d->lock->setStaleLockTime(staleLockTime);
        d->lockPath = lockPath;
    }
    // The lock comes first: opening for writing truncates, and the owner's data must survive a
    // second process that merely tries.
    const bool lockedHere = !d->lock->isLocked();
    if (lockedHere && !d->lock->tryLock(0)) {
        qCWarning(lcTessel) << "Could not lock file:" << path;
        setErrorString(lockFailure(*d->lock));
        return false;
    }
    if (!QFile::open(openmode)) {
        if (lockedHere)
            d->lock->unlock();
        return false;
    }
    return true;
}

QList<VAutoSaveFile *> VAutoSaveFile::staleFiles(const QUrl &url, const QString &applicationName)
{
    const QString app =
            applicationName.isEmpty() ? QCoreApplication::applicationName() : applicationName;
    if (!isSafeApplicationName(app))
        return {};
    QStringList paths;
    const QStringList locations =
            QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &location : locations) {
        const QDir dir(location + staleFilesSuffix(app));
        qCDebug(lcTessel) << "Looking in" << dir.absolutePath();
        // Hidden too: the auto-save file of a document named ".profile" starts with its dot.
        const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
        for (const QString &entry : entries)
            paths.append(dir.absolutePath() + QLatin1Char('/') + entry);
    }

    QList<VAutoSaveFile *> result;
    for (const QString &path : std::as_const(paths)) {
        if (path.endsWith(QLatin1String(".lock")))
            continue;
        // Read from the file name alone: the directory above may contain the marker too.
        const QString name = QFileInfo(path).fileName();
        if (!url.isEmpty() && !matchesManagedFile(name, url))
            continue;
        auto *file = new VAutoSaveFile;
        VAutoSaveFilePrivate *fd = file->d_func();
        fd->managedFile = url.isEmpty() ? managedFileFromName(name) : url;
        fd->managedFileNameChanged = false;
        file->setFileName(path);
        result.append(file);
    }
    return result;
}

QList<VAutoSaveFile *> VAutoSaveFile::allStaleFiles(const QString &applicationName)
{
    return staleFiles(QUrl(), applicationName);
}
