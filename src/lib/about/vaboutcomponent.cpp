// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vaboutcomponent.h"

// Keeps the facts about a third-party component in one private record that copies share. Both
// constructors fill a fresh record and differ in how they build the licence: from a well-known key
// or from a file. The getters read the record and no method changes it afterwards, so copies can
// share it without ever detaching.
class VAboutComponentPrivate : public QSharedData
{
public:
    QString name;
    QString description;
    QString version;
    QString webAddress;
    VAboutLicense license;
};

VAboutComponent::VAboutComponent(const QString &name, const QString &description,
        const QString &version, const QString &webAddress, VAboutLicense::LicenseKey licenseType)
    : d(new VAboutComponentPrivate)
{
    d->name = name;
    d->description = description;
    d->version = version;
    d->webAddress = webAddress;
    d->license = VAboutLicense(licenseType, VAboutLicense::OnlyThisVersion, nullptr);
}

VAboutComponent::VAboutComponent(const QString &name, const QString &description,
        const QString &version, const QString &webAddress, const QString &pathToLicenseFile)
    : VAboutComponent(name, description, version, webAddress, VAboutLicense::Unknown)
{
    d->license.setLicenseFromFile(pathToLicenseFile);
}

// Defaulted here, not in the header, because QSharedDataPointer needs the complete
// VAboutComponentPrivate to copy or delete it.
VAboutComponent::VAboutComponent(const VAboutComponent &other) = default;
VAboutComponent::VAboutComponent(VAboutComponent &&other) noexcept = default;
VAboutComponent &VAboutComponent::operator=(const VAboutComponent &other) = default;
VAboutComponent &VAboutComponent::operator=(VAboutComponent &&other) noexcept = default;
VAboutComponent::~VAboutComponent() = default;

QString VAboutComponent::name() const
{
    return d->name;
}

QString VAboutComponent::description() const
{
    return d->description;
}

QString VAboutComponent::version() const
{
    return d->version;
}

QString VAboutComponent::webAddress() const
{
    return d->webAddress;
}

VAboutLicense VAboutComponent::license() const
{
    return d->license;
}
