// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VAboutComponent>
#include <VAboutData>
#include <VAboutLicense>
#include <VAboutPerson>

#include <QtCore/qfile.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlocale.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

namespace {

// Expected text for a licence without known terms. Both an unrecognised keyword and a
// default-constructed licence must give exactly these three lines.
const QString noTerms = QStringLiteral("No licensing terms for this program have been specified.\n"
                                       "Please check the documentation or the source for any\n"
                                       "licensing terms.\n");

// Reads a licence text from the compiled-in resources, for building expected values. A resource
// that cannot be opened gives an empty string and no test failure at this point.
QString resource(const char *name)
{
    QFile f(QLatin1String(":/vorn.vtessel/licenses/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class tst_VAboutLicense : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byKeyword_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("spdx");

        QTest::newRow("GPL") << "GPL" << int(VAboutLicense::GPL_V2) << "GPL-2.0";
        QTest::newRow("gpl20") << "gpl20" << int(VAboutLicense::GPL_V2) << "GPL-2.0";
        QTest::newRow("GPL-2.0") << "GPL-2.0" << int(VAboutLicense::GPL_V2) << "GPL-2.0";
        QTest::newRow("GPL-2.0+") << "GPL-2.0+" << int(VAboutLicense::GPL_V2) << "GPL-2.0+";
        QTest::newRow("or-later") << "GPL-2.0-or-later" << int(VAboutLicense::GPL_V2) << "GPL-2.0+";
        QTest::newRow("GPL-3.0-or-later")
                << "GPL-3.0-or-later" << int(VAboutLicense::GPL_V3) << "GPL-3.0+";
        QTest::newRow("lgplv21") << "lgplv21" << int(VAboutLicense::LGPL_V2_1) << "LGPL-2.1";
        QTest::newRow("LGPL-2.1") << "LGPL-2.1" << int(VAboutLicense::LGPL_V2_1) << "LGPL-2.1";
        QTest::newRow("lgpl2.1") << "lgpl2.1" << int(VAboutLicense::LGPL_V2_1) << "LGPL-2.1";
        QTest::newRow("LGPL-3.0") << "LGPL-3.0" << int(VAboutLicense::LGPL_V3) << "LGPL-3.0";
        // A bare "lgpl" means version 2, not 2.1, so callers who want 2.1 have to name it.
        QTest::newRow("lgpl") << "lgpl" << int(VAboutLicense::LGPL_V2) << "LGPL-2.0";
        QTest::newRow("BSD-2-Clause")
                << "BSD-2-Clause" << int(VAboutLicense::BSDL) << "BSD-2-Clause";
        QTest::newRow("Artistic-1.0")
                << "Artistic-1.0" << int(VAboutLicense::Artistic) << "Artistic-1.0";
        QTest::newRow("M I T") << "M I T" << int(VAboutLicense::MIT) << "MIT";
        QTest::newRow("empty") << "" << int(VAboutLicense::Custom) << "";
        QTest::newRow("Apache-2.0") << "Apache-2.0" << int(VAboutLicense::Custom) << "";
        QTest::newRow("GPL-2.0-only") << "GPL-2.0-only" << int(VAboutLicense::Custom) << "";
        QTest::newRow("unknown with +") << "foo+" << int(VAboutLicense::Custom) << "";
    }

    void byKeyword()
    {
        QFETCH(QString, keyword);
        QFETCH(int, key);
        QFETCH(QString, spdx);
        const VAboutLicense l = VAboutLicense::byKeyword(keyword);
        QCOMPARE(int(l.key()), key);
        QCOMPARE(l.spdx(), spdx);
        // An unrecognised keyword still gives a usable object, with a name and the fallback text,
        // so callers need no special case for it.
        if (key == VAboutLicense::Custom) {
            QCOMPARE(l.name(VAboutLicense::ShortName), QStringLiteral("Custom"));
            QCOMPARE(l.text(), noTerms);
        }
    }

    void names_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("fullName");
        QTest::newRow("gplv2") << "gplv2"
                               << "GPL v2"
                               << "GNU General Public License Version 2";
        QTest::newRow("lgplv2") << "lgplv2"
                                << "LGPL v2"
                                << "GNU Lesser General Public License Version 2";
        QTest::newRow("bsd") << "bsd"
                             << "BSD License"
                             << "BSD License";
        QTest::newRow("artistic") << "artistic"
                                  << "Artistic License"
                                  << "Artistic License";
        QTest::newRow("gplv3") << "gplv3"
                               << "GPL v3"
                               << "GNU General Public License Version 3";
        QTest::newRow("lgplv3") << "lgplv3"
                                << "LGPL v3"
                                << "GNU Lesser General Public License Version 3";
        QTest::newRow("lgplv21") << "lgplv21"
                                 << "LGPL v2.1"
                                 << "GNU Lesser General Public License Version 2.1";
        QTest::newRow("mit") << "mit"
                             << "MIT License"
                             << "MIT License";
    }

    void names()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, shortName);
        QFETCH(QString, fullName);
        const VAboutLicense l = VAboutLicense::byKeyword(keyword);
        QCOMPARE(l.name(VAboutLicense::ShortName), shortName);
        QCOMPARE(l.name(VAboutLicense::FullName), fullName);
        // A format value without a name of its own must give an empty string, not one of the two
        // names above.
        QVERIFY(l.name(VAboutLicense::NameFormat(2)).isEmpty());
        // The text: the sentence, a blank line, the whole published text from the resources.
        const QString text = l.text();
        const QString sentence =
                QStringLiteral("This program is distributed under the terms of the %1.\n\n")
                        .arg(shortName);
        // The message on failure is cut to 100 characters, as the whole licence text would flood
        // the log.
        QVERIFY2(text.startsWith(sentence), qPrintable(text.left(100)));
        // The margin of 900 characters makes sure that a licence body follows the sentence,
        // without tying the test to its exact length.
        QVERIFY(text.size() > sentence.size() + 900);
    }

    void defaultLicense()
    {
        // Unknown is a different state from the Custom that a failed lookup gives: the name is
        // "Not specified" instead of "Custom", while the text is the same.
        const VAboutLicense l;
        QCOMPARE(l.key(), VAboutLicense::Unknown);
        QCOMPARE(l.name(VAboutLicense::FullName), QStringLiteral("Not specified"));
        QCOMPARE(l.name(VAboutLicense::ShortName), QStringLiteral("Not specified"));
        QVERIFY(l.spdx().isEmpty());
        QCOMPARE(l.text(), noTerms);
    }

    // Integers cast to the key type that name no licence: taken as Unknown before any use (a
    // load of such a value as the enum is undefined; the sanitizer build checks it).
    void outOfRangeKey_data()
    {
        QTest::addColumn<int>("raw");
        QTest::newRow("12345") << 12345;
        QTest::newRow("just above") << int(VAboutLicense::MIT) + 1;
        QTest::newRow("just below") << int(VAboutLicense::Custom) - 1;
        QTest::newRow("large negative") << -100000;
    }

    void outOfRangeKey()
    {
        QFETCH(int, raw);
        VAboutData ad(QStringLiteral("c"), QString(), QString());
        ad.setLicense(VAboutLicense::LicenseKey(raw));
        ad.addLicense(VAboutLicense::LicenseKey(raw), VAboutLicense::VersionRestriction(raw));
        const VAboutComponent component(QStringLiteral("z"), QString(), QString(), QString(),
                VAboutLicense::LicenseKey(raw));
        for (const VAboutLicense &l :
                { ad.licenses().first(), ad.licenses().last(), component.license() }) {
            QCOMPARE(l.key(), VAboutLicense::Unknown);
            QCOMPARE(l.name(VAboutLicense::ShortName), QStringLiteral("Not specified"));
            QVERIFY(l.spdx().isEmpty());
            QCOMPARE(l.text(), noTerms);
        }
    }

    void components()
    {
        // The type of the last argument chooses the constructor: a licence key here, the path of a
        // licence file further down.
        const VAboutComponent c(QStringLiteral("zlib"), QStringLiteral("compression"),
                QStringLiteral("1.3"), QStringLiteral("https://z.example"), VAboutLicense::BSDL);
        QCOMPARE(c.name(), QStringLiteral("zlib"));
        QCOMPARE(c.description(), QStringLiteral("compression"));
        QCOMPARE(c.version(), QStringLiteral("1.3"));
        QCOMPARE(c.webAddress(), QStringLiteral("https://z.example"));
        QCOMPARE(c.license().key(), VAboutLicense::BSDL);
        QCOMPARE(c.license().text(),
                QStringLiteral(
                        "This program is distributed under the terms of the BSD License.\n\n")
                        + resource("BSD"));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("LICENSE"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Do what you like.\n");
        // Closing flushes the buffered text to disk. Without it the component could read an empty
        // file.
        f.close();
        const VAboutComponent fromFile(QStringLiteral("x"), QString(), QString(), QString(), path);
        QCOMPARE(fromFile.license().key(), VAboutLicense::File);
        // A licence read from a file has the key File, yet its short name is "Custom", so the name
        // alone does not tell the two apart. Its text is the file's content with no sentence in
        // front.
        QCOMPARE(fromFile.license().name(VAboutLicense::ShortName), QStringLiteral("Custom"));
        QCOMPARE(fromFile.license().text(), QStringLiteral("Do what you like.\n"));
        const VAboutComponent missing(QStringLiteral("x"), QString(), QString(), QString(),
                dir.filePath(QStringLiteral("nope")));
        // An unreadable licence file gives an empty text, not the fallback text of noTerms.
        QVERIFY(missing.license().text().isEmpty());
    }

    void personFromJson()
    {
        // The German default locale makes "Name[de]" win over "Name", while "Task", which has no
        // translation, keeps its plain value. The locale has to be set before fromJSON() runs.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const VAboutPerson p = VAboutPerson::fromJSON(QJsonObject { { "Name", "Ann" },
                { "Name[de]", "Anna" }, { "Task", "Code" }, { "Email", "ann@x.example" },
                { "Website", 3 }, { "AvatarUrl", "https://x.example/a.png" } });
        // Reset before the first check, because a failing QCOMPARE leaves the function at once and
        // later tests would then run with the German locale.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(p.name(), QStringLiteral("Anna"));
        QCOMPARE(p.task(), QStringLiteral("Code"));
        QCOMPARE(p.emailAddress(), QStringLiteral("ann@x.example"));
        // "Website" held the number 3. A value that is not a string counts as empty and is not
        // converted to "3"; the avatar address below follows the same rule.
        QVERIFY(p.webAddress().isEmpty());
        QCOMPARE(p.avatarUrl(), QUrl(QStringLiteral("https://x.example/a.png")));
        QVERIFY(VAboutPerson::fromJSON(QJsonObject { { "AvatarUrl", 12 } }).avatarUrl().isEmpty());
        QVERIFY(VAboutPerson::fromJSON(QJsonObject {}).name().isEmpty());
    }

    void metaObjects()
    {
        const QMetaObject &mo = VAboutLicense::staticMetaObject;
        // Enumerators are found by position from the class's own offset, so this fixes the order
        // in which the three are registered.
        QCOMPARE(mo.enumerator(mo.enumeratorOffset()).name(), "LicenseKey");
        QCOMPARE(mo.enumerator(mo.enumeratorOffset() + 1).name(), "NameFormat");
        QCOMPARE(mo.enumerator(mo.enumeratorOffset() + 2).name(), "VersionRestriction");
        const VAboutLicense l = VAboutLicense::byKeyword(QStringLiteral("mit"));
        // A property that is not registered has index -1 and reads as an empty string, so the
        // comparison also shows a missing property.
        QCOMPARE(mo.property(mo.indexOfProperty("name")).readOnGadget(&l).toString(),
                QStringLiteral("MIT License"));
        QCOMPARE(mo.property(mo.indexOfProperty("spdx")).readOnGadget(&l).toString(),
                QStringLiteral("MIT"));
        const VAboutComponent c(
                QStringLiteral("c"), QString(), QString(), QString(), VAboutLicense::MIT);
        const QMetaObject &cmo = VAboutComponent::staticMetaObject;
        // The property has a plural name but holds a single licence. If it had another type,
        // value() would return a default licence with the key Unknown, and the comparison would
        // fail.
        QCOMPARE(cmo.property(cmo.indexOfProperty("licenses"))
                         .readOnGadget(&c)
                         .value<VAboutLicense>()
                         .key(),
                VAboutLicense::MIT);
    }
};

QTEST_GUILESS_MAIN(tst_VAboutLicense)
#include "tst_vaboutlicense.moc"
