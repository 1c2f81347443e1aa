// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vtranslations_p.h"

#include <VFormat>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qthread.h>
#include <QtCore/qtranslator.h>
#include <QtTest/qtest.h>

namespace {
// Counts the application's direct children whose class name is exactly the given one; objects of a
// subclass do not match. Comparing names as strings lets the tests look for LanguageChangeWatcher
// without its declaration. An application object has to exist, because instance() is used without
// a check.
int countChildren(const char *className)
{
    int n = 0;
    for (QObject *o : QCoreApplication::instance()->children())
        n += qstrcmp(o->metaObject()->className(), className) == 0;
    return n;
}
} // namespace

// The slots run in the order declared and share the children of one application object. The checks
// of the start-up state therefore come before the cases that call unload(). The last two tests
// need a process without an application and skip themselves in the second run that main() makes.
class tst_VTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localeChain_data();
    void localeChain();
    void installedAtStartup();
    void unchangedLanguageChangeDoesNothing();
    void startupFromWorkerThread();
    void firstTextBeforePostedLoad();
    void translateWithoutApplication_data();
    void translateWithoutApplication();
    void formatWithoutApplication();
};

void tst_VTranslations::localeChain_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("bcp47");
    // "present" lists the names whose load succeeds, and "tried" lists the names expected to be
    // asked for, in order.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("tried");
    const QString en = QStringLiteral("en");
    QTest::newRow("en only") << QStringLiteral("en") << QStringLiteral("en") << QStringList { en }
                             << QStringList { en };
    // English is loaded first and does not end the search. Then pt_BR and pt-BR fail, and the part
    // before the underscore, pt, is tried last.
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
    // "C" has no underscore, so no shorter name can be cut from it and the chain ends after the
    // two failed names.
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
    // The callback takes the place of real loading: it records each name and answers from the
    // row's list, so the order is tested without any catalog on disk.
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
    // The exact number depends on the locale the test runs under, as a language catalog may join
    // the English one, so only a minimum is checked. The watcher must exist exactly once.
    QVERIFY(countChildren("QTranslator") >= 1);
    QCOMPARE(countChildren("LanguageChangeWatcher"), 1);
    QVERIFY(VTesselTranslations::catalogPath(QStringLiteral("xx_YY")).isEmpty());
    QVERIFY(!VTesselTranslations::loadCatalog(QStringLiteral("xx_YY")));
}

void tst_VTranslations::unchangedLanguageChangeDoesNothing()
{
    const int before = countChildren("QTranslator");
    QEvent event(QEvent::LanguageChange);
    // sendEvent() delivers before it returns, so the children can be counted right away. The
    // language is still the same, so no translator may be added.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    QCOMPARE(countChildren("QTranslator"), before);
}

// Undoes the start-up routine's work, as for an application whose catalogs were not loaded yet.
static void unload()
{
    // Deleting a child takes it out of the application's own list, so the loop walks a copy.
    const QObjectList children = QCoreApplication::instance()->children();
    for (QObject *o : children) {
        if (qobject_cast<QTranslator *>(o) || qstrcmp(o->metaObject()->className(),
                                                        "LanguageChangeWatcher") == 0)
            delete o;
    }
}

static void startInWorker()
{
    QThread *worker = QThread::create([] { VTesselTranslations::startup(); });
    worker->start();
    // A QThread must not be destroyed while it still runs, so the delete below has to come after a
    // successful wait. A timeout leaves this helper before reaching it.
    QVERIFY(worker->wait(10000));
    delete worker;
}

void tst_VTranslations::startupFromWorkerThread()
{
    unload();
    startInWorker();
    // Nothing happens until the application's thread handles the posted event.
    QCOMPARE(countChildren("QTranslator"), 0);
    // QTRY_COMPARE runs the event loop while it waits, and that is what delivers the event posted
    // by the worker.
    QTRY_COMPARE(countChildren("LanguageChangeWatcher"), 1);
    const int translators = countChildren("QTranslator");
    QVERIFY(translators >= 1);

    // Loaded already: another start-up (a second library user, a plug-in) adds nothing.
    startInWorker();
    // Flushes whatever the second start-up posted. Without this, the unchanged counts below could
    // merely mean that the event had not arrived yet.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(countChildren("LanguageChangeWatcher"), 1);
    QCOMPARE(countChildren("QTranslator"), translators);
}

// A QML engine's type loader runs the start-up routine on its own thread; the engine's first
// texts on the application's thread must not wait for the posted event.
void tst_VTranslations::firstTextBeforePostedLoad()
{
    unload();
    startInWorker();
    QCOMPARE(countChildren("QTranslator"), 0);
    // No event has been handled since the worker ended, so this call has to load the catalogs
    // itself. Getting "1 hour" instead of the "(s)" form shows that the English plural rules were
    // applied.
    QCOMPARE(VTesselTranslations::translate("VFormat", "%n hour(s)", nullptr, 1),
             QStringLiteral("1 hour"));
    QCOMPARE(countChildren("LanguageChangeWatcher"), 1);
    const int translators = countChildren("QTranslator");
    QCoreApplication::sendPostedEvents();
    QCOMPARE(countChildren("QTranslator"), translators); // the posted load found them loaded
}

void tst_VTranslations::translateWithoutApplication_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one") << 1 << QStringLiteral("1 hour");
    QTest::newRow("two") << 2 << QStringLiteral("2 hours");
    // English uses the plural for zero, so only n = 1 gives the singular.
    QTest::newRow("zero") << 0 << QStringLiteral("0 hours");
}

void tst_VTranslations::translateWithoutApplication()
{
    QFETCH(int, n);
    QFETCH(QString, expected);
    if (QCoreApplication::instance())
        QSKIP("runs before the application object exists");
    QCOMPARE(VTesselTranslations::translate("VFormat", "%n hour(s)", nullptr, n), expected);
    // A text that no catalog has comes back as its source with %n filled in: for n = 2 the result
    // is "no such text 2".
    QCOMPARE(VTesselTranslations::translate("VFormat", "no such text %n", nullptr, n),
             QStringLiteral("no such text ") + QString::number(n));
}

void tst_VTranslations::formatWithoutApplication()
{
    if (QCoreApplication::instance())
        QSKIP("runs before the application object exists");
    const VFormat format(QLocale::c());
    // 3720000 ms is 3600000 + 120000, which is one hour and two minutes.
    QCOMPARE(format.formatSpelloutDuration(3720000), QStringLiteral("1 hour and 2 minutes"));
    QCOMPARE(format.formatDecimalDuration(1), QStringLiteral("1 millisecond"));
}

// The cases without an application object run first, before QCoreApplication is created.
int main(int argc, char **argv)
{
    int status = 0;
    {
        tst_VTranslations detached;
        // The first entry stands for the program name, as in argv; the other two select the test
        // functions to run. Command-line arguments reach only the second run.
        status = QTest::qExec(&detached, QStringList { QString::fromLocal8Bit(argv[0]),
                                                       QStringLiteral("translateWithoutApplication"),
                                                       QStringLiteral("formatWithoutApplication") });
    }
    QCoreApplication app(argc, argv);
    tst_VTranslations test;
    // qExec() returns 0 on success, so the bitwise OR is non-zero as soon as either run failed.
    return status | QTest::qExec(&test, argc, argv);
}

#include "tst_vtranslations.moc"
