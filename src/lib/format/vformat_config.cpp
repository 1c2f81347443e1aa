#include "vformat_p.h"

#include <QtCore/qfile.h>
#include <QtCore/qmutex.h>
#include <QtCore/qstandardpaths.h>

#include <sys/stat.h>
#include <time.h>

// The configured dialect must follow the file as it is at each call, but parsing it each time
// costs tens of microseconds. So the file is located and stat()ed on every call and parsed again
// only when its identity (path, device, inode, size, mtime, ctime) differs from the last read.
namespace {

struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec mtime {};
    timespec ctime {};

    bool operator==(const FileIdentity &o) const
    {
        return device == o.device && inode == o.inode && size == o.size
                && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec
                && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct Cache
{
    QMutex mutex;
    QByteArray path; // empty: nothing read yet
    FileIdentity identity;
    bool trusted = false;
    VFormat::BinaryUnitDialect dialect = VFormat::IECBinaryDialect;
};

Cache &cache()
{
    static Cache c;
    return c;
}

// Same result as QStandardPaths::locate(GenericConfigLocation, "vornglobals"): the first
// regular file in the search order. One stat() per directory both finds the file and tells
// whether it changed.
QByteArray locate(FileIdentity *identity)
{
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString &dir : dirs) {
        const QByteArray path = QFile::encodeName(dir + QStringLiteral("/vornglobals"));
        struct stat st;
        if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            identity->device = st.st_dev;
            identity->inode = st.st_ino;
            identity->size = st.st_size;
            identity->mtime = st.st_mtim;
            identity->ctime = st.st_ctim;
            return path;
        }
    }
    return QByteArray();
}

// The key as QSettings reads it from an INI file: "BinaryUnitDialect" in the section
// [Locale], or "Locale/BinaryUnitDialect" (or with a backslash) in the general section; the last
// occurrence wins. Parsed here because QSettings caches parsed files by millisecond time stamp
// and size, and so misses a rewrite of the same length within one tick.
int dialectValue(const QByteArray &contents)
{
    QByteArray section;
    QByteArray value = "0";
    for (QByteArray line : contents.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype end = line.indexOf(']');
            section = line.mid(1, end < 0 ? -1 : end - 1).trimmed();
            if (section == "General")
                section.clear();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        QByteArray key = line.left(eq).trimmed().replace('\\', '/');
        if (!section.isEmpty())
            key = section + '/' + key;
        if (key != "Locale/BinaryUnitDialect")
            continue;
        value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2).trimmed();
    }
    bool ok = false;
    const int result = value.toInt(&ok);
    return ok ? result : 0;
}

VFormat::BinaryUnitDialect readDialect(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return VFormat::IECBinaryDialect;
    const int value = dialectValue(file.readAll());
    if (value == VFormat::JEDECBinaryDialect || value == VFormat::MetricBinaryDialect)
        return VFormat::BinaryUnitDialect(value);
    return VFormat::IECBinaryDialect;
}

// File time stamps advance in coarse ticks, so a file rewritten twice within one tick keeps
// its size and times. A read is only trusted once its ctime lies safely in the past; until then
// every call parses the file again.
bool settledSince(const timespec &ctime)
{
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    return now.tv_sec - ctime.tv_sec > 2;
}

} // namespace

VFormat::BinaryUnitDialect VFormatConfig::configuredDialect()
{
    FileIdentity identity;
    const QByteArray path = locate(&identity);
    if (path.isEmpty())
        return VFormat::IECBinaryDialect;

    Cache &c = cache();
    const QMutexLocker lock(&c.mutex);
    if (c.trusted && c.path == path && c.identity == identity)
        return c.dialect;
    // Judge settledness before reading: a write that lands after this point changes the
    // identity that the next call sees.
    const bool settled = settledSince(identity.ctime);
    c.dialect = readDialect(path);
    c.path = path;
    c.identity = identity;
    c.trusted = settled;
    return c.dialect;
}
