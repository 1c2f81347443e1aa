// SPDX-License-Identifier: LGPL-2.1-or-later
// Discovery: the static plugin registry, the metadata cache and the library-path layout.

#include "vpluginmetadata.h"
#include "vpluginmetadata_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qdebug.h>
#include <QtCore/qdiriterator.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qglobalstatic.h>
#include <QtCore/qhash.h>
#include <QtCore/qlibrary.h>
#include <QtCore/qmap.h>
#include <QtCore/qpluginloader.h>
#include <QtCore/qset.h>

#include <mutex>

#ifndef Q_OS_ANDROID
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

// Both process-wide tables are used from any thread, each under its own lock. No lock is held
// while a caller's filter runs, so a filter may itself use discovery.
using StaticPlugins = QHash<QString, QMap<QString, QStaticPlugin>>;
Q_GLOBAL_STATIC(StaticPlugins, staticPlugins)
// std::mutex rather than QMutex: ThreadSanitizer understands it.
std::mutex staticPluginsMutex;

QMap<QString, QStaticPlugin> staticPluginsOf(const QString &directory)
{
    const std::lock_guard<std::mutex> lock(staticPluginsMutex);
    return staticPlugins()->value(directory);
}

// What a file looked like when it was read. A cached record is reused only while its file still
// looks the same: comparing against the read time instead would miss a file replaced by one with
// an older time stamp (a restored backup, "cp -p", a package upgrade) or one written within the
// file system's time-stamp granularity of the read.
struct FileSignature
{
    qint64 modifiedNs = 0;
    qint64 size = -1;
    quint64 inode = 0;
    bool operator==(const FileSignature &o) const
    {
        return modifiedNs == o.modifiedNs && size == o.size && inode == o.inode;
    }
};

// Per directory: the records in the order they were first read, what their files looked like
// then, and where each file's record is.
struct CacheEntry
{
    QList<VPluginMetaData> records;
    QList<FileSignature> signatures;
    QHash<QString, qsizetype> indexByFileName;
};
// Keyed by directory and by the options the records were read with (without CacheMetaData):
// a record read with AllowEmptyMetaData is not the one a strict listing wants.
struct CacheKey
{
    QString directory;
    int options;
    bool operator==(const CacheKey &o) const
    {
        return options == o.options && directory == o.directory;
    }
};
size_t qHash(const CacheKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.directory, key.options);
}
CacheKey cacheKey(const QString &directory, VPluginMetaData::VPluginMetaDataOptions options)
{
    return { directory, int(options & ~VPluginMetaData::CacheMetaData) };
}
using MetaDataCache = QHash<CacheKey, CacheEntry>;
Q_GLOBAL_STATIC(MetaDataCache, metaDataCache)
// Held only to copy an entry (implicitly shared, so cheap) and to store new records: listings
// scan the directories and read libraries without it.
std::mutex metaDataCacheMutex;

struct Candidate
{
    QString path;
    FileSignature signature;
    qsizetype cacheIndex; // of the file's record in the cache entry, or -1
};

// Candidate files of one library path for a plugin directory, in directory order: regular files
// (or links to them), not hidden, that Qt takes for libraries; what QDirIterator with QDir::Files
// yields. Each costs one stat relative to the open directory; a file the cache knows skips the
// library-name check, which it passed when it was cached. Both keep cached listings cheap.
QList<Candidate> candidateFiles(
        const QString &libraryPath, const QString &directory, const CacheEntry *cache)
{
    QList<Candidate> files;
    const auto cacheIndexOf = [cache](const QString &path) {
        return cache ? cache->indexByFileName.value(path, -1) : qsizetype(-1);
    };
#ifdef Q_OS_ANDROID
    QDirIterator it(libraryPath, QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (vIsAndroidPluginFile(it.fileName(), directory)) {
            const QFileInfo info = it.fileInfo();
            const QString path = info.absoluteFilePath();
            const qint64 ms = info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
            files.append({ path, { ms * 1000000, info.size(), 0 }, cacheIndexOf(path) });
        }
    }
#else
    const QString dirPath =
            QFileInfo(libraryPath + QLatin1Char('/') + directory).absoluteFilePath();
    DIR *dir = ::opendir(QFile::encodeName(dirPath).constData());
    if (!dir)
        return files;
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        const QString path = dirPath + QLatin1Char('/') + name;
        const qsizetype cacheIndex = cacheIndexOf(path);
        if (cacheIndex < 0 && !QLibrary::isLibrary(name))
            continue;
        struct stat st;
        if (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        const qint64 modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        files.append({ path, { modifiedNs, qint64(st.st_size), quint64(st.st_ino) }, cacheIndex });
    }
    ::closedir(dir);
#endif
    return files;
}

// A record read anew, to be stored in the cache.
struct FreshRecord
{
    QString path;
    FileSignature signature;
    VPluginMetaData record;
};

// The cached record when the file still looks the same, else a new one that is also added to
// @p fresh. @p entry is a snapshot: reading it needs no lock.
VPluginMetaData cachedOrRead(const CacheEntry &entry, const Candidate &file,
        VPluginMetaData::VPluginMetaDataOptions options, qint64 now, QList<FreshRecord> &fresh)
{
    const qsizetype found = file.cacheIndex;
    if (found >= 0 && entry.signatures.at(found) == file.signature)
        return entry.records.at(found);
    VPluginMetaData md(file.path, options);
    VPluginMetaDataPrivate::getMutable(md)->cacheTimestamp = now;
    fresh.append({ file.path, file.signature, md });
    return md;
}

// Makes the cache entry hold the records of @p files, the files of a complete listing, and
// nothing else: a file that is gone, or no longer among the candidates, loses its record.
// @p fresh has the records read anew, @p snapshot the ones that were reused.
void storeListing(CacheEntry &entry, const CacheEntry &snapshot, const QList<Candidate> &files,
        const QList<FreshRecord> &fresh)
{
    QHash<QString, qsizetype> freshIndex;
    for (qsizetype i = 0; i < fresh.size(); ++i)
        freshIndex.insert(fresh.at(i).path, i);
    CacheEntry next;
    for (const Candidate &file : files) {
        if (next.indexByFileName.contains(file.path))
            continue;
        const qsizetype f = freshIndex.value(file.path, -1);
        if (f >= 0) {
            next.records.append(fresh.at(f).record);
            next.signatures.append(fresh.at(f).signature);
        } else if (file.cacheIndex >= 0) {
            next.records.append(snapshot.records.at(file.cacheIndex));
            next.signatures.append(snapshot.signatures.at(file.cacheIndex));
        } else {
            continue;
        }
        next.indexByFileName.insert(file.path, next.records.size() - 1);
    }
    entry = std::move(next);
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

QList<VPluginMetaData> vPluginCacheEntry(
        const QString &directory, VPluginMetaData::VPluginMetaDataOptions options)
{
    const std::lock_guard<std::mutex> lock(metaDataCacheMutex);
    return metaDataCache()->value(cacheKey(directory, options)).records;
}

qint64 vPluginCacheTimestamp(const VPluginMetaData &md)
{
    return VPluginMetaDataPrivate::get(md)->cacheTimestamp;
}

void vRegisterStaticPluginFunction(
        const QString &pluginId, const QString &directory, QStaticPlugin plugin)
{
    const std::lock_guard<std::mutex> lock(staticPluginsMutex);
    (*staticPlugins())[directory].insert(pluginId, plugin);
}

QList<VPluginMetaData> VPluginMetaData::findPlugins(const QString &directory,
        std::function<bool(const VPluginMetaData &)> filter, VPluginMetaDataOptions options)
{
    QList<VPluginMetaData> result;
    const QMap<QString, QStaticPlugin> registered = staticPluginsOf(directory);
    for (auto it = registered.cbegin(); it != registered.cend(); ++it) {
        const VPluginMetaData md =
                VPluginMetaDataPrivate::fromStaticPlugin(directory, it.key(), it.value(), options);
        if (md.isValid() && (!filter || filter(md)))
            result.append(md);
    }

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const bool caching = options.testFlag(CacheMetaData);
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    qCDebug(lcTessel) << "Checking for plugins in" << libraryPaths;

    const CacheKey key = cacheKey(directory, options);
    CacheEntry snapshot;
    if (caching) {
        const std::lock_guard<std::mutex> lock(metaDataCacheMutex);
        snapshot = metaDataCache()->value(key);
    }
    // The records of the files in library-path order, collected first so that the filter runs
    // after the new records are stored.
    QList<VPluginMetaData> found;
    QList<FreshRecord> fresh;
    QList<Candidate> allFiles;
    for (const QString &libraryPath : libraryPaths) {
        const QList<Candidate> files =
                candidateFiles(libraryPath, directory, caching ? &snapshot : nullptr);
        if (caching)
            allFiles += files;
        for (const Candidate &file : files) {
            VPluginMetaData md = caching ? cachedOrRead(snapshot, file, options, now, fresh)
                                         : VPluginMetaData(file.path, options);
            if (!md.isValid()) {
                qCDebug(lcTessel) << file.path << "does not contain valid JSON metadata";
                continue;
            }
            found.append(std::move(md));
        }
    }
    if (caching && (!fresh.isEmpty() || allFiles.size() != snapshot.records.size())) {
        const std::lock_guard<std::mutex> lock(metaDataCacheMutex);
        if (allFiles.isEmpty())
            metaDataCache()->remove(key);
        else
            storeListing((*metaDataCache())[key], snapshot, allFiles, fresh);
    }

    QSet<QString> seenIds;
    for (const VPluginMetaData &md : std::as_const(found)) {
        if (seenIds.contains(md.pluginId()))
            continue;
        if (!filter || filter(md)) {
            seenIds.insert(md.pluginId());
            result.append(md);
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

    const QMap<QString, QStaticPlugin> registered = staticPluginsOf(directory);
    const auto it = registered.constFind(pluginId);
    if (it != registered.constEnd())
        return VPluginMetaDataPrivate::fromStaticPlugin(directory, pluginId, it.value(), options);
    return VPluginMetaData();
}
