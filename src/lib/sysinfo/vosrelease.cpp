// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vosrelease.h"
#include "vosrelease_p.h"

#include "vshell.h"

#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>

namespace {

// Unquotes and unescapes like sh; false on unbalanced quotes.
bool shellValue(const QString &value, QString *out)
{
    VShell::Errors error = VShell::SplitOk;
    const QStringList words = VShell::splitArgs(value, VShell::NoOptions, &error);
    if (error != VShell::SplitOk)
        return false;
    *out = words.join(QLatin1Char(' '));
    return true;
}

// Cuts the file into the lines sh reads as one assignment each: a backslash-newline outside
// single quotes joins two lines, and a newline inside quotes belongs to the value. Inside double
// quotes "\$" and "\`" become the bare character, which the splitter (keeping the backslash
// there) would not do. Lines starting with "#" are passed on whole: a quote in a comment opens
// nothing. A quote still open at the end of the file leaves its line a single physical line, so
// the value rule refuses that value alone and the lines after it are still read.
QStringList logicalLines(const QString &text)
{
    enum Quote { None, Single, Double, Ansi };
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype start = pos;
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), start);
        if (lineEnd < 0)
            lineEnd = n;
        qsizetype first = start;
        while (first < lineEnd && text.at(first).isSpace())
            ++first;
        if (first < lineEnd && text.at(first) == QLatin1Char('#')) {
            lines.append(text.mid(start, lineEnd - start));
            pos = lineEnd + 1;
            continue;
        }

        // Copied in runs: only a dropped backslash-newline or backslash breaks a run.
        QString line;
        const QStringView all(text);
        Quote quote = None;
        qsizetype run = start;
        qsizetype i = start;
        for (; i < n; ++i) {
            const QChar c = text.at(i);
            if (quote == None && c == QLatin1Char('\n'))
                break;
            if (c == QLatin1Char('\\') && quote != Single && i + 1 < n) {
                const QChar next = text.at(++i);
                const bool dropBoth = next == QLatin1Char('\n') && quote != Ansi;
                const bool dropBackslash =
                        quote == Double && (next == QLatin1Char('$') || next == QLatin1Char('`'));
                if (dropBoth || dropBackslash) {
                    line += all.mid(run, i - 1 - run);
                    run = dropBoth ? i + 1 : i;
                }
                continue;
            }
            if (quote == None && c == QLatin1Char('$') && i + 1 < n
                    && text.at(i + 1) == QLatin1Char('\'')) {
                quote = Ansi;
                ++i;
            } else if (quote == None && c == QLatin1Char('\'')) {
                quote = Single;
            } else if (quote == None && c == QLatin1Char('"')) {
                quote = Double;
            } else if ((quote == Single || quote == Ansi) && c == QLatin1Char('\'')) {
                quote = None;
            } else if (quote == Double && c == QLatin1Char('"')) {
                quote = None;
            }
        }
        line += all.mid(run, i - run);
        if (quote != None) {
            lines.append(text.mid(start, lineEnd - start));
            pos = lineEnd + 1;
        } else {
            lines.append(line);
            pos = i + 1;
        }
    }
    return lines;
}

// "export NAME=value" assigns NAME.
QString withoutExport(const QString &line)
{
    const QLatin1String word("export");
    if (line.size() > word.size() && line.startsWith(word)
            && (line.at(word.size()) == QLatin1Char(' ')
                    || line.at(word.size()) == QLatin1Char('\t')))
        return line.mid(word.size()).trimmed();
    return line;
}

} // namespace

void VOSReleasePrivate::parse(QIODevice &device)
{
    const QHash<QString, QString *> fields {
        { QStringLiteral("NAME"), &name },
        { QStringLiteral("VERSION"), &version },
        { QStringLiteral("ID"), &id },
        { QStringLiteral("VERSION_CODENAME"), &versionCodename },
        { QStringLiteral("VERSION_ID"), &versionId },
        { QStringLiteral("PRETTY_NAME"), &prettyName },
        { QStringLiteral("ANSI_COLOR"), &ansiColor },
        { QStringLiteral("CPE_NAME"), &cpeName },
        { QStringLiteral("HOME_URL"), &homeUrl },
        { QStringLiteral("DOCUMENTATION_URL"), &documentationUrl },
        { QStringLiteral("SUPPORT_URL"), &supportUrl },
        { QStringLiteral("BUG_REPORT_URL"), &bugReportUrl },
        { QStringLiteral("PRIVACY_POLICY_URL"), &privacyPolicyUrl },
        { QStringLiteral("BUILD_ID"), &buildId },
        { QStringLiteral("VARIANT"), &variant },
        { QStringLiteral("VARIANT_ID"), &variantId },
        { QStringLiteral("LOGO"), &logo },
    };
    const QString idLikeKey = QStringLiteral("ID_LIKE");

    const QStringList lines = logicalLines(QString::fromUtf8(device.readAll()));
    for (const QString &rawLine : lines) {
        const QString line = withoutExport(rawLine.trimmed());
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            qCDebug(lcTessel) << "Unexpected/invalid os-release line:" << line;
            continue;
        }
        // sh would not take "NAME =x" as an assignment at all; the name is clear enough.
        const QString key = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();

        if (QString *field = fields.value(key)) {
            shellValue(value, field);
        } else if (key == idLikeKey) {
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"'))
                    && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            VShell::Errors error = VShell::SplitOk;
            const QStringList words = VShell::splitArgs(value, VShell::NoOptions, &error);
            if (error == VShell::SplitOk)
                idLike += words;
        } else {
            QString extra;
            shellValue(value, &extra);
            extras.insert(key, extra);
        }
    }
}

VOSRelease::VOSRelease(const QString &filePath) : d(new VOSReleasePrivate)
{
    QString path = filePath;
    if (path.isEmpty()) {
        for (const char *candidate : { "/etc/os-release", "/usr/lib/os-release" }) {
            if (QFile::exists(QLatin1String(candidate))) {
                path = QLatin1String(candidate);
                break;
            }
        }
        if (path.isEmpty()) {
            qCWarning(lcTessel) << "Failed to find os-release file!";
            return;
        }
    }
    // Only a regular file: a FIFO would block the constructor and a device such as /dev/zero
    // would never end. Either is treated like a file that cannot be opened.
    if (!QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    d->parse(file);
}

VOSRelease::~VOSRelease() = default;

QString VOSRelease::name() const
{
    return d->name;
}

QString VOSRelease::version() const
{
    return d->version;
}

QString VOSRelease::id() const
{
    return d->id;
}

QStringList VOSRelease::idLike() const
{
    return d->idLike;
}

QString VOSRelease::versionCodename() const
{
    return d->versionCodename;
}

QString VOSRelease::versionId() const
{
    return d->versionId;
}

QString VOSRelease::prettyName() const
{
    return d->prettyName;
}

QString VOSRelease::ansiColor() const
{
    return d->ansiColor;
}

QString VOSRelease::cpeName() const
{
    return d->cpeName;
}

QString VOSRelease::homeUrl() const
{
    return d->homeUrl;
}

QString VOSRelease::documentationUrl() const
{
    return d->documentationUrl;
}

QString VOSRelease::supportUrl() const
{
    return d->supportUrl;
}

QString VOSRelease::bugReportUrl() const
{
    return d->bugReportUrl;
}

QString VOSRelease::privacyPolicyUrl() const
{
    return d->privacyPolicyUrl;
}

QString VOSRelease::buildId() const
{
    return d->buildId;
}

QString VOSRelease::variant() const
{
    return d->variant;
}

QString VOSRelease::variantId() const
{
    return d->variantId;
}

QString VOSRelease::logo() const
{
    return d->logo;
}

QStringList VOSRelease::extraKeys() const
{
    return d->extras.keys();
}

QString VOSRelease::extraValue(const QString &key) const
{
    return d->extras.value(key);
}
