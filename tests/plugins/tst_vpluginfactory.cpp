// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testeffect.h"

#include <VPluginFactory>
#include <VPluginMetaData>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qpluginloader.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtimer.h>
#include <QtTest/qtest.h>

// Tests how a factory chooses and creates plugin classes, and how factories are loaded from
// libraries and static plugins. Small classes with different bases and constructors are registered
// with a test factory and requested by name or by type. The loading tests hand records to
// loadFactory() and instantiatePlugin() and compare the object, the reason, the messages and the
// warnings. Each expected warning is announced with ignoreMessage() before the call that prints
// it, and an announced warning that does not come fails the test. The static plugins registered in
// initTestCase() serve the last test.
class Iface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

// Keeps the id and the arguments it was created with, so the tests can see what the factory handed
// over.
class ImplA : public Iface
{
    Q_OBJECT
public:
    ImplA(QObject *parent, const VPluginMetaData &md, const QVariantList &args)
        : Iface(parent),
          id(md.pluginId()),
          args(args)
    {
    }
    QString id;
    QVariantList args;
};

class ImplB : public Iface
{
    Q_OBJECT
public:
    // Takes the parent alone, while ImplA also takes the record and the arguments;
    // registerPlugin() has to accept both forms.
    explicit ImplB(QObject *parent) : Iface(parent) { }
};

// Shares no base but QObject with the Iface classes, and has a third form of constructor that
// takes arguments but no record.
class Unrelated : public QObject
{
    Q_OBJECT
public:
    Unrelated(QObject *parent, const QVariantList &) : QObject(parent) { }
};

// The using declaration makes registerPlugin() public, so tests can fill a factory from outside.
// The class name also appears in the warnings that sharedWarning() builds.
class TestFactory : public VPluginFactory
{
    Q_OBJECT
public:
    using VPluginFactory::registerPlugin;
};

// Static plugins: a factory registering ImplA, and a root object that is no factory.
class StaticFactory : public VPluginFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "vorn.VPluginFactory" FILE "staticplugin.json")
    Q_INTERFACES(VPluginFactory)
public:
    // Registering in the constructor makes ImplA available as soon as the root object exists.
    StaticFactory() { registerPlugin<ImplA>(); }
};

// Its metadata states the same interface id as a real factory, so only the type of the root object
// gives it away.
class StaticPlain : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "vorn.VPluginFactory" FILE "staticother.json")
};

// Declared here because the definitions generated by moc follow only with the include at the end.
const QStaticPlugin qt_static_plugin_StaticFactory();
const QStaticPlugin qt_static_plugin_StaticPlain();

namespace {

// Used for static registrations only; no test creates it on disk.
const QString sdir = QStringLiteral("tessel_test/static");

// A built test plugin: an example, or one of the odd ones in the sibling testonly directory.
QString built(const char *name)
{
    const QString dir = qEnvironmentVariable("TESSEL_TEST_PLUGIN_DIR");
    const QString file = QLatin1Char('/') + QLatin1String(name) + QLatin1String(".so");
    return QFile::exists(dir + file) ? dir + file
                                     : QDir::cleanPath(dir + QLatin1String("/../testonly") + file);
}

// Builds the text expected when two registered classes share the given base. The factory name is
// fixed, so it fits only registrations made on a TestFactory.
QByteArray sharedWarning(const char *base)
{
    return QByteArray("Two plugins with the same interface (") + base
            + ") were registered in the VPluginFactory TestFactory. This might be due to a missing "
              "Q_OBJECT macro in one of the registered classes";
}

} // namespace

class tst_VPluginFactory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Stops early when TESSEL_TEST_PLUGIN_DIR is unset or the plugins are not built; the
        // library tests could not work then.
        QVERIFY(QFile::exists(built("goodplugin")));
        vRegisterStaticPluginFunction(
                QStringLiteral("factory"), sdir, qt_static_plugin_StaticFactory());
        vRegisterStaticPluginFunction(
                QStringLiteral("plain"), sdir, qt_static_plugin_StaticPlain());
        // A copy of the real static plugin whose root function is replaced by one that returns
        // nullptr. The metadata stays as it was, so the record can be found, but loading it yields
        // no root object.
        QStaticPlugin none = qt_static_plugin_StaticFactory();
        none.instance = []() -> QObject * { return nullptr; };
        vRegisterStaticPluginFunction(QStringLiteral("none"), sdir, none);
    }

    void createPicksFirstMatchingClass()
    {
        TestFactory f;
        // The registrations below print this warning twice, and each announcement covers one
        // message.
        QTest::ignoreMessage(QtWarningMsg, sharedWarning("Iface").constData());
        QTest::ignoreMessage(QtWarningMsg, sharedWarning("Iface").constData());
        f.registerPlugin<ImplA>();
        f.registerPlugin<ImplB>();

        // No parent is passed, so the test owns the created object. Both classes inherit Iface,
        // and the one registered first is chosen.
        std::unique_ptr<QObject> byInterface(f.create("Iface", nullptr, nullptr, {}));
        QVERIFY(qobject_cast<ImplA *>(byInterface.get()));
        // The exact class name reaches ImplB, although ImplA comes first for their common base.
        std::unique_ptr<QObject> byClass(f.create("ImplB", nullptr, nullptr, {}));
        QVERIFY(qobject_cast<ImplB *>(byClass.get()));
        // QObject is a base of both classes, so the order of registration decides again.
        std::unique_ptr<QObject> byRoot(f.create("QObject", nullptr, nullptr, {}));
        QVERIFY(qobject_cast<ImplA *>(byRoot.get()));
        // Neither an unknown name nor a type that no registered class inherits is an error here;
        // the result is simply null.
        QVERIFY(!f.create("Nothing", nullptr, nullptr, {}));
        QVERIFY(!f.create<QTimer>());
    }

    void unrelatedClassesShareQObject()
    {
        TestFactory f;
        f.registerPlugin<Iface>();
        // The warning names the closest common base: Iface for the two classes in the test above,
        // QObject for these two.
        QTest::ignoreMessage(QtWarningMsg, sharedWarning("QObject").constData());
        QTest::ignoreMessage(QtWarningMsg, sharedWarning("QObject").constData());
        f.registerPlugin<Unrelated>();
        // The warning does not stop the registration; the class can still be created by its own
        // type.
        std::unique_ptr<Unrelated> u(f.create<Unrelated>());
        QVERIFY(u);
    }

    void createPassesMetaDataAndArgs()
    {
        TestFactory f;
        f.registerPlugin<ImplA>();
        QObject parent;
        // The record has to be set before create() is called, because ImplA copies the id in its
        // constructor.
        f.setMetaData(VPluginMetaData(
                QJsonObject { { "VPlugin", QJsonObject { { "Id", "meta" } } } }, QString()));
        // The parent deletes this object at the end of the test, so a raw pointer is enough.
        auto *a = f.create<ImplA>(&parent, { 1, QStringLiteral("two") });
        QVERIFY(a);
        QCOMPARE(a->parent(), &parent);
        QCOMPARE(a->id, QStringLiteral("meta"));
        QCOMPARE(a->args, (QVariantList { 1, QStringLiteral("two") }));
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("message");
        // An empty path makes the test body use a default record. The expected message ends in a
        // space because no file name follows it.
        QTest::newRow("default record")
                << QString() << int(VPluginFactory::PluginUnavailable) << "Could not find plugin ";
        QTest::newRow("missing file")
                << "/nonexistent/tessel/x.so" << int(VPluginFactory::PluginUnavailable)
                << "Could not find plugin /nonexistent/tessel/x.so";
        QTest::newRow("relative missing")
                << "no/such/plugin" << int(VPluginFactory::PluginUnavailable)
                << "Could not find plugin no/such/plugin";
    }

    void loadFailures()
    {
        QFETCH(QString, path);
        QFETCH(int, reason);
        QFETCH(QString, message);
        const VPluginMetaData md = path.isEmpty() ? VPluginMetaData() : VPluginMetaData(path);
        // The printed warning wraps the text in quotation marks, while the message in the result
        // has none.
        QTest::ignoreMessage(
                QtWarningMsg, qPrintable(QLatin1Char('"') + message + QLatin1Char('"')));
        const VPluginFactory::LoadResult r = VPluginFactory::loadFactory(md);
        QVERIFY(!r.object);
        QCOMPARE(int(r.reason), reason);
        QCOMPARE(r.message, message);
        QCOMPARE(r.translatedMessage, message);
    }

    void unloadableLibrary()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("garbage.so"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a library");
        // Closing writes the buffered text to disk before the loader looks at the file.
        f.close();
        // The record is made by hand because the file has no metadata to read. The file does
        // exist, so the failure comes from loading it and not from looking for it.
        const VPluginMetaData md(
                QJsonObject { { "VPlugin", QJsonObject { { "Name", "g" } } } }, path);
        // What follows the path is the loader's own explanation, so the pattern only requires that
        // there is some text. The path is escaped because characters such as dots have a meaning
        // in a regular expression.
        QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(QStringLiteral("^\"Could not load plugin from %1: .+\"$")
                                           .arg(QRegularExpression::escape(path))));
        const VPluginFactory::LoadResult r = VPluginFactory::loadFactory(md);
        QVERIFY(!r.object);
        QCOMPARE(r.reason, VPluginFactory::PluginUnavailable);
        QVERIFY2(r.message.startsWith(QStringLiteral("Could not load plugin from %1: ").arg(path)),
                qPrintable(r.message));
        QVERIFY(r.message.size() > path.size() + 28);
    }

    void rootObjectIsNotAFactory()
    {
        const VPluginMetaData md(built("plainplugin"));
        QVERIFY(md.isValid());
        // Qt keeps one root object per library, so this is the same object loadFactory() will get.
        // The library stays loaded after the temporary loader is gone, and the QPointer turns null
        // once the object is deleted.
        QPointer<QObject> root = QPluginLoader(md.fileName()).instance();
        QVERIFY(root);
        QTest::ignoreMessage(QtWarningMsg, "Expected a VPluginFactory, got a PlainRoot");
        const VPluginFactory::LoadResult r = VPluginFactory::loadFactory(md);
        QVERIFY(!r.object);
        QCOMPARE(r.reason, VPluginFactory::NotAFactory);
        // For a root object of the wrong type only the translated message is filled in, unlike the
        // failures above, where both hold the same text.
        QVERIFY(r.message.isEmpty());
        QCOMPARE(r.translatedMessage,
                QStringLiteral("The library %1 does not offer a VPluginFactory.")
                        .arg(md.fileName()));
        QVERIFY(!root); // deleted
    }

    void loadsLibraryFactory()
    {
        const VPluginMetaData md(built("goodplugin"));
        const VPluginFactory::LoadResult r = VPluginFactory::loadFactory(md);
        QVERIFY(r.object);
        QCOMPARE(r.reason, VPluginFactory::NoError);
        QVERIFY(r.message.isEmpty() && r.translatedMessage.isEmpty());
        QCOMPARE(r.object->metaData(), md);
        QCOMPARE(r.object->metaObject()->className(), "GoodFactory");

        // The test owns the effect but not the factory, which is the library's root object and is
        // requested again below.
        std::unique_ptr<TestEffect> effect(r.object->create<TestEffect>());
        QVERIFY(effect);
        QCOMPARE(effect->metaObject()->className(), "Blur");
        // The id equals the library's base name, and it travels from the record through the
        // factory to the effect.
        QCOMPARE(effect->createdWithId, QStringLiteral("goodplugin"));

        // Same library, another record: the same factory, now holding the new record.
        const VPluginMetaData other(
                QJsonObject { { "VPlugin", QJsonObject { { "Id", "other" } } } }, md.fileName());
        const VPluginFactory::LoadResult again = VPluginFactory::loadFactory(other);
        QCOMPARE(again.object, r.object);
        std::unique_ptr<QObject> blur(again.object->create("Blur", nullptr, nullptr, {}));
        QCOMPARE(qobject_cast<TestEffect *>(blur.get())->createdWithId, QStringLiteral("other"));
    }

    void instantiatePlugin()
    {
        const VPluginMetaData md(built("goodplugin"));
        QObject parent;
        const auto ok = VPluginFactory::instantiatePlugin<TestEffect>(md, &parent, { 42 });
        QVERIFY(ok);
        QCOMPARE(ok.reason, VPluginFactory::NoError);
        // The new object belongs to the parent, so the test does not delete it.
        QCOMPARE(ok.plugin->parent(), &parent);
        QCOMPARE(ok.plugin->createdWithArgs, QVariantList { 42 });

        const QByteArray quoted = '"' + md.fileName().toUtf8() + '"';
        // The library loads and its factory is fine, but Blur, its only registered class, is no
        // QTimer. The result is therefore InstantiationFailed and not one of the loading errors.
        QTest::ignoreMessage(
                QtWarningMsg, "VPluginFactory could not create a QTimer instance from " + quoted);
        const auto noTimer = VPluginFactory::instantiatePlugin<QTimer>(md);
        QVERIFY(!noTimer.plugin);
        QCOMPARE(noTimer.reason, VPluginFactory::InstantiationFailed);
        QCOMPARE(noTimer.message,
                QStringLiteral("The plugin %1 could not create a QTimer object.")
                        .arg(md.fileName()));
        QCOMPARE(noTimer.translatedMessage, noTimer.message);

        const VPluginMetaData missing(QStringLiteral("/nonexistent/tessel/y.so"));
        // One failed call prints two warnings, first the reason why loading failed and then that
        // the plugin could not be loaded. The result keeps the text of the first.
        QTest::ignoreMessage(QtWarningMsg, "\"Could not find plugin /nonexistent/tessel/y.so\"");
        QTest::ignoreMessage(QtWarningMsg, "VPluginFactory could not load the plugin \"\"");
        const auto none = VPluginFactory::instantiatePlugin<TestEffect>(missing);
        QVERIFY(!none);
        QCOMPARE(none.reason, VPluginFactory::PluginUnavailable);
        QCOMPARE(none.message, QStringLiteral("Could not find plugin /nonexistent/tessel/y.so"));
    }

    void staticPlugins_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QByteArray>("warning");
        QTest::newRow("factory") << "factory" << int(VPluginFactory::NoError) << QByteArray();
        QTest::newRow("not a factory")
                << "plain" << int(VPluginFactory::NotAFactory)
                << QByteArray("Expected a VPluginFactory, got a StaticPlain");
        // Without a root object there is no class to name, so no warning is expected, but the
        // reason is the same as for an object of the wrong type.
        QTest::newRow("no root object")
                << "none" << int(VPluginFactory::NotAFactory) << QByteArray();
    }

    void staticPlugins()
    {
        QFETCH(QString, id);
        QFETCH(int, reason);
        QFETCH(QByteArray, warning);
        const VPluginMetaData md = VPluginMetaData::findPluginById(sdir, id);
        // The lookup has to succeed in all rows, even for the plugins that can't be loaded as
        // factories.
        QVERIFY(md.isStaticPlugin());
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, warning.constData());
        const VPluginFactory::LoadResult r = VPluginFactory::loadFactory(md);
        QCOMPARE(int(r.reason), reason);
        QVERIFY(r.message.isEmpty());
        if (reason == VPluginFactory::NoError) {
            QCOMPARE(r.object->metaObject()->className(), "StaticFactory");
            std::unique_ptr<ImplA> a(r.object->create<ImplA>());
            QVERIFY(a);
            // The id is the one given at registration, "factory", and not the class name.
            QCOMPARE(a->id, id);
        } else {
            QVERIFY(!r.object);
            // The name in the message is the static plugin's made-up file name, such as
            // tessel_test/static/plain.
            QCOMPARE(r.translatedMessage,
                    QStringLiteral("The library %1/%2 does not offer a VPluginFactory.")
                            .arg(sdir, id));
        }
    }
};

QTEST_GUILESS_MAIN(tst_VPluginFactory)
#include "tst_vpluginfactory.moc"
