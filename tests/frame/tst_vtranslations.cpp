#include "vtranslations_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qthread.h>
#include <QtCore/qtranslator.h>
#include <QtTest/qtest.h>

namespace {
int countChildren(const char *className)
{
    int n = 0;
    for (QObject *o : QCoreApplication::instance()->children())
        n += qstrcmp(o->metaObject()->className(), className) == 0;
    return n;
}
} // namespace

class tst_VTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localeChain_data();
    void localeChain();
    void installedAtStartup();
    void unchangedLanguageChangeDoesNothing();
    void startupFromWorkerThread();
};

void tst_VTranslations::localeChain_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("bcp47");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("tried");
    const QString en = QStringLiteral("en");
    QTest::newRow("en only") << QStringLiteral("en") << QStringLiteral("en") << QStringList { en }
                             << QStringList { en };
    QTest::newRow("pt_BR with pt") << QStringLiteral("pt_BR") << QStringLiteral("pt-BR")
                                   << QStringList { en, QStringLiteral("pt") }
                                   << QStringList { en, QStringLiteral("pt_BR"),
                                          QStringLiteral("pt-BR"), QStringLiteral("pt") };
    QTest::newRow("de_DE present") << QStringLiteral("de_DE") << QStringLiteral("de-DE")
                                   << QStringList { QStringLiteral("de_DE") }
                                   << QStringList { en, QStringLiteral("de_DE") };
    QTest::newRow("bcp47 present")
            << QStringLiteral("pt_BR") << QStringLiteral("pt-BR")
            << QStringList { QStringLiteral("pt-BR") }
            << QStringList { en, QStringLiteral("pt_BR"), QStringLiteral("pt-BR") };
    QTest::newRow("no territory: nothing before _")
            << QStringLiteral("C") << QStringLiteral("en-POSIX") << QStringList()
            << QStringList { en, QStringLiteral("C"), QStringLiteral("en-POSIX") };
    QTest::newRow("missing en still continues")
            << QStringLiteral("fr_FR") << QStringLiteral("fr-FR") << QStringList()
            << QStringList { en, QStringLiteral("fr_FR"), QStringLiteral("fr-FR"),
                   QStringLiteral("fr") };
}

void tst_VTranslations::localeChain()
{
    QFETCH(QString, locale);
    QFETCH(QString, bcp47);
    QFETCH(QStringList, present);
    QFETCH(QStringList, tried);
    QStringList attempts;
    VTesselTranslations::runLocaleChain(locale, bcp47, [&](const QString &name) {
        attempts << name;
        return present.contains(name);
    });
    QCOMPARE(attempts, tried);
}

void tst_VTranslations::installedAtStartup()
{
    // The test environment points XDG_DATA_DIRS at the build tree's catalog.
    const QString path = VTesselTranslations::catalogPath(QStringLiteral("en"));
    QVERIFY2(path.endsWith(QStringLiteral("/locale/en/LC_MESSAGES/vtessel6_qt.qm")),
            qPrintable(path));
    QVERIFY(countChildren("QTranslator") >= 1);
    QCOMPARE(countChildren("LanguageChangeWatcher"), 1);
    QVERIFY(VTesselTranslations::catalogPath(QStringLiteral("xx_YY")).isEmpty());
    QVERIFY(!VTesselTranslations::loadCatalog(QStringLiteral("xx_YY")));
}

void tst_VTranslations::unchangedLanguageChangeDoesNothing()
{
    const int before = countChildren("QTranslator");
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    QCOMPARE(countChildren("QTranslator"), before);
}

void tst_VTranslations::startupFromWorkerThread()
{
    const int translators = countChildren("QTranslator");
    const int watchers = countChildren("LanguageChangeWatcher");
    QThread *worker = QThread::create([] { VTesselTranslations::startup(); });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    // Nothing happens until the application's thread handles the posted event.
    QCOMPARE(countChildren("QTranslator"), translators);
    QTRY_COMPARE(countChildren("LanguageChangeWatcher"), watchers + 1);
    QVERIFY(countChildren("QTranslator") > translators);
}

QTEST_GUILESS_MAIN(tst_VTranslations)
#include "tst_vtranslations.moc"
