#include "vbackup.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qtemporaryfile.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Copies `source` to a new, unused name in `dir`; returns that name, or an empty string.
QString copyToTemporary(const QString &source, const QString &dir)
{
    QString tmpName;
    {
        // Reserves a unique name; the file goes away at the end of the scope because
        // QFile::copy() refuses to write over an existing file.
        QTemporaryFile reserve(dir + QStringLiteral("/.vbackup.XXXXXX"));
        if (!reserve.open())
            return QString();
        tmpName = reserve.fileName();
    }
    if (!QFile::copy(source, tmpName)) {
        QFile::remove(tmpName);
        return QString();
    }
    return tmpName;
}

bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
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

    const QDir dir(dirPath);
    const QStringList entries =
            dir.entryList(QStringList { prefix + QLatin1Char('*') + backupExtension },
                    QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    QList<uint> kept;
    for (const QString &entry : entries) {
        const uint n = seriesNumber(entry, prefix, backupExtension);
        if (n == 0)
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
        QFile::rename(numbered(n), numbered(n + 1));

    // QFile::rename() does not replace: should number 1 still be there, it stays.
    if (!QFile::rename(tmp, numbered(1))) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}
