// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vfileutils.h"

#include <QtCore/qdiriterator.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qmimedatabase.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qset.h>

QString VFileUtils::makeSuggestedName(const QString &oldName)
{
    const qsizetype lastDot = oldName.lastIndexOf(QLatin1Char('.'));
    // No file name holds a zero character, and the MIME lookup can crash on several of them.
    const qsizetype known =
            oldName.contains(QChar(0)) ? 0 : QMimeDatabase().suffixForFileName(oldName).size();
    QString base;
    QString suffix;
    if (lastDot == 0) {
        base = QStringLiteral(".");
        suffix = oldName;
    } else if (known > 0 && known < oldName.size()
            && oldName.at(oldName.size() - known - 1) == QLatin1Char('.')) {
        // Taken from the name rather than the MIME database, which may spell it in another case.
        suffix = oldName.right(known + 1);
        base = oldName.left(oldName.size() - known - 1);
    } else if (lastDot < 0) {
        base = oldName;
    } else {
        base = oldName.left(lastDot);
        suffix = oldName.mid(lastDot);
    }

    // Only a number in the base counts: one in the suffix (as in "scan.(1)") would leave the
    // name as it was, and suggestName() would never end.
    static const QRegularExpression number(QStringLiteral("\\((\\d+)\\)"));
    QRegularExpressionMatch last;
    for (auto it = number.globalMatch(base); it.hasNext();)
        last = it.next();
    if (last.hasMatch()) {
        bool ok = false;
        const qint64 k = last.captured(1).toInt(&ok);
        base.replace(
                last.capturedStart(1), last.capturedLength(1), QString::number(ok ? k + 1 : 1));
    } else {
        base += QStringLiteral(" (1)");
    }
    return base + suffix;
}

QString VFileUtils::suggestName(const QUrl &baseURL, const QString &oldName)
{
    // The name often comes from outside (a download, an archive); with a directory part the
    // result, joined to baseURL, would leave that directory.
    QString name = makeSuggestedName(oldName.mid(oldName.lastIndexOf(QLatin1Char('/')) + 1));
    if (!baseURL.isLocalFile())
        return name;
    const QString dir = baseURL.toLocalFile() + QLatin1Char('/');
    const auto taken = [&dir](const QString &n) {
        const QFileInfo info(dir + n);
        return info.exists() || info.isSymLink();
    };
    while (taken(name))
        name = makeSuggestedName(name);
    return name;
}

QStringList VFileUtils::findAllUniqueFiles(const QStringList &dirs, const QStringList &nameFilters)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &dir : dirs) {
        QDirIterator it(dir, nameFilters, QDir::Files);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            if (seen.contains(name))
                continue;
            seen.insert(name);
            result.append(it.filePath());
        }
    }
    return result;
}
