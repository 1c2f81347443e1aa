// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vaboutperson.h"

#include "vjsonutils.h"

#include <QtCore/qjsonobject.h>
#include <QtCore/qvariant.h>

// Holds the five fields of a person in an implicitly shared record that the constructor fills and
// the accessors only read, so copies share it without detaching.
class VAboutPersonPrivate : public QSharedData
{
public:
    QString name;
    QString task;
    QString emailAddress;
    QString webAddress;
    QUrl avatarUrl;
};

VAboutPerson::VAboutPerson(const QString &name, const QString &task, const QString &emailAddress,
        const QString &webAddress, const QUrl &avatarUrl)
    : d(new VAboutPersonPrivate)
{
    d->name = name;
    d->task = task;
    d->emailAddress = emailAddress;
    d->webAddress = webAddress;
    d->avatarUrl = avatarUrl;
}

// Defaulted here because the private class is incomplete in the header.
VAboutPerson::VAboutPerson(const VAboutPerson &other) = default;
VAboutPerson::VAboutPerson(VAboutPerson &&other) noexcept = default;
VAboutPerson &VAboutPerson::operator=(const VAboutPerson &other) = default;
VAboutPerson &VAboutPerson::operator=(VAboutPerson &&other) noexcept = default;
VAboutPerson::~VAboutPerson() = default;

QString VAboutPerson::name() const
{
    return d->name;
}

QString VAboutPerson::task() const
{
    return d->task;
}

QString VAboutPerson::emailAddress() const
{
    return d->emailAddress;
}

QString VAboutPerson::webAddress() const
{
    return d->webAddress;
}

QUrl VAboutPerson::avatarUrl() const
{
    return d->avatarUrl;
}

VAboutPerson VAboutPerson::fromJSON(const QJsonObject &obj)
{
    return VAboutPerson(VJsonUtils::readTranslatedText(obj, QStringLiteral("Name")),
            VJsonUtils::readTranslatedText(obj, QStringLiteral("Task")),
            obj.value(QLatin1String("Email")).toString(),
            obj.value(QLatin1String("Website")).toString(),
            obj.value(QLatin1String("AvatarUrl")).toVariant().toUrl());
}
