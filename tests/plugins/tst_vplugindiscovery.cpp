// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testeffect.h"

#include <VPluginFactory>
#include <VPluginMetaData>

#include "private/vpluginmetadata_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Tests how plugin records are found: by listing a directory, by id, through the cache, among
// static registrations and from several threads at once. initTestCase() fills two library paths in
// a temporary directory with copies of built plugins and registers static plugins under the same
// relative directory. Later tests read that setup or add directories and registrations of their
// own. Ids collide on purpose, and the display name then tells which source a record came from.
// Registrations and cached records outlive the test that made them, so the order of the tests and
// the choice of directory names matter.
class StaticA : public VPluginFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "vorn.VPluginFactory" FILE "staticplugin.json")
    Q_INTERFACES(VPluginFactory)
};

// Differs from the class above only in its JSON file, so a record's name shows which of the two
// was registered: "Static effects" there, "Other static effects" here.
class StaticB : public VPluginFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "vorn.VPluginFactory" FILE "staticother.json")
    Q_INTERFACES(VPluginFactory)
};

// The definitions are generated by moc and arrive with the .moc file included at the end, so the
// functions must be declared before the tests that call them.
const QStaticPlugin qt_static_plugin_StaticA();
const QStaticPlugin qt_static_plugin_StaticB();

namespace {

// Relative to each library path. The static plugins are registered under the same string, so one
// listing meets both kinds.
const QString fx = QStringLiteral("tessel_test/fx");

// A built test plugin: an example, or one of the odd ones in the sibling testonly directory.
QString built(const char *name)
{
    // With the variable set to /b/examples, a name not found there gives /b/testonly/name.so. That
    // second path is returned without a check that it exists; a missing file shows up when the
    // caller copies it.
    const QString dir = qEnvironmentVariable("TESSEL_TEST_PLUGIN_DIR");
    const QString file = QLatin1Char('/') + QLatin1String(name) + QLatin1String(".so");
    return QFile::exists(dir + file) ? dir + file
                                     : QDir::cleanPath(dir + QLatin1String("/../testonly") + file);
}

QStringList ids(const QList<VPluginMetaData> &list)
{
    QStringList result;
    for (const VPluginMetaData &md : list)
        result << md.pluginId();
    return result;
}

// The result points into the list, so it is valid only while the list lives unchanged. The
// isStatic argument is needed because "good" exists both as a file and as a static plugin. Returns
// nullptr when nothing matches, so callers verify the pointer before using it.
const VPluginMetaData *byId(const QList<VPluginMetaData> &list, const QString &id, bool isStatic)
{
    for (const VPluginMetaData &md : list) {
        if (md.pluginId() == id && md.isStaticPlugin() == isStatic)
            return &md;
    }
    return nullptr;
}

} // namespace

class tst_VPluginDiscovery : public QObject
{
    Q_OBJECT

private:
    // The directory is removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // The two library paths in search order. A file in the first one hides a file of the same id
    // in the second.
    QString m_p1, m_p2;

    // Copies a built plugin to libPath/directory/fileName and creates the directories on the way.
    // The new file name decides the id in these tests, so one library can stand for several
    // plugins. Returns false when the copy fails.
    bool place(const char *builtName, const QString &libPath, const QString &directory,
            const QString &fileName)
    {
        const QString dir = libPath + QLatin1Char('/') + directory;
        QDir().mkpath(dir);
        const QString target = dir + QLatin1Char('/') + fileName;
        // QFile::copy() refuses to overwrite, so an existing target has to go first. The cache
        // test depends on this when it puts another plugin under the same name.
        QFile::remove(target);
        return QFile::copy(built(builtName), target);
    }

    static bool writeFile(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
        // The tests compare reported file names with strings built from these paths, so symbolic
        // links in the temporary path are resolved up front; otherwise two spellings of one
        // directory could fail to match.
        m_p1 = QDir(m_dir.path()).canonicalPath() + QLatin1String("/p1");
        m_p2 = QDir(m_dir.path()).canonicalPath() + QLatin1String("/p2");
        // The same library under two names yields two records, "good" and "dup", because
        // duplicates are judged by id and not by content.
        QVERIFY(place("goodplugin", m_p1, fx, QStringLiteral("good.so")));
        QVERIFY(place("goodplugin", m_p1, fx, QStringLiteral("dup.so")));
        QVERIFY(place("plainplugin", m_p1, fx, QStringLiteral("plain.so")));
        QVERIFY(place("emptyplugin", m_p1, fx, QStringLiteral("empty.so")));
        // The same garbage goes into a .so and a .txt file, so only the suffix can explain why
        // they are treated differently later.
        QVERIFY(writeFile(m_p1 + QLatin1Char('/') + fx + QLatin1String("/broken.so"), "garbage"));
        QVERIFY(writeFile(m_p1 + QLatin1Char('/') + fx + QLatin1String("/notes.txt"), "garbage"));
        // The same file name as in the first path but a different plugin: the name "Plain root"
        // instead of "Good effects" reveals which of the two was taken.
        QVERIFY(place("plainplugin", m_p2, fx, QStringLiteral("good.so")));
        QVERIFY(place("goodplugin", m_p2, fx, QStringLiteral("extra.so")));
        // This replaces the whole list of library paths, so the default plugin directories of the
        // machine are no longer on it.
        QCoreApplication::setLibraryPaths({ m_p1, m_p2 });

        // Registered out of order so that the listing can show its sorting. Note the crossing: "b"
        // is StaticA, "a" is StaticB, and "good" shares its id with a library file.
        vRegisterStaticPluginFunction(QStringLiteral("b"), fx, qt_static_plugin_StaticA());
        vRegisterStaticPluginFunction(QStringLiteral("a"), fx, qt_static_plugin_StaticB());
        vRegisterStaticPluginFunction(QStringLiteral("good"), fx, qt_static_plugin_StaticA());
    }

    // listing() switches debug output on for the whole process; clearing the rules keeps that out
    // of the tests after it.
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void listing()
    {
        // The messages expected below are debug messages, which must be enabled to appear. A
        // message announced with ignoreMessage() that never comes fails the test, so the loop also
        // demands one message for each bad file.
        QLoggingCategory::setFilterRules(QStringLiteral("vx.tessel.debug=true"));
        for (const char *bad : { "/broken.so", "/empty.so" })
            QTest::ignoreMessage(QtDebugMsg,
                    qPrintable(QLatin1Char('"') + m_p1 + QLatin1Char('/') + fx + QLatin1String(bad)
                            + QLatin1String("\" does not contain valid JSON "
                                            "metadata")));
        const QList<VPluginMetaData> list = VPluginMetaData::findPlugins(fx);

        // Static plugins first, by id; then one record per id from the files.
        QCOMPARE(ids(list).mid(0, 3), (QStringList { "a", "b", "good" }));
        // The order among file records is not part of what is tested, so they are sorted before
        // the comparison. "good" appears once although both paths have a good.so.
        QStringList fileIds = ids(list).mid(3);
        fileIds.sort();
        QCOMPARE(fileIds, (QStringList { "dup", "extra", "good", "plain" }));

        const VPluginMetaData *staticB = byId(list, QStringLiteral("b"), true);
        QVERIFY(staticB);
        // A static plugin has no library file; its file name is put together from the directory
        // and the id, here tessel_test/fx/b.
        QCOMPARE(staticB->fileName(), fx + QLatin1String("/b"));
        QCOMPARE(staticB->name(), QStringLiteral("Static effects"));

        const VPluginMetaData *good = byId(list, QStringLiteral("good"), false);
        QVERIFY(good);
        // Both library paths hold a good.so, and the one from the first path wins.
        QCOMPARE(good->fileName(), m_p1 + QLatin1Char('/') + fx + QLatin1String("/good.so"));
        QCOMPARE(good->name(), QStringLiteral("Good effects"));
    }

    void filterDoesNotHideLaterDuplicates()
    {
        const QString p1 = m_p1;
        // The filter turns down everything from the first path, including its good.so. If an id
        // counted as taken before the filter had accepted its record, the good.so of the second
        // path would be dropped as a duplicate and the list would lack "good".
        const QList<VPluginMetaData> list = VPluginMetaData::findPlugins(
                fx, [p1](const VPluginMetaData &md) { return !md.fileName().startsWith(p1); });
        // The file names of static records start with tessel_test/fx and not with the first
        // library path, so the filter lets them through.
        QCOMPARE(ids(list).mid(0, 3), (QStringList { "a", "b", "good" }));
        QStringList fileIds = ids(list).mid(3);
        fileIds.sort();
        QCOMPARE(fileIds, (QStringList { "extra", "good" }));
        const VPluginMetaData *good = byId(list, QStringLiteral("good"), false);
        QVERIFY(good);
        // This name belongs to the copy in the second path, which proves that the rejected record
        // did not block it.
        QCOMPARE(good->name(), QStringLiteral("Plain root"));
    }

    void allowEmptyMetaData()
    {
        const QList<VPluginMetaData> list =
                VPluginMetaData::findPlugins(fx, {}, VPluginMetaData::AllowEmptyMetaData);
        QVERIFY(byId(list, QStringLiteral("empty"), false));
        // Any file the loader finds counts then, even one without Qt plugin metadata.
        QVERIFY(byId(list, QStringLiteral("broken"), false));
        // The option drops the demand for metadata, not the one for a library's file name.
        QVERIFY(!byId(list, QStringLiteral("notes"), false));
    }

    // Registering the same directory and id again replaces the earlier plugin instead of adding a
    // second record. The id comes from the registration, the name from the JSON of the class
    // registered last.
    void staticRegistrationIsReplaced()
    {
        const QString dir = QStringLiteral("tessel_test/replaced");
        vRegisterStaticPluginFunction(QStringLiteral("x"), dir, qt_static_plugin_StaticA());
        vRegisterStaticPluginFunction(QStringLiteral("x"), dir, qt_static_plugin_StaticB());
        const QList<VPluginMetaData> list = VPluginMetaData::findPlugins(dir);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().name(), QStringLiteral("Other static effects"));
        QCOMPARE(list.first().pluginId(), QStringLiteral("x"));
    }

    void cacheRereadsRewrittenFile_data()
    {
        QTest::addColumn<qint64>("offsetMs");
        QTest::newRow("newer time stamp") << qint64(60000);
        // A restored backup or a package upgrade brings an older time stamp than the first read.
        QTest::newRow("older time stamp") << qint64(-3600000);
    }

    void cacheRereadsRewrittenFile()
    {
        QFETCH(qint64, offsetMs);
        // Each row works in its own directory, because the records cached by the first row are
        // still there when the second one starts.
        const QString dir =
                QStringLiteral("tessel_test/cached-%1").arg(offsetMs > 0 ? "newer" : "older");
        QVERIFY(place("goodplugin", m_p1, dir, QStringLiteral("cached.so")));
        const QString path = m_p1 + QLatin1Char('/') + dir + QLatin1String("/cached.so");

        QList<VPluginMetaData> list =
                VPluginMetaData::findPlugins(dir, {}, VPluginMetaData::CacheMetaData);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().name(), QStringLiteral("Good effects"));
        QCOMPARE(vPluginCacheEntry(dir).size(), 1);
        // Also serves as the base for the file time set below, one minute later or one hour
        // earlier depending on the row.
        const qint64 firstStamp = vPluginCacheTimestamp(vPluginCacheEntry(dir).first());
        QVERIFY(firstStamp > 0);

        // Unchanged file: the cached record is reused as it is.
        list = VPluginMetaData::findPlugins(dir, {}, VPluginMetaData::CacheMetaData);
        QCOMPARE(vPluginCacheTimestamp(vPluginCacheEntry(dir).first()), firstStamp);

        // Rewritten file: it is read again and its record replaced in place.
        QVERIFY(place("plainplugin", m_p1, dir, QStringLiteral("cached.so")));
        {
            // The time is set by hand, so the test need not wait for the clock to move on.
            // setFileTime() needs an open file, and the inner block closes it again before the
            // next listing.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::fromMSecsSinceEpoch(firstStamp + offsetMs),
                    QFileDevice::FileModificationTime));
        }
        list = VPluginMetaData::findPlugins(dir, {}, VPluginMetaData::CacheMetaData);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().name(), QStringLiteral("Plain root"));
        // One record, not two: the new one takes the place of the old one for the same file.
        QCOMPARE(vPluginCacheEntry(dir).size(), 1);
        QCOMPARE(vPluginCacheEntry(dir).first().name(), QStringLiteral("Plain root"));
        // This holds for the older time stamp too. The file's time then lies an hour before the
        // first stamp, yet the stamp of the record does not move back with it.
        QVERIFY(vPluginCacheTimestamp(vPluginCacheEntry(dir).first()) >= firstStamp);
    }

    void cacheHonoursEachCallsOptions_data()
    {
        QTest::addColumn<bool>("allowEmptyFirst");
        QTest::newRow("strict, then allow empty") << false;
        QTest::newRow("allow empty, then strict") << true;
    }

    // The cache must not hand a record read under one call's options to a call with others.
    void cacheHonoursEachCallsOptions()
    {
        QFETCH(bool, allowEmptyFirst);
        const QString dir = QStringLiteral("tessel_test/options-%1").arg(allowEmptyFirst);
        QVERIFY(place("goodplugin", m_p1, dir, QStringLiteral("good.so")));
        QVERIFY(place("emptyplugin", m_p1, dir, QStringLiteral("empty.so")));
        QVERIFY(writeFile(m_p1 + QLatin1Char('/') + dir + QLatin1String("/broken.so"), "x"));
        const VPluginMetaData::VPluginMetaDataOptions strict;
        const VPluginMetaData::VPluginMetaDataOptions allowEmpty =
                VPluginMetaData::AllowEmptyMetaData;
        const auto sortedIds = [&](VPluginMetaData::VPluginMetaDataOptions options) {
            QStringList l = ids(VPluginMetaData::findPlugins(dir, {}, options));
            l.sort();
            return l;
        };
        const QStringList strictIds = sortedIds(strict);
        const QStringList allowEmptyIds = sortedIds(allowEmpty);
        QCOMPARE(strictIds.size(), 1);
        QCOMPARE(allowEmptyIds.size(), 3);
        const auto order = allowEmptyFirst ? QList { allowEmpty, strict, allowEmpty }
                                           : QList { strict, allowEmpty, strict };
        for (const auto options : order) {
            QCOMPARE(sortedIds(options | VPluginMetaData::CacheMetaData),
                    options == strict ? strictIds : allowEmptyIds);
        }
    }

    void cacheDropsVanishedFiles()
    {
        const QString dir = QStringLiteral("tessel_test/vanishing");
        const QString base = m_p1 + QLatin1Char('/') + dir + QLatin1Char('/');
        QVERIFY(place("goodplugin", m_p1, dir, QStringLiteral("kept.so")));
        for (int round = 0; round < 20; ++round) {
            const QString name = QStringLiteral("round%1.so").arg(round);
            QVERIFY(place("plainplugin", m_p1, dir, name));
            QCOMPARE(VPluginMetaData::findPlugins(dir, {}, VPluginMetaData::CacheMetaData).size(),
                    2);
            QCOMPARE(vPluginCacheEntry(dir).size(), 2);
            QVERIFY(QFile::remove(base + name));
        }
        QCOMPARE(VPluginMetaData::findPlugins(dir, {}, VPluginMetaData::CacheMetaData).size(), 1);
        const QList<VPluginMetaData> cached = vPluginCacheEntry(dir);
        QCOMPARE(cached.size(), 1);
        QCOMPARE(cached.first().fileName(), base + QStringLiteral("kept.so"));
        // The kept file's record is reused, not read again.
        const qint64 stamp = vPluginCacheTimestamp(cached.first());
        VPluginMetaData::findPlugins(dir, {}, VPluginMetaData::CacheMetaData);
        QCOMPARE(vPluginCacheTimestamp(vPluginCacheEntry(dir).first()), stamp);
        QVERIFY(QFile::remove(base + QStringLiteral("kept.so")));
        QVERIFY(VPluginMetaData::findPlugins(dir, {}, VPluginMetaData::CacheMetaData).isEmpty());
        QVERIFY(vPluginCacheEntry(dir).isEmpty());
    }

    void listingWithoutCacheLeavesCacheEmpty()
    {
        const QString dir = QStringLiteral("tessel_test/uncached");
        QVERIFY(place("goodplugin", m_p1, dir, QStringLiteral("u.so")));
        QCOMPARE(VPluginMetaData::findPlugins(dir).size(), 1);
        // Without the cache option a listing still finds the plugin but must leave no record
        // behind.
        QVERIFY(vPluginCacheEntry(dir).isEmpty());
    }

    void findPluginById_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("isStatic");
        QTest::addColumn<QString>("name");
        QTest::newRow("library") << "dup" << true << false << "Good effects";
        // A lookup by id prefers the library, although a listing puts static plugins first. The
        // static "good" would give the name "Static effects".
        QTest::newRow("library before static") << "good" << true << false << "Good effects";
        QTest::newRow("static only") << "a" << true << true << "Other static effects";
        QTest::newRow("unknown") << "nothing" << false << false << "";
    }

    void findPluginById()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QFETCH(bool, isStatic);
        QFETCH(QString, name);
        const VPluginMetaData md = VPluginMetaData::findPluginById(fx, id);
        // All the properties are compared for the unknown id as well; only the id check below is
        // limited to valid records.
        QCOMPARE(md.isValid(), valid);
        QCOMPARE(md.isStaticPlugin(), isStatic);
        QCOMPARE(md.name(), name);
        if (valid)
            QCOMPARE(md.pluginId(), id);
    }

    void findPluginByIdRefusesPaths_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("parent") << "../fx/good";
        QTest::newRow("dots") << "..";
        QTest::newRow("slash") << "sub/good";
        QTest::newRow("absolute") << "/usr/lib/good";
        QTest::newRow("empty") << "";
    }

    // The static plugins added here stay registered in the shared directory. Qt Test runs test
    // functions in the order of their declaration, so this one has to come after the tests that
    // check the first three ids: ".." sorts before "a" and would push the expected ids back.
    void findPluginByIdRefusesPaths()
    {
        QFETCH(QString, id);
        // A static plugin under the same name must not slip through either.
        vRegisterStaticPluginFunction(id, fx, qt_static_plugin_StaticA());
        QTest::ignoreMessage(QtWarningMsg,
                qPrintable(QStringLiteral("Refusing the plugin id \"%1\" because it "
                                          "is empty or holds \"/\" or \"..\"")
                                   .arg(id)));
        QVERIFY(!VPluginMetaData::findPluginById(fx, id).isValid());
    }

    void androidLayout_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("prefix");
        // The prefix is "libplugins_", then the directory with each slash turned into an
        // underscore, then one more underscore. A trailing slash adds no second one.
        QTest::newRow("plain") << "app/effects"
                               << "libplugins_app_effects_";
        QTest::newRow("trailing slash") << "app/effects/"
                                        << "libplugins_app_effects_";
        QTest::newRow("one level") << "app"
                                   << "libplugins_app_";
        QTest::newRow("empty") << ""
                               << "libplugins_";
    }

    void androidLayout()
    {
        QFETCH(QString, directory);
        QFETCH(QString, prefix);
        QCOMPARE(vAndroidPluginPrefix(directory), prefix);
        // A file belongs to the directory when both the prefix and the .so suffix fit; the two
        // lines after this break one condition each.
        QVERIFY(vIsAndroidPluginFile(prefix + QLatin1String("blur.so"), directory));
        QVERIFY(!vIsAndroidPluginFile(prefix + QLatin1String("blur.txt"), directory));
        QVERIFY(!vIsAndroidPluginFile(QLatin1String("libother_blur.so"), directory));
    }

    void concurrentDiscovery_data()
    {
        QTest::addColumn<bool>("caching");
        QTest::addColumn<bool>("registering");
        QTest::newRow("cached listings") << true << false;
        QTest::newRow("cached listings while registering") << true << true;
        QTest::newRow("uncached listings while registering") << false << true;
    }

    // Each thread lists a shared directory of three plugins, and a directory of its own for each
    // round, which grows the process-wide cache while the others read it; with registering on
    // it also adds a static plugin to a directory of its own and lists it. Every listing has one
    // right answer, so a lost update or a torn read shows as a wrong count.
    void concurrentDiscovery()
    {
        QFETCH(bool, caching);
        QFETCH(bool, registering);
        static int run = 0;
        const QString tag = QString::number(++run);
        const QString shared = QStringLiteral("tessel_test/threads-") + tag;
        QVERIFY(place("goodplugin", m_p1, shared, QStringLiteral("good.so")));
        QVERIFY(place("goodplugin", m_p1, shared, QStringLiteral("dup.so")));
        QVERIFY(place("plainplugin", m_p2, shared, QStringLiteral("plain.so")));
        const VPluginMetaData::VPluginMetaDataOptions options = caching
                ? VPluginMetaData::CacheMetaData
                : VPluginMetaData::VPluginMetaDataOptions();
        const QStringList expected { QStringLiteral("dup"), QStringLiteral("good"),
            QStringLiteral("plain") };

        constexpr int threadCount = 8;
        constexpr int rounds = 60;
        std::atomic<int> wrong { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                const QString own = QStringLiteral("tessel_test/threads-%1-%2-").arg(tag).arg(t);
                for (int i = 0; i < rounds; ++i) {
                    QStringList found = ids(VPluginMetaData::findPlugins(shared, {}, options));
                    found.sort();
                    if (found != expected)
                        ++wrong;
                    if (!VPluginMetaData::findPlugins(own + QString::number(i), {}, options)
                                    .isEmpty())
                        ++wrong;
                    if (registering) {
                        vRegisterStaticPluginFunction(
                                QStringLiteral("s%1").arg(i), own, qt_static_plugin_StaticA());
                        if (VPluginMetaData::findPlugins(own, {}, options).size() != i + 1)
                            ++wrong;
                        if (!VPluginMetaData::findPluginById(own, QStringLiteral("s%1").arg(i))
                                        .isStaticPlugin())
                            ++wrong;
                    }
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
        if (caching)
            QCOMPARE(vPluginCacheEntry(shared).size(), 3); // each file read into one record
    }
};

QTEST_GUILESS_MAIN(tst_VPluginDiscovery)
#include "tst_vplugindiscovery.moc"
