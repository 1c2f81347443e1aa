// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VABOUTDATA_H
#define VABOUTDATA_H

#include "tessel_export.h"
#include "vaboutcomponent.h"
#include "vaboutlicense.h"
#include "vaboutperson.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>
#include <QtCore/qvariant.h>

#include <memory>

class QCommandLineParser;
class VAboutDataPrivate;

/**
 * @class VAboutData vaboutdata.h <VAboutData>
 * Everything an application says about itself: names, version, description, copyright,
 * addresses, authors, credits, translators, components and licences.
 *
 * A value that owns its record: copies are deep, and the licences of a copy belong to the copy.
 * Register one as the application data with setApplicationData(); that also pushes the name,
 * version, organisation domain, display name and desktop file name into the Qt application.
 *
 * Built-in settings: the default homepage is "https://tessel.vorn.dev/", the default organisation
 * domain "vorn.dev", the default bug address "tessel-bugs@vorn.dev"; bugs are reported at
 * "https://issues.vorn.dev/tessel" and translations are coordinated at
 * "https://translate.vorn.dev/".
 *
 * Not thread-safe: an object is used by one thread at a time, the application data from the
 * main thread.
 *
 * @sa VAboutPerson, VAboutLicense, VAboutComponent
 */
class TESSEL_EXPORT VAboutData
{
    Q_GADGET
    Q_PROPERTY(QString displayName READ displayName CONSTANT) ///< what displayName() returns
    Q_PROPERTY(QString productName READ productName CONSTANT) ///< what productName() returns
    Q_PROPERTY(QString componentName READ componentName CONSTANT) ///< what componentName() returns
    Q_PROPERTY(QVariant programLogo READ programLogo CONSTANT) ///< what programLogo() returns
    Q_PROPERTY(QString shortDescription READ shortDescription
                    CONSTANT) ///< what shortDescription() returns
    Q_PROPERTY(QString homepage READ homepage CONSTANT) ///< what homepage() returns
    Q_PROPERTY(QString bugAddress READ bugAddress CONSTANT) ///< what bugAddress() returns
    Q_PROPERTY(QString version READ version CONSTANT) ///< what version() returns
    Q_PROPERTY(QString otherText READ otherText CONSTANT) ///< what otherText() returns
    Q_PROPERTY(QList<VAboutPerson> authors READ authors CONSTANT) ///< what authors() returns
    Q_PROPERTY(QList<VAboutPerson> credits READ credits CONSTANT) ///< what credits() returns
    Q_PROPERTY(QList<VAboutPerson> translators READ translators
                    CONSTANT) ///< what translators() returns
    Q_PROPERTY(QList<VAboutComponent> components READ components
                    CONSTANT) ///< what components() returns
    Q_PROPERTY(QList<VAboutLicense> licenses READ licenses CONSTANT) ///< what licenses() returns
    Q_PROPERTY(QString copyrightStatement READ copyrightStatement
                    CONSTANT) ///< what copyrightStatement() returns
    Q_PROPERTY(QString desktopFileName READ desktopFileName
                    CONSTANT) ///< what desktopFileName() returns

public:
    /**
     * The full constructor. Only the part of @p componentName after its first "/" is kept. The
     * organisation domain and the desktop file name are derived from the host of @p homepage (or
     * of the default homepage when it is not a URL with a scheme): for the host a.b.c and the
     * component notes, "b.c" and "c.b.notes".
     */
    VAboutData(const QString &componentName, const QString &displayName, const QString &version,
            const QString &shortDescription, VAboutLicense::LicenseKey licenseType,
            const QString &copyrightStatement = QString(), const QString &otherText = QString(),
            const QString &homepage = QString(),
            const QString &bugAddress = QLatin1String("tessel-bugs@vorn.dev"));
    /**
     * The short constructor: licence Unknown, the default bug address and organisation domain,
     * and the desktop file name "vorn." followed by the component name.
     */
    VAboutData(const QString &componentName = QString(), const QString &displayName = QString(),
            const QString &version = QString());
    /** A deep copy whose licences belong to the copy. */
    VAboutData(const VAboutData &other);
    /** Makes this a deep copy of @p other; the licences belong to this object. */
    VAboutData &operator=(const VAboutData &other);
    /** Frees the record; licences copied out of it lose the copyright statement. */
    ~VAboutData();

    /** Appends an author. */
    VAboutData &addAuthor(const QString &name, const QString &task = QString(),
            const QString &emailAddress = QString(), const QString &webAddress = QString(),
            const QUrl &avatarUrl = QUrl());
    /** Appends a person to the credits. */
    VAboutData &addCredit(const QString &name, const QString &task = QString(),
            const QString &emailAddress = QString(), const QString &webAddress = QString(),
            const QUrl &avatarUrl = QUrl());
    /**
     * Replaces the translators with the comma-separated @p name list, paired by position with the
     * comma-separated @p emailAddress list. The placeholders "Your names" and "Your emails" count
     * as empty. Empty names (",,", a trailing ",") are skipped, together with the address at
     * their position.
     */
    VAboutData &setTranslator(const QString &name, const QString &emailAddress);
    /** Appends a component under a well-known licence. */
    VAboutData &addComponent(const QString &name, const QString &description = QString(),
            const QString &version = QString(), const QString &webAddress = QString(),
            VAboutLicense::LicenseKey licenseType = VAboutLicense::Unknown);
    /** Appends a component whose licence text is in a file. */
    VAboutData &addComponent(const QString &name, const QString &description,
            const QString &version, const QString &webAddress, const QString &pathToLicenseFile);
    /**
     * Replaces the first licence. A key that is none of the LicenseKey values (an integer cast
     * to the type) is taken as VAboutLicense::Unknown, here and wherever a key is passed.
     */
    VAboutData &setLicense(VAboutLicense::LicenseKey licenseKey);
    /** Replaces the first licence. */
    VAboutData &setLicense(VAboutLicense::LicenseKey licenseKey,
            VAboutLicense::VersionRestriction versionRestriction);
    /** Adds a licence; replaces the only licence when that is Unknown. */
    VAboutData &addLicense(VAboutLicense::LicenseKey licenseKey);
    /** Adds a licence; replaces the only licence when that is Unknown. */
    VAboutData &addLicense(VAboutLicense::LicenseKey licenseKey,
            VAboutLicense::VersionRestriction versionRestriction);
    /** Replaces the first licence with a custom text. */
    VAboutData &setLicenseText(const QString &license);
    /** Adds a custom licence text, by the rule of addLicense(). */
    VAboutData &addLicenseText(const QString &license);
    /** Replaces the first licence with one read from the file @p path. */
    VAboutData &setLicenseTextFile(const QString &path);
    /** Adds a licence read from the file @p path, by the rule of addLicense(). */
    VAboutData &addLicenseTextFile(const QString &path);
    /** Sets the component name as given. */
    VAboutData &setComponentName(const QString &componentName);
    /** Sets the display name and the internal program name. */
    VAboutData &setDisplayName(const QString &displayName);
    /** Sets the version. */
    VAboutData &setVersion(const QByteArray &version);
    /** Sets the short description. */
    VAboutData &setShortDescription(const QString &shortDescription);
    /** Sets the copyright statement; the texts of the licences held here start with it. */
    VAboutData &setCopyrightStatement(const QString &copyrightStatement);
    /** Sets the free-form text. */
    VAboutData &setOtherText(const QString &otherText);
    /** Sets the homepage; the organisation domain and desktop file name stay. */
    VAboutData &setHomepage(const QString &homepage);
    /** Sets the bug address. */
    VAboutData &setBugAddress(const QByteArray &bugAddress);
    /** Sets the organisation domain from Latin-1 bytes, up to the first zero byte. */
    VAboutData &setOrganizationDomain(const QByteArray &domain);
    /** Sets the product name. */
    VAboutData &setProductName(const QByteArray &name);
    /** Sets the program logo. */
    VAboutData &setProgramLogo(const QVariant &image);
    /** Sets the base file name of the desktop entry. */
    VAboutData &setDesktopFileName(const QString &desktopFileName);
    /** Sets the custom author texts and enables them. */
    VAboutData &setCustomAuthorText(const QString &plainText, const QString &richText);
    /** Clears the custom author texts and disables them. */
    VAboutData &unsetCustomAuthorText();

    /** The component name. */
    QString componentName() const;
    /** The display name. */
    QString displayName() const;
    /** The short description. */
    QString shortDescription() const;
    /** The copyright statement. */
    QString copyrightStatement() const;
    /** The free-form text. */
    QString otherText() const;
    /** The homepage as given. */
    QString homepage() const;
    /** The organisation domain. */
    QString organizationDomain() const;
    /** The base file name of the desktop entry. */
    QString desktopFileName() const;
    /** The custom author plain text. */
    QString customAuthorPlainText() const;
    /** The custom author rich text. */
    QString customAuthorRichText() const;
    /** Whether the custom author texts are enabled. */
    bool customAuthorTextEnabled() const;
    /** The product name, or the component name when none is set. */
    QString productName() const;
    /** The product name bytes, or null when empty. */
    const char *internalProductName() const;
    /** The internal program name bytes; never null. */
    const char *internalProgramName() const;
    /** The version, up to its first zero byte. */
    QString version() const;
    /** The version bytes. */
    const char *internalVersion() const;
    /** The bug address, up to its first zero byte. */
    QString bugAddress() const;
    /** The bug address bytes, or null when empty. */
    const char *internalBugAddress() const;
    /** The program logo. */
    QVariant programLogo() const;
    /** The authors, in order. */
    QList<VAboutPerson> authors() const;
    /** The credits, in order. */
    QList<VAboutPerson> credits() const;
    /** The translators, in order. */
    QList<VAboutPerson> translators() const;
    /** The components, in order. */
    QList<VAboutComponent> components() const;
    /** The licences, in order; never empty. */
    QList<VAboutLicense> licenses() const;

    /**
     * A copy of the application data. Created on first use from the Qt application's name,
     * version, organisation domain, display name and desktop file name; when registered data
     * differs from the Qt application, a warning names each difference.
     */
    static VAboutData applicationData();
    /** Registers a copy of @p aboutData and pushes its values into the Qt application. */
    static void setApplicationData(const VAboutData &aboutData);
    /** The registered application data itself, or null when none is registered. */
    static VAboutData *applicationDataPointer();
    /** A translatable rich text about the translation teams. */
    static QString aboutTranslationTeam();

    /**
     * Adds the help option, the version option (when the Qt application has a version) and the
     * options "author", "license" and "desktopfile" to @p parser. Returns false when the parser
     * refused one of the last three; the following ones are then not added.
     */
    bool setupCommandLine(QCommandLineParser *parser);
    /**
     * Acts on the parsed options: "author" prints the authors and the bug line, else "license"
     * prints every licence text; both end the process with status 0 (handleCommandLine() returns
     * instead). "desktopfile" with a value sets this object's desktop file name.
     */
    void processCommandLine(QCommandLineParser *parser);
    /**
     * Acts on the parsed options as processCommandLine() does, but returns instead of ending the
     * process: true when "author" or "license" printed its text, and the caller should then flush
     * standard output (to see a write error) and end with status 0; false when nothing was printed
     * and the program goes on. "desktopfile" is handled in both cases.
     */
    bool handleCommandLine(QCommandLineParser *parser);

private:
    friend class VAboutLicense;
    void repointLicenses();
    VAboutData &placeLicense(const VAboutLicense &license);

    std::unique_ptr<VAboutDataPrivate> d;
};

#endif
