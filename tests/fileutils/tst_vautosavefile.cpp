// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VAutoSaveFile>

#include "private/vautosavefile_p.h"

#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qprocess.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <memory>

using Files = std::vector<std::unique_ptr<VAutoSaveFile>>;

// The helper program sets the same application name, so its files land in the directory that this
// process searches. The two strings have to stay equal.
static const QString appName = QStringLiteral("tst_vautosavefile");
// The marker is the last three characters, here "Wq9". The hand-written names in
// rebuildFromName_data() contain both the marker and this ending, so a change here has to be made
// there too.
static const QString fixedJunk = QStringLiteral("k7Qz2Wq9");

// The expected name with "<M>" for the marker and "<J>" for the eight random characters.
static QString expand(QString pattern, const QString &junk)
{
    // The pattern is taken by value because replace() edits it in place. With k7Qz2Wq9,
    // "a.txt<M>sftp_%2Fsrv<J>" becomes "a.txtWq9sftp_%2Fsrvk7Qz2Wq9".
    return pattern.replace(QLatin1String("<M>"), junk.right(3)).replace(QLatin1String("<J>"), junk);
}

// Takes over the raw pointers that staleFiles() and allStaleFiles() return, so the objects are
// deleted even when a failing check leaves the test early.
static Files own(const QList<VAutoSaveFile *> &list)
{
    Files files;
    for (VAutoSaveFile *f : list)
        files.emplace_back(f);
    return files;
}

// Keeps the order of the list, so comparing the result also checks the order in which files were
// found.
static QStringList fileNames(const Files &files)
{
    QStringList names;
    for (const auto &f : files)
        names.append(f->fileName());
    return names;
}

// The placeholder text keeps a file that cannot be opened apart from an empty one when a
// comparison fails.
static QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class tst_VAutoSaveFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void nameLayout_data();
    void nameLayout();
    void markerIsUnambiguous_data();
    void markerIsUnambiguous();
    void staleFilesRejectsOtherFiles_data();
    void staleFilesRejectsOtherFiles();
    void rebuildFromName_data();
    void rebuildFromName();
    void searchesEveryLocation();
    void hostileApplicationName_data();
    void hostileApplicationName();
    void lifecycle();
    void openFailureSaysWhy_data();
    void openFailureSaysWhy();
    void secondOpenInProcessKeepsData();
    void lockIsPerAutoSaveFile();
    void crossProcessLockAndCrash();
    void normalExitLeavesNothing();

private:
    // Mirrors the layout the class uses below a data location: "stalefiles", then the application
    // name. The name is inserted as it is, without any check.
    QString staleDir(const QString &base, const QString &app = appName) const
    {
        return base + QStringLiteral("/stalefiles/") + app;
    }
    // Leaves an empty file without a lock, which is enough for the searches since they work from
    // names. A failing QVERIFY here returns from this function only; the calling test runs on,
    // already marked as failed.
    void writeStaleFile(const QString &dir, const QString &name)
    {
        QVERIFY(QDir().mkpath(dir));
        QFile f(dir + QLatin1Char('/') + name);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
    }

    // Stands for the writable data location, where open() creates its files. m_extra is only
    // searched.
    QTemporaryDir m_home;
    QTemporaryDir m_extra;
};

void tst_VAutoSaveFile::initTestCase()
{
    QVERIFY2(m_home.isValid(), qPrintable(m_home.errorString()));
    QVERIFY2(m_extra.isValid(), qPrintable(m_extra.errorString()));
    // Our own data locations, inherited by the helper: parallel runs cannot see each other.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
    // With a single entry here, the system's own data directories are not searched, so files from
    // elsewhere cannot show up in the exact lists the tests compare.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_extra.path()));
    QCoreApplication::setApplicationName(appName);
    // Proves that the environment variable took effect. If it did not, the tests would work in the
    // user's real data directory; a failure in initTestCase() keeps Qt Test from running them.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), m_home.path());
}

// Runs after each test and data row. Many checks compare the complete list of stale files, so a
// leftover from one row would break the next.
void tst_VAutoSaveFile::cleanup()
{
    QDir(m_home.filePath(QStringLiteral("stalefiles"))).removeRecursively();
    QDir(m_extra.filePath(QStringLiteral("stalefiles"))).removeRecursively();
}

void tst_VAutoSaveFile::nameLayout_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QString>("rebuiltPath");

    QTest::newRow("plain") << QUrl(QStringLiteral("file:///home/u/report.txt"))
                           << "report.txt<M>file_%2Fhome%2Fu<J>" << true << "/home/u/report.txt";
    QTest::newRow("blanks and non-ASCII")
            << QUrl::fromLocalFile(QStringLiteral("/home/u/my report ü.txt"))
            << "my%20report%20%C3%BC.txt<M>file_%2Fhome%2Fu<J>" << true
            << QStringLiteral("/home/u/my report ü.txt");
    QTest::newRow("non-ASCII directory")
            << QUrl::fromLocalFile(QStringLiteral("/home/jörg/Ablage 2/a.txt"))
            << "a.txt<M>file_%2Fhome%2Fj%C3%B6rg%2FAblage%202<J>" << true
            << QStringLiteral("/home/jörg/Ablage 2/a.txt");
    // Its auto-save file is hidden too: it must still be found.
    QTest::newRow("hidden document") << QUrl(QStringLiteral("file:///home/u/.profile"))
                                     << ".profile<M>file_%2Fhome%2Fu<J>" << true << "/home/u/.profile";
    QTest::newRow("root directory") << QUrl(QStringLiteral("file:///report.txt"))
                                    << "report.txt<M>file_%2F<J>" << true << "/report.txt";
    QTest::newRow("other scheme") << QUrl(QStringLiteral("sftp://host/srv/a.txt"))
                                  << "a.txt<M>sftp_%2Fsrv<J>" << true << "/srv/a.txt";

    // 231 - "file" - "report.txt" leaves 217 characters of the directory: 243 in all.
    const QString longDir = QLatin1Char('/') + QString(300, QLatin1Char('d'));
    QTest::newRow("cut directory")
            << QUrl::fromLocalFile(longDir + QStringLiteral("/report.txt"))
            << QStringLiteral("report.txt<M>file_%2F") + QString(214, QLatin1Char('d'))
                    + QStringLiteral("<J>")
            << true << QLatin1Char('/') + QString(214, QLatin1Char('d')) + "/report.txt";

    // No room for a directory: none is recorded, and the file name still fits.
    const QString longName(230, QLatin1Char('n'));
    QTest::newRow("long name, no directory")
            << QUrl::fromLocalFile(QStringLiteral("/home/u/") + longName)
            << longName + QStringLiteral("<M>file_<J>") << true << QLatin1Char('/') + longName;

    // Encoded, the name would need 601 characters: it is cut at a character boundary.
    QString umlauts;
    for (int i = 0; i < 100; ++i)
        umlauts += QStringLiteral("é");
    QString kept = QStringLiteral("a");
    for (int i = 0; i < 38; ++i)
        kept += QStringLiteral("%C3%A9");
    QTest::newRow("too long even without directory")
            << QUrl::fromLocalFile(QStringLiteral("/home/u/a") + umlauts)
            << kept + QStringLiteral("<M>file_<J>") << false
            << QStringLiteral("/a") + umlauts.left(38);
}

// Checks the layout first with a fixed random part, then on a file that open() really created,
// whose random part has to be read back from the name.
void tst_VAutoSaveFile::nameLayout()
{
    QFETCH(QUrl, url);
    QFETCH(QString, expected);
    QFETCH(bool, matches);
    QFETCH(QString, rebuiltPath);

    QCOMPARE(vAutoSaveFileName(url, [] { return fixedJunk; }), expand(expected, fixedJunk));

    VAutoSaveFile file(url);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    const QFileInfo info(file.fileName());
    QCOMPARE(info.absolutePath(), staleDir(m_home.path()));
    const QString name = info.fileName();
    // The random part closes the name and its last three characters are the marker, so the whole
    // expected name can be worked out from these eight.
    const QString junk = name.right(8);
    QVERIFY(std::all_of(
            junk.cbegin(), junk.cend(), [](QChar c) { return c.isDigit() || c.isLetter(); }));
    QCOMPARE(name, expand(expected, junk));
    // 250 plus the five characters of ".lock" make 255, the usual limit for a single file name.
    QVERIFY(name.size() <= 250);
    QVERIFY(QFile::exists(file.fileName() + QStringLiteral(".lock")));

    // The file is still open and locked here. The search lists it all the same; only opening it a
    // second time would fail.
    const Files found = own(VAutoSaveFile::staleFiles(url));
    QCOMPARE(fileNames(found), matches ? QStringList { file.fileName() } : QStringList());
    // Objects from staleFiles() carry the URL that was asked for, complete with scheme and host,
    // rather than one rebuilt from the name.
    for (const auto &f : found)
        QCOMPARE(f->managedFile(), url);

    const Files all = own(VAutoSaveFile::allStaleFiles());
    QCOMPARE(fileNames(all), QStringList { file.fileName() });
    // The scheme is in the file name but is not handed back, so a caller of allStaleFiles() gets
    // only a path.
    QCOMPARE(all.front()->managedFile().scheme(), QString());
    QCOMPARE(all.front()->managedFile().path(), rebuiltPath);
}

// "draws" are the random strings handed out in turn, "used" is the index of the one that has to be
// accepted. A reader splits the name at the first occurrence of the marker, so draws that would
// put one earlier have to be rejected.
void tst_VAutoSaveFile::markerIsUnambiguous_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QStringList>("draws");
    QTest::addColumn<int>("used");

    const QString good = QStringLiteral("k7Qz2Q7k");
    QTest::newRow("no clash") << QUrl(QStringLiteral("file:///d/report.txt"))
                              << QStringList { good } << 0;
    QTest::newRow("marker in the file name")
            << QUrl(QStringLiteral("file:///d/xWq9y.txt")) << QStringList { "aaaaaWq9", good } << 1;
    // "ab" followed by the marker "aba" reads "ababa", where the marker is first found at position
    // 0 instead of 2. Searching the file name alone would miss this.
    QTest::newRow("marker across its end")
            << QUrl(QStringLiteral("file:///d/ab")) << QStringList { "00000aba", good } << 1;
    // The file is literally called "%41", which is encoded as "%2541" and so contains "541". The
    // clash has to be looked for in the encoded name, not in the original one.
    QTest::newRow("marker in a percent code") << QUrl::fromLocalFile(QStringLiteral("/d/%41"))
                                              << QStringList { "00000541", good } << 1;
    QTest::newRow("twice in a row") << QUrl(QStringLiteral("file:///d/AbcXyz"))
                                    << QStringList { "11111Abc", "22222Xyz", good } << 2;
    // After the marker it does no harm: the first occurrence is still the right one.
    QTest::newRow("marker in scheme")
            << QUrl(QStringLiteral("file:///d/report.txt")) << QStringList { "zzzzzile" } << 0;
}

void tst_VAutoSaveFile::markerIsUnambiguous()
{
    QFETCH(QUrl, url);
    QFETCH(QStringList, draws);
    QFETCH(int, used);

    int next = 0;
    // Once the list is used up, value() falls back to fixedJunk. A function that draws too often
    // then fails the count below instead of reading past the end.
    const QString name = vAutoSaveFileName(url, [&] { return draws.value(next++, fixedJunk); });
    QCOMPARE(next, used + 1);
    QVERIFY(name.endsWith(draws.at(used)));

    writeStaleFile(staleDir(m_home.path()), name);
    const Files found = own(VAutoSaveFile::staleFiles(url));
    QCOMPARE(found.size(), size_t(1));
    const Files all = own(VAutoSaveFile::allStaleFiles());
    QCOMPARE(all.front()->managedFile().path(), url.path());
}

// One file is stored for "stored" and looked up with "asked". The rows pick pairs that a loose
// comparison of name or directory would take for the same file.
void tst_VAutoSaveFile::staleFilesRejectsOtherFiles_data()
{
    QTest::addColumn<QUrl>("stored");
    QTest::addColumn<QUrl>("asked");

    const QUrl report(QStringLiteral("file:///home/u/report.txt"));
    QTest::newRow("other name") << report << QUrl(QStringLiteral("file:///home/u/other.txt"));
    QTest::newRow("name prefix") << report << QUrl(QStringLiteral("file:///home/u/report.tx"));
    // "/home/u" is the beginning of "/home/user". A comparison by prefix is right only for a
    // directory that was cut, and this one is complete.
    QTest::newRow("sibling directory")
            << report << QUrl(QStringLiteral("file:///home/user/report.txt"));
    QTest::newRow("subdirectory") << report
                                  << QUrl(QStringLiteral("file:///home/u/sub/report.txt"));
    QTest::newRow("parent directory") << report << QUrl(QStringLiteral("file:///home/report.txt"));
    // The stored directory is cut to 231 - 4 - 5 = 222 characters and cannot be compared as a
    // whole. A directory that differs within the kept part must still be refused.
    QTest::newRow("cut directory, other tail")
            << QUrl::fromLocalFile(QLatin1Char('/') + QString(300, QLatin1Char('d')) + "/r.txt")
            << QUrl::fromLocalFile(QStringLiteral("/x/r.txt"));
}

void tst_VAutoSaveFile::staleFilesRejectsOtherFiles()
{
    QFETCH(QUrl, stored);
    QFETCH(QUrl, asked);

    writeStaleFile(staleDir(m_home.path()), vAutoSaveFileName(stored, [] { return fixedJunk; }));
    // Shows that the file can be found at all; otherwise the empty result below would prove
    // nothing.
    QCOMPARE(own(VAutoSaveFile::staleFiles(stored)).size(), size_t(1));
    QCOMPARE(own(VAutoSaveFile::staleFiles(asked)).size(), size_t(0));
}

// The names are written out by hand, so reading them is tested without relying on
// vAutoSaveFileName().
void tst_VAutoSaveFile::rebuildFromName_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");

    // "a%20b.txt" before the marker gives the file name. Between the underscore and the last eight
    // characters stands "%2Fx%20y%2Fz", which gives "/x y/z".
    QTest::newRow("encoded") << appName << "a%20b.txtWq9file_%2Fx%20y%2Fzk7Qz2Wq9"
                             << "/x y/z/a b.txt";
    // The marker also occurs in the directory above the file, which must not confuse the reader.
    QTest::newRow("marker in the stale directory") << "appWq9"
                                                   << "report.txtWq9file_%2Fhome%2Fuk7Qz2Wq9"
                                                   << "/home/u/report.txt";
    QTest::newRow("no scheme") << appName << "r.txtWq9_%2Ftmpk7Qz2Wq9"
                               << "/tmp/r.txt";
}

void tst_VAutoSaveFile::rebuildFromName()
{
    QFETCH(QString, app);
    QFETCH(QString, name);
    QFETCH(QString, path);

    writeStaleFile(staleDir(m_home.path(), app), name);
    // Another application's name must not turn up this file, although both directories lie below
    // the same "stalefiles".
    QCOMPARE(own(VAutoSaveFile::allStaleFiles(QStringLiteral("another app"))).size(), size_t(0));
    const Files all = own(VAutoSaveFile::allStaleFiles(app));
    QCOMPARE(all.size(), size_t(1));
    QCOMPARE(all.front()->fileName(), staleDir(m_home.path(), app) + QLatin1Char('/') + name);
    QCOMPARE(all.front()->managedFile().path(), path);
    QVERIFY(all.front()->managedFile().scheme().isEmpty());
}

void tst_VAutoSaveFile::searchesEveryLocation()
{
    const QUrl url(QStringLiteral("file:///home/u/report.txt"));
    const QString name = vAutoSaveFileName(url, [] { return fixedJunk; });
    writeStaleFile(staleDir(m_home.path()), name);
    writeStaleFile(staleDir(m_extra.path()), name);
    writeStaleFile(staleDir(m_extra.path()), name + QStringLiteral(".lock"));

    const Files found = own(VAutoSaveFile::staleFiles(url));
    // The writable location comes first, then the extra one. The lock file beside the second copy
    // must not appear.
    QCOMPARE(fileNames(found),
            QStringList({ staleDir(m_home.path()) + QLatin1Char('/') + name,
                    staleDir(m_extra.path()) + QLatin1Char('/') + name }));
}

void tst_VAutoSaveFile::hostileApplicationName_data()
{
    QTest::addColumn<QString>("app");
    // A file, relative to the writable data location, that the name would reach.
    QTest::addColumn<QString>("victim");

    QTest::newRow("parent") << ".."
                            << "victim.txt";
    // From "stalefiles" the two steps up lead to the parent of the temporary directory, and its
    // own name leads back in. The victim thus stays inside the directory the test owns.
    QTest::newRow("climbs out") << ("../../" + QFileInfo(m_home.path()).fileName() + "/victims")
                                << "victims/victim.txt";
    QTest::newRow("sibling") << "../other"
                             << "other/victim.txt";
    QTest::newRow("nested") << "a/b"
                            << "stalefiles/a/b/victim.txt";
    QTest::newRow("dot") << "."
                         << "stalefiles/victim.txt";
    // The explicit length of 10 keeps the zero character and the "/../.." behind it. Without it
    // the text would end after "app", a harmless name.
    QTest::newRow("zero character") << QStringView(u"app\0/../..", 10).toString() << "victim.txt";
}

void tst_VAutoSaveFile::hostileApplicationName()
{
    QFETCH(QString, app);
    QFETCH(QString, victim);

    const QString victimPath = QDir::cleanPath(m_home.filePath(victim));
    // Runs on early returns too. The victim may lie outside "stalefiles", where cleanup() does not
    // reach, and a leftover application name would spoil the following tests.
    const auto cleanup = qScopeGuard([&] {
        QFile::remove(victimPath);
        QCoreApplication::setApplicationName(appName);
    });
    // As after any earlier auto-save: a path through "stalefiles/.." needs it to exist.
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("stalefiles"))));
    writeStaleFile(QFileInfo(victimPath).absolutePath(), QFileInfo(victimPath).fileName());
    const QDir victimDir = QFileInfo(victimPath).absoluteDir();
    // Taken after the victim was written, so that any file created beside it later shows up as a
    // difference.
    const QStringList before = victimDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QRegularExpression warning(
            QStringLiteral("^Refusing application name for auto-save files: "));

    // Expects one message and fails the test if it does not come, so it is repeated before each
    // call that has to warn.
    QTest::ignoreMessage(QtWarningMsg, warning);
    QVERIFY(own(VAutoSaveFile::allStaleFiles(app)).empty());
    QTest::ignoreMessage(QtWarningMsg, warning);
    QVERIFY(own(
            VAutoSaveFile::staleFiles(QUrl::fromLocalFile(QStringLiteral("/x/victim.txt")), app))
                    .empty());

    // Nor does open() write there when the application itself carries such a name.
    QCoreApplication::setApplicationName(app);
    // From here on no name is passed, so the one set on the application has to go through the same
    // check.
    QTest::ignoreMessage(QtWarningMsg, warning);
    QVERIFY(own(VAutoSaveFile::allStaleFiles()).empty());
    VAutoSaveFile file(QUrl(QStringLiteral("file:///home/u/report.txt")));
    QTest::ignoreMessage(QtWarningMsg, warning);
    QVERIFY(!file.open(QIODevice::WriteOnly));
    QVERIFY(!file.isOpen());
    QCOMPARE(victimDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(QFile::exists(victimPath));
}

// Follows one object from its first open() through close(), reopening and a new URL to its
// destruction, checking at each stage which files exist.
void tst_VAutoSaveFile::lifecycle()
{
    VAutoSaveFile none;
    QVERIFY(!none.open(QIODevice::WriteOnly));
    QVERIFY(none.fileName().isEmpty());

    const QUrl url(QStringLiteral("file:///home/u/report.txt"));
    auto file = std::make_unique<VAutoSaveFile>(url);
    QCOMPARE(file->managedFile(), url);
    QVERIFY(file->open(QIODevice::WriteOnly));
    const QString first = file->fileName();
    file->write("work");
    QVERIFY(!file->open(QIODevice::ReadOnly)); // already open
    // The refused call must not have changed the mode of the file that was already open.
    QVERIFY(file->isWritable());

    file->close();
    QVERIFY(file->open(QIODevice::ReadOnly)); // the same file again, lock still held
    QCOMPARE(file->fileName(), first);
    QCOMPARE(file->readAll(), QByteArray("work"));

    // Lock files are never returned as stale files.
    QCOMPARE(fileNames(own(VAutoSaveFile::allStaleFiles())), QStringList { first });

    const QUrl other(QStringLiteral("file:///home/u/other.txt"));
    // Giving the object another URL drops the old file together with its lock. The next open()
    // then creates a file under a new name.
    file->setManagedFile(other);
    QVERIFY(!QFile::exists(first));
    QVERIFY(!QFile::exists(first + QStringLiteral(".lock")));
    QVERIFY(file->open(QIODevice::WriteOnly));
    const QString second = file->fileName();
    QVERIFY(second.contains(QStringLiteral("other.txt")));

    file.reset();
    QVERIFY(!QFile::exists(second));
    QVERIFY(!QFile::exists(second + QStringLiteral(".lock")));
    QVERIFY(QDir(staleDir(m_home.path())).isEmpty());
}

void tst_VAutoSaveFile::openFailureSaysWhy_data()
{
    QTest::addColumn<QUrl>("managed");
    QTest::addColumn<QString>("app");
    // A regular file where the stale-file directory would go.
    QTest::addColumn<bool>("blockDirectory");
    // A part of the reason, where it names something.
    QTest::addColumn<QString>("mentions");

    const QUrl report(QStringLiteral("file:///home/u/report.txt"));
    QTest::newRow("no managed file") << QUrl() << appName << false << QString();
    QTest::newRow("application name") << report << ".." << false << QString();
    QTest::newRow("directory cannot be made")
            << report << appName << true << staleDir(m_home.path());
}

void tst_VAutoSaveFile::openFailureSaysWhy()
{
    QFETCH(QUrl, managed);
    QFETCH(QString, app);
    QFETCH(bool, blockDirectory);
    QFETCH(QString, mentions);

    const QString blocker = m_home.filePath(QStringLiteral("stalefiles"));
    const auto cleanup = qScopeGuard([&] {
        QFile::remove(blocker);
        QCoreApplication::setApplicationName(appName);
    });
    if (blockDirectory)
        writeStaleFile(m_home.path(), QStringLiteral("stalefiles"));
    QCoreApplication::setApplicationName(app);

    VAutoSaveFile file(managed);
    const QString untouched = file.errorString();
    if (app != appName)
        QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(QStringLiteral("^Refusing application name for auto-save")));
    QVERIFY(!file.open(QIODevice::WriteOnly));
    QVERIFY(!file.isOpen());
    QVERIFY2(file.errorString() != untouched, qPrintable(file.errorString()));
    QVERIFY2(file.errorString().contains(mentions), qPrintable(file.errorString()));
}

void tst_VAutoSaveFile::secondOpenInProcessKeepsData()
{
    const QUrl url(QStringLiteral("file:///home/u/report.txt"));
    VAutoSaveFile owner(url);
    QVERIFY(owner.open(QIODevice::WriteOnly));
    owner.write("owner data");
    owner.flush();

    {
        const Files found = own(VAutoSaveFile::staleFiles(url));
        QCOMPARE(found.size(), size_t(1));
        QTest::ignoreMessage(QtWarningMsg,
                qPrintable(QStringLiteral("Could not lock file: \"%1\"").arg(owner.fileName())));
        QVERIFY(!found.front()->open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(!found.front()->isOpen());
        QCOMPARE(found.front()->errorString(),
                QStringLiteral("locked by process %1").arg(QCoreApplication::applicationPid()));
    }
    // Neither truncated by the attempt nor removed when the other object went away.
    QCOMPARE(readAll(owner.fileName()), QByteArray("owner data"));
    QVERIFY(QFile::exists(owner.fileName() + QStringLiteral(".lock")));
}

// The lock is per auto-save file: two objects for one document each get a file of their own.
void tst_VAutoSaveFile::lockIsPerAutoSaveFile()
{
    const QUrl url(QStringLiteral("file:///home/u/shared.txt"));
    VAutoSaveFile first(url);
    VAutoSaveFile second(url);
    QVERIFY(first.open(QIODevice::WriteOnly));
    QVERIFY(second.open(QIODevice::WriteOnly));
    QVERIFY(first.fileName() != second.fileName());
    const Files found = own(VAutoSaveFile::staleFiles(url));
    QStringList expected { first.fileName(), second.fileName() };
    expected.sort();
    QStringList names = fileNames(found);
    names.sort();
    QCOMPARE(names, expected);
}

void tst_VAutoSaveFile::crossProcessLockAndCrash()
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/home/u/my report ü.txt"));
    QProcess helper;
    helper.start(QStringLiteral(HELPER_PATH), { url.toString() });
    const auto killer = qScopeGuard([&] {
        helper.kill();
        helper.waitForFinished();
    });
    QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));
    QVERIFY(helper.waitForReadyRead(30000));
    const QString path = QString::fromLocal8Bit(helper.readLine()).trimmed();
    QVERIFY(QFile::exists(path));

    {
        const Files found = own(VAutoSaveFile::staleFiles(url));
        QCOMPARE(fileNames(found), QStringList { path });
        QTest::ignoreMessage(
                QtWarningMsg, qPrintable(QStringLiteral("Could not lock file: \"%1\"").arg(path)));
        QVERIFY(!found.front()->open(QIODevice::WriteOnly));
        QCOMPARE(found.front()->errorString(),
                QStringLiteral("locked by process %1").arg(helper.processId()));
    }
    QCOMPARE(readAll(path), QByteArray("helper data"));

    // SIGKILL: no destructor runs, the file and its lock stay behind.
    helper.kill();
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFile::exists(path));
    QVERIFY(QFile::exists(path + QStringLiteral(".lock")));

    const Files found = own(VAutoSaveFile::staleFiles(url));
    QCOMPARE(fileNames(found), QStringList { path });
    VAutoSaveFile *recovered = found.front().get();
    QCOMPARE(recovered->managedFile(), url);
    QVERIFY(recovered->open(QIODevice::ReadOnly)); // the dead owner's lock is stale
    QCOMPARE(recovered->readAll(), QByteArray("helper data"));
    recovered->releaseLock();
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

void tst_VAutoSaveFile::normalExitLeavesNothing()
{
    QProcess helper;
    helper.start(QStringLiteral(HELPER_PATH), { QStringLiteral("file:///home/u/report.txt") });
    QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));
    QVERIFY(helper.waitForReadyRead(30000));
    const QString path = QString::fromLocal8Bit(helper.readLine()).trimmed();
    QVERIFY(QFile::exists(path));
    helper.write("quit\n");
    // The line or the end of input lets the helper's fgets() return. Its main() then ends and
    // destroys the auto-save object, which removes the files.
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    // The helper returns 1 if it could not open the file and 2 for a wrong number of arguments.
    QCOMPARE(helper.exitCode(), 0);
    QVERIFY(!QFile::exists(path));
    QVERIFY(own(VAutoSaveFile::allStaleFiles()).empty());
}

QTEST_GUILESS_MAIN(tst_VAutoSaveFile)
#include "tst_vautosavefile.moc"
