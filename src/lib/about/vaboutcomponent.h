// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VABOUTCOMPONENT_H
#define VABOUTCOMPONENT_H

#include "tessel_export.h"
#include "vaboutlicense.h"

#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

class VAboutComponentPrivate;

/**
 * @class VAboutComponent vaboutcomponent.h <VAboutComponent>
 * A component from another project that an application uses, with its own licence.
 *
 * An implicitly shared, read-only value. Its licence belongs to no about data, so its text never
 * starts with an application's copyright statement.
 *
 * @sa VAboutData, VAboutLicense
 */
class TESSEL_EXPORT VAboutComponent
{
    Q_GADGET
    Q_PROPERTY(QString name READ name CONSTANT) ///< what name() returns
    Q_PROPERTY(QString description READ description CONSTANT) ///< what description() returns
    Q_PROPERTY(QString webAddress READ webAddress CONSTANT) ///< what webAddress() returns
    Q_PROPERTY(VAboutLicense licenses READ license CONSTANT) ///< what license() returns
    Q_PROPERTY(QString version READ version CONSTANT) ///< what version() returns

public:
    /** A component under the well-known licence @p licenseType, this version only. */
    explicit VAboutComponent(const QString &name = QString(),
            const QString &description = QString(), const QString &version = QString(),
            const QString &webAddress = QString(),
            VAboutLicense::LicenseKey licenseType = VAboutLicense::Unknown);
    /** A component whose licence text is in the file @p pathToLicenseFile. */
    VAboutComponent(const QString &name, const QString &description, const QString &version,
            const QString &webAddress, const QString &pathToLicenseFile);
    /** Shares the record of @p other. */
    VAboutComponent(const VAboutComponent &other);
    /** Takes over the record of @p other. */
    VAboutComponent(VAboutComponent &&other) noexcept;
    /** Shares the record of @p other. */
    VAboutComponent &operator=(const VAboutComponent &other);
    /** Takes over the record of @p other. */
    VAboutComponent &operator=(VAboutComponent &&other) noexcept;
    /** Releases the record. */
    ~VAboutComponent();
    /** Swaps the records of this component and @p other. */
    void swap(VAboutComponent &other) noexcept { d.swap(other.d); }

    /** The component's name. */
    QString name() const;
    /** What the component is. */
    QString description() const;
    /** The component's version. */
    QString version() const;
    /** The component's web address. */
    QString webAddress() const;
    /** The component's licence. */
    VAboutLicense license() const;

private:
    QSharedDataPointer<VAboutComponentPrivate> d;
};

Q_DECLARE_SHARED(VAboutComponent)

#endif
