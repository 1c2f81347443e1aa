// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VPLUGINMETADATA_P_H
#define VPLUGINMETADATA_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vpluginmetadata.h"
#include "private/vtesselglobal_p.h"

#include <QtCore/qplugin.h>

#include <optional>

class VPluginMetaDataPrivate : public QSharedData
{
public:
    // Sets both: the root object is always the one of the metadata.
    void setMetaData(const QJsonObject &object);

    QJsonObject metaData;
    QJsonObject rootObject; // "VPlugin"
    QString requestedFileName;
    QString fileName;
    VPluginMetaData::VPluginMetaDataOptions options;
    std::optional<QStaticPlugin> staticPlugin;
    QString pluginId;
    qint64 cacheTimestamp = 0;

    static const VPluginMetaDataPrivate *get(const VPluginMetaData &md) { return md.d.constData(); }
    // Only for a record just built and not yet handed out.
    static VPluginMetaDataPrivate *getMutable(VPluginMetaData &md) { return md.d.data(); }

    static VPluginMetaData fromStaticPlugin(const QString &directory, const QString &pluginId,
            const QStaticPlugin &plugin, VPluginMetaData::VPluginMetaDataOptions options);
};

class QPluginLoader;
// The file-name rule of the path constructor: absolute as it is, else below the application's
// directory, else through the loader's library-path search.
void vSetPluginLoaderFileName(QPluginLoader &loader, const QString &pluginPath);

// The path exactly as a caller gave it to the path constructor.
inline QString vRequestedFileName(const VPluginMetaData &md)
{
    return VPluginMetaDataPrivate::get(md)->requestedFileName;
}

// Android keeps all plugin libraries flat: "libplugins_" + directory with "/" as "_" + "_".
TESSEL_AUTOTEST_EXPORT QString vAndroidPluginPrefix(const QString &directory);
TESSEL_AUTOTEST_EXPORT bool vIsAndroidPluginFile(const QString &fileName, const QString &directory);

// Whether an id may be joined to a directory into a path that gets loaded.
TESSEL_AUTOTEST_EXPORT bool vIsSafePluginId(const QString &pluginId);

// The discovery cache's records for a directory and the options they were read with, with
// their time stamps.
TESSEL_AUTOTEST_EXPORT QList<VPluginMetaData> vPluginCacheEntry(const QString &directory,
        VPluginMetaData::VPluginMetaDataOptions options = VPluginMetaData::CacheMetaData);
TESSEL_AUTOTEST_EXPORT qint64 vPluginCacheTimestamp(const VPluginMetaData &md);

#endif
