// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vaboutdata.h"
#include "vaboutdata_p.h"

#include "private/vtesselglobal_p.h"

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qglobalstatic.h>
#include <QtCore/qurl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

struct Registry
{
    // Null until setApplicationData() or applicationData() fills it; later registrations assign
    // into the same object, so its address stays the same.
    std::unique_ptr<VAboutData> data;
};
// Built on first access and destroyed at program exit, which is why applicationDataPointer() asks
// isDestroyed() first.
Q_GLOBAL_STATIC(Registry, registry)

void printLine(const QString &text)
{
    // Converts to the locale's encoding; writing by length means a zero byte in the text does not
    // cut the line short.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

// Host labels of the homepage after dropping the first of three or more ("www").
QStringList domainParts(const QString &homepage)
{
    QUrl url(homepage);
    // A host name without a scheme parses as a valid relative path with no host, so validity alone
    // is not enough; it falls back to the default homepage, as an empty string does.
    if (!url.isValid() || url.scheme().isEmpty())
        url = QUrl(QLatin1String(VAboutDataDefaults::homepage));
    // The host a.b.c leaves b and c, while a host of two labels stays whole.
    QStringList parts = url.host(QUrl::FullyDecoded).split(QLatin1Char('.'));
    if (parts.size() > 2)
        parts.removeFirst();
    return parts;
}

// Cuts at the first slash alone: "x/y/z" gives "y/z", and "x/" gives an empty string.
QString afterFirstSlash(const QString &componentName)
{
    const qsizetype slash = componentName.indexOf(QLatin1Char('/'));
    return slash >= 0 ? componentName.mid(slash + 1) : componentName;
}

} // namespace

VAboutData::VAboutData(const QString &componentName, const QString &displayName,
        const QString &version, const QString &shortDescription,
        VAboutLicense::LicenseKey licenseType, const QString &copyrightStatement,
        const QString &otherText, const QString &homepage, const QString &bugAddress)
    : d(new VAboutDataPrivate)
{
    d->componentName = afterFirstSlash(componentName);
    d->displayName = displayName;
    // An empty display name leaves the record's initial program name in place, whereas
    // setDisplayName() overwrites it even with an empty one.
    if (!displayName.isEmpty())
        d->internalProgramName = displayName.toUtf8();
    d->version = version.toUtf8();
    d->shortDescription = shortDescription;
    // The record and its anchor already exist, so this object can be named as owner while still
    // under construction. This entry also starts the rule that the list is never empty, on which
    // the setters that write index 0 rely.
    d->licenses.append(VAboutLicense(licenseType, VAboutLicense::OnlyThisVersion, this));
    d->anchor->copyrightStatement = copyrightStatement;
    d->otherText = otherText;
    d->homepage = homepage;
    d->bugAddress = bugAddress.toUtf8();

    QStringList parts = domainParts(homepage);
    // Joined before the reversal, which works in place. The default homepage leaves vorn and dev,
    // so the domain is "vorn.dev"; reversed and with the component notes added, the desktop file
    // name is "dev.vorn.notes".
    d->organizationDomain = parts.join(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    parts.append(componentName);
    d->desktopFileName = parts.join(QLatin1Char('.'));
}

VAboutData::VAboutData(
        const QString &componentName, const QString &displayName, const QString &version)
    : d(new VAboutDataPrivate)
{
    d->componentName = afterFirstSlash(componentName);
    d->displayName = displayName;
    if (!displayName.isEmpty())
        d->internalProgramName = displayName.toUtf8();
    d->version = version.toUtf8();
    d->licenses.append(VAboutLicense(VAboutLicense::Unknown, VAboutLicense::OnlyThisVersion, this));
    d->bugAddress = QByteArray(VAboutDataDefaults::bugAddress);
    d->organizationDomain = QLatin1String(VAboutDataDefaults::organizationDomain);
    // Uses the name already cut at the slash: "x/notes" gives "vorn.notes".
    d->desktopFileName = QLatin1String("vorn.") + d->componentName;
}

// Declaring the copy operations suppresses implicit moves, so moving a VAboutData copies it too
// and d is never left null.
VAboutData::VAboutData(const VAboutData &other) : d(new VAboutDataPrivate(*other.d))
{
    // Copying the record also copied its shared pointer to the anchor. Without a new anchor,
    // setCopyrightStatement() on one object would change the other. This has to come before the
    // licences are tied to this object.
    d->anchor = std::make_shared<VAboutDataAnchor>(*other.d->anchor);
    repointLicenses();
}

VAboutData &VAboutData::operator=(const VAboutData &other)
{
    // setApplicationData() can reach self-assignment when it is given the registered object
    // itself.
    if (this != &other) {
        // Keep our anchor: licences copied out of this object stay tied to it.
        const std::shared_ptr<VAboutDataAnchor> anchor = d->anchor;
        *d = *other.d;
        // The record assignment has just replaced our anchor with the other object's. Putting ours
        // back first makes the next line copy only the statement; otherwise both objects would go
        // on sharing one anchor.
        d->anchor = anchor;
        *d->anchor = *other.d->anchor;
        repointLicenses();
    }
    return *this;
}

// Defaulted here because unique_ptr needs the complete VAboutDataPrivate to delete it, and the
// header only forward-declares it.
VAboutData::~VAboutData() = default;

// Has to follow every copy of the record, since the copied licences are still tied to the source
// object.
void VAboutData::repointLicenses()
{
    // Looping by non-const reference detaches the implicitly shared QList, so the source's list
    // keeps its own elements.
    for (VAboutLicense &license : d->licenses)
        license.setAboutData(this);
}

// Treats a lone Unknown licence as a placeholder: adding A to [Unknown] gives [A], and adding B
// then gives [A, B]. In a longer list an Unknown entry stays and the new licence is appended.
VAboutData &VAboutData::placeLicense(const VAboutLicense &license)
{
    if (d->licenses.size() == 1 && d->licenses.first().key() == VAboutLicense::Unknown)
        d->licenses[0] = license;
    else
        d->licenses.append(license);
    return *this;
}

// Appends without checks, so empty or repeated entries are kept as given.
VAboutData &VAboutData::addAuthor(const QString &name, const QString &task,
        const QString &emailAddress, const QString &webAddress, const QUrl &avatarUrl)
{
    d->authors.append(VAboutPerson(name, task, emailAddress, webAddress, avatarUrl));
    return *this;
}

VAboutData &VAboutData::addCredit(const QString &name, const QString &task,
        const QString &emailAddress, const QString &webAddress, const QUrl &avatarUrl)
{
    d->credits.append(VAboutPerson(name, task, emailAddress, webAddress, avatarUrl));
    return *this;
}

VAboutData &VAboutData::setTranslator(const QString &name, const QString &emailAddress)
{
    d->translators.clear();
    if (name.isEmpty() || name == QLatin1String("Your names"))
        return *this;
    const QStringList names = name.split(QLatin1Char(','));
    QStringList emails;
    if (!emailAddress.isEmpty() && emailAddress != QLatin1String("Your emails"))
        emails = emailAddress.split(QLatin1Char(','));
    for (qsizetype i = 0; i < names.size(); ++i) {
        // An empty part ("Ann,,Bob", a trailing ",") names nobody; its address goes with it.
        const QString translator = names.at(i).trimmed();
        if (translator.isEmpty())
            continue;
        const QString email = i < emails.size() ? emails.at(i).trimmed() : QString();
        d->translators.append(VAboutPerson(translator, QString(), email));
    }
    return *this;
}

VAboutData &VAboutData::addComponent(const QString &name, const QString &description,
        const QString &version, const QString &webAddress, VAboutLicense::LicenseKey licenseType)
{
    d->components.append(VAboutComponent(name, description, version, webAddress, licenseType));
    return *this;
}

VAboutData &VAboutData::addComponent(const QString &name, const QString &description,
        const QString &version, const QString &webAddress, const QString &pathToLicenseFile)
{
    d->components.append(
            VAboutComponent(name, description, version, webAddress, pathToLicenseFile));
    return *this;
}

VAboutData &VAboutData::setLicense(VAboutLicense::LicenseKey licenseKey)
{
    return setLicense(licenseKey, VAboutLicense::OnlyThisVersion);
}

VAboutData &VAboutData::setLicense(
        VAboutLicense::LicenseKey licenseKey, VAboutLicense::VersionRestriction versionRestriction)
{
    // Replaces index 0 alone, so licences added later stay. The index is valid because both
    // constructors append a licence and no method removes one.
    d->licenses[0] = VAboutLicense(licenseKey, versionRestriction, this);
    return *this;
}

VAboutData &VAboutData::addLicense(VAboutLicense::LicenseKey licenseKey)
{
    return addLicense(licenseKey, VAboutLicense::OnlyThisVersion);
}

VAboutData &VAboutData::addLicense(
        VAboutLicense::LicenseKey licenseKey, VAboutLicense::VersionRestriction versionRestriction)
{
    return placeLicense(VAboutLicense(licenseKey, versionRestriction, this));
}

VAboutData &VAboutData::setLicenseText(const QString &licenseText)
{
    VAboutLicense license(this);
    license.setLicenseFromText(licenseText);
    d->licenses[0] = license;
    return *this;
}

VAboutData &VAboutData::addLicenseText(const QString &licenseText)
{
    VAboutLicense license(this);
    license.setLicenseFromText(licenseText);
    return placeLicense(license);
}

VAboutData &VAboutData::setLicenseTextFile(const QString &path)
{
    // The licence is built with this object as owner and given its file before it is stored, so
    // the list receives the finished value.
    VAboutLicense license(this);
    license.setLicenseFromFile(path);
    d->licenses[0] = license;
    return *this;
}

VAboutData &VAboutData::addLicenseTextFile(const QString &path)
{
    VAboutLicense license(this);
    license.setLicenseFromFile(path);
    return placeLicense(license);
}

// Takes the name whole, without the constructors' cut at a slash, and leaves the desktop file name
// unchanged.
VAboutData &VAboutData::setComponentName(const QString &componentName)
{
    d->componentName = componentName;
    return *this;
}

VAboutData &VAboutData::setDisplayName(const QString &displayName)
{
    d->displayName = displayName;
    d->internalProgramName = displayName.toUtf8();
    return *this;
}

VAboutData &VAboutData::setVersion(const QByteArray &version)
{
    d->version = version;
    return *this;
}

VAboutData &VAboutData::setShortDescription(const QString &shortDescription)
{
    d->shortDescription = shortDescription;
    return *this;
}

VAboutData &VAboutData::setCopyrightStatement(const QString &copyrightStatement)
{
    // Stored in the anchor, so the licences tied to this object need no repointing after a change.
    d->anchor->copyrightStatement = copyrightStatement;
    return *this;
}

VAboutData &VAboutData::setOtherText(const QString &otherText)
{
    d->otherText = otherText;
    return *this;
}

VAboutData &VAboutData::setHomepage(const QString &homepage)
{
    d->homepage = homepage;
    return *this;
}

VAboutData &VAboutData::setBugAddress(const QByteArray &bugAddress)
{
    d->bugAddress = bugAddress;
    return *this;
}

VAboutData &VAboutData::setOrganizationDomain(const QByteArray &domain)
{
    // Latin-1 turns each byte into one character, so an ASCII domain, such as a punycode form,
    // comes through unchanged.
    d->organizationDomain = QString::fromLatin1(domain.constData());
    return *this;
}

VAboutData &VAboutData::setProductName(const QByteArray &name)
{
    d->productName = name;
    return *this;
}

VAboutData &VAboutData::setProgramLogo(const QVariant &image)
{
    d->programLogo = image;
    return *this;
}

VAboutData &VAboutData::setDesktopFileName(const QString &desktopFileName)
{
    d->desktopFileName = desktopFileName;
    return *this;
}

VAboutData &VAboutData::setCustomAuthorText(const QString &plainText, const QString &richText)
{
    d->customAuthorPlainText = plainText;
    d->customAuthorRichText = richText;
    // Set even when both texts are empty; processCommandLine() then prints an empty line in place
    // of the bug line.
    d->customAuthorTextEnabled = true;
    return *this;
}

VAboutData &VAboutData::unsetCustomAuthorText()
{
    d->customAuthorPlainText.clear();
    d->customAuthorRichText.clear();
    d->customAuthorTextEnabled = false;
    return *this;
}

QString VAboutData::componentName() const
{
    return d->componentName;
}

QString VAboutData::displayName() const
{
    return d->displayName;
}

QString VAboutData::shortDescription() const
{
    return d->shortDescription;
}

QString VAboutData::copyrightStatement() const
{
    return d->anchor->copyrightStatement;
}

QString VAboutData::otherText() const
{
    return d->otherText;
}

QString VAboutData::homepage() const
{
    return d->homepage;
}

QString VAboutData::organizationDomain() const
{
    return d->organizationDomain;
}

QString VAboutData::desktopFileName() const
{
    return d->desktopFileName;
}

QString VAboutData::customAuthorPlainText() const
{
    return d->customAuthorPlainText;
}

QString VAboutData::customAuthorRichText() const
{
    return d->customAuthorRichText;
}

bool VAboutData::customAuthorTextEnabled() const
{
    return d->customAuthorTextEnabled;
}

QString VAboutData::productName() const
{
    // The fallback is chosen on each call, so a later setComponentName() shows here while no
    // product name is set.
    return d->productName.isEmpty() ? d->componentName : QString::fromUtf8(d->productName);
}

// Does not fall back to the component name as productName() does. The pointer leads into the
// record's own bytes, so it is valid only until the name is set again or this object is assigned
// to or destroyed.
const char *VAboutData::internalProductName() const
{
    return d->productName.isEmpty() ? nullptr : d->productName.constData();
}

const char *VAboutData::internalProgramName() const
{
    return d->internalProgramName.constData();
}

QString VAboutData::version() const
{
    return QString::fromUtf8(d->version.constData());
}

const char *VAboutData::internalVersion() const
{
    // An empty version gives a pointer to an empty string, not null, unlike internalBugAddress().
    return d->version.constData();
}

QString VAboutData::bugAddress() const
{
    return QString::fromUtf8(d->bugAddress.constData());
}

const char *VAboutData::internalBugAddress() const
{
    return d->bugAddress.isEmpty() ? nullptr : d->bugAddress.constData();
}

QVariant VAboutData::programLogo() const
{
    return d->programLogo;
}

QList<VAboutPerson> VAboutData::authors() const
{
    return d->authors;
}

QList<VAboutPerson> VAboutData::credits() const
{
    return d->credits;
}

QList<VAboutPerson> VAboutData::translators() const
{
    return d->translators;
}

QList<VAboutComponent> VAboutData::components() const
{
    return d->components;
}

QList<VAboutLicense> VAboutData::licenses() const
{
    return d->licenses;
}

VAboutData VAboutData::applicationData()
{
    Registry *reg = registry();
    QCoreApplication *app = QCoreApplication::instance();
    if (reg->data) {
        const VAboutData &ad = *reg->data;
        // Only logs a difference; neither the registered data nor the Qt application is changed.
        auto check = [](const char *qtLabel, const QString &qtValue, const char *aboutLabel,
                             const QString &aboutValue) {
            if (qtValue != aboutValue)
                qCWarning(lcTesselAboutData)
                        << qtLabel << qtValue << "is out-of-sync with" << aboutLabel << aboutValue;
        };
        check("QCoreApplication::applicationName", QCoreApplication::applicationName(),
                "VAboutData::applicationData().componentName", ad.componentName());
        check("QCoreApplication::applicationVersion", QCoreApplication::applicationVersion(),
                "VAboutData::applicationData().version", ad.version());
        check("QCoreApplication::organizationDomain", QCoreApplication::organizationDomain(),
                "VAboutData::applicationData().organizationDomain", ad.organizationDomain());
        if (app) {
            // Read by property name, since these two belong to QGuiApplication and this code uses
            // only Qt Core. An instance without the property gives an invalid variant, which
            // becomes an empty string.
            check("QGuiApplication::applicationDisplayName",
                    app->property("applicationDisplayName").toString(),
                    "VAboutData::applicationData().displayName", ad.displayName());
            check("QGuiApplication::desktopFileName", app->property("desktopFileName").toString(),
                    "VAboutData::applicationData().desktopFileName", ad.desktopFileName());
        }
    } else {
        auto created = std::make_unique<VAboutData>(
                QCoreApplication::applicationName(), QString(), QString());
        // The short constructor filled in the default bug address; emptying it means "author"
        // prints no bug line for this data.
        created->setBugAddress(QByteArray());
        if (app) {
            // Set directly rather than through the Latin-1 setter, which would garble a
            // non-ASCII domain's UTF-8 bytes.
            created->d->organizationDomain = QCoreApplication::organizationDomain();
            created->setVersion(QCoreApplication::applicationVersion().toUtf8());
            created->setDisplayName(app->property("applicationDisplayName").toString());
            created->setDesktopFileName(app->property("desktopFileName").toString());
        } else {
            // The record is stored even so, with an empty version and display name and the default
            // domain. Later calls find it and compare, rather than fill it in.
            qCWarning(lcTesselAboutData)
                    << "Could not initialize the properties of VAboutData::applicationData by "
                       "the equivalent properties from Q*Application: no app instance (yet) "
                       "existing.";
        }
        reg->data = std::move(created);
    }
    // The caller gets a deep copy, so changing it does not reach the registered data.
    return *reg->data;
}

void VAboutData::setApplicationData(const VAboutData &aboutData)
{
    Registry *reg = registry();
    // Assigning in place keeps pointers from applicationDataPointer() valid, and they then show
    // the new data.
    if (reg->data)
        *reg->data = aboutData;
    else
        reg->data = std::make_unique<VAboutData>(aboutData);

    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        qCWarning(lcTesselAboutData) << "Could not initialize the equivalent properties of "
                                        "Q*Application: no instance (yet) existing.";
        // The data is registered by now, but nothing pushes it later by itself: another call is
        // needed once the application object exists.
        return;
    }
    QCoreApplication::setApplicationVersion(aboutData.version());
    QCoreApplication::setApplicationName(aboutData.componentName());
    QCoreApplication::setOrganizationDomain(aboutData.organizationDomain());
    // On an instance without these properties, setProperty() adds them as dynamic ones, which
    // applicationData() can read back.
    app->setProperty("applicationDisplayName", aboutData.displayName());
    app->setProperty("desktopFileName", aboutData.desktopFileName());
}

VAboutData *VAboutData::applicationDataPointer()
{
    // Code that runs during program exit may come here after the registry is gone, when there is
    // no object left to read from.
    if (registry.isDestroyed())
        return nullptr;
    return registry()->data.get();
}

QString VAboutData::aboutTranslationTeam()
{
    // The marker %1 occurs twice, and the single arg() call replaces both.
    return QCoreApplication::translate("VAboutData",
            "<p>Tessel is translated into many languages thanks to the work of the "
            "translation teams all over the world.</p><p>For more information on Tessel "
            "internationalization visit <a href=\"%1\">%1</a></p>",
            "replace this with information about your translation team")
            .arg(QLatin1String(VAboutDataDefaults::translationSite));
}

bool VAboutData::setupCommandLine(QCommandLineParser *parser)
{
    // A description that the caller gave the parser earlier survives when this one is empty.
    if (!d->shortDescription.isEmpty())
        parser->setApplicationDescription(d->shortDescription);
    parser->addHelpOption();
    // Tests the Qt application's version, not this object's, so setApplicationData() has to run
    // earlier if it is to supply the version.
    if (QCoreApplication::instance() && !QCoreApplication::applicationVersion().isEmpty())
        parser->addVersionOption();
    // addOption() returns false when a name is already taken, and && then stops the chain. Only
    // the last option has a value name, which makes it expect a value.
    return parser->addOption(QCommandLineOption(QStringLiteral("author"),
                   QCoreApplication::translate("VAboutData CLI", "Show author information.")))
            && parser->addOption(QCommandLineOption(QStringLiteral("license"),
                    QCoreApplication::translate("VAboutData CLI", "Show license information.")))
            && parser->addOption(QCommandLineOption(QStringLiteral("desktopfile"),
                    QCoreApplication::translate("VAboutData CLI",
                            "The base file name of the desktop entry for this application."),
                    QCoreApplication::translate("VAboutData CLI", "file name")));
}

void VAboutData::processCommandLine(QCommandLineParser *parser)
{
    if (handleCommandLine(parser)) {
        std::fflush(stdout);
        std::exit(EXIT_SUCCESS);
    }
}

bool VAboutData::handleCommandLine(QCommandLineParser *parser)
{
    bool foundArgument = false;
    if (parser->isSet(QStringLiteral("author"))) {
        foundArgument = true;
        if (d->authors.isEmpty()) {
            printLine(QCoreApplication::translate("VAboutData CLI",
                    "This application was written by somebody who wants to remain anonymous."));
        } else {
            printLine(QCoreApplication::translate("VAboutData CLI", "%1 was written by:")
                              .arg(qAppName()));
            for (const VAboutPerson &person : std::as_const(d->authors)) {
                QString line = QLatin1String("    ") + person.name();
                if (!person.emailAddress().isEmpty())
                    line += QLatin1String(" <") + person.emailAddress() + QLatin1Char('>');
                printLine(line);
            }
        }
        if (d->customAuthorTextEnabled) {
            printLine(d->customAuthorPlainText);
        } else if (d->bugAddress == VAboutDataDefaults::bugAddress) {
            printLine(QCoreApplication::translate("VAboutData CLI", "Please use %1 to report bugs.")
                              .arg(QLatin1String(VAboutDataDefaults::bugTracker)));
        } else if (!d->bugAddress.isEmpty()) {
            printLine(QCoreApplication::translate("VAboutData CLI", "Please report bugs to %1.")
                              .arg(bugAddress()));
        }
    } else if (parser->isSet(QStringLiteral("license"))) {
        foundArgument = true;
        for (const VAboutLicense &license : std::as_const(d->licenses))
            printLine(license.text());
    }

    const QString desktopFile = parser->value(QStringLiteral("desktopfile"));
    if (!desktopFile.isEmpty())
        d->desktopFileName = desktopFile;
    return foundArgument;
}
