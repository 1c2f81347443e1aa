// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VAUTOSAVEFILE_H
#define VAUTOSAVEFILE_H

#include "tessel_export.h"

#include <QtCore/qfile.h>
#include <QtCore/qlist.h>
#include <QtCore/qurl.h>

#include <memory>

class VAutoSaveFilePrivate;

/**
 * @class VAutoSaveFile vautosavefile.h <VAutoSaveFile>
 * A file that holds the unsaved work on a document (the managed file) while the document is
 * edited, guarded by a lock file so that only one process writes it.
 *
 * The file lives below "stalefiles/<application name>" in the writable generic data location,
 * under a name from which the managed file can be recognised again. open() picks that name,
 * takes the lock and opens the file. releaseLock() and the destructor remove the file and its
 * lock; a crash leaves both behind, and the next run finds them with staleFiles() or
 * allStaleFiles(). Opening such a stale file takes over its lock once the lock is stale (its
 * owner has ended, or has not touched the lock for a minute) and fails while the owner runs.
 *
 * staleFiles() and allStaleFiles() list every auto-save file found, also those that a running
 * process still holds (another instance of the application editing the same document): open()
 * fails on those, with errorString() "locked by process N". The lock guards one auto-save file,
 * not the document: two objects (in one process or two) that open() for the same managed file
 * each get an auto-save file and a lock of their own, so two instances can auto-save one
 * document side by side, and staleFiles() then lists both files.
 *
 * The application name must name one directory: a name that is "." or "..", or holds a "/" or a
 * zero character, is refused with the warning "Refusing application name for auto-save files:"
 * (open() then returns false, staleFiles() and allStaleFiles() an empty list).
 *
 * @sa VBackup, VFileUtils
 */
class TESSEL_EXPORT VAutoSaveFile : public QFile
{
    Q_OBJECT

public:
    /** An auto-save file for the document @p filename; open() chooses its name. */
    explicit VAutoSaveFile(const QUrl &filename, QObject *parent = nullptr);
    /** An auto-save file without a managed file; open() fails until setManagedFile(). */
    explicit VAutoSaveFile(QObject *parent = nullptr);
    /** Releases the lock, which removes the file when this object held the lock. */
    ~VAutoSaveFile() override;

    /** The document this auto-save file belongs to; empty when none was set. */
    QUrl managedFile() const;
    /**
     * Makes @p filename the managed file. Releases the lock first (removing the current
     * auto-save file if this object held it); the next open() chooses a new name.
     */
    void setManagedFile(const QUrl &filename);

    /**
     * When this object holds the lock: removes the lock file and the auto-save file (closing it
     * first). Otherwise does nothing.
     */
    virtual void releaseLock();

    /**
     * Takes the lock, then opens the file with @p openmode. Returns false, without touching the
     * file, when there is no managed file, the stale-file directory cannot be made, another
     * process holds the lock (with the warning "Could not lock file:", and errorString() "locked
     * by process N", N being the holder's process id) or the file is already open; false also
     * when the file cannot be opened (see error()). errorString() then says why, except for a
     * file that is open already.
     */
    bool open(OpenMode openmode) override;

    /**
     * The auto-save files that @p applicationName (the current application when empty) left
     * behind for @p url, or for every managed file when @p url is empty. The objects hold no
     * lock until they are opened; the caller owns them. Files whose owner still runs are
     * listed too: their open() fails (see the class documentation).
     */
    static QList<VAutoSaveFile *> staleFiles(
            const QUrl &url = QUrl(), const QString &applicationName = QString());
    /**
     * All auto-save files that @p applicationName (the current application when empty) left
     * behind. managedFile() of each is rebuilt from its name: a path without a scheme.
     */
    static QList<VAutoSaveFile *> allStaleFiles(const QString &applicationName = QString());

private:
    Q_DECLARE_PRIVATE(VAutoSaveFile)
    const std::unique_ptr<VAutoSaveFilePrivate> d_ptr;
};

#endif
