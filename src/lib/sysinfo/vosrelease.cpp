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

    while (!device.atEnd()) {
        const QString line = QString::fromUtf8(device.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            qCDebug(lcTessel) << "Unexpected/invalid os-release line:" << line;
            continue;
        }
        const QString key = line.left(equals);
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
