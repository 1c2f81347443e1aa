// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VUSERPROXY_H
#define VUSERPROXY_H

#include <VDirWatch>
#include <VUser>

#include <QtCore/qobject.h>
#include <QtCore/qurl.h>
#include <QtQml/qqmlregistration.h>

// The QML type VUser: the effective user's names and face icon, kept up to date by watching the
// account files, plus the operating system's and the host's names.
class VUserProxy : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(VUser)
    Q_PROPERTY(QString fullName READ fullName NOTIFY nameChanged)
    Q_PROPERTY(QString loginName READ loginName NOTIFY nameChanged)
    Q_PROPERTY(QUrl faceIconUrl READ faceIconUrl NOTIFY faceIconUrlChanged)
    Q_PROPERTY(QString os READ os CONSTANT)
    Q_PROPERTY(QString host READ host CONSTANT)

public:
    explicit VUserProxy(QObject *parent = nullptr);
    ~VUserProxy() override;

    QString fullName() const;
    QString loginName() const;
    QUrl faceIconUrl() const;
    QString os();
    QString host() const;

Q_SIGNALS:
    void nameChanged();
    void faceIconUrlChanged();

private:
    void update(const QString &path);
    QString homeFaceIconPath() const;
    QString accountsServiceIconPath() const;
    QString faceIconPath() const;

    VDirWatch m_dirWatch;
    VUser m_user;
    bool m_temporaryEmptyFaceIconUrl = false;
    QString m_os;
};

// Fixed system paths, replaceable by tests.
struct VUserProxyPaths
{
    QString passwd = QStringLiteral("/etc/passwd");
    QString accountsServiceIcons = QStringLiteral("/var/lib/AccountsService/icons");
    QString osRelease = QStringLiteral("/etc/os-release");
    QString faceIcon; // when set, used instead of the account's face-icon path
    static VUserProxyPaths &instance();
};

#endif
