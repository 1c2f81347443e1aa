// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vaboutlicense.h"

#include "vaboutdata.h"
#include "vaboutdata_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfile.h>
#include <QtCore/qhash.h>
#include <QtCore/qtextstream.h>

#include <cstring>
#include <memory>
#include <type_traits>

class VAboutLicensePrivate : public QSharedData
{
public:
    VAboutLicense::LicenseKey key = VAboutLicense::Unknown;
    // Read only while key is Custom; setLicenseFromFile() leaves an earlier text in place, where
    // it is ignored.
    QString licenseText;
    QString pathToLicenseTextFile;
    VAboutLicense::VersionRestriction versionRestriction = VAboutLicense::OnlyThisVersion;
    // Weak: a licence may outlive the about data it came from.
    std::weak_ptr<const VAboutDataAnchor> aboutData;
};

// The licence texts are compiled into the library; a static libtessel.a keeps their object only
// when something refers to it, so the library registers them by name (again, when shared: harmless).
static void registerLicenseTexts()
{
    Q_INIT_RESOURCE(tessel_licenses);
}

namespace {

// A translatable text with its disambiguation, as lupdate extracts it.
struct Text
{
    // Kept untranslated: the macro only marks the text, and name() translates it at each call, so
    // a later change of language takes effect.
    const char *source;
    const char *comment;
};

struct KnownLicense
{
    Text shortName;
    Text fullName;
    const char *spdx;
    // File name inside the licences resource directory, whose path text() puts in front.
    const char *resource;
};

// Indexed by key 1..8.
const KnownLicense knownLicenses[] = {
    { QT_TRANSLATE_NOOP3("VAboutLicense", "GPL v2", "@item license (short name)"),
            QT_TRANSLATE_NOOP3(
                    "VAboutLicense", "GNU General Public License Version 2", "@item license"),
            "GPL-2.0", "GPL_V2" },
    { QT_TRANSLATE_NOOP3("VAboutLicense", "LGPL v2", "@item license (short name)"),
            QT_TRANSLATE_NOOP3("VAboutLicense", "GNU Lesser General Public License Version 2",
                    "@item license"),
            "LGPL-2.0", "LGPL_V2" },
    { QT_TRANSLATE_NOOP3("VAboutLicense", "BSD License", "@item license (short name)"),
            QT_TRANSLATE_NOOP3("VAboutLicense", "BSD License", "@item license"), "BSD-2-Clause",
            "BSD" },
    { QT_TRANSLATE_NOOP3("VAboutLicense", "Artistic License", "@item license (short name)"),
            QT_TRANSLATE_NOOP3("VAboutLicense", "Artistic License", "@item license"),
            "Artistic-1.0", "ARTISTIC" },
    { QT_TRANSLATE_NOOP3("VAboutLicense", "GPL v3", "@item license (short name)"),
            QT_TRANSLATE_NOOP3(
                    "VAboutLicense", "GNU General Public License Version 3", "@item license"),
            "GPL-3.0", "GPL_V3" },
    { QT_TRANSLATE_NOOP3("VAboutLicense", "LGPL v3", "@item license (short name)"),
            QT_TRANSLATE_NOOP3("VAboutLicense", "GNU Lesser General Public License Version 3",
                    "@item license"),
            "LGPL-3.0", "LGPL_V3" },
    { QT_TRANSLATE_NOOP3("VAboutLicense", "LGPL v2.1", "@item license (short name)"),
            QT_TRANSLATE_NOOP3("VAboutLicense", "GNU Lesser General Public License Version 2.1",
                    "@item license"),
            "LGPL-2.1", "LGPL_V21" },
    { QT_TRANSLATE_NOOP3("VAboutLicense", "MIT License", "@item license (short name)"),
            QT_TRANSLATE_NOOP3("VAboutLicense", "MIT License", "@item license"), "MIT", "MIT" },
};

// Gives null for Custom (-2), File (-1) and Unknown (0), which sends the callers to their
// fallbacks. The table has to stay in key order, since LGPL_V2_1 (7) simply reads entry 6. A key
// added after MIT needs both a table entry at the end and a new upper bound here.
const KnownLicense *known(VAboutLicense::LicenseKey key)
{
    if (key < VAboutLicense::GPL_V2 || key > VAboutLicense::MIT)
        return nullptr;
    return &knownLicenses[key - 1];
}

// The keywords are spelled as byKeyword() normalises them: lower case, without spaces, dots or
// dashes. An entry such as "gpl-2.0" could never match. The "+" forms map to the same key as the
// plain ones because the suffix is evaluated separately. The table is built on the first call.
const QHash<QByteArray, VAboutLicense::LicenseKey> &keywordTable()
{
    static const QHash<QByteArray, VAboutLicense::LicenseKey> table = {
        { "gpl", VAboutLicense::GPL_V2 },
        { "gplv2", VAboutLicense::GPL_V2 },
        { "gplv2+", VAboutLicense::GPL_V2 },
        { "gpl20", VAboutLicense::GPL_V2 },
        { "gpl20+", VAboutLicense::GPL_V2 },
        { "lgpl", VAboutLicense::LGPL_V2 },
        { "lgplv2", VAboutLicense::LGPL_V2 },
        { "lgplv2+", VAboutLicense::LGPL_V2 },
        { "lgpl20", VAboutLicense::LGPL_V2 },
        { "lgpl20+", VAboutLicense::LGPL_V2 },
        { "bsd", VAboutLicense::BSDL },
        { "bsd2clause", VAboutLicense::BSDL },
        { "artistic", VAboutLicense::Artistic },
        { "artistic10", VAboutLicense::Artistic },
        { "gplv3", VAboutLicense::GPL_V3 },
        { "gplv3+", VAboutLicense::GPL_V3 },
        { "gpl30", VAboutLicense::GPL_V3 },
        { "gpl30+", VAboutLicense::GPL_V3 },
        { "lgplv3", VAboutLicense::LGPL_V3 },
        { "lgplv3+", VAboutLicense::LGPL_V3 },
        { "lgpl30", VAboutLicense::LGPL_V3 },
        { "lgpl30+", VAboutLicense::LGPL_V3 },
        { "lgplv21", VAboutLicense::LGPL_V2_1 },
        { "lgplv21+", VAboutLicense::LGPL_V2_1 },
        { "lgpl21", VAboutLicense::LGPL_V2_1 },
        { "lgpl21+", VAboutLicense::LGPL_V2_1 },
        { "mit", VAboutLicense::MIT },
    };
    return table;
}

// A caller may pass any integer cast to the enum; loading such a value as the enum is undefined.
// It is read as its integer representation and mapped to Unknown before any other use.
template <typename Enum> int representation(const Enum &value)
{
    std::underlying_type_t<Enum> raw;
    static_assert(sizeof raw == sizeof value);
    std::memcpy(&raw, &value, sizeof raw);
    return int(raw);
}

VAboutLicense::LicenseKey validKey(const VAboutLicense::LicenseKey &key)
{
    const int raw = representation(key);
    if (raw < VAboutLicense::Custom || raw > VAboutLicense::MIT)
        return VAboutLicense::Unknown;
    return VAboutLicense::LicenseKey(raw);
}

VAboutLicense::VersionRestriction validRestriction(const VAboutLicense::VersionRestriction &r)
{
    return representation(r) == VAboutLicense::OrLaterVersions ? VAboutLicense::OrLaterVersions
                                                               : VAboutLicense::OnlyThisVersion;
}

} // namespace

VAboutLicense::VAboutLicense() : d(new VAboutLicensePrivate) { }

VAboutLicense::VAboutLicense(
        LicenseKey key, VersionRestriction restriction, const VAboutData *aboutData)
    : d(new VAboutLicensePrivate)
{
    d->key = validKey(key);
    d->versionRestriction = validRestriction(restriction);
    setAboutData(aboutData);
}

VAboutLicense::VAboutLicense(const VAboutData *aboutData) : d(new VAboutLicensePrivate)
{
    setAboutData(aboutData);
}

// These are defaulted here rather than in the header because QSharedDataPointer needs the complete
// private class to copy or delete it.
VAboutLicense::VAboutLicense(const VAboutLicense &other) = default;
// Leaves the source with a null record, so it may be assigned to or destroyed, but not read.
VAboutLicense::VAboutLicense(VAboutLicense &&other) noexcept = default;
VAboutLicense &VAboutLicense::operator=(const VAboutLicense &other) = default;
VAboutLicense &VAboutLicense::operator=(VAboutLicense &&other) noexcept = default;
VAboutLicense::~VAboutLicense() = default;

// An empty text is accepted, but text() then reports that no terms were specified, although name()
// still says "Custom".
void VAboutLicense::setLicenseFromText(const QString &text)
{
    d->key = Custom;
    d->licenseText = text;
}

// Only stores the path; the file is first opened when text() is called.
void VAboutLicense::setLicenseFromFile(const QString &path)
{
    d->key = File;
    d->pathToLicenseTextFile = path;
}

// Refers to the anchor, not to the about data object itself, so a statement changed later in that
// same anchor shows up in text(). Null drops the reference.
void VAboutLicense::setAboutData(const VAboutData *aboutData)
{
    if (aboutData)
        d->aboutData = aboutData->d->anchor;
    else
        d->aboutData.reset();
}

QString VAboutLicense::text() const
{
    QString result;
    if (const auto anchor = d->aboutData.lock()) {
        if (!anchor->copyrightStatement.isEmpty())
            result = anchor->copyrightStatement + QLatin1String("\n\n");
    }

    QString textFile;
    if (const KnownLicense *k = known(d->key)) {
        result += QCoreApplication::translate("VAboutLicense",
                          "This program is distributed under the terms of the "
                          "%1.")
                          .arg(name(ShortName))
                + QLatin1String("\n\n");
        static const bool registered = (registerLicenseTexts(), true);
        Q_UNUSED(registered);
        textFile = QLatin1String(":/vorn.vtessel/licenses/") + QLatin1String(k->resource);
    } else if (d->key == Custom && !d->licenseText.isEmpty()) {
        return d->licenseText;
    } else if (d->key == File) {
        textFile = d->pathToLicenseTextFile;
    } else {
        result += QCoreApplication::translate("VAboutLicense",
                "No licensing terms for this program have been specified.\n"
                "Please check the documentation or the source for any\n"
                "licensing terms.\n");
    }

    if (!textFile.isEmpty()) {
        QFile file(textFile);
        if (file.open(QIODevice::ReadOnly)) {
            QTextStream str(&file);
            result += str.readAll();
        }
    }
    return result;
}

QString VAboutLicense::name(VAboutLicense::NameFormat formatName) const
{
    // An enum variable can hold a value outside its enumerators; without this test such a value
    // would be treated as FullName below.
    if (formatName != ShortName && formatName != FullName)
        return QString();
    if (const KnownLicense *k = known(d->key)) {
        return formatName == ShortName ? QCoreApplication::translate(
                       "VAboutLicense", k->shortName.source, k->shortName.comment)
                                       : QCoreApplication::translate("VAboutLicense",
                                               k->fullName.source, k->fullName.comment);
    }
    if (d->key == Custom || d->key == File)
        return QCoreApplication::translate("VAboutLicense", "Custom", "@item license");
    return QCoreApplication::translate("VAboutLicense", "Not specified", "@item license");
}

VAboutLicense::LicenseKey VAboutLicense::key() const
{
    return d->key;
}

QString VAboutLicense::spdx() const
{
    const KnownLicense *k = known(d->key);
    if (!k)
        return QString();
    QString id = QLatin1String(k->spdx);
    // GPL_V2 gives "GPL-2.0" and, with later versions allowed, "GPL-2.0+".
    if (d->versionRestriction == OrLaterVersions)
        id += QLatin1Char('+');
    return id;
}

VAboutLicense VAboutLicense::byKeyword(const QString &rawKeyword)
{
    QString keyword = rawKeyword.toLower();
    // Has to come before the dashes are removed, or the suffix would no longer be found.
    // "GPL-2.0-or-later" becomes "gpl-2.0+" here and "gpl20+" after the removals, which the table
    // maps to GPL_V2.
    keyword.replace(QLatin1String("-or-later"), QLatin1String("+"));
    keyword.remove(QLatin1Char(' '));
    keyword.remove(QLatin1Char('.'));
    keyword.remove(QLatin1Char('-'));

    const LicenseKey key = keywordTable().value(keyword.toLatin1(), Custom);
    // Tested on the normalised keyword, so "+" and "-or-later" both count here.
    const VersionRestriction restriction =
            keyword.endsWith(QLatin1Char('+')) ? OrLaterVersions : OnlyThisVersion;
    return VAboutLicense(key, restriction, nullptr);
}
