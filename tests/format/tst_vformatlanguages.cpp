// SPDX-License-Identifier: LGPL-2.1-or-later
// The shipped catalogs, loaded through the locale chain from where the library finds them.

#include "languagecases.h"
#include "private/vtranslations_p.h"

#include <VAboutLicense>
#include <VFormat>
#include <VJob>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qtranslator.h>
#include <QtTest/qtest.h>

#include <memory>
#include <vector>

namespace {

class KillableJob : public VJob
{
public:
    void start() override { }

protected:
    bool doKill() override { return true; }
};

// The catalogs of one language, installed for one test row and removed after it.
class LanguageCatalogs
{
public:
    explicit LanguageCatalogs(const LanguageCases::Language &language)
    {
        VTesselTranslations::runLocaleChain(QLatin1String(language.locale),
                QLatin1String(language.bcp47), [this](const QString &name) {
                    const QString path = VTesselTranslations::catalogPath(name);
                    auto translator = std::make_unique<QTranslator>();
                    if (path.isEmpty() || !translator->load(path))
                        return false;
                    QCoreApplication::installTranslator(translator.get());
                    m_loaded << name;
                    m_translators.push_back(std::move(translator));
                    return true;
                });
    }

    QStringList loaded() const { return m_loaded; }

private:
    QStringList m_loaded;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

QString textFor(const QString &name, const QLocale &locale)
{
    const VFormat format(locale);
    if (name == QLatin1String("size-iec"))
        return format.formatByteSize(1536, 1, VFormat::IECBinaryDialect);
    if (name == QLatin1String("size-jedec"))
        return format.formatByteSize(1536, 1, VFormat::JEDECBinaryDialect);
    if (name == QLatin1String("size-metric"))
        return format.formatByteSize(1536, 1, VFormat::MetricBinaryDialect);
    if (name == QLatin1String("size-bytes"))
        return format.formatByteSize(512, 1, VFormat::IECBinaryDialect);
    if (name == QLatin1String("value-hertz"))
        return format.formatValue(1500, VFormat::Hertz);
    if (name == QLatin1String("value-bytes"))
        return format.formatValue(
                2048, VFormat::Byte, 1, VFormat::AutoPrefix, VFormat::IECBinaryDialect);
    if (name == QLatin1String("duration-initial-ms"))
        return format.formatDuration(3725042, VFormat::InitialDuration | VFormat::ShowMilliseconds);
    if (name == QLatin1String("duration-fold"))
        return format.formatDuration(3725042, VFormat::InitialDuration | VFormat::FoldHours);
    if (name == QLatin1String("decimal-hours"))
        return format.formatDecimalDuration(5400000, 2);
    if (name == QLatin1String("decimal-milliseconds"))
        return format.formatDecimalDuration(1, 2);
    if (name == QLatin1String("spellout-two-units"))
        return format.formatSpelloutDuration(3725042);
    if (name == QLatin1String("spellout-days"))
        return format.formatSpelloutDuration(194400000);
    if (name.startsWith(QLatin1String("spellout-")))
        return format.formatSpelloutDuration(name.mid(9).toULongLong() * 60000);
    if (name.startsWith(QLatin1String("date-"))) {
        const int days = name.section(QLatin1Char('-'), -1).toInt();
        return format.formatRelativeDate(
                QDate::currentDate().addDays(name.contains(QLatin1String("minus")) ? -days : days));
    }
    if (name == QLatin1String("just-now"))
        return format.formatRelativeDateTime(QDateTime::currentDateTime());
    if (name.startsWith(QLatin1String("minutes-ago-")))
        return format.formatRelativeDateTime(
                QDateTime::currentDateTime().addSecs(-60 * name.mid(12).toInt() - 30));
    if (name == QLatin1String("licence"))
        return VAboutLicense::byKeyword(QStringLiteral("MIT")).name(VAboutLicense::ShortName);
    if (name == QLatin1String("licence-full"))
        return VAboutLicense::byKeyword(QStringLiteral("LGPL-2.1")).name(VAboutLicense::FullName);
    if (name == QLatin1String("killed-job")) {
        KillableJob job;
        job.setAutoDelete(false);
        job.kill();
        return job.errorString();
    }
    qFatal("no text for case %s", qPrintable(name));
}

} // namespace

class tst_VFormatLanguages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chainFindsTheLanguage_data();
    void chainFindsTheLanguage();
    void texts_data();
    void texts();
};

void tst_VFormatLanguages::chainFindsTheLanguage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("catalog");
    const char *const catalogs[] = { "de", "fr", "es", "pt_BR", "ru", "ja", "zh_CN" };
    for (int i = 0; i < int(LanguageCases::languages().size()); ++i)
        QTest::newRow(LanguageCases::languages()[i].locale)
                << i << QString::fromLatin1(catalogs[i]);
}

// A territory without a catalog of its own falls back to the language's.
void tst_VFormatLanguages::chainFindsTheLanguage()
{
    QFETCH(int, index);
    QFETCH(QString, catalog);
    const LanguageCatalogs catalogs(LanguageCases::languages()[index]);
    QCOMPARE(catalogs.loaded(), (QStringList { QStringLiteral("en"), catalog }));
}

void tst_VFormatLanguages::texts_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    for (int i = 0; i < int(LanguageCases::languages().size()); ++i) {
        for (const LanguageCases::Case &c : LanguageCases::cases()) {
            QTest::addRow("%s/%s", LanguageCases::languages()[i].locale, c.name)
                    << i << QString::fromLatin1(c.name) << QString::fromUtf8(c.expected[i]);
        }
    }
}

void tst_VFormatLanguages::texts()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const LanguageCases::Language &language = LanguageCases::languages()[index];
    const LanguageCatalogs catalogs(language);
    QCOMPARE(textFor(name, QLocale(QLatin1String(language.locale))), expected);
}

QTEST_GUILESS_MAIN(tst_VFormatLanguages)
#include "tst_vformatlanguages.moc"
