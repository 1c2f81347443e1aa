// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef DIRWATCHTESTHELPERS_H
#define DIRWATCHTESTHELPERS_H

#include <VDirWatch>

#include <QtCore/qdatetime.h>
#include <QtCore/qdebug.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qmutex.h>
#include <QtCore/qstringlist.h>
#include <QtTest/qtest.h>

#include <sys/stat.h>

// Sets (or, with a null value, unsets) an environment variable for the lifetime of the guard.
class EnvGuard
{
public:
    EnvGuard(const char *name, const QByteArray &value) : name(name)
    {
        wasSet = qEnvironmentVariableIsSet(name);
        old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (wasSet)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    Q_DISABLE_COPY(EnvGuard)

private:
    const char *name;
    QByteArray old;
    bool wasSet;
};

// Records the events of a watch as "created NAME", with names relative to a base directory.
// Safe to read from another thread than the watch's.
class EventLog : public QObject
{
public:
    EventLog(VDirWatch *watch, const QString &base) : base(base)
    {
        // Direct connections: record in the watch's thread, whichever it is.
        connect(
                watch, &VDirWatch::created, watch, [this](const QString &p) { add("created", p); },
                Qt::DirectConnection);
        connect(
                watch, &VDirWatch::dirty, watch, [this](const QString &p) { add("dirty", p); },
                Qt::DirectConnection);
        connect(
                watch, &VDirWatch::deleted, watch, [this](const QString &p) { add("deleted", p); },
                Qt::DirectConnection);
    }

    QStringList events() const
    {
        QMutexLocker locker(&mutex);
        return log;
    }
    // The events with repeats in a row collapsed: one write can span a second boundary and be
    // seen twice.
    QStringList collapsed() const
    {
        QStringList out;
        for (const QString &e : events()) {
            if (out.isEmpty() || out.constLast() != e)
                out.append(e);
        }
        return out;
    }
    void clear()
    {
        QMutexLocker locker(&mutex);
        log.clear();
    }

private:
    void add(const char *what, const QString &path)
    {
        QMutexLocker locker(&mutex);
        log.append(QLatin1String(what) + QLatin1Char(' ') + QDir(base).relativeFilePath(path));
    }

    QString base;
    mutable QMutex mutex;
    QStringList log;
};

inline bool writeFile(const QString &path, const QByteArray &data = QByteArray("x"))
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Creates an empty file in one step, so that no later write can count as a change of its own.
inline bool createFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

// Before a change that must be seen on its own, let the clock pass the second of the path's last
// change (with a margin for the kernel's coarse clock): time stamps then differ in any unit.
inline bool waitPastSecondOf(const QString &path)
{
    struct stat buf;
    if (::stat(QFile::encodeName(path).constData(), &buf) != 0)
        return false;
    const qint64 until = (qint64(std::max(buf.st_ctime, buf.st_mtime)) + 1) * 1000 + 30;
    return QTest::qWaitFor([until] { return QDateTime::currentMSecsSinceEpoch() >= until; }, 3000);
}

// Waits until the watch has looked again after everything seen so far, so that a spurious late
// event cannot hide behind a check that happened to run first: a new file, created now in
// `scratch`, is reported by a later kernel batch or poll pass than every earlier change. Returns
// the events before the sentinel's, with repeats in a row collapsed (see EventLog::collapsed()).
inline bool settled(VDirWatch *watch, const EventLog &log, const QString &scratch,
        QStringList *before, int timeout)
{
    const QString sentinel = QDir(scratch).filePath(QStringLiteral("sentinel"));
    QFile::remove(sentinel);
    watch->addFile(sentinel);
    if (!createFile(sentinel))
        return false;
    const auto isSentinel = [](const QString &e) {
        return e.startsWith(QLatin1String("created "))
                && (e.endsWith(QLatin1String("/sentinel")) || e == QLatin1String("created sentinel"));
    };
    qsizetype at = -1;
    const bool seen = QTest::qWaitFor(
            [&] {
                const QStringList events = log.events();
                for (qsizetype i = 0; i < events.size(); ++i) {
                    if (isSentinel(events.at(i))) {
                        at = i;
                        return true;
                    }
                }
                return false;
            },
            timeout);
    watch->removeFile(sentinel);
    if (!seen)
        return false;
    before->clear();
    const QStringList events = log.events().mid(0, at);
    for (const QString &e : events) {
        if (before->isEmpty() || before->constLast() != e)
            before->append(e);
    }
    return true;
}

// The statistics of the calling thread's registry as text.
inline QString statistics(const VDirWatch &watch)
{
    QString s;
    QDebug(&s) << watch;
    return s;
}

#endif
