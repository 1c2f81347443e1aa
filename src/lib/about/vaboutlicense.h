// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VABOUTLICENSE_H
#define VABOUTLICENSE_H

#include "tessel_export.h"

#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

class VAboutData;
class VAboutComponent;
class VAboutLicensePrivate;

/**
 * @class VAboutLicense vaboutlicense.h <VAboutLicense>
 * A licence: one of a fixed set of well-known licences, a custom text or a text file.
 *
 * An implicitly shared, read-only value. A licence held by a VAboutData starts its text() with
 * that about data's copyright statement. It refers to the about data weakly: once the about data
 * is gone (a licence copied out of a temporary, for example), text() comes without the statement.
 *
 * @sa VAboutData
 */
class TESSEL_EXPORT VAboutLicense
{
    Q_GADGET
    Q_PROPERTY(QString name READ name CONSTANT) ///< what name() returns
    Q_PROPERTY(QString text READ text CONSTANT) ///< what text() returns
    Q_PROPERTY(VAboutLicense::LicenseKey key READ key CONSTANT) ///< what key() returns
    Q_PROPERTY(QString spdx READ spdx CONSTANT) ///< what spdx() returns

public:
    /** Which licence; two pairs of names share a value. */
    enum LicenseKey {
        Custom = -2, ///< a custom licence text
        File = -1, ///< the text is in a file
        Unknown = 0, ///< not specified
        GPL = 1, ///< GNU General Public License version 2
        GPL_V2 = 1, ///< GNU General Public License version 2
        LGPL = 2, ///< GNU Lesser General Public License version 2
        LGPL_V2 = 2, ///< GNU Lesser General Public License version 2
        BSDL = 3, ///< two-clause BSD licence
        Artistic = 4, ///< Artistic License 1.0
        GPL_V3 = 5, ///< GNU General Public License version 3
        LGPL_V3 = 6, ///< GNU Lesser General Public License version 3
        LGPL_V2_1 = 7, ///< GNU Lesser General Public License version 2.1
        MIT = 8, ///< MIT licence
    };
    Q_ENUM(LicenseKey)

    /** The form of name(). */
    enum NameFormat {
        ShortName = 0, ///< such as "GPL v2"
        FullName = 1, ///< such as "GNU General Public License Version 2"
    };
    Q_ENUM(NameFormat)

    /** Whether later versions of the licence apply too. */
    enum VersionRestriction {
        OnlyThisVersion = 0, ///< this version only
        OrLaterVersions = 1, ///< this version or any later one
    };
    Q_ENUM(VersionRestriction)

    /** A licence with key Unknown, only this version, no texts and no about data. */
    VAboutLicense();
    /** Shares the record of @p other. */
    VAboutLicense(const VAboutLicense &other);
    /** Takes over the record of @p other. */
    VAboutLicense(VAboutLicense &&other) noexcept;
    /** Shares the record of @p other. */
    VAboutLicense &operator=(const VAboutLicense &other);
    /** Takes over the record of @p other. */
    VAboutLicense &operator=(VAboutLicense &&other) noexcept;
    /** Releases the record. */
    ~VAboutLicense();
    /** Swaps the records of this licence and @p other. */
    void swap(VAboutLicense &other) noexcept { d.swap(other.d); }

    /**
     * The full licence text, read from the library's resources or the licence file at each call,
     * preceded by the copyright statement of the about data that holds the licence, if any.
     */
    QString text() const;
    /** The short or full name, translated; an empty string for an unknown @p formatName. */
    QString name(VAboutLicense::NameFormat formatName) const;
    /** The short name; the form the name property reads. */
    QString name() const { return name(ShortName); }
    /** The licence key. */
    VAboutLicense::LicenseKey key() const;
    /** The SPDX identifier ("GPL-2.0", "GPL-2.0+" for later versions), empty for other keys. */
    QString spdx() const;

    /**
     * The licence that @p keyword names: case, spaces, dots and dashes do not matter, "+" or
     * "-or-later" allow later versions, and SPDX identifiers are understood. Unknown keywords give
     * the key Custom.
     */
    static VAboutLicense byKeyword(const QString &keyword);

private:
    friend class VAboutData;
    friend class VAboutComponent;
    VAboutLicense(LicenseKey key, VersionRestriction restriction, const VAboutData *aboutData);
    explicit VAboutLicense(const VAboutData *aboutData);
    void setLicenseFromText(const QString &text);
    void setLicenseFromFile(const QString &path);
    void setAboutData(const VAboutData *aboutData);

    QSharedDataPointer<VAboutLicensePrivate> d;
};

Q_DECLARE_SHARED(VAboutLicense)

#endif
