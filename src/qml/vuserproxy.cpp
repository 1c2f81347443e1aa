// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vuserproxy.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qtextstream.h>
#include <QtNetwork/qhostinfo.h>

// Supplies the effective user's names and face icon, the operating system's name and the host's
// name, and signals changes to the account's data. The constructor registers the icon and account
// paths with m_dirWatch, whose three signals all lead to update(), which compares the path to
// decide what to announce. The paths come from one shared VUserProxyPaths object, so replacements
// must be set before a proxy is constructed: its watch list is built just once.
VUserProxyPaths &VUserProxyPaths::instance()
{
    static VUserProxyPaths paths;
    return paths;
}

VUserProxy::VUserProxy(QObject *parent) : QObject(parent), m_user(VUser::UseEffectiveUid)
{
    const VUserProxyPaths &paths = VUserProxyPaths::instance();
    // When the user has no icon path, the .face.icon in the home directory is watched instead, so
    // that creating it also reaches update().
    QString icon = faceIconPath();
    if (icon.isEmpty())
        icon = homeFaceIconPath();
    m_dirWatch.addFile(icon);
    m_dirWatch.addFile(accountsServiceIconPath());
    if (QFile::exists(paths.passwd))
        m_dirWatch.addFile(paths.passwd);
    connect(&m_dirWatch, &VDirWatch::dirty, this, &VUserProxy::update);
    connect(&m_dirWatch, &VDirWatch::created, this, &VUserProxy::update);
    connect(&m_dirWatch, &VDirWatch::deleted, this, &VUserProxy::update);
}

VUserProxy::~VUserProxy() = default;

QString VUserProxy::homeFaceIconPath() const
{
    return QDir::homePath() + QStringLiteral("/.face.icon");
}

QString VUserProxy::accountsServiceIconPath() const
{
    return VUserProxyPaths::instance().accountsServiceIcons + QLatin1Char('/')
            + m_user.loginName();
}

QString VUserProxy::faceIconPath() const
{
    const QString &override = VUserProxyPaths::instance().faceIcon;
    return override.isEmpty() ? m_user.faceIconPath() : override;
}

void VUserProxy::update(const QString &path)
{
    if (path == faceIconPath() || path == homeFaceIconPath() || path == accountsServiceIconPath()) {
        // An empty URL first makes image elements reload a picture whose path did not change.
        m_temporaryEmptyFaceIconUrl = true;
        // Directly connected handlers read faceIconUrl() during the emission, so the flag must be
        // set around this one and cleared before the next.
        Q_EMIT faceIconUrlChanged();
        m_temporaryEmptyFaceIconUrl = false;
        Q_EMIT faceIconUrlChanged();
    } else if (path == VUserProxyPaths::instance().passwd) {
        // The user is replaced before the signal, so handlers that read the names at once get the
        // new account data.
        m_user = VUser(VUser::UseEffectiveUid);
        Q_EMIT nameChanged();
    }
}

QString VUserProxy::fullName() const
{
    const QString name = m_user.property(VUser::FullName).toString();
    return name.isEmpty() ? m_user.loginName() : name;
}

QString VUserProxy::loginName() const
{
    return m_user.loginName();
}

QUrl VUserProxy::faceIconUrl() const
{
    if (m_temporaryEmptyFaceIconUrl)
        return QUrl();
    const QString path = faceIconPath();
    if (!path.isEmpty() && QFile::exists(path))
        return QUrl::fromLocalFile(path);
    return QUrl();
}

QString VUserProxy::os()
{
    // Only a non-empty name is kept; after a failed or empty read the next call tries the file
    // again.
    if (!m_os.isEmpty())
        return m_os;
    const QString path = VUserProxyPaths::instance().osRelease;
    if (!QFile::exists(path))
        return m_os;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line)) {
        if (!line.startsWith(QLatin1String("PRETTY_NAME")))
            continue;
        // PRETTY_NAME="Foo 1" splits into an empty part and Foo 1", which loses its last character
        // to become Foo 1. A line without the opening double quote yields one part, and the search
        // goes on.
        const QStringList parts = line.split(QStringLiteral("PRETTY_NAME=\""));
        if (parts.size() == 2) {
            const QString &value = parts.at(1);
            m_os = value.isEmpty() ? value : value.chopped(1); // drop the closing quote
            return m_os;
        }
    }
    return m_os;
}

QString VUserProxy::host() const
{
    return QHostInfo::localHostName();
}
