// SPDX-License-Identifier: LGPL-2.1-or-later
// Drives one thread's watch registry through random sequences of watch operations and file
// system changes on a small tree, so that the sanitizers see every path through the entries,
// their waiting sub-entries, the deferred removals, the kernel watches shared by directories and
// the trees that recursive watches follow, under each of the three methods.

#include <VDirWatch>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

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

void resetTree()
{
    QDir(root->filePath(QStringLiteral("a"))).removeRecursively();
    QFile::remove(root->filePath(QStringLiteral("h")));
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

    for (size_t i = 1; i + 1 < size; i += 2) {
        const uint8_t op = data[i];
        const QString path = pathFor(data[i + 1]);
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
            break;
        case 9:
            w->startScan(op & 0x20);
            break;
        case 10:
            w->stopDirScan(path);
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
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto &w : watches)
        w.reset();
    QDir::setCurrent(started);
    return 0;
}
