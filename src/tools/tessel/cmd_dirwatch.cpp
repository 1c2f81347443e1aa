// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel watch and tessel fstype, and the tour's file-watching section.

#include "commands.h"
#include "output.h"

#include <VDirWatch>
#include <VFileSystemType>
#include <VNetworkMounts>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qeventloop.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtimer.h>

#include <functional>

#include "tessel_config_p.h"

#include <sys/stat.h>
#if TESSEL_HAVE_SYS_SYSMACROS_H
#include <sys/sysmacros.h> // major(), minor(); other C libraries have them in <sys/types.h>
#endif

namespace {

// Runs the event loop until done() holds or ms milliseconds have passed.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    // The condition is polled every 10 ms from a nested event loop, so it may depend on signals
    // delivered meanwhile or simply on the clock.
    QEventLoop loop;
    QTimer tick;
    const QDeadlineTimer deadline(ms);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    tick.start(10);
    // If the condition already holds, the loop is not entered and no tick is waited for.
    if (!done())
        loop.exec();
    // Asked again because the loop ends the same way for success and for timeout; this tells the
    // caller which it was.
    return done();
}

const char *methodDescription(VDirWatch::Method method)
{
    switch (method) {
    case VDirWatch::INotify:
        return "inotify";
    case VDirWatch::Stat:
        return "stat() polling";
    case VDirWatch::QFSWatch:
        break;
    }
    return "QFileSystemWatcher";
}

// Each lambda holds its own copy of f, so callers may pass a temporary. Whatever f captures by
// reference must stay alive while the watch can emit.
void connectEvents(VDirWatch *watch, const std::function<void(const char *, const QString &)> &f)
{
    QObject::connect(watch, &VDirWatch::created, watch, [f](const QString &p) { f("created", p); });
    QObject::connect(watch, &VDirWatch::dirty, watch, [f](const QString &p) { f("dirty", p); });
    QObject::connect(watch, &VDirWatch::deleted, watch, [f](const QString &p) { f("deleted", p); });
}

// mountinfo writes space, tab, newline and backslash as octal escapes.
QString unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs three digits after the backslash. In a\040b the backslash is at 1, 040
        // in octal is 32, a space, and i moves to 4 so that the loop goes on with b at 5. If the
        // digits do not parse, the backslash is copied as it is.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(c));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    // Escapes stand for single bytes, so they are resolved before the bytes are decoded into
    // characters.
    return QFile::decodeName(out);
}

// The kernel's name of the file system holding PATH ("ext4", "tmpfs"), from the mount table: the
// mount whose device is the file's, else the longest mount point above it.
QString kernelFileSystemType(const QString &path)
{
    QFile mountinfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountinfo.open(QIODevice::ReadOnly))
        return QString();
    struct stat st;
    // A failed stat() leaves st unset, so haveDevice guards its use. Both stat() and
    // canonicalFilePath() follow symbolic links and so describe the target. For a missing path
    // neither yields anything, and the result is empty.
    const bool haveDevice = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QString byDevice, byPrefix;
    qsizetype longest = -1;
    const QList<QByteArray> lines = mountinfo.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields before the "-" varies, so the type is located relative to
        // it. In "36 25 8:2 / /home rw shared:1 - ext4" the dash is field 7 and the type field 8,
        // while device and mount point stay at 2 and 4. The empty piece after the last newline is
        // dropped by the size check.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        const QString type = QString::fromUtf8(fields.at(dash + 1));
        const QList<QByteArray> device = fields.at(2).split(':');
        if (haveDevice && device.size() == 2 && device.at(0).toUInt() == major(st.st_dev)
                && device.at(1).toUInt() == minor(st.st_dev))
            byDevice = type; // the last mount of a device is the one in effect
        const QString mountPoint = unescapeMountField(fields.at(4));
        // The added slash keeps "/home" from claiming "/homework". The root needs its own test,
        // because "/" plus a slash would match no canonical path.
        const bool above = canonical == mountPoint || mountPoint == QLatin1String("/")
                || canonical.startsWith(mountPoint + QLatin1Char('/'));
        // For /home/a/x, "/" with length 1 gives way to "/home" with length 5. With equal lengths
        // the later line wins, since a later mount on the same point hides the earlier one.
        if (!canonical.isEmpty() && above && mountPoint.size() >= longest) {
            longest = mountPoint.size();
            byPrefix = type;
        }
    }
    // The mount point decides only when no device matched, as with btrfs subvolumes, whose files
    // report a device number that differs from the one in the table.
    return byDevice.isEmpty() ? byPrefix : byDevice;
}

// The values of --method and what VDIRWATCH_METHOD calls them.
const std::pair<const char *, const char *> methods[] = {
    { "inotify", "inotify" },
    { "stat", "Stat" },
    { "qfswatch", "QFSWatch" },
};

} // namespace

CommandDetails watchDetails()
{
    CommandDetails details;
    details.optionValues = { { QStringLiteral("--method"), namesOf(methods) } };
    return details;
}

int runWatch(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption recursive(
            QStringLiteral("recursive"), QStringLiteral("Also watch subdirectories, to any depth"));
    const QCommandLineOption files(
            QStringLiteral("files"), QStringLiteral("Also watch the files in watched directories"));
    const QCommandLineOption method(QStringLiteral("method"),
            QStringLiteral("Find changes through inotify, by polling or with Qt's watcher"),
            namesOf(methods).join(QLatin1Char('|')));
    const QCommandLineOption count(
            QStringLiteral("count"), QStringLiteral("Stop after N events"), QStringLiteral("N"));
    parser.addOptions({ recursive, files, method, count });
    parser.addPositionalArgument(QStringLiteral("PATH"),
            QStringLiteral("Files or directories to watch (may be missing)"),
            QStringLiteral("PATH..."));
    int status = ExitOk;
    if (!parseCommand(parser, "watch", args, &status))
        return status;
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty())
        return usageError("watch", QStringLiteral("no path given"));
    if (paths.contains(QString()))
        return usageError("watch", QStringLiteral("an empty path names nothing to watch"));

    if (parser.isSet(method)) {
        const QString m = parser.value(method);
        const char *value = nullptr;
        for (const auto &entry : methods) {
            if (m == QLatin1String(entry.first))
                value = entry.second;
        }
        if (!value)
            return usageError("watch", QStringLiteral("unknown method \"%1\"").arg(m));
        // Read when the thread's registry is created, that is by the first watch below.
        qputenv("VDIRWATCH_METHOD", value);
        qputenv("VDIRWATCH_NFSMETHOD", value);
    }
    int limit = 0;
    if (parser.isSet(count)) {
        bool ok = false;
        limit = parser.value(count).toInt(&ok);
        if (!ok || limit < 1)
            return usageError("watch", QStringLiteral("--count needs a positive number"));
    }

    VDirWatch::WatchModes modes;
    if (parser.isSet(recursive))
        modes |= VDirWatch::IncludeSubdirectories;
    if (parser.isSet(files))
        modes |= VDirWatch::IncludeFiles;

    VDirWatch watch;
    int seen = 0;
    connectEvents(&watch, [&](const char *what, const QString &path) {
        if (limit && seen >= limit)
            return;
        out() << what << ' ' << plainText(path) << Qt::endl;
        if (limit && ++seen == limit)
            QCoreApplication::quit();
    });
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir() || (!info.exists() && path.endsWith(QLatin1Char('/'))))
            watch.addDir(path, modes);
        else
            watch.addFile(path);
    }
    // Scripts wait for this line before they change anything.
    const int watched = watch.pathCount();
    err() << "tessel: watching " << watched << (watched == 1 ? " path" : " paths") << " with "
          << methodDescription(watch.internalMethod()) << Qt::endl;
    return QCoreApplication::exec() == 0 ? ExitOk : ExitFailure;
}

int runFsType(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption json = jsonOption();
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The path to examine"));
    int status = ExitOk;
    if (!parseCommand(parser, "fstype", args, &status))
        return status;
    const QStringList paths = parser.positionalArguments();
    if (paths.size() != 1)
        return usageError("fstype", QStringLiteral("fstype takes exactly one path"));
    const QString path = paths.constFirst();
    if (path.isEmpty())
        return usageError("fstype", QStringLiteral("the path is empty"));

    const VFileSystemType::Type type = VFileSystemType::fileSystemType(path);
    const bool configured = VNetworkMounts::self()->isSlowPath(path, VNetworkMounts::Any);
    // All three conditions are needed for the error: a path that VNetworkMounts recognizes still
    // gets an answer when nothing exists there.
    if (type == VFileSystemType::Unknown && !configured && !QFileInfo::exists(path))
        return failure(QStringLiteral("cannot examine \"%1\": no such file or directory")
                               .arg(plainText(path)));
    const bool network = configured || type == VFileSystemType::Nfs || type == VFileSystemType::Smb;
    // May be empty. JSON then carries the empty string, while the text output says "unknown".
    const QString kernelType = kernelFileSystemType(path);
    if (parser.isSet(json)) {
        printJson(QJsonObject { { QStringLiteral("type"), VFileSystemType::fileSystemName(type) },
                { QStringLiteral("kernelType"), kernelType },
                { QStringLiteral("networkMount"), network } });
        return ExitOk;
    }
    out() << "type: " << VFileSystemType::fileSystemName(type) << Qt::endl
          << "kernel type: "
          << (kernelType.isEmpty() ? QStringLiteral("unknown") : plainText(kernelType)) << Qt::endl
          << "network mount: " << (network ? "yes" : "no") << Qt::endl;
    return ExitOk;
}

bool tourDirWatch(QTextStream &out)
{
    // Declared before the watch and so destroyed after it; its destructor removes the directory
    // and what is left in it.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        out << "Cannot create a temporary directory: " << dir.errorString() << Qt::endl;
        return false;
    }
    const QString file = dir.filePath(QStringLiteral("tour.txt"));
    // The file is created before the watch starts, so the later write shows as a change to a known
    // file.
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) {
        out << "Cannot create " << file << Qt::endl;
        return false;
    }
    f.close();

    VDirWatch watch;
    QStringList events;
    connectEvents(&watch, [&](const char *what, const QString &path) {
        events.append(QLatin1String(what));
        out << "  event: " << what << ' ' << path << Qt::endl;
    });
    watch.addFile(file);
    out << "Watching " << file << " with " << methodDescription(watch.internalMethod())
        << Qt::endl;

    // Changes are compared in whole seconds: let the second of the file's creation pass.
    const qint64 next = (QDateTime::currentSecsSinceEpoch() + 1) * 1000 + 30;
    // The target lies 30 ms into the next second: at 5400 ms it is (5 + 1) * 1000 + 30 = 6030, a
    // wait of 630 ms. The longest wait is 1030 ms plus a tick, well within the 2000 allowed.
    waitUntil([next] { return QDateTime::currentMSecsSinceEpoch() >= next; }, 2000);

    out << "Writing to the file" << Qt::endl;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write("hello\n") != 6)
        return false;
    // Closing flushes QFile's buffer; until then the text may not have reached the file, and the
    // watch would have nothing to notice.
    f.close();
    // Waiting here runs the event loop that delivers the signals, and keeps the write apart from
    // the deletion that follows, so each is reported on its own.
    const bool dirty = waitUntil([&] { return events.contains(QLatin1String("dirty")); }, 5000);

    out << "Deleting the file" << Qt::endl;
    QFile::remove(file);
    const bool deleted = waitUntil([&] { return events.contains(QLatin1String("deleted")); }, 5000);
    // The deletion is tried even after a missed "dirty", so the output shows both steps before the
    // tour reports failure.
    if (!dirty || !deleted)
        out << "Expected events did not arrive within five seconds" << Qt::endl;
    return dirty && deleted;
}
