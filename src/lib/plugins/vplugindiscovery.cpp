// Discovery: the static plugin registry, the metadata cache and the library-path layout.

#include "vpluginmetadata.h"
#include "vpluginmetadata_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qdebug.h>
#include <QtCore/qdiriterator.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qglobalstatic.h>
#include <QtCore/qhash.h>
#include <QtCore/qlibrary.h>
#include <QtCore/qmap.h>
#include <QtCore/qpluginloader.h>
#include <QtCore/qset.h>

namespace {

using StaticPlugins = QHash<QString, QMap<QString, QStaticPlugin>>;
Q_GLOBAL_STATIC(StaticPlugins, staticPlugins)

using MetaDataCache = QHash<QString, QList<VPluginMetaData>>;
Q_GLOBAL_STATIC(MetaDataCache, metaDataCache)

// Candidate files of one library path for a plugin directory, in iterator order.
QStringList candidateFiles(const QString &libraryPath, const QString &directory)
{
    QStringList files;
#ifdef Q_OS_ANDROID
    QDirIterator it(libraryPath, QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (vIsAndroidPluginFile(it.fileName(), directory))
            files.append(it.fileInfo().absoluteFilePath());
    }
#else
    QDirIterator it(libraryPath + QLatin1Char('/') + directory, QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (QLibrary::isLibrary(it.fileName()))
            files.append(it.fileInfo().absoluteFilePath());
    }
#endif
    return files;
}

VPluginMetaData cachedOrRead(QList<VPluginMetaData> &entry, const QString &path,
        VPluginMetaData::VPluginMetaDataOptions options, qint64 now)
{
    auto stale = entry.end();
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (it->fileName() == path) {
            stale = it;
            break;
        }
    }
    if (stale != entry.end()) {
        const qint64 modified =
                QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
        if (vPluginCacheTimestamp(*stale) >= modified)
            return *stale;
    }
    VPluginMetaData md(path, options);
    VPluginMetaDataPrivate::getMutable(md)->cacheTimestamp = now;
    if (stale != entry.end())
        *stale = md;
    else
        entry.append(md);
    return md;
}

} // namespace

QString vAndroidPluginPrefix(const QString &directory)
{
    QString prefix = QLatin1String("libplugins_") + directory;
    prefix.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (!prefix.endsWith(QLatin1Char('_')))
        prefix += QLatin1Char('_');
    return prefix;
}

bool vIsAndroidPluginFile(const QString &fileName, const QString &directory)
{
    return fileName.startsWith(vAndroidPluginPrefix(directory)) && QLibrary::isLibrary(fileName);
}

bool vIsSafePluginId(const QString &pluginId)
{
    return !pluginId.isEmpty() && !pluginId.contains(QLatin1Char('/'))
            && !pluginId.contains(QLatin1String("..")) && !pluginId.contains(QChar(0));
}

QList<VPluginMetaData> vPluginCacheEntry(const QString &directory)
{
    return metaDataCache()->value(directory);
}

qint64 vPluginCacheTimestamp(const VPluginMetaData &md)
{
    return VPluginMetaDataPrivate::get(md)->cacheTimestamp;
}

void vRegisterStaticPluginFunction(
        const QString &pluginId, const QString &directory, QStaticPlugin plugin)
{
    (*staticPlugins())[directory].insert(pluginId, plugin);
}

QList<VPluginMetaData> VPluginMetaData::findPlugins(const QString &directory,
        std::function<bool(const VPluginMetaData &)> filter, VPluginMetaDataOptions options)
{
    QList<VPluginMetaData> result;
    const auto registered = staticPlugins()->constFind(directory);
    if (registered != staticPlugins()->constEnd()) {
        for (auto it = registered->cbegin(); it != registered->cend(); ++it) {
            const VPluginMetaData md = VPluginMetaDataPrivate::fromStaticPlugin(
                    directory, it.key(), it.value(), options);
            if (md.isValid() && (!filter || filter(md)))
                result.append(md);
        }
    }

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QSet<QString> seenIds;
    QList<VPluginMetaData> &cacheEntry = (*metaDataCache())[directory];

    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    qCDebug(lcTessel) << "Checking for plugins in" << libraryPaths;
    for (const QString &libraryPath : libraryPaths) {
        const QStringList files = candidateFiles(libraryPath, directory);
        for (const QString &path : files) {
            const VPluginMetaData md = options.testFlag(CacheMetaData)
                    ? cachedOrRead(cacheEntry, path, options, now)
                    : VPluginMetaData(path, options);
            if (!md.isValid()) {
                qCDebug(lcTessel) << path << "does not contain valid JSON metadata";
                continue;
            }
            if (seenIds.contains(md.pluginId()))
                continue;
            if (!filter || filter(md)) {
                seenIds.insert(md.pluginId());
                result.append(md);
            }
        }
    }
    return result;
}

VPluginMetaData VPluginMetaData::findPluginById(
        const QString &directory, const QString &pluginId, VPluginMetaDataOptions options)
{
    if (!vIsSafePluginId(pluginId)) {
        qCWarning(lcTessel) << "Refusing the plugin id" << pluginId
                            << "because it is empty or holds \"/\" or \"..\"";
        return VPluginMetaData();
    }

    QPluginLoader loader;
    vSetPluginLoaderFileName(loader, directory + QLatin1Char('/') + pluginId);
    if (loader.load()) {
        const VPluginMetaData md(loader, options);
        if (md.isValid())
            return md;
    }

    const auto registered = staticPlugins()->constFind(directory);
    if (registered != staticPlugins()->constEnd()) {
        const auto it = registered->constFind(pluginId);
        if (it != registered->constEnd())
            return VPluginMetaDataPrivate::fromStaticPlugin(
                    directory, pluginId, it.value(), options);
    }
    return VPluginMetaData();
}
