// SPDX-License-Identifier: LGPL-2.1-or-later
// Feeds arbitrary bytes as the network-mount configuration file, rereads it, and checks what the
// settings answer against the lists they report: every prefix ends with "/", each matches itself
// and what lies below it, and the switches combine as documented. Setters then edit the lists.

#include <VNetworkMounts>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfile.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QCoreApplication *app = nullptr;
QTemporaryDir *home = nullptr;
QString configFile;
long long generation = 1000000000;

void check(bool condition, const char *what, const QString &path)
{
    if (condition)
        return;
    fprintf(stderr, "fuzz_vnetworkmounts: %s for \"%s\"\n", what, qPrintable(path));
    abort();
}

const VNetworkMounts::VNetworkMountsType types[] = { VNetworkMounts::NfsPaths,
    VNetworkMounts::SmbPaths, VNetworkMounts::SymlinkDirectory,
    VNetworkMounts::SymlinkToNetworkMount };

void checkLists(VNetworkMounts *m)
{
    QStringList all;
    for (VNetworkMounts::VNetworkMountsType t : types) {
        const QStringList list = m->paths(t);
        all += list;
        for (const QString &p : list) {
            if (p.isEmpty())
                continue;
            check(p.endsWith(QLatin1Char('/')), "a prefix without a trailing slash", p);
            check(m->isSlowPath(p, t), "a prefix that does not match itself", p);
            check(m->isSlowPath(p + QStringLiteral("below"), t), "a prefix that misses a child", p);
            check(m->isSlowPath(p, VNetworkMounts::Any), "Any misses a prefix", p);
            m->canonicalSymlinkPath(p + QStringLiteral("x/y"));
        }
    }
    check(m->paths(VNetworkMounts::Any) == all, "Any is not the four lists", QString());
    // A sibling that merely starts with the same characters lies below no prefix of its own.
    // Each look-up scans every list, so a few hundred siblings keep the check linear in the input.
    for (const QString &p : all.mid(0, 256)) {
        if (p.size() < 2)
            continue;
        const QString sibling = p.chopped(1) + QStringLiteral("\x01sibling/");
        bool below = false;
        for (const QString &q : std::as_const(all))
            below = below || (!q.isEmpty() && sibling.startsWith(q));
        check(m->isSlowPath(sibling) == below, "a sibling matches a prefix", sibling);
        for (int o = VNetworkMounts::LowSideEffectsOptimizations;
                o <= VNetworkMounts::SymlinkPathsUseCache; ++o) {
            const auto option = VNetworkMounts::VNetworkMountOption(o);
            check(m->isOptionEnabledForPath(sibling, option)
                            == (m->isEnabled() && below && m->isOptionEnabled(option, true)),
                    "a switch that does not combine", sibling);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    home = new QTemporaryDir;
    qputenv("HOME", QFile::encodeName(home->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->path()));
    app = new QCoreApplication(*argc, *argv);
    configFile = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)
            + QStringLiteral("/network_mounts");
    std::atexit([] { delete home; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input up to a NUL byte is the file; what follows edits it through the setters.
    size_t fileSize = 0;
    while (fileSize < size && data[fileSize] != 0)
        ++fileSize;
    {
        QFile f(configFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(fileSize));
    }
    // A new time stamp on every input, so that the settings always read the file again.
    const struct timespec times[2] = { { ++generation, 0 }, { generation, 0 } };
    ::utimensat(AT_FDCWD, QFile::encodeName(configFile).constData(), times, 0);

    VNetworkMounts *m = VNetworkMounts::self();
    m->sync();
    m->clearCache();
    checkLists(m);

    // Every edit rewrites the settings, so a few dozen edits show what more of them could; the
    // size of the file is what a long input grows.
    int edits = 0;
    for (size_t i = fileSize + 1; i + 2 <= size && edits < 64; ++edits) {
        const uint8_t op = data[i];
        const size_t len = std::min<size_t>(data[i + 1], size - i - 2);
        i += 2;
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + i), qsizetype(len));
        i += len;
        const auto type = types[op % 4];
        switch ((op >> 2) % 5) {
        case 0: {
            m->addPath(text, type);
            const QStringList list = m->paths(type);
            check(!list.isEmpty()
                            && (text.isEmpty() ? list.constLast().isEmpty()
                                               : list.constLast().startsWith(text)),
                    "addPath() did not append", text);
            break;
        }
        case 1:
            m->setPaths(text.split(QLatin1Char(',')), type);
            break;
        case 2:
            m->setEnabled(op & 0x80);
            break;
        case 3:
            m->setOption(VNetworkMounts::VNetworkMountOption((op >> 5) % 5), op & 0x80);
            break;
        default:
            m->sync();
            break;
        }
        checkLists(m);
    }
    QCoreApplication::processEvents();
    return 0;
}
