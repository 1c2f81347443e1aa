// SPDX-License-Identifier: LGPL-2.1-or-later
// Drives one thread's watch registry through random sequences of watch operations and file
// system changes on a small tree, so that the sanitizers see every path through the entries,
// their waiting sub-entries, the deferred removals, the kernel watches shared by directories and
// the trees that recursive watches follow, under each of the three methods. A third watch follows
// the whole tree; unless a scan was stopped, what it watches at the end must be what a listing
// of the tree finds. Not checked under QFileSystemWatcher once a relative name was used: Qt's
// watcher holds one kernel watch for both spellings of a directory and reports only one of them.

#include <VDirWatch>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qthread.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace {

QCoreApplication *app = nullptr;
QTemporaryDir *root = nullptr;

// Nested on purpose: parents and children wait for each other. Relative paths use the
// current directory, which is the tree's root while an input runs.
const char *const names[] = { "a", "a/b", "a/b/c", "a/b/c/f", "a/g", "h", "./h", "a/b/" };

QString pathFor(uint8_t byte)
{
    const QString name = QLatin1String(names[byte % std::size(names)]);
    return (byte & 0x80) ? name : root->filePath(name);
}

// Every name below @p dir that a watch following the tree must hold: no hidden names, links
// as names, never followed.
void listTree(const QString &dir, QStringList *out)
{
    DIR *d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return;
    while (const dirent *ent = ::readdir(d)) {
        if (ent->d_name[0] == '.')
            continue;
        const QString path = dir + QLatin1Char('/') + QFile::decodeName(ent->d_name);
        struct stat buf;
        if (::lstat(QFile::encodeName(path).constData(), &buf) != 0)
            continue;
        out->append(path);
        if (S_ISDIR(buf.st_mode))
            listTree(path, out);
    }
    ::closedir(d);
}

// Whether the observer watches the tree exactly: every name listed, and nothing else (its
// path count is the tree's and its root's).
bool holdsOnlyTree(VDirWatch *observer, const QStringList &tree)
{
    for (const QString &p : tree) {
        if (!observer->contains(p)) {
            QString s;
            QDebug(&s) << *observer;
            fprintf(stderr, "fuzz_vdirwatch: %s exists but is not watched:\n%s\n", qPrintable(p),
                    qPrintable(s));
            return false;
        }
    }
    if (observer->pathCount() != tree.size() + 1) {
        QString s;
        QDebug(&s) << *observer;
        fprintf(stderr, "fuzz_vdirwatch: %d paths watched, %d in the tree (and its root):\n%s\n",
                observer->pathCount(), int(tree.size()), qPrintable(s));
        return false;
    }
    return true;
}

void settle()
{
    // Kernel events are queued by the time an operation returns; a poll pass needs its timer.
    for (int i = 0; i < 4; ++i) {
        QThread::msleep(3);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void resetTree()
{
    QDir(root->filePath(QStringLiteral("a"))).removeRecursively();
    QFile::remove(root->filePath(QStringLiteral("a"))); // a file or a link by now
    QFile::remove(root->filePath(QStringLiteral("h")));
    QDir(root->filePath(QStringLiteral("h"))).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("VDIRWATCH_POLLINTERVAL", "1");
    app = new QCoreApplication(*argc, *argv);
    root = new QTemporaryDir;
    std::atexit([] { delete root; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the method for this run's registry (read when it is created).
    if (size == 0)
        return 0;
    static const char *const methods[] = { "inotify", "Stat", "QFSWatch" };
    qputenv("VDIRWATCH_METHOD", methods[data[0] % 3]);
    resetTree();
    // libFuzzer's own files are relative to the directory it was started in.
    const QString started = QDir::currentPath();
    QDir::setCurrent(root->path());
    std::array<std::unique_ptr<VDirWatch>, 2> watches;
    watches[0] = std::make_unique<VDirWatch>();
    auto observer = std::make_unique<VDirWatch>();
    observer->addDir(root->path(), VDirWatch::IncludeFiles | VDirWatch::IncludeSubdirectories);
    bool stopped = false;
    bool relative = false;
    const bool qtWatcher = data[0] % 3 == 2;

    for (size_t i = 1; i + 1 < size; i += 2) {
        const uint8_t op = data[i];
        const QString path = pathFor(data[i + 1]);
        relative = relative || (data[i + 1] & 0x80);
        std::unique_ptr<VDirWatch> &slot = watches[op & 1];
        if (!slot)
            slot = std::make_unique<VDirWatch>();
        VDirWatch *w = slot.get();
        switch ((op >> 1) % 18) {
        case 0:
            w->addFile(path);
            break;
        case 1:
            w->addDir(path, VDirWatch::WatchModes((op >> 5) & 3));
            break;
        case 2:
            w->removeFile(path);
            break;
        case 3:
            w->removeDir(path);
            break;
        case 4:
            QDir().mkpath(path);
            break;
        case 5:
            QDir().rmdir(path);
            break;
        case 6: {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly | QIODevice::Append))
                f.write("x");
            break;
        }
        case 7:
            QFile::remove(path);
            break;
        case 8:
            w->stopScan();
            stopped = true;
            break;
        case 9:
            w->startScan(op & 0x20);
            break;
        case 10:
            w->stopDirScan(path);
            stopped = true;
            break;
        case 11:
            w->restartDirScan(path);
            break;
        case 12:
            slot.reset();
            break;
        case 13: {
            // A slot that changes the registry while events are delivered.
            QObject::connect(w, &VDirWatch::deleted, w,
                    [w](const QString &p) { w->addDir(p + QStringLiteral("/x")); });
            QObject::connect(
                    w, &VDirWatch::created, w, [w](const QString &p) { w->removeFile(p); });
            break;
        }
        case 14: {
            QString s;
            QDebug(&s) << *w;
            break;
        }
        case 15: {
            // Moves in and out of watched directories, and over watched paths.
            const QString target = pathFor(data[i + 1] >> 3);
            QDir().rename(path, target);
            break;
        }
        case 16:
            // A link back up the tree, which no recursion may follow.
            QFile::link(QStringLiteral(".."), path + QStringLiteral("/up"));
            break;
        default:
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            break;
        }
    }
    settle();
    if (!stopped && !(qtWatcher && relative)) {
        QStringList tree;
        listTree(root->path(), &tree);
        if (!holdsOnlyTree(observer.get(), tree))
            abort();
    }
    for (auto &w : watches)
        w.reset();
    observer.reset();
    QDir::setCurrent(started);
    return 0;
}
