// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vbackup.h"

#include "tessel_config_p.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qtemporaryfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Copies `source` into a new file in `dir` and returns its name, or an empty string. The copy is
// written through the descriptor that created the file, so nothing placed at that name
// meanwhile (a symbolic link, say) can redirect it.
QString copyToTemporary(const QString &source, const QString &dir)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QTemporaryFile out(dir + QStringLiteral("/.vbackup.XXXXXX"));
    if (!out.open())
        return QString();
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0)
            return QString();
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got)
            return QString();
    }
    // Best effort, as QFile::copy(): not every file system keeps permissions.
    out.setPermissions(in.permissions());
    if (!out.flush())
        return QString();
    out.setAutoRemove(false);
    return out.fileName();
}

// `path` with its directory resolved but not its last component: a symbolic link at the backup
// name is a name to replace, not the file it points to.
QString withResolvedDirectory(const QString &path)
{
    const QFileInfo info(path);
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + info.fileName();
}

bool sameFile(const QString &source, const QString &backup)
{
    const QString target = withResolvedDirectory(backup);
    if (target.isEmpty())
        return false;
    return target == withResolvedDirectory(source)
            || target == QFileInfo(source).canonicalFilePath();
}

// Renames without replacing anything, a symbolic link included: the link itself moves.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
#if TESSEL_HAVE_RENAMEAT2
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the flag: the check leaves a race, but never a write through a link.
    struct stat st;
    if (::lstat(t.constData(), &st) == 0 || errno != ENOENT)
        return false;
    return ::rename(f.constData(), t.constData()) == 0;
}

// The series number of `name`, or 0 when it is not exactly prefix + digits + extension.
uint seriesNumber(const QString &name, const QString &prefix, const QString &extension)
{
    if (name.size() <= prefix.size() + extension.size() || !name.startsWith(prefix)
            || !name.endsWith(extension))
        return 0;
    const QString digits = name.mid(prefix.size(), name.size() - prefix.size() - extension.size());
    bool ok = false;
    const uint n = digits.toUInt(&ok);
    // Only the canonical spelling: "notes.01~" or "notes.+1~" were not written by the series.
    if (!ok || n == 0 || QString::number(n) != digits)
        return 0;
    return n;
}

} // namespace

bool VBackup::simpleBackupFile(
        const QString &filename, const QString &backupDir, const QString &backupExtension)
{
    const QFileInfo source(filename);
    const QString backup = backupDir.isEmpty()
            ? QString(filename + backupExtension)
            : backupDir + QLatin1Char('/') + source.fileName() + backupExtension;
    if (sameFile(filename, backup))
        return false;

    // Copy first, then replace: a failed copy must not cost the previous backup.
    const QString tmp = copyToTemporary(filename, QFileInfo(backup).absolutePath());
    if (tmp.isEmpty())
        return false;
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(backup).constData())
            != 0) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

bool VBackup::numberedBackupFile(const QString &filename, const QString &backupDir,
        const QString &backupExtension, unsigned int maxBackups)
{
    const QFileInfo source(filename);
    const QString dirPath = backupDir.isEmpty() ? source.absolutePath() : backupDir;
    const QString prefix = source.fileName() + QLatin1Char('.');
    // Concatenated rather than built with QString::arg(): a "%1" in the file name must stay.
    const QString base = backupDir.isEmpty() ? QString(filename + QLatin1Char('.'))
                                             : QString(backupDir + QLatin1Char('/') + prefix);
    const auto numbered = [&](uint n) -> QString {
        return base + QString::number(n) + backupExtension;
    };

    const QString tmp = copyToTemporary(filename, dirPath);
    if (tmp.isEmpty())
        return false;

    // Symbolic links with series names (dangling ones too, which only System lists) take part
    // as names: left out, one would block the shift below it for good. Renaming or removing
    // moves or removes the link, never what it points to.
    const QDir dir(dirPath);
    const QStringList entries =
            dir.entryList(QStringList { prefix + QLatin1Char('*') + backupExtension },
                    QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QList<uint> kept;
    for (const QString &entry : entries) {
        const uint n = seriesNumber(entry, prefix, backupExtension);
        if (n == 0)
            continue;
        const QFileInfo info(dir.filePath(entry));
        if (!info.isSymLink() && !info.isFile())
            continue;
        if (n >= maxBackups)
            QFile::remove(dir.filePath(entry));
        else
            kept.append(n);
    }
    // From the top down, so every target is free; gaps stay gaps. Renaming only the numbers that
    // exist gives the same series as counting down from the highest one.
    std::sort(kept.begin(), kept.end(), std::greater<uint>());
    for (uint n : std::as_const(kept))
        renameNoReplace(numbered(n), numbered(n + 1));

    // Should number 1 still be there (or be put there meanwhile), it stays.
    if (!renameNoReplace(tmp, numbered(1))) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}
