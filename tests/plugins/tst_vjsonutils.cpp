// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VJsonUtils>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlocale.h>
#include <QtTest/qtest.h>

class tst_VJsonUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void readTranslatedValue_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QJsonValue>("expected");

        // One object holds a key for each step of the search, so the first rows differ only in
        // their locale: de_DE matches its own key, de_AT drops to "de", and fr_FR reaches the
        // plain "Name".
        const QJsonObject all { { "Name", "plain" }, { "Name[de_DE]", "de_DE" },
            { "Name[de]", "de" }, { "Name[C]", "c" } };
        QTest::newRow("full tag wins") << "de_DE" << all << QJsonValue("de_DE");
        QTest::newRow("language tag next") << "de_AT" << all << QJsonValue("de");
        QTest::newRow("untranslated last") << "fr_FR" << all << QJsonValue("plain");
        QTest::newRow("C locale has no territory") << "C" << all << QJsonValue("c");
        // A key that is present ends the search even when it holds null; the plain value is not
        // tried after it.
        QTest::newRow("present null is returned")
                << "de_DE" << QJsonObject { { "Name", "plain" }, { "Name[de]", QJsonValue::Null } }
                << QJsonValue(QJsonValue::Null);
        QTest::newRow("no dash tags")
                << "pt_BR" << QJsonObject { { "Name", "plain" }, { "Name[pt-BR]", "dash" } }
                << QJsonValue("plain");
        // Neither key matches exactly, so the result is the "default" that the test body passes
        // in.
        QTest::newRow("keys are case-sensitive")
                << "de_DE" << QJsonObject { { "name[de]", "x" }, { "NAME", "y" } }
                << QJsonValue("default");
    }

    void readTranslatedValue()
    {
        QFETCH(QString, locale);
        QFETCH(QJsonObject, object);
        QFETCH(QJsonValue, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(VJsonUtils::readTranslatedValue(
                         object, QStringLiteral("Name"), QJsonValue("default")),
                expected);
    }

    void missingKeyGivesDefaultUnchanged_data()
    {
        QTest::addColumn<QJsonValue>("defaultValue");
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("number") << QJsonValue(7);
    }

    void missingKeyGivesDefaultUnchanged()
    {
        QFETCH(QJsonValue, defaultValue);
        const QJsonObject jo { { "Other", "x" } };
        const QJsonValue v =
                VJsonUtils::readTranslatedValue(jo, QStringLiteral("Name"), defaultValue);
        // Undefined has to come back as undefined and not turn into null.
        QCOMPARE(v.type(), defaultValue.type());
        QCOMPARE(v, defaultValue);
    }

    void readTranslatedStringFallsBackOnNonString()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        // "Name[de]" is found but holds a number. The search does not go on to the plain "Name",
        // so the result is "fallback" and not "plain".
        const QJsonObject jo { { "Name", "plain" }, { "Name[de]", 42 } };
        QCOMPARE(VJsonUtils::readTranslatedString(
                         jo, QStringLiteral("Name"), QStringLiteral("fallback")),
                QStringLiteral("fallback"));
        // The locale is still German here, so the suffixed key is enough without a plain one.
        QCOMPARE(VJsonUtils::readTranslatedString(
                         QJsonObject { { "Name[de]", "Name" } }, QStringLiteral("Name")),
                QStringLiteral("Name"));
    }

    void readTranslatedTextSkipsNonStrings_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("expected");
        const QJsonObject all { { "Name", "plain" }, { "Name[de]", "de" },
            { "Name[de_DE]", "de_DE" } };
        QTest::newRow("full tag wins") << "de_DE" << all << "de_DE";
        QTest::newRow("language tag next") << "de_AT" << all << "de";
        QTest::newRow("untranslated last") << "fr_FR" << all << "plain";
        QTest::newRow("number skipped")
                << "de_DE" << QJsonObject { { "Name", "plain" }, { "Name[de]", 42 } } << "plain";
        QTest::newRow("null skipped")
                << "de_DE" << QJsonObject { { "Name", "plain" }, { "Name[de_DE]", QJsonValue() } }
                << "plain";
        QTest::newRow("to the language tag") << "de_DE"
                                             << QJsonObject { { "Name", "plain" },
                                                    { "Name[de_DE]", false }, { "Name[de]", "de" } }
                                             << "de";
        QTest::newRow("none a string gives the default")
                << "de_DE" << QJsonObject { { "Name", 1 }, { "Name[de]", QJsonArray() } }
                << "fallback";
    }

    void readTranslatedTextSkipsNonStrings()
    {
        QFETCH(QString, locale);
        QFETCH(QJsonObject, object);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(VJsonUtils::readTranslatedText(
                         object, QStringLiteral("Name"), QStringLiteral("fallback")),
                expected);
    }
};

QTEST_GUILESS_MAIN(tst_VJsonUtils)
#include "tst_vjsonutils.moc"
