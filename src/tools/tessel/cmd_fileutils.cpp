// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel backup, suggest-name and stale, and the tour's file-utilities section.

#include "commands.h"
#include "output.h"

#include <VAutoSaveFile>
#include <VBackup>
#include <VFileUtils>
#include <VJob>
#include <VTerminalJobTracker>

#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtimer.h>

#include <functional>
#include <memory>
#include <thread>

// The path of backup number 1 (numbered) or of the single backup, as VBackup names them.
static QString backupPath(
        const QString &file, const QString &dir, const QString &extension, bool numbered)
{
    // An empty dir keeps the path of file as given, while a set dir takes only its last component.
    // With extension "~" and numbered set, "a/notes.txt" and dir "/b" give "/b/notes.txt.1~"; with
    // no dir and no number they give "a/notes.txt~".
    const QString base = dir.isEmpty() ? file : dir + QLatin1Char('/') + QFileInfo(file).fileName();
    return base + (numbered ? QStringLiteral(".1") : QString()) + extension;
}

namespace {

// Backups of files this large show their progress; smaller ones take no noticeable time.
constexpr qint64 progressThreshold = 16 * 1024 * 1024;

// Runs one backup on a thread and reports its progress from the size of the copy in the making,
// which VBackup writes to a hidden ".vbackup.*" file in the backup's directory.
class BackupJob : public VJob
{
public:
    // The work is taken as a callable, so the job needs no knowledge of which kind of backup it
    // runs. The size is read once by the caller and serves as the total for the whole run.
    BackupJob(
            std::function<bool()> work, const QString &file, const QString &targetDir, qint64 size)
        : m_work(std::move(work)),
          m_file(file),
          m_targetDir(targetDir),
          m_size(size)
    {
        setProgressUnit(Bytes);
    }
    ~BackupJob() override
    {
        // Destroying a std::thread that is still joinable ends the program, and the worker uses
        // this object, so wait for it here. After finish() the thread is already joined and this
        // does nothing.
        if (m_thread.joinable())
            m_thread.join();
    }

    // Returns at once: the copy runs on m_thread while the timer calls poll() in the job's own
    // thread, so that thread needs a running event loop. The outcome comes back through finish().
    void start() override
    {
        Q_EMIT description(this, QStringLiteral("Backing up %1").arg(QFileInfo(m_file).fileName()),
                { QStringLiteral("File"), m_file }, {});
        setTotalAmount(Bytes, qulonglong(m_size));
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start(100);
        m_thread = std::thread([this] {
            const bool ok = m_work();
            // The call must be queued. finish() joins this worker and stops the timer, and a
            // thread can't join itself, so it has to run in the thread the job lives in.
            QMetaObject::invokeMethod(
                    this, [this, ok] { finish(ok); }, Qt::QueuedConnection);
        });
    }

private:
    void poll()
    {
        // Stays 0 while no copy exists yet, which reports no progress rather than an error.
        qint64 largest = 0;
        // Names with a leading dot are left out of a listing unless QDir::Hidden is asked for.
        const QFileInfoList copies = QDir(m_targetDir)
                                             .entryInfoList({ QStringLiteral(".vbackup.*") },
                                                     QDir::Files | QDir::Hidden);
        for (const QFileInfo &copy : copies)
            largest = qMax(largest, copy.size());
        // The directory may hold a larger matching file, or the source may have grown since its
        // size was read. The cap keeps the amount within the total: a 24 MiB copy against a size
        // of 20 MiB reports 20 MiB.
        setProcessedAmount(Bytes, qulonglong(qMin(largest, m_size)));
    }
    void finish(bool ok)
    {
        m_poll.stop();
        // Posting the call to finish() is the worker's last step, so this wait is short. It also
        // leaves m_thread unjoinable for the destructor.
        m_thread.join();
        if (ok) {
            // The last poll may be up to 100 ms old, so set the full amount explicitly.
            setProcessedAmount(Bytes, qulonglong(m_size));
        } else {
            // A code just past JobKilledError keeps a failed copy distinct from a killed job.
            setError(JobKilledError + 1);
            setErrorText(QStringLiteral("could not back up \"%1\"").arg(m_file));
        }
        // Comes last, once the timer is stopped, the thread is joined and any error is set, so
        // that whoever receives the result sees the final state.
        emitResult();
    }

    // Called on the worker thread, so it must own what it uses or refer to things that outlive the
    // job.
    std::function<bool()> m_work;
    const QString m_file;
    const QString m_targetDir;
    const qint64 m_size;
    QTimer m_poll;
    std::thread m_thread;
};

} // namespace

// Checks all arguments and paths before touching anything, then runs the same work either directly
// or, for large files, inside a BackupJob.
int runBackup(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption numbered(QStringLiteral("numbered"),
            QStringLiteral("Keep a numbered series of at most N backups"), QStringLiteral("N"));
    const QCommandLineOption dir(QStringLiteral("dir"),
            QStringLiteral("Write the backup into DIR instead of beside FILE"),
            QStringLiteral("DIR"));
    const QCommandLineOption extension(QStringLiteral("extension"),
            QStringLiteral("Backup file-name extension (default ~)"), QStringLiteral("EXT"),
            QStringLiteral("~"));
    parser.addOptions({ numbered, dir, extension });
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to back up"));
    int status = ExitOk;
    if (!parseCommand(parser, "backup", args, &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usageError("backup", QStringLiteral("backup takes exactly one FILE"));

    const QString file = positional.first();
    const QString backupDir = parser.value(dir);
    const QString ext = parser.value(extension);
    uint max = 0;
    if (parser.isSet(numbered)) {
        bool ok = false;
        // toUInt() refuses text, an empty value and negative numbers such as "-1", and each of
        // these ends as a usage error.
        max = parser.value(numbered).toUInt(&ok);
        if (!ok)
            return usageError("backup",
                    QStringLiteral("--numbered needs a number of backups, not \"%1\"")
                            .arg(parser.value(numbered)));
    }
    if (!QFileInfo(file).isFile())
        return failure(QStringLiteral("\"%1\" is not a file").arg(file));
    if (!backupDir.isEmpty() && !QFileInfo(backupDir).isDir())
        return failure(QStringLiteral("\"%1\" is not a directory").arg(backupDir));

    const bool isNumbered = parser.isSet(numbered);
    // Captures by value, because a BackupJob calls it from another thread.
    const auto work = [=] {
        return isNumbered ? VBackup::numberedBackupFile(file, backupDir, ext, max)
                          : VBackup::simpleBackupFile(file, backupDir, ext);
    };
    bool ok = false;
    const qint64 size = QFileInfo(file).size();
    if (size >= progressThreshold) {
        VTerminalJobTracker tracker;
        // absolutePath() drops the last component, hence the added "/.": "/b/." yields "/b", where
        // "/b" alone would yield "/". Without a backup directory the last component is the file
        // itself, which leaves its own directory.
        auto *job = new BackupJob(work, file,
                QFileInfo(backupDir.isEmpty() ? file : backupDir + QLatin1String("/."))
                        .absolutePath(),
                size);
        // Registered before exec(), so that the tracker is in place when start() emits the
        // description and the total.
        tracker.registerJob(job);
        ok = job->exec();
    } else {
        ok = work();
    }
    if (!ok)
        return failure(QStringLiteral("could not back up \"%1\"").arg(file));
    out() << backupPath(file, backupDir, ext, parser.isSet(numbered)) << Qt::endl;
    return ExitOk;
}

int runSuggestName(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The directory"));
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("The name to start from"));
    int status = ExitOk;
    if (!parseCommand(parser, "suggest-name", args, &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return usageError("suggest-name", QStringLiteral("suggest-name takes DIR and NAME"));
    if (!QFileInfo(positional.at(0)).isDir())
        return failure(QStringLiteral("\"%1\" is not a directory").arg(positional.at(0)));
    // A file URL needs an absolute path, so a relative DIR such as "." is resolved against the
    // current directory first.
    const QUrl base = QUrl::fromLocalFile(QFileInfo(positional.at(0)).absoluteFilePath());
    out() << VFileUtils::suggestName(base, positional.at(1)) << Qt::endl;
    return ExitOk;
}

int runStale(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption json = jsonOption();
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("APPNAME"),
            QStringLiteral("The application (default: tessel)"), QStringLiteral("[APPNAME]"));
    int status = ExitOk;
    if (!parseCommand(parser, "stale", args, &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usageError("stale", QStringLiteral("stale takes at most one APPNAME"));
    const QString app = positional.value(0);
    const QList<VAutoSaveFile *> files = VAutoSaveFile::allStaleFiles(app);
    QJsonArray array;
    for (VAutoSaveFile *f : files) {
        // Takes over the pointer, so each file object is deleted at the end of its round, in
        // either output form.
        std::unique_ptr<VAutoSaveFile> owned(f);
        if (parser.isSet(json))
            array.append(QJsonObject { { QStringLiteral("file"), f->fileName() },
                    { QStringLiteral("managedFile"), f->managedFile().path() } });
        else
            out() << plainText(f->fileName()) << '\t' << plainText(f->managedFile().path())
                  << Qt::endl;
    }
    // Printed once after the loop, so a run with no stale files still gives a valid, empty array.
    if (parser.isSet(json))
        printJson(array);
    return ExitOk;
}

bool tourFileUtils(QTextStream &out)
{
    // The directory and everything in it is removed when tmp goes out of scope, on the early
    // returns as well.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return false;
    const QString file = tmp.filePath(QStringLiteral("notes.txt"));
    const QDir dir(tmp.path());
    out << "Numbered backups of notes.txt, at most 2 kept:" << Qt::endl;
    // Three rounds against a limit of two, so the last round shows what happens once the limit is
    // reached.
    for (int version = 1; version <= 3; ++version) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QByteArray("version ") + QByteArray::number(version));
        // Closing writes out the buffered text, so the backup below copies the full content.
        f.close();
        if (!VBackup::numberedBackupFile(file, QString(), QStringLiteral("~"), 2))
            return false;
        // The pattern needs a second dot after "txt", so it lists the backups but not notes.txt
        // itself.
        out << "  after version " << version << ": "
            << dir.entryList({ QStringLiteral("notes.txt.*") }, QDir::Files, QDir::Name)
                        .join(QStringLiteral(", "))
            << Qt::endl;
    }
    // An empty file is enough to occupy the name; notes.txt already exists from the loop above.
    QFile taken(tmp.filePath(QStringLiteral("notes (1).txt")));
    if (!taken.open(QIODevice::WriteOnly))
        return false;
    taken.close();
    const QString suggestion =
            VFileUtils::suggestName(QUrl::fromLocalFile(tmp.path()), QStringLiteral("notes.txt"));
    out << "A free name beside notes.txt and notes (1).txt: " << suggestion << Qt::endl;
    return !suggestion.isEmpty();
}
