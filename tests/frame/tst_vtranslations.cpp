// SPDX-License-Identifier: LGPL-2.1-or-later
#include "private/vtranslations_p.h"

#include <VFormat>
#include <VTessel>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qprocess.h>
#include <QtCore/qset.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qxmlstream.h>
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

// A message of a catalog: context, source text and disambiguation, tab-separated.
struct CatalogEntry
{
    QString key;
    QString type; // the translation's type attribute: "unfinished", "obsolete", "vanished"
    QStringList forms; // the translation, or its plural forms
};

QList<CatalogEntry> readCatalog(const QString &path, QString *error)
{
    QList<CatalogEntry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context, source, comment;
    CatalogEntry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            source.clear();
            comment.clear();
            entry = CatalogEntry();
        } else if (name == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            entry.key = context + QLatin1Char('\t') + source + QLatin1Char('\t') + comment;
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            QString text;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters())
                    text += xml.text();
                else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                    entry.forms << xml.readElementText();
                else if (xml.isEndElement() && xml.name() == QLatin1String("translation"))
                    break;
            }
            if (entry.forms.isEmpty())
                entry.forms << text;
            entries << entry;
        }
    }
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return entries;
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
    void firstTextBeforePostedLoad();
    void installTranslationsForALocale();
    void translateWithoutApplication_data();
    void translateWithoutApplication();
    void formatWithoutApplication();
    void catalogsMatchTheSources_data();
    void catalogsMatchTheSources();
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

// The public call loads the system locale's catalogs first, once, and another locale's on top;
// off the application's thread it does nothing.
void tst_VTranslations::installTranslationsForALocale()
{
    unload();
    bool offThread = true;
    QThread *worker = QThread::create(
            [&] { offThread = VTessel::installTranslations(QLocale(QStringLiteral("de_DE"))); });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QVERIFY(!offThread);
    QCOMPARE(countChildren("QTranslator"), 0);

    QVERIFY(VTessel::installTranslations(QLocale::system()));
    QCOMPARE(countChildren("LanguageChangeWatcher"), 1);
    const int systemOnes = countChildren("QTranslator");
    QVERIFY(systemOnes >= 1);
    QVERIFY(VTessel::installTranslations(QLocale::system()));
    QCOMPARE(countChildren("QTranslator"), systemOnes);

    QVERIFY(VTessel::installTranslations(QLocale(QStringLiteral("de_DE"))));
    QCOMPARE(countChildren("LanguageChangeWatcher"), 1);
    QVERIFY(countChildren("QTranslator") > systemOnes);
    QCOMPARE(QCoreApplication::translate("VFormat", "%n hour(s)", nullptr, 2),
            QStringLiteral("2 Stunden"));
    unload();
    VTessel::installTranslations(QLocale::system());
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

void tst_VTranslations::catalogsMatchTheSources_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("pluralForms");
    // The number of plural forms Qt's rules give each language.
    const QList<QPair<QString, int>> forms { { QStringLiteral("en"), 2 },
        { QStringLiteral("de"), 2 }, { QStringLiteral("fr"), 2 }, { QStringLiteral("es"), 2 },
        { QStringLiteral("pt_BR"), 2 }, { QStringLiteral("ru"), 3 }, { QStringLiteral("ja"), 1 },
        { QStringLiteral("zh_CN"), 1 } };
    const QStringList present = QDir(QStringLiteral(TESSEL_TRANSLATIONS_DIR))
                                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const auto &f : forms) {
        QTest::newRow(qPrintable(f.first)) << f.first << f.second;
        QVERIFY2(present.contains(f.first), qPrintable(f.first + QStringLiteral(" is missing")));
    }
    QCOMPARE(present.size(), forms.size());
}

// Every text lupdate finds in the sources is in every catalog, finished, with the language's
// plural forms; a catalog holds no text the sources no longer have.
void tst_VTranslations::catalogsMatchTheSources()
{
    QFETCH(QString, language);
    QFETCH(int, pluralForms);
    const QString lupdate = QStringLiteral(TESSEL_LUPDATE);
    if (lupdate.isEmpty() || !QFileInfo(lupdate).isExecutable())
        QSKIP("Qt's lupdate is not installed (qt6-l10n-tools)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString scanned = dir.filePath(QStringLiteral("sources.ts"));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(lupdate,
            { QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                    QStringLiteral(TESSEL_SOURCE_DIR "/src/lib"),
                    QStringLiteral(TESSEL_SOURCE_DIR "/src/qml"), QStringLiteral("-ts"), scanned });
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QString error;
    QSet<QString> sources;
    for (const CatalogEntry &e : readCatalog(scanned, &error))
        sources.insert(e.key);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(sources.size() > 100);

    const QDir catalogDir(QStringLiteral(TESSEL_TRANSLATIONS_DIR) + QLatin1Char('/') + language);
    QSet<QString> translated;
    QStringList faults;
    for (const QString &file : catalogDir.entryList({ QStringLiteral("*.ts") }, QDir::Files)) {
        for (const CatalogEntry &e : readCatalog(catalogDir.filePath(file), &error)) {
            const QString where = file + QStringLiteral(": ")
                    + QString(e.key).replace(QLatin1Char('\t'), QLatin1String(" | "));
            if (!e.type.isEmpty())
                faults << where + QStringLiteral(" is ") + e.type;
            if (translated.contains(e.key))
                faults << where + QStringLiteral(" is there twice");
            translated.insert(e.key);
            const bool plural = e.key.contains(QLatin1String("%n"));
            if (e.forms.size() != (plural ? pluralForms : 1))
                faults << where + QStringLiteral(" has %1 forms").arg(e.forms.size());
            for (const QString &form : e.forms) {
                if (form.isEmpty())
                    faults << where + QStringLiteral(" has an empty translation");
            }
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    for (const QString &key : sources - translated)
        faults << QStringLiteral("missing: ")
                        + QString(key).replace(QLatin1Char('\t'), QLatin1String(" | "));
    for (const QString &key : translated - sources)
        faults << QStringLiteral("obsolete: ")
                        + QString(key).replace(QLatin1Char('\t'), QLatin1String(" | "));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The cases without an application object run first, before QCoreApplication is created.
int main(int argc, char **argv)
{
    int status = 0;
    {
        tst_VTranslations detached;
        status = QTest::qExec(&detached,
                QStringList { QString::fromLocal8Bit(argv[0]),
                        QStringLiteral("translateWithoutApplication"),
                        QStringLiteral("formatWithoutApplication") });
    }
    QCoreApplication app(argc, argv);
    tst_VTranslations test;
    return status | QTest::qExec(&test, argc, argv);
}

#include "tst_vtranslations.moc"
