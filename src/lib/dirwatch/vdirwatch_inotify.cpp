// SPDX-License-Identifier: LGPL-2.1-or-later
// The inotify back-end of the registry: one descriptor per registry, kernel watches on
// directories only. A file's events arrive through its directory's watch, so a file costs no
// kernel watch; a directory's watch is shared by all entries whose path forms lead to it.

#include "vdirwatch_p.h"
#include "private/vinotify_p.h"

#include <QtCore/qdebug.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qsocketnotifier.h>

#include <algorithm>

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 WatchMask = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM
        | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// Events that change a directory's list of names (and its time stamps).
constexpr quint32 NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr quint32 SelfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// The directory form a file entry's events arrive under: its path up to the last "/" ("" for a
// bare relative name, which lives in the current directory).
QString parentForm(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

int readMaxUserWatches()
{
    QFile f(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const int n = f.readAll().trimmed().toInt(&ok);
    return ok ? n : -1;
}

// Keeps the first @p limit events of @p events and ends them with an overflow event in place of
// the rest, as the kernel queues one when its queue is full.
void overflowAfter(QByteArray *events, int limit)
{
    qsizetype at = 0;
    for (int kept = 0; kept < limit && at + qsizetype(sizeof(inotify_event)) <= events->size();
            ++kept) {
        inotify_event ev;
        memcpy(&ev, events->constData() + at, sizeof ev);
        at += sizeof ev + ev.len;
    }
    if (at >= events->size())
        return;
    events->truncate(at);
    inotify_event overflow {};
    overflow.wd = -1;
    overflow.mask = IN_Q_OVERFLOW;
    events->append(reinterpret_cast<const char *>(&overflow), sizeof overflow);
}

} // namespace

bool VDirWatchPrivate::openINotify()
{
    m_inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotifyFd < 0) {
        qCDebug(lcTesselDirWatch) << "inotify not available:" << qt_error_string(errno);
        return false;
    }
    m_inotifyNotifier = new QSocketNotifier(m_inotifyFd, QSocketNotifier::Read);
    connect(m_inotifyNotifier, &QSocketNotifier::activated, this,
            &VDirWatchPrivate::inotifyEventReceived);
    return true;
}

int VDirWatchPrivate::kernelWatch(const QString &form)
{
    const auto known = m_wdByForm.constFind(form);
    if (known != m_wdByForm.cend())
        return known.value();
    if (m_kernelWatchLimit >= 0 && m_kernelWatches.size() >= m_kernelWatchLimit) {
        errno = ENOSPC;
        return -1;
    }
    const QByteArray path = form.isEmpty() ? QByteArray(".") : QFile::encodeName(form);
    const int wd = ::inotify_add_watch(m_inotifyFd, path.constData(), WatchMask);
    if (wd < 0)
        return -1;
    // Another form of a directory already watched gives its descriptor again.
    m_kernelWatches[wd].forms.append(form);
    m_wdByForm.insert(form, wd);
    return wd;
}

void VDirWatchPrivate::setupINotify(Entry *e, AddContext *context, bool nonLink)
{
    e->m_method = INotifyMethod;
    if (e->m_status == NonExistent) {
        // Wait in the parent directory, which is created (and watched) when it has no entry.
        addEntry(nullptr, e->parentDirectory(), e, true, VDirWatch::DirectoryOnly, nullptr, false,
                context);
        return;
    }
    if (e->m_wd >= 0)
        return;
    const int wd = kernelWatch(e->m_isDir ? e->path : parentForm(e->path));
    if (wd >= 0) {
        e->m_wd = wd;
        ++m_kernelWatches[wd].users;
        if (!e->m_isDir)
            watchLinkTarget(e, nonLink);
        return;
    }
    const int error = errno;
    if (error == ENOSPC) {
        if (!m_watchLimitReported) {
            const int limit = m_kernelWatchLimit >= 0 ? m_kernelWatchLimit : readMaxUserWatches();
            qCWarning(lcTesselDirWatch).nospace()
                    << "The limit of " << limit
                    << " inotify watches is reached (the setting fs.inotify.max_user_watches); "
                       "polling "
                    << e->path
                    << " and further paths with stat() instead. Raise the setting to watch them "
                       "through inotify.";
            m_watchLimitReported = true;
        }
        setupStat(e); // never leave a path unwatched
        return;
    }
    engineWatchLost(e->path, "inotify", qt_error_string(error));
}

void VDirWatchPrivate::watchLinkTarget(Entry *e, bool nonLink)
{
    // The other methods see a link's target change (stat() and Qt's watcher follow the link);
    // so must this one, through the target's directory. Its name events name the target.
    struct stat buf;
    if (nonLink || ::lstat(QFile::encodeName(e->path).constData(), &buf) != 0
            || !S_ISLNK(buf.st_mode))
        return;
    const QString target = QFileInfo(e->path).canonicalFilePath();
    if (target.isEmpty())
        return;
    const int wd = kernelWatch(parentForm(target));
    if (wd < 0)
        return; // the link itself is still watched; its target's changes show at the next look
    e->m_linkWd = wd;
    ++m_kernelWatches[wd].users;
    m_linksByTarget.insert(target, e->path);
    m_linkTargets.insert(e->path, target);
}

void VDirWatchPrivate::releaseKernelWatch(Entry *e)
{
    if (const int linkWd = std::exchange(e->m_linkWd, -1); linkWd >= 0) {
        m_linksByTarget.remove(m_linkTargets.take(e->path), e->path);
        const auto it = m_kernelWatches.find(linkWd);
        if (it != m_kernelWatches.end() && --it->users <= 0)
            dropKernelWatch(linkWd, true);
    }
    const int wd = std::exchange(e->m_wd, -1);
    if (wd < 0)
        return;
    const auto it = m_kernelWatches.find(wd);
    if (it == m_kernelWatches.end())
        return; // the kernel dropped it already
    if (--it->users <= 0)
        dropKernelWatch(wd, true);
}

void VDirWatchPrivate::dropKernelWatch(int wd, bool remove)
{
    const auto it = m_kernelWatches.find(wd);
    if (it == m_kernelWatches.end())
        return;
    for (const QString &form : std::as_const(it->forms)) {
        const auto f = m_wdByForm.find(form);
        if (f != m_wdByForm.end() && f.value() == wd)
            m_wdByForm.erase(f);
    }
    m_kernelWatches.erase(it);
    if (remove)
        ::inotify_rm_watch(m_inotifyFd, wd);
}

void VDirWatchPrivate::forgetForm(Entry *e)
{
    const auto f = m_wdByForm.find(e->path);
    if (f == m_wdByForm.end() || f.value() != e->m_wd)
        return;
    m_wdByForm.erase(f);
    if (auto it = m_kernelWatches.find(e->m_wd); it != m_kernelWatches.end())
        it->forms.removeAll(e->path);
}

QList<VDirWatchPrivate::Entry *> VDirWatchPrivate::kernelWatchUsers(int wd)
{
    QList<Entry *> users;
    const auto it = m_kernelWatches.constFind(wd);
    if (it == m_kernelWatches.cend())
        return users;
    for (const QString &form : it->forms) {
        if (Entry *d = entry(form); d && d->m_wd == wd)
            users.append(d);
        if (form.isEmpty()) { // bare names: any entry without a "/"
            for (auto &item : m_entries) {
                if (item.second.m_wd == wd && !item.first.contains(QLatin1Char('/')))
                    users.append(&item.second);
            }
            continue;
        }
        // The entries below the form lie together in the ordered map; take its direct children.
        const QString prefix = form == QLatin1String("/") ? form : form + QLatin1Char('/');
        for (auto e = m_entries.lower_bound(prefix);
                e != m_entries.end() && e->first.startsWith(prefix); ++e) {
            if (e->second.m_wd == wd && e->first.indexOf(QLatin1Char('/'), prefix.size()) < 0)
                users.append(&e->second);
        }
    }
    return users;
}

void VDirWatchPrivate::collectINotify(
        int wd, quint32 mask, const QString &name, QSet<Entry *> *touched, QSet<Entry *> *written)
{
    const auto it = m_kernelWatches.constFind(wd);
    if (it == m_kernelWatches.cend())
        return; // a watch we dropped; its last events may still arrive
    const QStringList forms = it->forms;
    if (name.isEmpty()) {
        for (const QString &form : forms) {
            if (Entry *d = entry(form))
                touched->insert(d);
        }
        if (mask & SelfGone) {
            // The directory went away (or moved): everything registered on it must look again.
            const QList<Entry *> users = kernelWatchUsers(wd);
            for (Entry *u : users)
                touched->insert(u);
            if (mask & (IN_IGNORED | IN_UNMOUNT)) {
                for (Entry *u : users)
                    u->m_wd = -1; // the kernel holds this watch no more
                dropKernelWatch(wd, false);
            } else if (mask & IN_MOVE_SELF) {
                // The watch follows the directory to its new place: it stands for none of its
                // forms now. Whatever has the name now (perhaps under the old inode number) is
                // watched anew, and what lies below it looked at.
                for (Entry *u : users) {
                    if (u->m_wd == wd)
                        u->m_wd = -1;
                    if (u->m_isDir)
                        written->insert(u); // marks it moved, see inotifyEventReceived()
                }
                dropKernelWatch(wd, true);
            }
        }
        return;
    }
    if ((mask & (IN_CREATE | IN_MOVED_TO)) && !forms.isEmpty())
        touchOtherLinks(forms, name, touched);
    for (const QString &form : forms) {
        if (mask & NameEvents) {
            if (Entry *d = entry(form)) {
                touched->insert(d);
                // A waiting path may be the name that came or went.
                for (Entry *s : std::as_const(d->m_subEntries))
                    touched->insert(s);
            }
        }
        const QString child = dirwatchChildPath(form, name);
        if (Entry *c = entry(child)) {
            touched->insert(c);
            // Each write is a change, even one that leaves time stamps and size as they were.
            if (mask & IN_MODIFY)
                written->insert(c);
        }
        if (!m_linksByTarget.isEmpty()) {
            for (auto l = m_linksByTarget.constFind(child);
                    l != m_linksByTarget.cend() && l.key() == child; ++l) {
                if (Entry *link = entry(l.value()))
                    touched->insert(link);
            }
        }
    }
}

void VDirWatchPrivate::touchOtherLinks(
        const QStringList &forms, const QString &name, QSet<Entry *> *touched)
{
    // A new hard link changes the link count of a file that gets no event of its own.
    struct stat buf;
    const QByteArray path = QFile::encodeName(dirwatchChildPath(forms.constFirst(), name));
    if (::lstat(path.constData(), &buf) != 0 || !S_ISREG(buf.st_mode) || buf.st_nlink < 2)
        return;
    for (const QString &form : forms) {
        const QString prefix = form.isEmpty() ? form
                : form == QLatin1String("/")  ? form
                                              : form + QLatin1Char('/');
        for (auto e = m_entries.lower_bound(prefix);
                e != m_entries.end() && e->first.startsWith(prefix); ++e) {
            if (e->second.m_ino == quint64(buf.st_ino) && !e->second.m_isDir)
                touched->insert(&e->second);
        }
    }
}

void VDirWatchPrivate::settleINotify(Entry *e, int result)
{
    if (e->m_method != INotifyMethod || !e->isValid())
        return;
    if (result == Deleted) {
        releaseKernelWatch(e);
        waitInParent(e);
    } else if ((result & Created) || (e->m_status == Normal && e->m_wd < 0)) {
        // Appeared, replaced, or recreated under its old inode number (the kernel dropped the
        // old watch): watched anew.
        addWatch(e);
        if (e->m_isDir && e->m_method == INotifyMethod) {
            // Parents created in one go (mkdir -p) send no event for the deeper levels, nor
            // do names made before the new watch.
            QStringList waiting;
            for (const Entry *s : std::as_const(e->m_subEntries))
                waiting.append(s->path);
            for (const QString &path : std::as_const(waiting)) {
                Entry *s = entry(path);
                if (!s || !s->isValid() || s->m_method != INotifyMethod)
                    continue;
                const int r = scanEntry(s);
                if (r != NoChange)
                    emitEvent(s, r);
                settleINotify(s, r);
            }
        }
    } else if (e->m_status == NonExistent) {
        releaseKernelWatch(e);
        waitInParent(e);
    }
    followIfGrown(e);
}

void VDirWatchPrivate::inotifyEventReceived()
{
    QByteArray events;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(m_inotifyFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        events.append(buffer, n);
        // A read returns whole events; one that did not fill the buffer took all there were.
        if (size_t(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer)
            break;
    }
    if (events.isEmpty())
        return;
    if (m_inotifyReadLimit >= 0)
        overflowAfter(&events, m_inotifyReadLimit);

    // Entries are not erased while the batch is handled: pointers collected stay valid.
    const bool wasDelaying = std::exchange(m_delayRemove, true);
    bool overflow = false;
    QSet<Entry *> touched;
    QSet<Entry *> written;
    const char *p = events.constData();
    const char *end = p + events.size();
    while (p + sizeof(inotify_event) <= end) {
        inotify_event ev;
        memcpy(&ev, p, sizeof ev);
        const char *nameStart = p + sizeof(inotify_event);
        p = nameStart + ev.len;
        if (p > end)
            break;
        if (ev.mask & IN_Q_OVERFLOW) {
            overflow = true;
            continue;
        }
        // A name that cannot be represented is not watched; its directory still looks again.
        const bool named = ev.len && nameStart[0]
                && decodable(m_kernelWatches.value(ev.wd).forms.value(0), nameStart);
        const QString name = named ? QFile::decodeName(nameStart) : QString();
        if (vDirWatchVerbose())
            qCDebug(lcTesselDirWatch) << "inotify event" << ev.wd << Qt::hex << ev.mask << name;
        collectINotify(ev.wd, named || !ev.len ? ev.mask : ev.mask & ~SelfGone, name, &touched,
                &written);
    }

    QList<Entry *> order;
    if (overflow) {
        // Events were lost: look at every path inotify watches, and report what changed.
        qCWarning(lcTesselDirWatch) << "The inotify event queue overflowed; rescanning"
                                    << "all paths watched through inotify";
        for (auto &item : m_entries) {
            if (item.second.m_method == INotifyMethod)
                order.append(&item.second);
        }
    } else {
        order = QList<Entry *>(touched.cbegin(), touched.cend());
        // The same order as a poll pass: by path.
        if (order.size() > 1)
            std::sort(order.begin(), order.end(),
                    [](const Entry *a, const Entry *b) { return a->path < b->path; });
    }
    for (Entry *e : std::as_const(order)) {
        if (!e->isValid() || e->m_method != INotifyMethod)
            continue;
        int result = scanEntry(e);
        if (result == NoChange && e->m_status == Normal && e->m_ctime != -1 && !e->m_isDir
                && written.contains(e))
            result = Changed;
        // A directory moved away whose name is taken again: the paths below may name new things.
        if (e->m_isDir && e->m_status == Normal && !(result & Deleted) && written.contains(e)) {
            if (result != NoChange)
                emitEvent(e, result);
            settleINotify(e, result);
            leaveTree(e);
            continue;
        }
        if (vDirWatchVerbose())
            qCDebug(lcTesselDirWatch) << "scanEntry for" << e->path << "says" << result;
        if (result != NoChange)
            emitEvent(e, result);
        // Entries below a path that was missing may still hold watches set up on what had the
        // name before the registry saw it go (moved away with its parent): look at them again.
        if (result & (Deleted | Created))
            leaveTree(e);
        settleINotify(e, result);
    }
    m_delayRemove = wasDelaying;
    if (!wasDelaying)
        slotRemoveDelayed();
    // The batch runs from the event loop; its events are delivered straight after it, which
    // saves the round trip through the event loop that a scan inside other work needs.
    flushOutbox(); // may delete this registry: nothing below may touch it
}
