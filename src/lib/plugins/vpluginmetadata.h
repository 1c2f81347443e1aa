// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VPLUGINMETADATA_H
#define VPLUGINMETADATA_H

#include "tessel_export.h"
#include "vaboutperson.h"

#include <QtCore/qflags.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlist.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qplugin.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <functional>

class QDebug;
class QPluginLoader;
class VPluginMetaDataPrivate;

/**
 * @class VPluginMetaData vpluginmetadata.h <VPluginMetaData>
 * The JSON description of one plugin: its id, names, authors, licence, version, addresses, MIME
 * types and form factors, plus keys of the hosting application.
 *
 * An immutable, implicitly shared value that may be copied between threads. The standard keys
 * live in the "VPlugin" object of the metadata; value() reads the other top-level keys. Records
 * that cannot be read are invalid, never errors; problems go to the "vx.tessel" category.
 *
 * Discovery (findPlugins(), findPluginById()) looks at plugins registered with
 * vRegisterStaticPluginFunction() and at plugin libraries below the library paths: on Linux the
 * plugins of the directory D are the libraries in the subdirectory D of each library path, and
 * a file foo.so there has the id foo. Discovery and registration are thread-safe: the static
 * plugin registry and the metadata cache are process-wide tables, each behind its own lock,
 * held only to copy or store entries: listings scan and read libraries in parallel, and no lock
 * is held while the filter runs. Threads that list a directory at the same time may each read a
 * library that is new to the cache; the cache keeps one record per file.
 *
 * @sa VPluginFactory, VAboutPerson
 */
class TESSEL_EXPORT VPluginMetaData
{
    Q_GADGET
    Q_PROPERTY(bool isValid READ isValid CONSTANT) ///< what isValid() returns
    Q_PROPERTY(bool isHidden READ isHidden CONSTANT) ///< what isHidden() returns
    Q_PROPERTY(QString fileName READ fileName CONSTANT) ///< what fileName() returns
    Q_PROPERTY(QJsonObject rawData READ rawData CONSTANT) ///< what rawData() returns
    Q_PROPERTY(QString name READ name CONSTANT) ///< what name() returns
    Q_PROPERTY(QString description READ description CONSTANT) ///< what description() returns
    Q_PROPERTY(QList<VAboutPerson> authors READ authors CONSTANT) ///< what authors() returns
    Q_PROPERTY(QList<VAboutPerson> translators READ translators
                    CONSTANT) ///< what translators() returns
    Q_PROPERTY(QList<VAboutPerson> otherContributors READ otherContributors
                    CONSTANT) ///< what otherContributors() returns
    Q_PROPERTY(QString category READ category CONSTANT) ///< what category() returns
    Q_PROPERTY(QString iconName READ iconName CONSTANT) ///< what iconName() returns
    Q_PROPERTY(QString license READ license CONSTANT) ///< what license() returns
    Q_PROPERTY(QString licenseText READ licenseText CONSTANT) ///< what licenseText() returns
    Q_PROPERTY(QString copyrightText READ copyrightText CONSTANT) ///< what copyrightText() returns
    Q_PROPERTY(QString pluginId READ pluginId CONSTANT) ///< what pluginId() returns
    Q_PROPERTY(QString version READ version CONSTANT) ///< what version() returns
    Q_PROPERTY(QString website READ website CONSTANT) ///< what website() returns
    Q_PROPERTY(QString bugReportUrl READ bugReportUrl CONSTANT) ///< what bugReportUrl() returns
    Q_PROPERTY(QStringList mimeTypes READ mimeTypes CONSTANT) ///< what mimeTypes() returns
    Q_PROPERTY(QStringList formFactors READ formFactors CONSTANT) ///< what formFactors() returns
    Q_PROPERTY(bool isEnabledByDefault READ isEnabledByDefault
                    CONSTANT) ///< what isEnabledByDefault() returns

public:
    /** How records are built and found. */
    enum VPluginMetaDataOption {
        AllowEmptyMetaData = 1, ///< an empty metadata object still gives a valid record
        CacheMetaData = 2, ///< discovery keeps and reuses records of unchanged files, per
        ///< set of the other options; records of vanished files are dropped
    };
    Q_DECLARE_FLAGS(VPluginMetaDataOptions, VPluginMetaDataOption)
    Q_FLAG(VPluginMetaDataOptions)

    /** An invalid record. */
    VPluginMetaData();
    /**
     * Reads the metadata embedded in the plugin library at @p pluginPath. A relative path is
     * tried below the application's directory first, then through the library paths. The id is
     * the file's complete base name; an "Id" key does not change it.
     */
    explicit VPluginMetaData(const QString &pluginPath, VPluginMetaDataOptions options = {});
    /** Takes the metadata of a loader the caller set up; the file name is the loader's. */
    explicit VPluginMetaData(const QPluginLoader &loader, VPluginMetaDataOptions options = {});
    /**
     * Wraps a metadata object. The id is "VPlugin"."Id", or the complete base name of
     * @p fileName when that is empty.
     */
    VPluginMetaData(const QJsonObject &metaData, const QString &fileName);
    /** Shares the record of @p other. */
    VPluginMetaData(const VPluginMetaData &other);
    /** Takes over the record of @p other. */
    VPluginMetaData(VPluginMetaData &&other) noexcept;
    /** Shares the record of @p other. */
    VPluginMetaData &operator=(const VPluginMetaData &other);
    /** Takes over the record of @p other. */
    VPluginMetaData &operator=(VPluginMetaData &&other) noexcept;
    /** Releases the record. */
    ~VPluginMetaData();
    /** Swaps the records of this object and @p other. */
    void swap(VPluginMetaData &other) noexcept { d.swap(other.d); }

    /**
     * Reads a JSON file whose top-level object is the metadata object; invalid (with a warning)
     * when the file cannot be opened. The id defaults to the file's complete base name.
     */
    static VPluginMetaData fromJsonFile(const QString &jsonPath);

    /**
     * The valid plugins of @p directory that pass @p filter (an empty one passes all): static
     * plugins first, in id order, then libraries in library-path order. Of several libraries
     * with one id, the first that passes the filter wins.
     */
    static QList<VPluginMetaData> findPlugins(const QString &directory,
            std::function<bool(const VPluginMetaData &)> filter = {},
            VPluginMetaDataOptions options = {});
    /**
     * The plugin @p pluginId of @p directory: the library directory/pluginId (which is loaded),
     * else a static plugin, else an invalid record. Ids holding "/" or ".." are refused.
     */
    static VPluginMetaData findPluginById(
            const QString &directory, const QString &pluginId, VPluginMetaDataOptions options = {});

    /** Whether the record has an id and metadata (or allows empty metadata). */
    bool isValid() const;
    /** Whether the record comes from a statically registered plugin. */
    bool isStaticPlugin() const;
    /** The absolute path of the library or JSON file; directory/id for static plugins. */
    QString fileName() const;
    /** The plugin id. */
    QString pluginId() const;
    /** The whole metadata object, not only "VPlugin". */
    QJsonObject rawData() const;
    /**
     * "Name", translated (VJsonUtils::readTranslatedText()): a translation that is not a string
     * gives the untranslated text.
     */
    QString name() const;
    /** "Description", translated. */
    QString description() const;
    /** "Copyright", translated. */
    QString copyrightText() const;
    /** "Authors"; entries without a name are left out with a warning. */
    QList<VAboutPerson> authors() const;
    /** "Translators", as authors(). */
    QList<VAboutPerson> translators() const;
    /** "OtherContributors", as authors(). */
    QList<VAboutPerson> otherContributors() const;
    /** "Category". */
    QString category() const;
    /** "Icon", an icon name. */
    QString iconName() const;
    /** "License", a keyword for VAboutLicense::byKeyword(). */
    QString license() const;
    /** The text of the licence license() names. */
    QString licenseText() const;
    /** "Version". */
    QString version() const;
    /** "Website". */
    QString website() const;
    /** "BugReportUrl". */
    QString bugReportUrl() const;
    /** "MimeTypes"; a single string gives a one-element list. */
    QStringList mimeTypes() const;
    /** Whether @p mimeType is listed, or inherits a listed type. */
    bool supportsMimeType(const QString &mimeType) const;
    /** "FormFactors". */
    QStringList formFactors() const;
    /** "EnabledByDefault"; the string "true" is accepted with a warning. */
    bool isEnabledByDefault() const;
    /** "Hidden"; only the JSON value true gives true. */
    bool isHidden() const;

    /** The top-level @p key as a string; arrays are joined with "," and booleans spelled out. */
    QString value(const QString &key, const QString &defaultValue = QString()) const;
    /** As the QString overload; keeps a string literal from choosing the bool overload. */
    QString value(const QString &key, const char *defaultValue) const
    {
        return value(key, QString::fromUtf8(defaultValue));
    }
    /** The top-level @p key as a boolean; the string "true" counts as true. */
    bool value(const QString &key, bool defaultValue) const;
    /** The top-level @p key as an integer; a non-integral number gives 0. */
    int value(const QString &key, int defaultValue) const;
    /** The top-level @p key as a string list; a single value gives a one-element list. */
    QStringList value(const QString &key, const QStringList &defaultValue) const;

    /** Equal when the file names and the metadata objects are equal. */
    bool operator==(const VPluginMetaData &other) const;
    /** Not operator==(). */
    bool operator!=(const VPluginMetaData &other) const { return !operator==(other); }

private:
    friend class VPluginMetaDataPrivate;
    QSharedDataPointer<VPluginMetaDataPrivate> d;
};

Q_DECLARE_SHARED(VPluginMetaData)
Q_DECLARE_OPERATORS_FOR_FLAGS(VPluginMetaData::VPluginMetaDataOptions)

/** Writes VPluginMetaData(pluginId: "id", fileName: "file"). */
TESSEL_EXPORT QDebug operator<<(QDebug debug, const VPluginMetaData &metaData);

/**
 * Registers a statically linked plugin under @p directory and @p pluginId, replacing an earlier
 * one with the same directory and id. Thread-safe; usually called from start-up code before
 * discovery.
 */
TESSEL_EXPORT void vRegisterStaticPluginFunction(
        const QString &pluginId, const QString &directory, QStaticPlugin plugin);

#endif
