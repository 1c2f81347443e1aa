// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vpluginmetadata.h"
#include "vpluginmetadata_p.h"

#include "vaboutlicense.h"
#include "vjsonutils.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qmimedatabase.h>
#include <QtCore/qpluginloader.h>
#include <QtCore/qvariant.h>

namespace {

// Qt wraps the plugin's own JSON in an outer object that also carries entries such as the IID;
// this unwraps it. A missing or non-object "MetaData" gives an empty object, which isValid() later
// tests for.
QJsonObject metaDataOf(const QJsonObject &pluginMetaData)
{
    return pluginMetaData.value(QLatin1String("MetaData")).toObject();
}

// Without a "VPlugin" object the result is empty, so the plain string accessors return empty
// strings instead of failing.
QJsonObject rootOf(const QJsonObject &metaData)
{
    return metaData.value(QLatin1String("VPlugin")).toObject();
}

// Accepts one person object or an array of them and brings both to an array first, so that a
// single loop does the checks. Any other value, a missing key included, gives an empty list.
QList<VAboutPerson> personsOf(const QJsonValue &value)
{
    QJsonArray candidates;
    if (value.isObject())
        candidates.append(value);
    else if (value.isArray())
        candidates = value.toArray();

    QList<VAboutPerson> persons;
    for (const QJsonValue &candidate : std::as_const(candidates)) {
        if (!candidate.isObject())
            continue;
        const QJsonObject obj = candidate.toObject();
        VAboutPerson person = VAboutPerson::fromJSON(obj);
        // A nameless entry is dropped on its own; the valid persons around it keep their order.
        if (person.name().isEmpty()) {
            qCWarning(lcTessel) << "Invalid plugin metadata: Attempting to create a VAboutPerson "
                                   "from JSON without 'Name' property:"
                                << obj;
            continue;
        }
        persons.append(person);
    }
    return persons;
}

} // namespace

void VPluginMetaDataPrivate::setMetaData(const QJsonObject &object)
{
    metaData = object;
    rootObject = rootOf(object);
}

// Lets the loader search its library paths when the application's directory has no such file.
void vSetPluginLoaderFileName(QPluginLoader &loader, const QString &pluginPath)
{
    // An absolute path names one exact file, so neither fallback applies.
    if (pluginPath.startsWith(QLatin1Char('/'))) {
        loader.setFileName(pluginPath);
        return;
    }
    loader.setFileName(QCoreApplication::applicationDirPath() + QLatin1Char('/') + pluginPath);
    // QPluginLoader resolves the name while it is being set and reports an empty file name when
    // nothing matches. With the application in /opt/app, "foo/bar" is tried as /opt/app/foo/bar
    // first, and the bare "foo/bar" then goes through the library paths.
    if (loader.fileName().isEmpty())
        loader.setFileName(pluginPath);
}

VPluginMetaData::VPluginMetaData() : d(new VPluginMetaDataPrivate) { }

VPluginMetaData::VPluginMetaData(const QString &pluginPath, VPluginMetaDataOptions options)
    : d(new VPluginMetaDataPrivate)
{
    QPluginLoader loader;
    vSetPluginLoaderFileName(loader, pluginPath);
    const QJsonObject pluginMetaData = loader.metaData();
    if (pluginMetaData.isEmpty())
        qCDebug(lcTessel) << "no metadata found in" << loader.fileName() << loader.errorString();

    d->setMetaData(metaDataOf(pluginMetaData));
    d->requestedFileName = pluginPath;
    d->options = options;
    if (!loader.fileName().isEmpty()) {
        d->fileName = QFileInfo(loader.fileName()).absoluteFilePath();
        d->pluginId = QFileInfo(d->fileName).completeBaseName();
    }

    if (d->metaData.isEmpty() && !options.testFlag(AllowEmptyMetaData))
        qCDebug(lcTessel) << "plugin metadata in" << pluginPath
                          << "does not have a valid 'MetaData' object";

    const QString statedId = d->rootObject.value(QLatin1String("Id")).toString();
    if (!statedId.isEmpty()) {
        if (statedId == d->pluginId)
            qCInfo(lcTessel) << "The plugin" << pluginPath
                             << "explicitly states an 'Id' in the embedded metadata."
                             << "This value should be removed, the resulting pluginId will not "
                                "be affected by it";
        else
            qCWarning(lcTessel) << "The plugin" << pluginPath
                                << "explicitly states an Id in the embedded metadata, which is "
                                   "different from the one derived from the filename"
                                << "The Id field from the VPlugin object in the metadata should "
                                   "be removed";
    }
}

VPluginMetaData::VPluginMetaData(const QPluginLoader &loader, VPluginMetaDataOptions options)
    : d(new VPluginMetaDataPrivate)
{
    d->setMetaData(metaDataOf(loader.metaData()));
    d->fileName = loader.fileName();
    d->options = options;
    if (!d->fileName.isEmpty())
        d->pluginId = QFileInfo(d->fileName).completeBaseName();
}

VPluginMetaData::VPluginMetaData(const QJsonObject &metaData, const QString &fileName)
    : d(new VPluginMetaDataPrivate)
{
    d->setMetaData(metaData);
    d->fileName = fileName;
    d->pluginId = d->rootObject.value(QLatin1String("Id")).toString();
    if (d->pluginId.isEmpty() && !fileName.isEmpty())
        d->pluginId = QFileInfo(fileName).completeBaseName();
}

// The special members are defaulted here, where VPluginMetaDataPrivate is a complete type;
// QSharedDataPointer needs that to copy or delete the record.
VPluginMetaData::VPluginMetaData(const VPluginMetaData &other) = default;
// The source is left with a null d pointer. Assign to it or destroy it, but call no accessor on
// it, since they dereference d unchecked.
VPluginMetaData::VPluginMetaData(VPluginMetaData &&other) noexcept = default;
VPluginMetaData &VPluginMetaData::operator=(const VPluginMetaData &other) = default;
VPluginMetaData &VPluginMetaData::operator=(VPluginMetaData &&other) noexcept = default;
VPluginMetaData::~VPluginMetaData() = default;

VPluginMetaData VPluginMetaDataPrivate::fromStaticPlugin(const QString &directory,
        const QString &pluginId, const QStaticPlugin &plugin,
        VPluginMetaData::VPluginMetaDataOptions options)
{
    VPluginMetaData md;
    VPluginMetaDataPrivate *p = getMutable(md);
    p->setMetaData(metaDataOf(plugin.metaData()));
    p->fileName = directory + QLatin1Char('/') + pluginId;
    p->options = options;
    p->staticPlugin = plugin;
    p->pluginId = pluginId;
    return md;
}

VPluginMetaData VPluginMetaData::fromJsonFile(const QString &jsonPath)
{
    QFile file(jsonPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcTessel) << "Couldn't open" << jsonPath;
        return VPluginMetaData();
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error does not end the function: the document is then null and its object empty, so
    // the record keeps its file name but is invalid. A top-level array ends the same way, without
    // a warning.
    if (error.error != QJsonParseError::NoError)
        qCWarning(lcTessel) << "error parsing" << jsonPath << error.errorString();
    return VPluginMetaData(doc.object(), QFileInfo(jsonPath).absoluteFilePath());
}

// The id is required in every case; AllowEmptyMetaData waives just the metadata condition.
bool VPluginMetaData::isValid() const
{
    return !d->pluginId.isEmpty()
            && (!d->metaData.isEmpty() || d->options.testFlag(AllowEmptyMetaData));
}

bool VPluginMetaData::isStaticPlugin() const
{
    return d->staticPlugin.has_value();
}

QString VPluginMetaData::fileName() const
{
    return d->fileName;
}

QString VPluginMetaData::pluginId() const
{
    return d->pluginId;
}

QJsonObject VPluginMetaData::rawData() const
{
    return d->metaData;
}

QString VPluginMetaData::name() const
{
    return VJsonUtils::readTranslatedText(d->rootObject, QStringLiteral("Name"));
}

QString VPluginMetaData::description() const
{
    return VJsonUtils::readTranslatedText(d->rootObject, QStringLiteral("Description"));
}

QString VPluginMetaData::copyrightText() const
{
    return VJsonUtils::readTranslatedText(d->rootObject, QStringLiteral("Copyright"));
}

QList<VAboutPerson> VPluginMetaData::authors() const
{
    return personsOf(d->rootObject.value(QLatin1String("Authors")));
}

QList<VAboutPerson> VPluginMetaData::translators() const
{
    return personsOf(d->rootObject.value(QLatin1String("Translators")));
}

QList<VAboutPerson> VPluginMetaData::otherContributors() const
{
    return personsOf(d->rootObject.value(QLatin1String("OtherContributors")));
}

QString VPluginMetaData::category() const
{
    return d->rootObject.value(QLatin1String("Category")).toString();
}

QString VPluginMetaData::iconName() const
{
    return d->rootObject.value(QLatin1String("Icon")).toString();
}

QString VPluginMetaData::license() const
{
    return d->rootObject.value(QLatin1String("License")).toString();
}

QString VPluginMetaData::licenseText() const
{
    return VAboutLicense::byKeyword(license()).text();
}

QString VPluginMetaData::version() const
{
    return d->rootObject.value(QLatin1String("Version")).toString();
}

QString VPluginMetaData::website() const
{
    return d->rootObject.value(QLatin1String("Website")).toString();
}

QString VPluginMetaData::bugReportUrl() const
{
    return d->rootObject.value(QLatin1String("BugReportUrl")).toString();
}

// The variant conversion handles both shapes: an array gives its entries, a lone string gives one
// entry, and a missing key gives an empty list.
QStringList VPluginMetaData::mimeTypes() const
{
    return d->rootObject.value(QLatin1String("MimeTypes")).toVariant().toStringList();
}

bool VPluginMetaData::supportsMimeType(const QString &mimeType) const
{
    const QStringList types = mimeTypes();
    // The literal comparison comes first, so a listed type matches even when the MIME database
    // does not know it, and the database lookup is skipped.
    if (types.contains(mimeType))
        return true;
    const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(mimeType);
    if (!mime.isValid())
        return false;
    // Inheritance runs from the requested type up to the listed one: a plugin listing text/plain
    // supports the more specific text/x-csrc, but listing text/x-csrc does not cover text/plain.
    for (const QString &type : types) {
        if (mime.inherits(type))
            return true;
    }
    return false;
}

QStringList VPluginMetaData::formFactors() const
{
    return d->rootObject.value(QLatin1String("FormFactors")).toVariant().toStringList();
}

bool VPluginMetaData::isEnabledByDefault() const
{
    const QLatin1String key("EnabledByDefault");
    const QJsonValue value = d->rootObject.value(key);
    if (value.isBool())
        return value.toBool();
    // The comparison is exact, so "True" or "1" counts as false. Other JSON types and a missing
    // key also end in false.
    if (value.isString()) {
        qCWarning(lcTessel) << "Expected JSON property" << QString(key) << "in" << d->fileName
                            << "to be boolean, but it was a string";
        return value.toString() == QLatin1String("true");
    }
    return false;
}

// toBool() falls back to false for anything but a JSON boolean, so the string "true" does not hide
// a plugin, although isEnabledByDefault() would accept it.
bool VPluginMetaData::isHidden() const
{
    return d->rootObject.value(QLatin1String("Hidden")).toBool();
}

// Looks in the whole metadata object, not in "VPlugin", so a key such as "Name" nested there is
// not found by this or the other value() overloads.
QString VPluginMetaData::value(const QString &key, const QString &defaultValue) const
{
    const QJsonValue value = d->metaData.value(key);
    if (value.isString())
        return value.toString();
    if (value.isArray()) {
        qCWarning(lcTessel) << "Expected JSON property" << key << "in" << d->fileName
                            << "to be a single string, but it is an array";
        // ["a", "b"] becomes "a,b". Commas inside an entry are not escaped, so the result cannot
        // always be split back; the QStringList overload keeps entries apart.
        return value.toVariant().toStringList().join(QLatin1Char(','));
    }
    if (value.isBool()) {
        qCWarning(lcTessel) << "Expected JSON property" << key << "in" << d->fileName
                            << "to be a single string, but it is a bool";
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    // Numbers, objects and null arrive here as well as missing keys: a JSON 5 gives the default,
    // not "5".
    return defaultValue;
}

bool VPluginMetaData::value(const QString &key, bool defaultValue) const
{
    const QJsonValue value = d->metaData.value(key);
    if (value.isBool())
        return value.toBool();
    // A string decides the result by itself: "yes" gives false even when the default is true.
    if (value.isString())
        return value.toString() == QLatin1String("true");
    return defaultValue;
}

int VPluginMetaData::value(const QString &key, int defaultValue) const
{
    const QJsonValue value = d->metaData.value(key);
    // The fallback for a number is 0, not defaultValue: 2.5 gives 0, and so does 3000000000, which
    // does not fit an int.
    if (value.isDouble())
        return value.toInt(0);
    if (value.isString()) {
        bool ok = false;
        const QString text = value.toString();
        // Base 10 is fixed, so "42" gives 42, while "0x1F" and "4.5" fail, log a warning and give
        // the default.
        const int result = text.toInt(&ok, 10);
        if (ok)
            return result;
        qCWarning(lcTessel) << "Expected" << key << "to be an int, instead" << text
                            << "was specified in the JSON metadata" << d->fileName;
    }
    return defaultValue;
}

QStringList VPluginMetaData::value(const QString &key, const QStringList &defaultValue) const
{
    const QJsonValue value = d->metaData.value(key);
    if (value.isUndefined() || value.isNull())
        return defaultValue;
    if (value.isObject()) {
        qCWarning(lcTessel) << "Expected JSON property" << key
                            << "to be a string list, instead an object was specified in"
                            << d->fileName;
        return defaultValue;
    }
    // An empty array is a deliberate value and gives an empty list, not the default.
    if (value.isArray())
        return value.toVariant().toStringList();
    // Strings, numbers and booleans remain here. A JSON 5 becomes the list "5" and true becomes
    // "true", while an empty string counts as unset.
    const QString text = value.isString() ? value.toString() : value.toVariant().toString();
    if (text.isEmpty())
        return defaultValue;
    qCDebug(lcTessel) << "Expected JSON property" << key << "to be a string list in" << d->fileName
                      << "Treating it as a list with a single entry:" << text;
    return QStringList { text };
}

// The id, the options and the static plugin are not compared, so two records of one file read with
// different options can be equal although just one of them is valid.
bool VPluginMetaData::operator==(const VPluginMetaData &other) const
{
    return d->fileName == other.d->fileName && d->metaData == other.d->metaData;
}

QDebug operator<<(QDebug debug, const VPluginMetaData &metaData)
{
    // Restores the caller's stream settings on return, so nospace() does not affect what is
    // written afterwards.
    QDebugStateSaver saver(debug);
    debug.nospace() << "VPluginMetaData(pluginId:" << metaData.pluginId()
                    << ", fileName: " << metaData.fileName() << ')';
    return debug;
}
