// SPDX-License-Identifier: LGPL-2.1-or-later
// Costs of the file utilities where they scale: long runs of taken names, backup series, many
// stale files, long URL lists.
#include <VAutoSaveFile>
#include <VBackup>
#include <VFileUtils>
#include <VUrlMimeData>

#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qmimedata.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

// Times calls to the file helpers inside QBENCHMARK and checks the outcome after the timed block,
// so a fast but wrong answer still fails. Each benchmark builds its own input first, in a
// QTemporaryDir where files are needed, so that setup stays out of the measured time. touch()
// creates the empty files that stand for taken names and stale data.
class bench_FileUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("bench_fileutils")); }

    void makeSuggestedName()
    {
        QString name;
        QBENCHMARK {
            name = VFileUtils::makeSuggestedName(QStringLiteral("archive (41).tar.gz"));
        }
        // The number 41 is raised to 42 in place, ahead of the double suffix .tar.gz; no second
        // number is appended.
        QCOMPARE(name, QStringLiteral("archive (42).tar.gz"));
    }

    void suggestNameAfter1000Taken()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString dir = tmp.path();
        touch(dir + QStringLiteral("/report.txt"));
        // The numbers run from 1 to 1000 without a gap. With the plain name that makes 1001 taken
        // names, and report (1001).txt is the first free one.
        for (int i = 1; i <= 1000; ++i)
            touch(dir + QStringLiteral("/report (%1).txt").arg(i));
        QString name;
        QBENCHMARK {
            name = VFileUtils::suggestName(QUrl::fromLocalFile(dir), QStringLiteral("report.txt"));
        }
        QCOMPARE(name, QStringLiteral("report (1001).txt"));
    }

    void numberedBackupOf64KiB()
    {
        // QtTest may run a benchmark function more than once: every run starts afresh.
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString dir = tmp.path();
        const QString file = dir + QStringLiteral("/notes");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64 * 1024, 'x'));
        f.close();
        // Each iteration adds to the same series, so later ones meet a directory that already
        // holds earlier backups.
        QBENCHMARK {
            QVERIFY(VBackup::numberedBackupFile(file));
        }
        QVERIFY(QDir(dir).entryList(QDir::Files).size() <= 11); // the file and at most 10 backups
    }

    void simpleBackup_data()
    {
        QTest::addColumn<qsizetype>("size");
        // The shifts give 1024, 1048576 and 104857600 bytes. The cast to qlonglong makes the
        // argument match %lld whatever type qsizetype is.
        for (qsizetype size : { qsizetype(1) << 10, qsizetype(1) << 20, qsizetype(100) << 20 })
            QTest::addRow("%lld bytes", qlonglong(size)) << size;
    }

    void simpleBackup()
    {
        QFETCH(qsizetype, size);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString file = tmp.filePath(QStringLiteral("notes"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        // Closing flushes what QFile still buffers, so the backup sees the file at its full size.
        f.close();
        QBENCHMARK {
            QVERIFY(VBackup::simpleBackupFile(file));
        }
        QCOMPARE(QFileInfo(file + QLatin1Char('~')).size(), size);
    }

    void staleFilesAmong1000()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // Has to be set before the first VAutoSaveFile is opened, so that data placed under
        // XDG_DATA_HOME goes to the temporary directory. The setting outlasts this function.
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.path()));
        for (int i = 0; i < 1000; ++i) {
            VAutoSaveFile f(QUrl::fromLocalFile(QStringLiteral("/home/u/doc%1.txt").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.releaseLock(); // keep the name only: write the file again without a lock
            touch(f.fileName());
        }
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/home/u/doc500.txt"));
        qsizetype found = 0;
        // The caller owns the returned objects. They are deleted within each iteration, so their
        // destruction is part of the measured time.
        QBENCHMARK {
            const QList<VAutoSaveFile *> files = VAutoSaveFile::staleFiles(url);
            found = files.size();
            qDeleteAll(files);
        }
        QCOMPARE(found, 1);
    }

    void urlsFromMimeData10000()
    {
        QList<QUrl> urls;
        for (int i = 0; i < 10000; ++i)
            urls.append(QUrl(QStringLiteral("sftp://host/dir/file %1.txt").arg(i)));
        // Filled once outside the timed block, so only reading the list back is measured.
        QMimeData mime;
        VUrlMimeData::setUrls(urls, {}, &mime);
        QList<QUrl> read;
        QBENCHMARK {
            read = VUrlMimeData::urlsFromMimeData(&mime);
        }
        QCOMPARE(read.size(), urls.size());
    }

private:
    // Opening with WriteOnly creates the file, or empties an existing one, and the destructor
    // closes it. When opening fails, QVERIFY records the failure but by default returns only from
    // this helper, not from the caller's loop.
    static void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
};

QTEST_GUILESS_MAIN(bench_FileUtils)
#include "bench_fileutils.moc"
