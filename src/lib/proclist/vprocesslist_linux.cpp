// SPDX-License-Identifier: LGPL-2.1-or-later
// The /proc reader. Plain system calls rather than QFile/QDir: a listing reads two files and
// stats a directory per process, and the overhead of the Qt classes would dominate the cost.

#include "vprocesslist_p.h"

#include "private/vuser_p.h"

#include <QtCore/qhash.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace VProcessList;

namespace {

QByteArray &procRootStorage()
{
    static QByteArray root("/proc");
    return root;
}

// Reads a whole file into buf (whose size may grow beyond the data) and returns the number of
// bytes read, or -1. /proc files report a size of 0, so read until the end. A short read is the
// end: the kernel fills the whole request for the per-process files (and for regular files)
// while data remains, so that saves a second system call for nearly every file.
qsizetype readWhole(int fd, QByteArray &buf)
{
    qsizetype used = 0;
    for (;;) {
        if (buf.size() - used < 512)
            buf.resize(qMax<qsizetype>(4096, buf.size() * 2));
        const size_t wanted = size_t(buf.size() - used);
        const ssize_t n = ::read(fd, buf.data() + used, wanted);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        used += n;
        if (size_t(n) < wanted)
            return used;
    }
}

qsizetype readFile(const QByteArray &path, QByteArray &buf)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const qsizetype n = readWhole(fd, buf);
    ::close(fd);
    return n;
}

// User names looked up once per listing: many processes share few users.
class UserNames
{
public:
    QString name(uid_t uid)
    {
        const auto it = cache.constFind(uid);
        if (it != cache.constEnd())
            return it.value();
        QString result = lookup(uid);
        cache.insert(uid, result);
        return result;
    }

private:
    static QString lookup(uid_t uid)
    {
        QString result;
        VUserLookup::passwdById(uid, [&](const passwd *p) {
            if (p && p->pw_name)
                result = QString::fromLocal8Bit(p->pw_name);
        });
        // Like ps: an id without an account name is shown as a number.
        return result.isNull() ? QString::number(uid) : result;
    }

    QHash<uid_t, QString> cache;
};

// The kernel keeps a process's name in 16 bytes, the last one a NUL.
constexpr qsizetype maxCommLength = 15;

struct Reader
{
    QByteArray buf;
    QByteArray path;
    UserNames users;

    VProcessInfo read(QByteArrayView dirName)
    {
        for (const char c : dirName) {
            if (c < '0' || c > '9')
                return VProcessInfo();
        }
        const QByteArray &root = procRootStorage();
        path.clear();
        path.append(root).append('/').append(dirName.data(), dirName.size());
        const qsizetype base = path.size();

        // The user is the effective uid. The files of a process that cannot dump core (setuid
        // programs, daemons that changed their ids) belong to root, but its directory always
        // belongs to the effective uid: the same figure as the second "Uid:" field of its
        // status file, without the cost of the kernel writing that whole file.
        struct stat dirSt;
        if (::stat(path.constData(), &dirSt) != 0)
            return VProcessInfo(); // ended, or no directory at all
        path.append("/stat");
        const qsizetype statSize = readFile(path, buf);
        if (statSize < 0)
            return VProcessInfo();
        // The name the kernel keeps (comm) stands between the first "(" and the last ")": it
        // may hold blanks and parentheses itself, and nothing after it does.
        const QByteArrayView stat(buf.constData(), statSize);
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        QByteArrayView comm;
        if (open >= 0 && close > open) {
            comm = stat.sliced(open + 1, close - open - 1);
        } else {
            // Not what the kernel writes: the second of the parts split at single spaces.
            const qsizetype s1 = stat.indexOf(' ');
            if (s1 < 0)
                return VProcessInfo();
            qsizetype s2 = stat.indexOf(' ', s1 + 1);
            if (s2 < 0)
                s2 = stat.size();
            comm = stat.sliced(s1 + 1, s2 - s1 - 1);
        }
        QString name = QString::fromLocal8Bit(comm);
        // The buffer is about to hold the command line.
        const QByteArray commBytes = comm.toByteArray();

        bool pidOk = false;
        const uint pid = QByteArrayView(dirName).toUInt(&pidOk);
        if (!pidOk || pid == 0)
            return VProcessInfo(); // no process has such an id
        const QString user = users.name(dirSt.st_uid);

        QString command = name;
        path.truncate(base);
        path.append("/cmdline");
        const qsizetype cmdSize = readFile(path, buf);
        if (cmdSize > 0) {
            char *data = buf.data();
            const QByteArrayView cmdline(data, cmdSize);
            qsizetype z = cmdline.indexOf('\0');
            if (z < 0)
                z = cmdSize; // a process that rewrote its arguments may leave no NUL
            // The first argument is whatever the program says (a title such as "sshd: user@pts/0",
            // an empty string, "-bash"); comm is the program's file name, cut to 15 bytes. As ps
            // does, the name is comm, unless the base name of the first argument is the full
            // name that comm was cut from.
            const qsizetype slash = cmdline.first(z).lastIndexOf('/');
            const QByteArrayView argName = cmdline.sliced(slash + 1, z - slash - 1);
            if (commBytes.size() == maxCommLength && argName.size() > commBytes.size()
                    && argName.startsWith(commBytes)) {
                name = QString::fromLocal8Bit(argName);
            }
            for (qsizetype i = 0; i < cmdSize; ++i) {
                if (data[i] == '\0')
                    data[i] = ' ';
            }
            command = QString::fromLocal8Bit(cmdline).trimmed();
        }
        return VProcessInfo(pid, command, name, user);
    }
};

} // namespace

QByteArray VProcessListPrivate::procRoot()
{
    return procRootStorage();
}

void VProcessListPrivate::setProcRootForTests(const QString &root)
{
    procRootStorage() = root.isEmpty() ? QByteArray("/proc") : root.toLocal8Bit();
}

bool VProcessListPrivate::hasProcFileSystem()
{
    struct stat st;
    return ::stat(procRootStorage().constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QList<VProcessInfo> VProcessListPrivate::procProcessList()
{
    QList<VProcessInfo> result;
    DIR *dir = ::opendir(procRootStorage().constData());
    if (!dir)
        return result;
    Reader reader;
    while (const struct dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == ".." || name == ".")
            continue;
        if (entry->d_type != DT_DIR) {
            if (entry->d_type != DT_UNKNOWN)
                continue;
            struct stat st;
            const QByteArray full = procRootStorage() + '/' + name.toByteArray();
            if (::stat(full.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        VProcessInfo info = reader.read(name);
        if (info.isValid())
            result.append(std::move(info));
    }
    ::closedir(dir);
    return result;
}

VProcessInfo VProcessListPrivate::procProcessInfo(const QByteArray &dirName)
{
    Reader reader;
    return reader.read(dirName);
}
