// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VPluginMetaData>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qlocale.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

namespace {

// Base name "t" is the id that wrongTypesReadAsDefaults() expects once the stated Id is unusable,
// and the whole path is spliced into the expected warning texts, so changing the value means
// changing those expectations too.
const QString fileName = QStringLiteral("/x/t.json");

// Puts the value beside the "VPlugin" object, the level that value() reads. An Undefined value
// leaves K out altogether, because inserting Undefined into a QJsonObject removes the key; the
// "absent" rows rely on that.
VPluginMetaData withTopLevel(const QJsonValue &value)
{
    return VPluginMetaData(
            QJsonObject { { "K", value }, { "VPlugin", QJsonObject { { "Id", "t" } } } }, fileName);
}

// Puts the pair inside the "VPlugin" object, where the named accessors such as isHidden() and
// authors() look. No Id is stated unless the key is "Id", so the record takes its id from
// fileName.
VPluginMetaData withKey(const char *key, const QJsonValue &value)
{
    return VPluginMetaData(QJsonObject { { "VPlugin", QJsonObject { { key, value } } } }, fileName);
}

// Yields an empty string when the variable is unset. pluginFile() then builds a path such as
// "/goodplugin.so", and initTestCase() stops the run if that file does not exist.
QString pluginDir()
{
    return qEnvironmentVariable("TESSEL_TEST_PLUGIN_DIR");
}

// A built test plugin: an example, or one of the odd ones in the sibling testonly directory.
QString pluginFile(const char *name)
{
    // The leading slash belongs to the name part so that it can be appended both to the plugin
    // directory and to the sibling one.
    const QString file = QLatin1Char('/') + QLatin1String(name) + QLatin1String(".so");
    const QString example = pluginDir() + file;
    // With a plugin directory of "/b/examples", "statedid" resolves to "/b/testonly/statedid.so"
    // if the examples lack it. The fallback path is returned without checking that it exists.
    // Cleaning removes the "..", which matters because tests compare the path with fileName() and
    // with message texts.
    return QFile::exists(example)
            ? example
            : QDir::cleanPath(pluginDir() + QLatin1String("/../testonly") + file);
}

} // namespace

class tst_VPluginMetaData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. A failure here skips the rest, so a wrong plugin directory is
    // reported once, with the directory that was tried, rather than as many unrelated failures.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(pluginFile("goodplugin")), qPrintable(pluginDir()));
        QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
    }
    // Runs after each test function and each data row, also after a failed one. A failed QVERIFY
    // or QCOMPARE returns from the test at once, so resetting the locale and the logging rules at
    // the end of a test body would be skipped and the settings would leak into later tests.
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        QLoggingCategory::setFilterRules(QString());
    }

    // With no data behind the record, each value() overload must hand back the caller's default
    // unchanged.
    void defaultRecordIsEmpty()
    {
        const VPluginMetaData md;
        QVERIFY(!md.isValid());
        QVERIFY(!md.isStaticPlugin());
        QVERIFY(md.pluginId().isEmpty() && md.fileName().isEmpty() && md.name().isEmpty());
        QVERIFY(md.authors().isEmpty() && md.mimeTypes().isEmpty() && md.formFactors().isEmpty());
        QVERIFY(!md.isHidden());
        QVERIFY(!md.isEnabledByDefault());
        QCOMPARE(md.value(QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
        // A plain string literal must be treated as text. A const char pointer converts to bool
        // more readily than to QString, so without a suitable overload this call would pick the
        // bool version.
        QCOMPARE(md.value(QStringLiteral("K"), "literal"), QStringLiteral("literal"));
        QCOMPARE(md.value(QStringLiteral("K"), true), true);
        QCOMPARE(md.value(QStringLiteral("K"), 5), 5);
        QCOMPARE(md.value(QStringLiteral("K"), QStringList { "a" }), QStringList { "a" });
    }

    // Reads a well-formed record under a German locale. "Name[de]" wins over "Name" for de_DE,
    // while Description has no translation and falls back to the plain key.
    void standardKeys()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const QJsonObject root { { "Name", "Effect" }, { "Name[de]", "Effekt" },
            { "Description", "Blurs" }, { "Copyright", "(c) Ann" }, { "Category", "fx" },
            { "Icon", "blur" }, { "License", "GPL-2.0+" }, { "Version", "2.0" },
            { "Website", "https://x.example" }, { "BugReportUrl", "https://x.example/bugs" },
            { "MimeTypes", "text/plain" }, { "FormFactors", QJsonArray { "desktop", "tablet" } },
            { "Hidden", true } };
        // No Id is stated, so "/p/blur.json" supplies "blur". Extra sits outside "VPlugin" and is
        // reached through rawData(), which shows that the raw data is the whole root object and
        // not just the inner one.
        const VPluginMetaData md(QJsonObject { { "VPlugin", root }, { "Extra", 1 } },
                QStringLiteral("/p/blur.json"));
        QVERIFY(md.isValid());
        QCOMPARE(md.pluginId(), QStringLiteral("blur"));
        QCOMPARE(md.name(), QStringLiteral("Effekt"));
        QCOMPARE(md.description(), QStringLiteral("Blurs"));
        QCOMPARE(md.copyrightText(), QStringLiteral("(c) Ann"));
        QCOMPARE(md.category(), QStringLiteral("fx"));
        QCOMPARE(md.iconName(), QStringLiteral("blur"));
        QCOMPARE(md.license(), QStringLiteral("GPL-2.0+"));
        // license() returns the key as written, while licenseText() turns "GPL-2.0+" into the full
        // text, so a characteristic heading is looked for instead of comparing it all.
        QVERIFY(md.licenseText().contains(QLatin1String("GNU GENERAL PUBLIC LICENSE")));
        QCOMPARE(md.version(), QStringLiteral("2.0"));
        QCOMPARE(md.website(), QStringLiteral("https://x.example"));
        QCOMPARE(md.bugReportUrl(), QStringLiteral("https://x.example/bugs"));
        // A single string where a list is expected becomes a list with one entry.
        QCOMPARE(md.mimeTypes(), QStringList { QStringLiteral("text/plain") });
        QCOMPARE(md.formFactors(), (QStringList { "desktop", "tablet" }));
        QVERIFY(md.isHidden());
        QCOMPARE(md.rawData().value(QLatin1String("Extra")).toInt(), 1);
    }

    void wrongTypesReadAsDefaults()
    {
        // A hostile record: every key of the wrong type, nothing must crash or leak through.
        QJsonObject root;
        // Arrays stand in for the plain text keys, which must then read as empty strings and not
        // as joined elements such as "1,2". The value() function does join arrays, so the two ways
        // of reading differ.
        for (const char *key : { "Name", "Description", "Copyright", "Category", "Icon", "License",
                     "Version", "Website", "BugReportUrl" })
            root.insert(QLatin1String(key), QJsonArray { 1, 2 });
        root.insert(QLatin1String("Authors"), 17);
        root.insert(QLatin1String("MimeTypes"), QJsonObject { { "a", "b" } });
        // The text "true" does not count as true for Hidden; flags() shows that EnabledByDefault
        // does accept it.
        root.insert(QLatin1String("Hidden"), "true");
        // A numeric Id is not converted to "12"; it is passed over and the id comes from the file
        // name, giving "t".
        root.insert(QLatin1String("Id"), 12);
        const VPluginMetaData md(QJsonObject { { "VPlugin", root } }, fileName);
        QCOMPARE(md.pluginId(), QStringLiteral("t"));
        QVERIFY(md.name().isEmpty() && md.license().isEmpty() && md.website().isEmpty());
        QVERIFY(md.authors().isEmpty());
        QVERIFY(md.mimeTypes().isEmpty());
        QVERIFY(!md.isHidden());

        // Validity does not depend on "VPlugin" being an object here: the file name still yields
        // an id, and the accessors behave as if the inner object were empty.
        const VPluginMetaData notAnObject(QJsonObject { { "VPlugin", "text" } }, fileName);
        QVERIFY(notAnObject.isValid());
        QVERIFY(notAnObject.name().isEmpty());
    }

    // A translation that is not a string falls back to the untranslated text, in the plugin's
    // own fields and in its persons.
    void translatedNonStringFallsBack_data()
    {
        QTest::addColumn<QJsonObject>("texts");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number") << QJsonObject { { "Name", "x" }, { "Name[de]", 3 } } << "x";
        QTest::newRow("null") << QJsonObject { { "Name", "x" }, { "Name[de]", QJsonValue() } }
                              << "x";
        QTest::newRow("object") << QJsonObject { { "Name", "x" }, { "Name[de]", QJsonObject() } }
                                << "x";
        QTest::newRow("territory not a string")
                << QJsonObject { { "Name", "x" }, { "Name[de_DE]", true }, { "Name[de]", "de" } }
                << "de";
        QTest::newRow("string translation wins")
                << QJsonObject { { "Name", "x" }, { "Name[de]", "y" } } << "y";
        QTest::newRow("nothing is a string")
                << QJsonObject { { "Name", 1 }, { "Name[de]", QJsonValue() } } << "";
    }

    void translatedNonStringFallsBack()
    {
        QFETCH(QJsonObject, texts);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QJsonObject root = texts;
        root.insert(QStringLiteral("Authors"), QJsonArray { texts });
        const VPluginMetaData md(QJsonObject { { "VPlugin", root } }, fileName);
        QCOMPARE(md.name(), expected);
        if (!expected.isEmpty()) {
            QCOMPARE(md.authors().size(), 1);
            QCOMPARE(md.authors().first().name(), expected);
        }
    }

    // Pairs a stated id with a file name; the stated one wins unless it is empty or null.
    void idFromJsonObject_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty id, from file") << QJsonValue("") << "/x/bar.json"
                                             << "bar";
        QTest::newRow("stated id") << QJsonValue("baz") << "/x/bar.json"
                                   << "baz";
        // Just the last suffix is dropped, so "foo.bar.json" gives "foo.bar". QJsonValue() is null
        // rather than undefined, so in this row and the next the Id key exists with a null value.
        QTest::newRow("complete base name") << QJsonValue() << "/x/foo.bar.json"
                                            << "foo.bar";
        // Neither source gives an id, which makes this the one row whose record must be invalid.
        QTest::newRow("nothing") << QJsonValue() << ""
                                 << "";
    }

    void idFromJsonObject()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QJsonObject root { { "Name", "n" } };
        if (!id.isUndefined())
            root.insert(QLatin1String("Id"), id);
        const VPluginMetaData md(QJsonObject { { "VPlugin", root } }, file);
        QCOMPARE(md.pluginId(), expected);
        QCOMPARE(md.fileName(), file);
        // For these records validity follows from having an id: an empty expected id means
        // invalid, another one means valid.
        QCOMPARE(md.isValid(), !expected.isEmpty());
    }

    // An empty warning column means that the row registers no expected message. Arrays and bools
    // are converted with a warning, whereas a number gives the default.
    void stringValue_data()
    {
        QTest::addColumn<QJsonValue>("json");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("warning");
        QTest::newRow("string") << QJsonValue("s") << "s"
                                << "";
        // The elements are joined with a comma and no space, so ["a", "b"] reads as "a,b".
        QTest::newRow("array") << QJsonValue(QJsonArray { "a", "b" }) << "a,b"
                               << "to be a single string, but it is an array";
        QTest::newRow("bool") << QJsonValue(true) << "true"
                              << "to be a single string, but it is a bool";
        QTest::newRow("number") << QJsonValue(4) << "dflt"
                                << "";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "dflt"
                                << "";
    }

    void stringValue()
    {
        QFETCH(QJsonValue, json);
        QFETCH(QString, expected);
        QFETCH(QString, warning);
        // The warning column holds just the end of the sentence; the key and file name are added
        // here. The text must match the emitted message exactly.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                    qPrintable(QStringLiteral("Expected JSON property \"K\" in \"%1\" %2")
                                       .arg(fileName, warning)));
        QCOMPARE(withTopLevel(json).value(QStringLiteral("K"), QStringLiteral("dflt")), expected);
    }

    // In the first four rows the default is the opposite of the expected result, so a pass proves
    // that the stored value was used and not the default.
    void boolValue_data()
    {
        QTest::addColumn<QJsonValue>("json");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QJsonValue(true) << false << true;
        QTest::newRow("false") << QJsonValue(false) << true << false;
        QTest::newRow("string true") << QJsonValue("true") << false << true;
        // The comparison is case sensitive: "True" counts as false, even though the default is
        // true.
        QTest::newRow("string True") << QJsonValue("True") << true << false;
        // A number is not cast to bool, so 1 does not become true.
        QTest::newRow("number") << QJsonValue(1) << false << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true << true;
    }

    void boolValue()
    {
        QFETCH(QJsonValue, json);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        QCOMPARE(withTopLevel(json).value(QStringLiteral("K"), defaultValue), expected);
    }

    // The test passes 5 as the default, so an expected 5 means the value was rejected and an
    // expected 0 means a number was accepted but could not be represented.
    void intValue_data()
    {
        QTest::addColumn<QJsonValue>("json");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("warns");
        QTest::newRow("integer") << QJsonValue(7) << 7 << false;
        // 3.5 is a JSON number, so the default of 5 is not used; as it has no whole int value, the
        // result is 0. The same happens to 1e12, which exceeds the int range.
        QTest::newRow("fraction gives 0") << QJsonValue(3.5) << 0 << false;
        QTest::newRow("huge number gives 0") << QJsonValue(1e12) << 0 << false;
        QTest::newRow("string") << QJsonValue("12") << 12 << false;
        QTest::newRow("bad string") << QJsonValue("12x") << 5 << true;
        // Strings are parsed as int. This one is all digits but too large for 32 bits, so it is
        // treated like "12x": the default plus a warning.
        QTest::newRow("out of range") << QJsonValue("99999999999") << 5 << true;
        QTest::newRow("bool") << QJsonValue(true) << 5 << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 5 << false;
    }

    void intValue()
    {
        QFETCH(QJsonValue, json);
        QFETCH(int, expected);
        QFETCH(bool, warns);
        if (warns)
            QTest::ignoreMessage(QtWarningMsg,
                    qPrintable(QStringLiteral("Expected \"K\" to be an int, instead "
                                              "\"%1\" was specified in the JSON "
                                              "metadata \"%2\"")
                                       .arg(json.toString(), fileName)));
        QCOMPARE(withTopLevel(json).value(QStringLiteral("K"), 5), expected);
    }

    // Scalars with content become one-entry lists, while empty, null, absent and object values
    // give the default. That default must equal the { "d" } that stringListValue() passes in.
    void stringListValue_data()
    {
        QTest::addColumn<QJsonValue>("json");
        QTest::addColumn<QStringList>("expected");
        const QStringList dflt { "d" };
        QTest::newRow("array") << QJsonValue(QJsonArray { "a", "b" }) << QStringList { "a", "b" };
        QTest::newRow("string") << QJsonValue("one") << QStringList { "one" };
        // The number is turned into text, so 3 becomes the single entry "3".
        QTest::newRow("number") << QJsonValue(3) << QStringList { "3" };
        QTest::newRow("empty string") << QJsonValue("") << dflt;
        QTest::newRow("object") << QJsonValue(QJsonObject { { "a", 1 } }) << dflt;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << dflt;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << dflt;
    }

    void stringListValue()
    {
        QFETCH(QJsonValue, json);
        QFETCH(QStringList, expected);
        // The single-entry notice is a debug message, so the category has to be enabled for it to
        // be emitted and matched. cleanup() drops the rule after each row.
        QLoggingCategory::setFilterRules(QStringLiteral("vx.tessel.debug=true"));
        // Objects must warn. Otherwise a one-entry result that differs from the default marks a
        // converted scalar, here the "one" and "3" rows, which must log the debug notice. The
        // array row has two entries and expects no message.
        if (json.isObject())
            QTest::ignoreMessage(QtWarningMsg,
                    qPrintable(QStringLiteral("Expected JSON property \"K\" to be a "
                                              "string list, instead an object was "
                                              "specified in \"%1\"")
                                       .arg(fileName)));
        else if (expected.size() == 1 && expected != QStringList { "d" })
            QTest::ignoreMessage(QtDebugMsg,
                    qPrintable(QStringLiteral("Expected JSON property \"K\" to be a "
                                              "string list in \"%1\" Treating it as "
                                              "a list with a single entry: \"%2\"")
                                       .arg(fileName, expected.first())));
        QCOMPARE(withTopLevel(json).value(QStringLiteral("K"), QStringList { "d" }), expected);
    }

    // Feeds one value to both flags because they differ in strictness: the string "true" enables a
    // plugin but does not hide it.
    void flags_data()
    {
        QTest::addColumn<QJsonValue>("json");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("true") << QJsonValue(true) << true << true;
        QTest::newRow("false") << QJsonValue(false) << false << false;
        QTest::newRow("string true") << QJsonValue("true") << true << false;
        // Only the text "true" switches the flag on; "yes" still draws the same warning but reads
        // as false.
        QTest::newRow("string yes") << QJsonValue("yes") << false << false;
        QTest::newRow("number") << QJsonValue(1) << false << false;
    }

    void flags()
    {
        QFETCH(QJsonValue, json);
        QFETCH(bool, enabled);
        QFETCH(bool, hidden);
        // One warning is registered per string row, and it names EnabledByDefault, so it has to
        // come from the first of the two calls below.
        if (json.isString())
            QTest::ignoreMessage(QtWarningMsg,
                    qPrintable(QStringLiteral("Expected JSON property "
                                              "\"EnabledByDefault\" in \"%1\" to be "
                                              "boolean, but it was a string")
                                       .arg(fileName)));
        QCOMPARE(withKey("EnabledByDefault", json).isEnabledByDefault(), enabled);
        QCOMPARE(withKey("Hidden", json).isHidden(), hidden);
    }

    // Checks which JSON shapes make a person. Of the three array entries, the bare string is
    // skipped, the object without a Name is skipped with a warning, and one person remains.
    void persons()
    {
        const QJsonArray authors { "just a string",
            QJsonObject { { "Name", "Ann" }, { "Email", "ann@x.example" } },
            QJsonObject { { "Email", "nameless@x.example" } } };
        // The message contains the rejected object as QDebug prints it, so it is sensitive to the
        // exact keys and values used above.
        QTest::ignoreMessage(QtWarningMsg,
                "Invalid plugin metadata: Attempting to create a VAboutPerson from "
                "JSON without 'Name' property: QJsonObject({\"Email\":"
                "\"nameless@x.example\"})");
        const QList<VAboutPerson> list = withKey("Authors", authors).authors();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().name(), QStringLiteral("Ann"));
        QCOMPARE(list.first().emailAddress(), QStringLiteral("ann@x.example"));

        // A lone object is accepted in place of an array and gives one person. It must show up
        // under its own key and not among the authors.
        const VPluginMetaData single = withKey("Translators", QJsonObject { { "Name", "Bob" } });
        QCOMPARE(single.translators().size(), 1);
        QVERIFY(single.authors().isEmpty());
        // A bare string is not taken as a person's name, neither alone nor inside an array.
        QVERIFY(withKey("OtherContributors", "Carl").otherContributors().isEmpty());
    }

    // The record lists "application/x-tessel-own" and "text/plain". A query matches by exact name
    // or by inheriting from a listed type.
    void supportsMimeType_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("expected");
        QTest::newRow("listed") << "text/plain" << true;
        // This name is not a registered type, so the match has to come from comparing names and
        // cannot depend on the MIME database knowing it.
        QTest::newRow("listed, unknown to the database") << "application/x-tessel-own" << true;
        // C source inherits from text/plain in the shared MIME database, so listing the parent
        // covers it.
        QTest::newRow("subclass of listed") << "text/x-csrc" << true;
        QTest::newRow("unrelated") << "image/png" << false;
        QTest::newRow("unknown") << "application/x-nothing-like-this" << false;
        QTest::newRow("case matters") << "Text/Plain" << false;
    }

    void supportsMimeType()
    {
        QFETCH(QString, query);
        QFETCH(bool, expected);
        const VPluginMetaData md =
                withKey("MimeTypes", QJsonArray { "application/x-tessel-own", "text/plain" });
        QCOMPARE(md.supportsMimeType(query), expected);
    }

    // Both the data and the file name count: the same object under "/a" and "/b" differs, and so
    // does the same path with different objects.
    void equality()
    {
        const QJsonObject obj { { "VPlugin", QJsonObject { { "Name", "n" } } } };
        QCOMPARE(VPluginMetaData(obj, QStringLiteral("/a/p.json")),
                VPluginMetaData(obj, QStringLiteral("/a/p.json")));
        QVERIFY(VPluginMetaData(obj, QStringLiteral("/a/p.json"))
                != VPluginMetaData(obj, QStringLiteral("/b/p.json")));
        QVERIFY(VPluginMetaData(obj, QStringLiteral("/a/p.json"))
                != VPluginMetaData(QJsonObject { { "VPlugin", QJsonObject {} } },
                        QStringLiteral("/a/p.json")));
        const QString good = pluginFile("goodplugin");
        // The load option is not part of the comparison; for a plugin that carries metadata, both
        // ways of loading give equal records.
        QCOMPARE(VPluginMetaData(good), VPluginMetaData(good, VPluginMetaData::AllowEmptyMetaData));
    }

    // The exact spacing matters. The record prints without gaps inside the parentheses, and the
    // single spaces before and after "next" show that the stream's automatic spacing is back on
    // afterwards.
    void debugOutput()
    {
        QString text;
        QDebug dbg(&text);
        dbg << VPluginMetaData(QJsonObject {}, QStringLiteral("/x/a.json")) << "next";
        QCOMPARE(text,
                QStringLiteral("VPluginMetaData(pluginId:\"a\", fileName: \"/x/a.json\") next "));
    }

    void properties()
    {
        const QMetaObject &mo = VPluginMetaData::staticMetaObject;
        QStringList names;
        // Starting at the offset leaves out properties inherited from a base meta-object, should
        // there be one.
        for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
            names << QLatin1String(mo.property(i).name());
        // Names are compared in declaration order, so adding, removing or reordering a property
        // requires the same change here.
        QCOMPARE(names,
                QString("isValid isHidden fileName rawData name description authors "
                        "translators otherContributors category iconName license "
                        "licenseText copyrightText pluginId version website bugReportUrl "
                        "mimeTypes formFactors isEnabledByDefault")
                        .split(QLatin1Char(' ')));
        const VPluginMetaData md = withKey("Version", "3");
        // Reads through the meta-object as a generic caller would, which proves that the property
        // is bound to a working getter and not merely declared.
        QCOMPARE(mo.property(mo.indexOfProperty("version")).readOnGadget(&md).toString(),
                QStringLiteral("3"));
        // A negative index would mean that the options type is not registered with the meta-object
        // system.
        QVERIFY(mo.indexOfEnumerator("VPluginMetaDataOptions") >= 0);
    }

    // Separates text that fails to parse from text that parses but holds no object. An array
    // document is of the second kind: no parse error is expected, yet the record is invalid.
    void fromJsonFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("parseError");
        QTest::addColumn<bool>("valid");
        QTest::newRow("good") << QByteArray(R"({"VPlugin": {"Name": "x"}})") << false << true;
        QTest::newRow("truncated") << QByteArray(R"({"VPlugin": {"Name": )") << true << false;
        QTest::newRow("array document") << QByteArray(R"([1, 2])") << false << false;
        QTest::newRow("empty file") << QByteArray() << true << false;
        // Builds 100000 numbers followed by one named author, and 10000 objects followed by a
        // number. The final elements also end each array without a trailing comma, which JSON
        // forbids.
        QByteArray huge = R"({"VPlugin": {"Authors": [)";
        for (int i = 0; i < 100000; ++i)
            huge += "1,";
        huge += R"({"Name": "last"}], "MimeTypes": [)";
        for (int i = 0; i < 10000; ++i)
            huge += R"({"x": 1},)";
        huge += "2]}}";
        QTest::newRow("huge arrays") << huge << false << true;
    }

    void fromJsonFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, parseError);
        QFETCH(bool, valid);
        // The inner dot checks that just ".json" is removed, leaving the id "meta.v1". All rows
        // reuse this path, so the file is truncated before each write.
        const QString path = m_dir.filePath(QStringLiteral("meta.v1.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        // Closing flushes the buffered bytes; without it the function under test could read an
        // incomplete file.
        f.close();
        // A pattern is used because the parser's reason follows the path. The path itself is
        // escaped, as its dots would otherwise match any character.
        if (parseError)
            QTest::ignoreMessage(QtWarningMsg,
                    QRegularExpression(QStringLiteral("^error parsing \"%1\" .+")
                                               .arg(QRegularExpression::escape(path))));
        const VPluginMetaData md = VPluginMetaData::fromJsonFile(path);
        QCOMPARE(md.isValid(), valid);
        // Id and file name are kept even for rows that are invalid, so a caller can still tell
        // which file was bad. A file that cannot be opened gives neither, see
        // fromJsonFileMissing().
        QCOMPARE(md.pluginId(), QStringLiteral("meta.v1"));
        QCOMPARE(md.fileName(), path);
        // The numbers in Authors are dropped and leave one person, whereas in MimeTypes each
        // element keeps its place, objects included: 10000 + 1 = 10001.
        if (QTest::currentDataTag() == QLatin1String("huge arrays")) {
            QCOMPARE(md.authors().size(), 1);
            QCOMPARE(md.mimeTypes().size(), 10001);
        }
    }

    // A file that cannot be opened gives a warning and an empty record, without even the requested
    // path.
    void fromJsonFileMissing()
    {
        const QString path = m_dir.filePath(QStringLiteral("missing.json"));
        QTest::ignoreMessage(
                QtWarningMsg, qPrintable(QStringLiteral("Couldn't open \"%1\"").arg(path)));
        const VPluginMetaData md = VPluginMetaData::fromJsonFile(path);
        QVERIFY(!md.isValid());
        QVERIFY(md.fileName().isEmpty());
    }

    // Loads embedded metadata from a real plugin, first by absolute path and then by a name
    // relative to the library paths.
    void fromLibrary()
    {
        const QString path = pluginFile("goodplugin");
        const VPluginMetaData md(path);
        QVERIFY(md.isValid());
        QVERIFY(!md.isStaticPlugin());
        QCOMPARE(md.pluginId(), QStringLiteral("goodplugin"));
        QCOMPARE(md.fileName(), path);
        QCOMPARE(md.name(), QStringLiteral("Good effects"));
        QCOMPARE(md.value(QStringLiteral("X-Test-Kind")), QStringLiteral("good"));
        QCOMPARE(md.authors().size(), 1);

        // A relative path is found through the library paths.
        const QStringList saved = QCoreApplication::libraryPaths();
        // The search starts two levels above the plugin directory, so that directory has to end in
        // "tessel/examples" for the relative name below to resolve. The name carries no suffix;
        // finding the library adds it.
        QCoreApplication::setLibraryPaths({ pluginDir() + QLatin1String("/../..") });
        const VPluginMetaData relative(QStringLiteral("tessel/examples/goodplugin"));
        // Restored before the checks, because a failing check returns at once and would leave the
        // changed paths in place for later tests.
        QCoreApplication::setLibraryPaths(saved);
        QVERIFY(relative.isValid());
        QCOMPARE(relative.pluginId(), QStringLiteral("goodplugin"));
        // As equality includes the file name, this also proves that the relative name was resolved
        // to the same full path.
        QCOMPARE(relative, md);
    }

    // For libraries the file name decides the id, unlike JSON objects, where a stated Id wins. The
    // suffix is removed but a "lib" prefix stays, so "libfoo.so" gives "libfoo".
    void fromLibraryIdIsFileName()
    {
        const QString copy = m_dir.filePath(QStringLiteral("libfoo.so"));
        QVERIFY(QFile::copy(pluginFile("goodplugin"), copy));
        QCOMPARE(VPluginMetaData(copy).pluginId(), QStringLiteral("libfoo"));

        const QString same = pluginFile("statedid");
        // Here the embedded Id agrees with the file name, so it is merely redundant and is
        // reported at info level.
        QTest::ignoreMessage(QtInfoMsg,
                qPrintable(QStringLiteral("The plugin \"%1\" explicitly states an 'Id' "
                                          "in the embedded metadata. This value "
                                          "should be removed, the resulting pluginId "
                                          "will not be affected by it")
                                   .arg(same)));
        QCOMPARE(VPluginMetaData(same).pluginId(), QStringLiteral("statedid"));

        // Copying the same library under a new name makes its embedded Id disagree with the file
        // name. The message becomes a warning, and the id still follows the file: "renamed".
        const QString renamed = m_dir.filePath(QStringLiteral("renamed.so"));
        QVERIFY(QFile::copy(same, renamed));
        QTest::ignoreMessage(QtWarningMsg,
                qPrintable(QStringLiteral("The plugin \"%1\" explicitly states an Id "
                                          "in the embedded metadata, which is "
                                          "different from the one derived from the "
                                          "filename The Id field from the VPlugin "
                                          "object in the metadata should be removed")
                                   .arg(renamed)));
        QCOMPARE(VPluginMetaData(renamed).pluginId(), QStringLiteral("renamed"));
    }

    // A plugin without usable metadata is rejected by default but still reports its id. With
    // AllowEmptyMetaData the same file is valid and has empty raw data.
    void fromLibraryWithoutMetaData()
    {
        const QString path = pluginFile("emptyplugin");
        // The notice is logged at debug level, so the category is enabled before the plugin is
        // loaded.
        QLoggingCategory::setFilterRules(QStringLiteral("vx.tessel.debug=true"));
        QTest::ignoreMessage(QtDebugMsg,
                qPrintable(QStringLiteral("plugin metadata in \"%1\" does not have a "
                                          "valid 'MetaData' object")
                                   .arg(path)));
        const VPluginMetaData strict(path);
        QVERIFY(!strict.isValid());
        QCOMPARE(strict.pluginId(), QStringLiteral("emptyplugin"));

        const VPluginMetaData lenient(path, VPluginMetaData::AllowEmptyMetaData);
        QVERIFY(lenient.isValid());
        QVERIFY(lenient.rawData().isEmpty());
    }

    // A library that cannot be found leaves no id or file name behind, unlike one that is found
    // but lacks metadata.
    void fromMissingLibrary()
    {
        const VPluginMetaData md(QStringLiteral("/nonexistent/dir/nothing.so"));
        QVERIFY(!md.isValid());
        QVERIFY(md.fileName().isEmpty());
        QVERIFY(md.pluginId().isEmpty());
    }

private:
    // Lives as long as the test object, which removes the directory when destroyed. Tests share
    // it, and QFile::copy() does not overwrite, so each copied plugin needs a name of its own.
    QTemporaryDir m_dir;
};

// Creates a QCoreApplication without a GUI, which the library path handling uses, and then runs
// the test slots.
QTEST_GUILESS_MAIN(tst_VPluginMetaData)
#include "tst_vpluginmetadata.moc"
