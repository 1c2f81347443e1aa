// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VAboutData>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfile.h>
#include <QtCore/qmetaobject.h>
#include <QtTest/qtest.h>

namespace {

// Takes a file name such as "BSD" and reads that licence body from the compiled-in Qt resources. A
// file that does not open gives an empty string.
QString resource(const char *name)
{
    QFile f(QLatin1String(":/vorn.vtessel/licenses/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const QString bsdText = QStringLiteral("This program is distributed under the terms of the BSD "
                                       "License.\n\n");

// Everything except the component and the homepage is fixed, so differences in the derived names
// come from these two alone.
VAboutData full(const QString &component, const QString &homepage)
{
    return VAboutData(component, QStringLiteral("Notes"), QStringLiteral("1.0"),
            QStringLiteral("Takes notes"), VAboutLicense::BSDL, QStringLiteral("(c) 2026 Ann"),
            QString(), homepage, QStringLiteral("notes@x.example"));
}

} // namespace

class tst_VAboutData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Must run first: nothing is registered yet.
    void applicationDataCreatedFromApplication()
    {
        // Asking for the pointer does not create anything, unlike applicationData() below.
        QVERIFY(!VAboutData::applicationDataPointer());
        // Non-ASCII on purpose: the domain must not pass through a Latin-1 reading of UTF-8.
        QCoreApplication::setOrganizationDomain(QStringLiteral("b\u00fccher.example"));
        QCoreApplication::setApplicationVersion(QStringLiteral("9.9"));
        qApp->setProperty("desktopFileName", QStringLiteral("example.first"));
        // This first call builds the object from the application's current values, so the setters
        // above have to come before it.
        const VAboutData ad = VAboutData::applicationData();
        QVERIFY(VAboutData::applicationDataPointer());
        QCOMPARE(ad.componentName(), QCoreApplication::applicationName());
        QCOMPARE(ad.organizationDomain(), QStringLiteral("b\u00fccher.example"));
        QCOMPARE(ad.version(), QStringLiteral("9.9"));
        QCOMPARE(ad.desktopFileName(), QStringLiteral("example.first"));
        QVERIFY(ad.bugAddress().isEmpty());
        // Null, not merely empty: no address was ever set.
        QVERIFY(!ad.internalBugAddress());
    }

    void derivedNames_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("homepage");
        QTest::addColumn<QString>("componentName");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("desktopFile");
        // The host a.b.c has three labels, so the first is dropped, leaving b.c. The desktop file
        // name is that domain reversed, c.b, followed by the component.
        QTest::newRow("three labels") << "notes"
                                      << "https://a.b.c"
                                      << "notes"
                                      << "b.c"
                                      << "c.b.notes";
        // A host of two labels is kept whole, and the path "/x" plays no part.
        QTest::newRow("two labels") << "notes"
                                    << "https://b.c/x"
                                    << "notes"
                                    << "b.c"
                                    << "c.b.notes";
        QTest::newRow("four labels") << "notes"
                                     << "https://a.b.c.d"
                                     << "notes"
                                     << "b.c.d"
                                     << "d.c.b.notes";
        // Without a homepage the default domain is used, and the desktop file name follows from
        // it.
        QTest::newRow("empty homepage") << "notes"
                                        << ""
                                        << "notes"
                                        << "vorn.dev"
                                        << "dev.vorn.notes";
        // A homepage without a scheme has no host part as a URL, so the default domain is expected
        // here as well.
        QTest::newRow("no scheme") << "notes"
                                   << "www.x.example"
                                   << "notes"
                                   << "vorn.dev"
                                   << "dev.vorn.notes";
        // The component name loses only what precedes the first slash, giving "b/c", while the
        // desktop file name keeps all of "a/b/c".
        QTest::newRow("slashed component") << "a/b/c"
                                           << "https://a.b.c"
                                           << "b/c"
                                           << "b.c"
                                           << "c.b.a/b/c";
    }

    void derivedNames()
    {
        QFETCH(QString, component);
        QFETCH(QString, homepage);
        QFETCH(QString, componentName);
        QFETCH(QString, domain);
        QFETCH(QString, desktopFile);
        const VAboutData ad = full(component, homepage);
        QCOMPARE(ad.componentName(), componentName);
        QCOMPARE(ad.organizationDomain(), domain);
        QCOMPARE(ad.desktopFileName(), desktopFile);
        // The homepage comes back as it was passed in, even where no domain could be taken from
        // it.
        QCOMPARE(ad.homepage(), homepage);
    }

    void shortConstructor()
    {
        VAboutData ad(QStringLiteral("x/cli"), QStringLiteral("CLI"), QStringLiteral("2.0"));
        QCOMPARE(ad.componentName(), QStringLiteral("cli"));
        // This constructor gives the prefix "vorn", not the reversed domain "dev.vorn" that the
        // long one yields.
        QCOMPARE(ad.desktopFileName(), QStringLiteral("vorn.cli"));
        QCOMPARE(ad.organizationDomain(), QStringLiteral("vorn.dev"));
        QCOMPARE(ad.bugAddress(), QStringLiteral("tessel-bugs@vorn.dev"));
        // The list starts with one Unknown entry instead of being empty, which is why first() can
        // be called on it.
        QCOMPARE(ad.licenses().size(), 1);
        QCOMPARE(ad.licenses().first().key(), VAboutLicense::Unknown);
        QVERIFY(ad.homepage().isEmpty() && ad.copyrightStatement().isEmpty());
        // Wrapped in byte arrays so that the characters are compared and not the pointers.
        QCOMPARE(QByteArray(ad.internalProgramName()), QByteArray("CLI"));
        QCOMPARE(ad.productName(), QStringLiteral("cli"));
        // Null shows that the product name above was a fallback to the component name and not a
        // stored value.
        QVERIFY(!ad.internalProductName());
        ad.setProductName("product");
        QCOMPARE(ad.productName(), QStringLiteral("product"));
        // Even a default-constructed object must return a usable pointer here. The temporary lives
        // until the end of the statement, which is long enough for a null test.
        QVERIFY(VAboutData().internalProgramName());

        // The explicit sizes, 8 and 11, put the zero byte and what follows it into the arrays. The
        // stored values must end at that zero byte.
        ad.setVersion(QByteArray("3.1\0junk", 8))
                .setOrganizationDomain(QByteArray("d.example\0x", 11));
        QCOMPARE(ad.version(), QStringLiteral("3.1"));
        QCOMPARE(ad.organizationDomain(), QStringLiteral("d.example"));
    }

    void licenseList()
    {
        VAboutData ad(QStringLiteral("c"), QString(), QString());
        // The first licence added takes the place of the Unknown entry, so the size stays 1; the
        // next one is appended.
        ad.addLicense(VAboutLicense::GPL_V3);
        QCOMPARE(ad.licenses().size(), 1);
        QCOMPARE(ad.licenses().first().key(), VAboutLicense::GPL_V3);
        ad.addLicense(VAboutLicense::MIT, VAboutLicense::OrLaterVersions);
        QCOMPARE(ad.licenses().size(), 2);
        QCOMPARE(ad.licenses().at(1).spdx(), QStringLiteral("MIT+"));
        // Setting replaces the first entry only, so MIT must still be at index 1.
        ad.setLicense(VAboutLicense::BSDL);
        QCOMPARE(ad.licenses().first().key(), VAboutLicense::BSDL);
        QCOMPARE(ad.licenses().at(1).key(), VAboutLicense::MIT);
        ad.setLicenseText(QStringLiteral("mine"));
        QCOMPARE(ad.licenses().first().key(), VAboutLicense::Custom);
        // A file that cannot be read still adds an entry; the failure shows only in its text.
        ad.addLicenseTextFile(QStringLiteral("/nonexistent"));
        QCOMPARE(ad.licenses().size(), 3);
        QCOMPARE(ad.licenses().at(2).key(), VAboutLicense::File);

        VAboutData fresh(QStringLiteral("c"), QString(), QString());
        // Adding a text replaces the Unknown entry just as adding a licence by key does.
        fresh.addLicenseText(QStringLiteral("only"));
        QCOMPARE(fresh.licenses().size(), 1);
        QCOMPARE(fresh.licenses().first().text(), QStringLiteral("only"));
    }

    void licenseTexts()
    {
        VAboutData ad = full(QStringLiteral("notes"), QString());
        QCOMPARE(ad.licenses().first().text(),
                QStringLiteral("(c) 2026 Ann\n\n") + bsdText + resource("BSD"));
        ad.addLicenseText(QStringLiteral("custom terms"));
        QCOMPARE(ad.licenses().at(1).text(), QStringLiteral("custom terms"));
        ad.addLicenseTextFile(QStringLiteral("/nonexistent/LICENSE"));
        // With the file missing, only the statement and its blank line remain.
        QCOMPARE(ad.licenses().at(2).text(), QStringLiteral("(c) 2026 Ann\n\n"));
        ad.setCopyrightStatement(QStringLiteral("(c) Bob"));
        // The statement was changed after the licence had been added, so the text has to be put
        // together when it is asked for.
        QVERIFY(ad.licenses().first().text().startsWith(QLatin1String("(c) Bob\n\nThis program")));
    }

    void copiesOwnTheirLicences()
    {
        const VAboutData original = full(QStringLiteral("notes"), QString());
        VAboutData copy(original);
        copy.setCopyrightStatement(QStringLiteral("(c) Copy"));
        QVERIFY(copy.licenses().first().text().startsWith(QLatin1String("(c) Copy\n\n")));
        QVERIFY(original.licenses().first().text().startsWith(QLatin1String("(c) 2026 Ann\n\n")));

        VAboutData assigned(QStringLiteral("other"), QString(), QString());
        // Taken before the assignment, to see what an older handle does afterwards.
        const VAboutLicense keptFromAssigned = assigned.licenses().first();
        assigned = original;
        assigned.setCopyrightStatement(QStringLiteral("(c) Assigned"));
        QVERIFY(assigned.licenses().first().text().startsWith(QLatin1String("(c) Assigned\n\n")));
        QVERIFY(original.licenses().first().text().startsWith(QLatin1String("(c) 2026 Ann\n\n")));
        // The older handle still follows the object it came from, and so shows the statement set
        // on that object after the assignment.
        QVERIFY(keptFromAssigned.text().startsWith(QLatin1String("(c) Assigned\n\n")));
    }

    void licenceOutlivesItsAboutData()
    {
        // Declared outside the block so that it survives the about data it is taken from.
        VAboutLicense kept;
        {
            const VAboutData ad = full(QStringLiteral("notes"), QString());
            kept = ad.licenses().first();
            QVERIFY(kept.text().startsWith(QLatin1String("(c) 2026 Ann")));
        }
        QCOMPARE(kept.text(), bsdText + resource("BSD"));

        VAboutData::setApplicationData(full(QStringLiteral("notes"), QString()));
        // The temporary copy is gone at the end of the statement.
        const VAboutLicense fromTemporary = VAboutData::applicationData().licenses().first();
        QCOMPARE(fromTemporary.text(), bsdText + resource("BSD"));
        // The registered object's own licences still see its statement.
        QVERIFY(VAboutData::applicationDataPointer()->licenses().first().text().startsWith(
                QLatin1String("(c) 2026 Ann")));
    }

    void setTranslator_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("emails");
        QTest::addColumn<QStringList>("expectedNames");
        QTest::addColumn<QStringList>("expectedEmails");
        QTest::newRow("two names, one address") << "Ann, Bob"
                                                << "ann@x.example" << QStringList { "Ann", "Bob" }
                                                << QStringList { "ann@x.example", "" };
        QTest::newRow("placeholders") << "Your names"
                                      << "Your emails" << QStringList() << QStringList();
        QTest::newRow("empty") << ""
                               << "a@x.example" << QStringList() << QStringList();
        QTest::newRow("placeholder addresses")
                << "Ann"
                << "Your emails" << QStringList { "Ann" } << QStringList { "" };
        QTest::newRow("surplus addresses, empty part")
                << "Ann,,Cy"
                << " a@x.example ,b@x.example,c@x.example,d@x.example"
                << QStringList { "Ann", "Cy" } << QStringList { "a@x.example", "c@x.example" };
        QTest::newRow("blank and trailing parts")
                << "Ann,,Bob, "
                << "" << QStringList { "Ann", "Bob" } << QStringList { "", "" };
        QTest::newRow("only separators") << " , ,"
                                         << "a@x.example" << QStringList() << QStringList();
    }

    void setTranslator()
    {
        QFETCH(QString, names);
        QFETCH(QString, emails);
        QFETCH(QStringList, expectedNames);
        QFETCH(QStringList, expectedEmails);
        VAboutData ad(QStringLiteral("c"), QString(), QString());
        // Sets an earlier translator, so that the expected lists also prove that the second call
        // replaces entries and does not append.
        ad.setTranslator(QStringLiteral("Old"), QString());
        ad.setTranslator(names, emails);
        QStringList gotNames, gotEmails;
        for (const VAboutPerson &p : ad.translators()) {
            gotNames << p.name();
            gotEmails << p.emailAddress();
        }
        QCOMPARE(gotNames, expectedNames);
        QCOMPARE(gotEmails, expectedEmails);
    }

    void registration()
    {
        VAboutData ad = full(QStringLiteral("notes"), QStringLiteral("https://www.notes.example"));
        ad.setDisplayName(QStringLiteral("Notes App"));
        VAboutData::setApplicationData(ad);
        // Registration also writes the values through to the application object, where other Qt
        // code reads them.
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("notes"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0"));
        QCOMPARE(QCoreApplication::organizationDomain(), QStringLiteral("notes.example"));
        QCOMPARE(qApp->property("applicationDisplayName").toString(), QStringLiteral("Notes App"));
        QCOMPARE(qApp->property("desktopFileName").toString(),
                QStringLiteral("example.notes.notes"));

        // applicationData() hands out a copy, so changing it must leave the registered object as
        // it was.
        VAboutData copy = VAboutData::applicationData();
        copy.setDisplayName(QStringLiteral("changed"));
        QCOMPARE(VAboutData::applicationDataPointer()->displayName(), QStringLiteral("Notes App"));

        // Changes the application behind the about data's back, so that the two no longer agree.
        QCoreApplication::setApplicationName(QStringLiteral("renamed"));
        qApp->setProperty("desktopFileName", QStringLiteral("x.y"));
        // Expected messages have to be announced before the call that emits them, and QtTest fails
        // the test if one does not arrive.
        QTest::ignoreMessage(QtWarningMsg,
                "QCoreApplication::applicationName \"renamed\" is out-of-sync with "
                "VAboutData::applicationData().componentName \"notes\"");
        QTest::ignoreMessage(QtWarningMsg,
                "QGuiApplication::desktopFileName \"x.y\" is out-of-sync with "
                "VAboutData::applicationData().desktopFileName "
                "\"example.notes.notes\"");
        // This call emits both warnings and still returns the registered name, not "renamed".
        QCOMPARE(VAboutData::applicationData().componentName(), QStringLiteral("notes"));
    }

    void properties()
    {
        const QMetaObject &mo = VAboutData::staticMetaObject;
        QStringList names;
        // Starts at the class's own first property, leaving out inherited ones.
        for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
            names << QLatin1String(mo.property(i).name());
        // Compares the order as well as the names, so moving a property's declaration also breaks
        // this test.
        QCOMPARE(names,
                QString("displayName productName componentName programLogo "
                        "shortDescription homepage bugAddress version otherText authors "
                        "credits translators components licenses copyrightStatement "
                        "desktopFileName")
                        .split(QLatin1Char(' ')));
        VAboutData ad(QStringLiteral("c"), QString(), QString());
        ad.addAuthor(QStringLiteral("Ann"));
        // Reads the list by its property name through the meta-object, as generic code without the
        // C++ getter would.
        const QVariant authors = mo.property(mo.indexOfProperty("authors")).readOnGadget(&ad);
        // The conversion lets code that knows nothing of the element type walk through the list.
        QVERIFY(authors.canConvert<QVariantList>());
        QCOMPARE(authors.value<QList<VAboutPerson>>().first().name(), QStringLiteral("Ann"));
        QVERIFY(VAboutData::aboutTranslationTeam().contains(
                QLatin1String("<a href=\"https://translate.vorn.dev/\">")));
    }
};

// Supplies a main() with a QCoreApplication and no GUI, which is why the slots can use qApp. The
// moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_VAboutData)
#include "tst_vaboutdata.moc"
