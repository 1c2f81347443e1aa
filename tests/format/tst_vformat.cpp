// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VFormat>

#include "private/vformat_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qsavefile.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtranslator.h>
#include <QtTest/qtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>
#include <stdio.h>

// Checks the texts VFormat makes of sizes, values, durations and dates, and how byte sizes take
// their unit dialect from the vornglobals file. Most tests are tables whose rows pass through
// QFETCH, which needs the enum types registered here. The dialect tests share state of the whole
// process: the HOME variable, the file below it and the settings of VFormatConfig. initTestCase()
// sets these up, and cleanup() runs after every row to remove the file and reset the settings, so
// each row begins without a configuration.
Q_DECLARE_METATYPE(VFormat::BinaryUnitDialect)
Q_DECLARE_METATYPE(VFormat::BinarySizeUnits)
Q_DECLARE_METATYPE(VFormat::Unit)
Q_DECLARE_METATYPE(VFormat::UnitPrefix)
Q_DECLARE_METATYPE(VFormat::DurationFormatOptions)

namespace {

// The largest input a duration can have. Rounding it by first adding half a unit would wrap around
// to a small number, which the "max" rows would show.
const quint64 maxMsecs = std::numeric_limits<quint64>::max();

// Removes the installed catalogs for as long as it lives, so the source texts show.
class WithoutCatalogs
{
public:
    WithoutCatalogs()
    {
        // Finds only translators that are children of the application object. One with another
        // parent, or with none, stays installed.
        m_translators = qApp->findChildren<QTranslator *>();
        for (QTranslator *t : std::as_const(m_translators))
            QCoreApplication::removeTranslator(t);
    }
    // Later tests expect the catalogs, for instance "1 minute" and not "1 minute(s)". Doing this
    // in a destructor covers the early return of a failing QCOMPARE as well.
    ~WithoutCatalogs()
    {
        for (QTranslator *t : std::as_const(m_translators))
            QCoreApplication::installTranslator(t);
    }

private:
    // Borrowed pointers: the translators still belong to the application object.
    QList<QTranslator *> m_translators;
};

// Renames kibibytes, to see whether formatting follows catalog changes.
class KibibyteCatalog : public QTranslator
{
public:
    // A QTranslator that has loaded nothing counts as empty, and installTranslator() returns false
    // for it, which would fail the test that installs this one.
    bool isEmpty() const override { return false; }
    QString translate(
            const char *context, const char *source, const char *disambiguation, int) const override
    {
        // All three must match, so only the IEC text changes and the other dialects keep theirs.
        if (qstrcmp(context, "VFormat") == 0 && qstrcmp(source, "%1 KiB") == 0
                && qstrcmp(disambiguation, "IECBinaryDialect") == 0)
            return QStringLiteral("%1 kibibytes");
        // A null string means "not found", and the lookup goes on to the next catalog.
        return QString();
    }
};

} // namespace

class tst_VFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void byteSize_data();
    void byteSize();
    void value_data();
    void value();
    void byteSizeFollowsCatalogChanges();
    void hugePrecisionIsBounded_data();
    void hugePrecisionIsBounded();

    void configuredDialect_data();
    void configuredDialect();
    void configuredDialectFollowsTheFile_data();
    void configuredDialectFollowsTheFile();
    void configuredDialectFollowsTheSearchPath();
    void configuredDialectSeesEveryPath_data();
    void configuredDialectSeesEveryPath();
    void configuredDialectAfterFork();
    void configuredDialectFromManyThreads();
    void configuredDialectAfterOtherChanges_data();
    void configuredDialectAfterOtherChanges();
    void configuredDialectIsSeenWithinTenMilliseconds();

    void duration_data();
    void duration();
    void durationInLocaleDigits_data();
    void durationInLocaleDigits();
    void durationOptionsAreMetaFlags();
    void decimalDuration_data();
    void decimalDuration();
    void spelloutDuration_data();
    void spelloutDuration();
    void pluralForms_data();
    void pluralForms();

    void relativeDate_data();
    void relativeDate();
    void relativeDateTime_data();
    void relativeDateTime();
    void relativeDateTimeCapitalises();

    void copiesShareTheLocale();

private:
    // Worked out anew on each call, so it follows HOME when a test changes it. A stored path would
    // keep pointing into the first home.
    QString configDir() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    }
    QString configFile() const { return configDir() + QStringLiteral("/vornglobals"); }
    void writeConfig(const QByteArray &contents, const QString &path = QString());

    QTemporaryDir m_home;
};

void tst_VFormat::initTestCase()
{
    QVERIFY2(m_home.isValid(), qPrintable(m_home.errorString()));
    // Our own home keeps the configuration files of parallel tests apart.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Test mode moves the configuration to .qttest/config below HOME, so configDir() gives its
    // final answer only from here on.
    QStandardPaths::setTestModeEnabled(true);
    // Every call looks at the file, so that each check below sees the change before it.
    VFormatConfig::setCheckInterval(0);
    QVERIFY(QDir().mkpath(configDir()));
    // Searches the system-wide directories too. No test has written a file yet, so a hit comes
    // from outside and would decide the dialect wherever a test expects the default.
    const QStringList found = QStandardPaths::locateAll(
            QStandardPaths::GenericConfigLocation, QStringLiteral("vornglobals"));
    if (!found.isEmpty())
        QSKIP(qPrintable(QStringLiteral("a system file is in the way: ") + found.first()));
}

// Runs after each row, also after a failed one. Removing a file that does not exist does no harm,
// and tests that change the settle time or the check interval need not reset them.
void tst_VFormat::cleanup()
{
    QFile::remove(configFile());
    VFormatConfig::setSettleSeconds(2);
    VFormatConfig::setCheckInterval(0);
}

// Rewrites the file in place, so it keeps its inode; tests that need a new inode use QSaveFile
// instead. The contents are on disk when this returns, because the destructor of QFile closes the
// file. An empty path stands for configFile().
void tst_VFormat::writeConfig(const QByteArray &contents, const QString &path)
{
    QFile file(path.isEmpty() ? configFile() : path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(contents), contents.size());
}

void tst_VFormat::byteSize_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("precision");
    QTest::addColumn<VFormat::BinaryUnitDialect>("dialect");
    QTest::addColumn<VFormat::BinarySizeUnits>("units");
    QTest::addColumn<QString>("expected");

    const auto iec = VFormat::IECBinaryDialect;
    const auto jedec = VFormat::JEDECBinaryDialect;
    const auto metric = VFormat::MetricBinaryDialect;
    const auto autoUnit = VFormat::DefaultSizeUnit;
    const QString c = QStringLiteral("C");
    const QString de = QStringLiteral("de_DE");

    QTest::newRow("below-base") << c << 1023.0 << 1 << iec << autoUnit << "1023 B";
    QTest::newRow("at-base") << c << 1024.0 << 1 << iec << autoUnit << "1.0 KiB";
    QTest::newRow("metric-1024") << c << 1024.0 << 1 << metric << autoUnit << "1.0 kB";
    QTest::newRow("metric-1000") << c << 1000.0 << 1 << metric << autoUnit << "1.0 kB";
    QTest::newRow("iec-1000") << c << 1000.0 << 1 << iec << autoUnit << "1000 B";
    QTest::newRow("bytes-drop-decimals") << c << 512.0 << 3 << iec << autoUnit << "512 B";
    QTest::newRow("negative") << c << -2048.0 << 1 << iec << autoUnit << "-2.0 KiB";
    QTest::newRow("jedec") << c << 1536.0 << 1 << jedec << autoUnit << "1.5 KB";
    QTest::newRow("jedec-giga") << c << 3.0 * (1 << 30) << 0 << jedec << autoUnit << "3 GB";
    QTest::newRow("metric-mega") << c << 2.5e6 << 2 << metric << autoUnit << "2.50 MB";
    QTest::newRow("rounds-up-in-unit") << c << 1048575.0 << 1 << iec << autoUnit << "1024.0 KiB";
    QTest::newRow("fixed-unit-small")
            << c << 1500.0 << 2 << metric << VFormat::SizeMega << "0.00 MB";
    QTest::newRow("fixed-unit-large")
            << c << 3.0 * (1 << 30) << 1 << iec << VFormat::SizeKilo << "3145728.0 KiB";
    QTest::newRow("fixed-bytes") << c << 1536.6 << 2 << iec << VFormat::SizeByte << "1537 B";
    QTest::newRow("yotta-cap") << c << std::pow(1024.0, 9) << 1 << iec << autoUnit << "1024.0 YiB";
    QTest::newRow("units-out-of-range")
            << c << 2048.0 << 1 << iec << VFormat::BinarySizeUnits(9) << "2.0 KiB";
    QTest::newRow("zero") << c << 0.0 << 2 << iec << autoUnit << "0 B";
    QTest::newRow("nan-is-no-size") << c << qQNaN() << 1 << iec << autoUnit << QString();
    QTest::newRow("infinity") << c << qInf() << 1 << iec << autoUnit << "inf YiB";
    QTest::newRow("minus-infinity") << c << -qInf() << 1 << metric << autoUnit << "-inf YB";
    QTest::newRow("de-decimal-comma") << de << 1536.0 << 2 << iec << autoUnit << "1,50 KiB";
    QTest::newRow("de-grouping") << de << 1.536e9 << 1 << metric << VFormat::SizeKilo
                                 << "1.536.000,0 kB";
}

void tst_VFormat::byteSize()
{
    QFETCH(QString, locale);
    QFETCH(double, size);
    QFETCH(int, precision);
    QFETCH(VFormat::BinaryUnitDialect, dialect);
    QFETCH(VFormat::BinarySizeUnits, units);
    QFETCH(QString, expected);

    // Each row names a dialect outright, so the configuration file has no say here.
    QCOMPARE(VFormat(QLocale(locale)).formatByteSize(size, precision, dialect, units), expected);
}

void tst_VFormat::value_data()
{
    // unitText is used when unit is CustomUnit; textOverload picks the overload with a unit text
    // and no dialect (which must mean metric).
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<VFormat::Unit>("unit");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<bool>("textOverload");
    QTest::addColumn<int>("precision");
    QTest::addColumn<VFormat::UnitPrefix>("prefix");
    QTest::addColumn<VFormat::BinaryUnitDialect>("dialect");
    QTest::addColumn<QString>("expected");

    const auto iec = VFormat::IECBinaryDialect;
    const auto jedec = VFormat::JEDECBinaryDialect;
    const auto metric = VFormat::MetricBinaryDialect;
    const auto autoPrefix = VFormat::AutoPrefix;
    const QString c = QStringLiteral("C");
    const QString none;

    QTest::newRow("kilohertz") << c << 1500.0 << VFormat::Hertz << none << false << 1 << autoPrefix
                               << metric << "1.5 kHz";
    // Small values scale the other way: 0.0015 * 1000 = 1.5 with the prefix for a thousandth.
    QTest::newRow("millimetre") << c << 0.0015 << VFormat::Meter << none << false << 1 << autoPrefix
                                << metric << "1.5 mm";
    QTest::newRow("negative") << c << -1500.0 << VFormat::Hertz << none << false << 1 << autoPrefix
                              << metric << "-1.5 kHz";
    QTest::newRow("jedec-upper-case")
            << c << 2048.0 << VFormat::Byte << none << false << 0 << autoPrefix << jedec << "2 KB";
    QTest::newRow("iec") << c << 2048.0 << VFormat::Byte << none << false << 0 << autoPrefix << iec
                         << "2 KiB";
    // Without a dialect formatValue() means IEC. It does not consult the configuration, unlike
    // formatByteSize().
    QTest::newRow("default-is-iec") << c << 2048.0 << VFormat::Byte << none << false << 0
                                    << autoPrefix << VFormat::DefaultDialect << "2 KiB";
    QTest::newRow("dialect-out-of-range")
            << c << 2048.0 << VFormat::Byte << none << false << 1 << autoPrefix
            << VFormat::BinaryUnitDialect(7) << "2.0 KiB";
    // Whole bytes have no decimals although two are asked for; the metres in the next row keep
    // theirs.
    QTest::newRow("bytes-without-prefix") << c << 12.0 << VFormat::Byte << none << false << 2
                                          << VFormat::NoPrefix << metric << "12 B";
    QTest::newRow("metres-without-prefix") << c << 12.0 << VFormat::Meter << none << false << 2
                                           << VFormat::NoPrefix << metric << "12.00 m";
    QTest::newRow("bits") << c << 3.0e9 << VFormat::Bit << none << false << 1 << autoPrefix
                          << metric << "3.0 Gbit";
    // Zero has no magnitude to pick a prefix by, so it gets none.
    QTest::newRow("zero") << c << 0.0 << VFormat::Hertz << none << false << 1 << autoPrefix
                          << metric << "0.0 Hz";
    // Yotta is the last prefix: 5e30 / 1e24 = 5000000.
    QTest::newRow("clamped-to-yotta") << c << 5e30 << VFormat::Meter << none << false << 1
                                      << autoPrefix << metric << "5000000.0 Ym";
    // The same limit at the small end: 3e-27 / 1e-24 = 0.003.
    QTest::newRow("clamped-to-yocto") << c << 3e-27 << VFormat::Meter << none << false << 3
                                      << autoPrefix << metric << "0.003 ym";
    // Infinities and NaN get no prefix in formatValue(), whereas formatByteSize() puts an infinity
    // in the largest unit.
    QTest::newRow("infinity") << c << qInf() << VFormat::Hertz << none << false << 1 << autoPrefix
                              << metric << "inf Hz";
    QTest::newRow("minus-infinity-binary")
            << c << -qInf() << VFormat::Byte << none << false << 1 << autoPrefix << iec << "-inf B";
    QTest::newRow("nan") << c << qQNaN() << VFormat::Meter << none << false << 1 << autoPrefix
                         << jedec << "nan m";
    // The smallest positive double. Even at the last prefix it rounds to 0.0; the scaling must not
    // overflow or divide by zero on the way.
    QTest::newRow("subnormal") << c << 5e-324 << VFormat::Meter << none << false << 1 << autoPrefix
                               << metric << "0.0 ym";
    QTest::newRow("explicit-prefix") << c << 1500.0 << VFormat::Hertz << none << false << 4
                                     << VFormat::Mega << metric << "0.0015 MHz";
    // A step is 1024 in this dialect, so 0.5 * 1024 = 512. IEC has no symbols below one, and the
    // unit stands alone.
    QTest::newRow("iec-sub-unit-has-no-symbol") << c << 0.5 << VFormat::Bit << none << false << 1
                                                << VFormat::Milli << iec << "512.0 bit";
    // Two steps of 1024 make 1048576. JEDEC prefixes are in upper case, and the upper case of the
    // micro sign is the Greek capital mu, U+039C.
    QTest::newRow("jedec-micro") << c << 1.0 << VFormat::Bit << none << false << 0 << VFormat::Micro
                                 << jedec << QStringLiteral("1048576 \u039cbit");
    // An unknown prefix number falls back to the automatic choice.
    QTest::newRow("prefix-out-of-range") << c << 1500.0 << VFormat::Hertz << none << false << 1
                                         << VFormat::UnitPrefix(21) << metric << "1.5 kHz";
    // An unknown unit has no symbol, so the prefix is left at the end by itself.
    QTest::newRow("unit-out-of-range") << c << 1500.0 << VFormat::Unit(42) << none << false << 1
                                       << autoPrefix << metric << "1.5 k";
    QTest::newRow("centi") << c << 0.25 << VFormat::Meter << none << false << 1 << VFormat::Centi
                           << metric << "25.0 cm";
    // Centi, deci, deca and hecto are steps of ten and have no binary counterpart, so the dialect
    // does not change them: 0.25 * 10 = 2.5.
    QTest::newRow("deci-jedec-stays-decimal") << c << 0.25 << VFormat::Meter << none << false << 1
                                              << VFormat::Deci << jedec << "2.5 dm";
    QTest::newRow("deca-iec-stays-decimal") << c << 150.0 << VFormat::Meter << none << false << 1
                                            << VFormat::Deca << iec << "15.0 dam";
    QTest::newRow("hecto") << c << 150.0 << VFormat::Meter << none << false << 1 << VFormat::Hecto
                           << metric << "1.5 hm";
    // A unit text that looks like a placeholder must come out as it went in. Putting number and
    // unit in by successive arg() calls could replace the "%1" of the unit.
    QTest::newRow("custom-unit-literal")
            << c << 1500.0 << VFormat::CustomUnit << QStringLiteral("%1x") << false << 1
            << autoPrefix << metric << "1.5 k%1x";
    QTest::newRow("custom-unit-no-prefix")
            << c << 12.0 << VFormat::CustomUnit << QStringLiteral("%2") << false << 0
            << VFormat::NoPrefix << iec << "12 %2";
    // The row names IEC, but this overload takes no dialect and value() does not pass it on: 2048
    // / 1000 = 2.048.
    QTest::newRow("text-overload-is-metric")
            << c << 2048.0 << VFormat::CustomUnit << QStringLiteral("B") << true << 1 << autoPrefix
            << iec << "2.0 kB";
    // Dropping the decimals depends on the unit being VFormat::Byte, not on the text being "B".
    QTest::newRow("text-bytes-keep-decimals")
            << c << 12.0 << VFormat::CustomUnit << QStringLiteral("B") << false << 2
            << VFormat::NoPrefix << metric << "12.00 B";
    QTest::newRow("de-grouping") << QStringLiteral("de_DE") << 5e30 << VFormat::Meter << none
                                 << false << 1 << autoPrefix << metric << "5.000.000,0 Ym";
}

void tst_VFormat::value()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(VFormat::Unit, unit);
    QFETCH(QString, unitText);
    QFETCH(bool, textOverload);
    QFETCH(int, precision);
    QFETCH(VFormat::UnitPrefix, prefix);
    QFETCH(VFormat::BinaryUnitDialect, dialect);
    QFETCH(QString, expected);

    // The braces are needed: with parentheses, this line would declare a function that takes a
    // QLocale named locale.
    const VFormat format { QLocale(locale) };
    QString actual;
    if (textOverload)
        actual = format.formatValue(value, unitText, precision, prefix);
    else if (unit == VFormat::CustomUnit)
        actual = format.formatValue(value, unitText, precision, prefix, dialect);
    else
        actual = format.formatValue(value, unit, precision, prefix, dialect);
    QCOMPARE(actual, expected);
}

void tst_VFormat::byteSizeFollowsCatalogChanges()
{
    // One object serves all the checks, so a text stored when it was made would show up as a
    // failure.
    const VFormat format { QLocale::c() };
    QCOMPARE(format.formatByteSize(2048, 1, VFormat::IECBinaryDialect), QStringLiteral("2.0 KiB"));
    {
        KibibyteCatalog catalog;
        QVERIFY(QCoreApplication::installTranslator(&catalog));
        QCOMPARE(format.formatByteSize(2048, 1, VFormat::IECBinaryDialect),
                QStringLiteral("2.0 kibibytes"));
        // The catalog knows only the IEC text; a lookup that ignored the dialect's disambiguation
        // would still be told apart by the source text.
        QCOMPARE(format.formatByteSize(2048, 1, VFormat::JEDECBinaryDialect),
                QStringLiteral("2.0 KB"));
    } // the catalog removes itself
    QCOMPARE(format.formatByteSize(2048, 1, VFormat::IECBinaryDialect), QStringLiteral("2.0 KiB"));
}

void tst_VFormat::hugePrecisionIsBounded_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("byte-size") << 0;
    QTest::newRow("value") << 1;
    QTest::newRow("decimal-duration") << 2;
}

void tst_VFormat::hugePrecisionIsBounded()
{
    QFETCH(int, which);
    // A precision passed on as it is would ask for over two thousand million digits.
    const int huge = std::numeric_limits<int>::max();
    const VFormat format { QLocale::c() };
    // Each of the three calls comes to 1.5 (1536 / 1024, 1500 / 1000 and 5400000 / 3600000), so
    // one check of the leading digits serves them all.
    const QString text = which == 0 ? format.formatByteSize(1536, huge, VFormat::IECBinaryDialect)
            : which == 1            ? format.formatValue(1500, VFormat::Hertz, huge)
                                    : format.formatDecimalDuration(5400000, huge);
    // An upper bound for the test, not the exact length: the precision may be cut anywhere below
    // it.
    QVERIFY2(text.size() < 1200, qPrintable(QString::number(text.size())));
    QVERIFY2(text.startsWith(QStringLiteral("1.5")), qPrintable(text.left(20)));
}

void tst_VFormat::configuredDialect_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no file
    QTest::addColumn<QString>("expected");

    QTest::newRow("no-file") << QByteArray() << "2.0 KiB";
    QTest::newRow("iec") << QByteArray("[Locale]\nBinaryUnitDialect=0\n") << "2.0 KiB";
    QTest::newRow("jedec") << QByteArray("[Locale]\nBinaryUnitDialect=1\n") << "2.0 KB";
    QTest::newRow("metric") << QByteArray("[Locale]\nBinaryUnitDialect=2\n") << "2.0 kB";
    // Only 0, 1 and 2 name a dialect; other numbers and texts that are no number count as if the
    // key were absent.
    QTest::newRow("three") << QByteArray("[Locale]\nBinaryUnitDialect=3\n") << "2.0 KiB";
    QTest::newRow("minus-one") << QByteArray("[Locale]\nBinaryUnitDialect=-1\n") << "2.0 KiB";
    QTest::newRow("not-a-number") << QByteArray("[Locale]\nBinaryUnitDialect=kB\n") << "2.0 KiB";
    QTest::newRow("no-key") << QByteArray("[Locale]\nCountry=DE\n") << "2.0 KiB";
    // The key counts only inside the [Locale] group.
    QTest::newRow("other-group") << QByteArray("[Other]\nBinaryUnitDialect=2\n") << "2.0 KiB";
    // Mixes CRLF with LF, has a comment, and puts blanks around the equals sign. The 2 that
    // follows belongs to [Other], so a parser that ignored the end of the group would give kB.
    QTest::newRow("among-others") << QByteArray(
            "; settings\r\n[General]\nx=1\n\n[Locale]\r\nCountry = DE\r\n"
            "BinaryUnitDialect = 1\r\n[Other]\nBinaryUnitDialect=2\n")
                                  << "2.0 KB";
    QTest::newRow("quoted") << QByteArray("[Locale]\nBinaryUnitDialect=\"2\"\n") << "2.0 kB";
    // When the group appears twice, the later value wins.
    QTest::newRow("last-wins") << QByteArray(
            "[Locale]\nBinaryUnitDialect=1\n[Locale]\nBinaryUnitDialect=2\n")
                               << "2.0 kB";
}

void tst_VFormat::configuredDialect()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    if (!contents.isEmpty())
        writeConfig(contents);

    const VFormat format { QLocale::c() };
    QCOMPARE(format.formatByteSize(2048, 1, VFormat::DefaultDialect), expected);
    // A dialect outside the known range is treated like the default, so it follows the
    // configuration as well.
    QCOMPARE(format.formatByteSize(2048, 1, VFormat::BinaryUnitDialect(3)), expected);
    // Only byte sizes read the configuration.
    QCOMPARE(format.formatValue(
                     2048, VFormat::Byte, 1, VFormat::AutoPrefix, VFormat::DefaultDialect),
            QStringLiteral("2.0 KiB"));
}

void tst_VFormat::configuredDialectFollowsTheFile_data()
{
    // False keeps the normal settle time, under which a file changed just now is read again. True
    // makes a read reusable at once.
    QTest::addColumn<bool>("reuseReads");
    QTest::newRow("fresh-files") << false;
    QTest::newRow("settled-files") << true;
}

void tst_VFormat::configuredDialectFollowsTheFile()
{
    QFETCH(bool, reuseReads);
    // Settled files are read once and reused until their identity changes; every change below
    // changes size or inode, so both paths must see each one.
    if (reuseReads)
        VFormatConfig::setSettleSeconds(-1);
    const VFormat format { QLocale::c() };
    // Leaves out the dialect, so each call asks for the configured one.
    const auto current = [&] { return format.formatByteSize(2048, 1); };

    writeConfig("[Locale]\nBinaryUnitDialect=1\n");
    QCOMPARE(current(), QStringLiteral("2.0 KB"));
    // Asked a second time without a change, so the answer may come from the earlier read and must
    // be the same.
    QCOMPARE(current(), QStringLiteral("2.0 KB"));

    // QSaveFile writes a temporary file and renames it over the old one. The size stays the same,
    // but the inode is new.
    QSaveFile replacement(configFile());
    QVERIFY(replacement.open(QIODevice::WriteOnly));
    replacement.write("[Locale]\nBinaryUnitDialect=2\n");
    QVERIFY(replacement.commit());
    QCOMPARE(current(), QStringLiteral("2.0 kB"));

    // Now the inode stays and the size grows, the other way a change can show.
    writeConfig("[Locale]\nBinaryUnitDialect=1\nCountry=DE\n");
    QCOMPARE(current(), QStringLiteral("2.0 KB"));

    // Once the file is gone, the value read from it must be forgotten and IEC applies again.
    QVERIFY(QFile::remove(configFile()));
    QCOMPARE(current(), QStringLiteral("2.0 KiB"));

    writeConfig("[Locale]\nBinaryUnitDialect=2\n");
    QCOMPARE(current(), QStringLiteral("2.0 kB"));

    // Left out when reads are reused: with equal size, inode and possibly time stamp, the file's
    // identity does not show the change. Only reading it again does.
    if (!reuseReads) {
        // Same size and inode, most likely within one time-stamp tick.
        writeConfig("[Locale]\nBinaryUnitDialect=1\n");
        QCOMPARE(current(), QStringLiteral("2.0 KB"));
        writeConfig("[Locale]\nBinaryUnitDialect=2\n");
        QCOMPARE(current(), QStringLiteral("2.0 kB"));
    }

    // A directory under the file's name must be treated like an absent file and not disturb the
    // lookup.
    QVERIFY(QFile::remove(configFile()));
    QVERIFY(QDir().mkdir(configFile()));
    // cleanup() removes files only, so the directory has to go here, also when the check below
    // fails.
    auto removeDir = qScopeGuard([&] { QDir().rmdir(configFile()); });
    QCOMPARE(current(), QStringLiteral("2.0 KiB"));
}

void tst_VFormat::configuredDialectFollowsTheSearchPath()
{
    // With reuse on, a value kept for one home would be returned for the other unless the cache
    // notices that the path has changed.
    VFormatConfig::setSettleSeconds(-1);
    QTemporaryDir otherHome;
    QVERIFY2(otherHome.isValid(), qPrintable(otherHome.errorString()));
    const QByteArray home = qgetenv("HOME");
    // Declared after otherHome and therefore run first: HOME is valid again before the temporary
    // directory is deleted, and cleanup() finds the right file.
    auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });

    writeConfig("[Locale]\nBinaryUnitDialect=1\n");
    // From here on configDir() and configFile() point into the other home, so the two
    // writeConfig() calls fill different files.
    qputenv("HOME", QFile::encodeName(otherHome.path()));
    QVERIFY(QDir().mkpath(configDir()));
    writeConfig("[Locale]\nBinaryUnitDialect=2\n");

    const VFormat format { QLocale::c() };
    QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 kB"));
    // Neither file changes any more. Only HOME goes back and forth, and each switch must show at
    // once.
    qputenv("HOME", home);
    QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 KB"));
    qputenv("HOME", QFile::encodeName(otherHome.path()));
    QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 kB"));
}

void tst_VFormat::configuredDialectSeesEveryPath_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("file-is-a-symlink") << "file-link";
    QTest::newRow("file-has-a-hard-link") << "hard-link";
    QTest::newRow("directory-is-a-symlink") << "dir-link";
}

void tst_VFormat::configuredDialectSeesEveryPath()
{
    // Changes that reach the file by another path than the search directory's entry.
    QFETCH(QString, layout);
    QTemporaryDir elsewhere;
    QVERIFY2(elsewhere.isValid(), qPrintable(elsewhere.errorString()));
    const QByteArray home = qgetenv("HOME");
    auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
    const VFormat format { QLocale::c() };
    const QString target = elsewhere.filePath(QStringLiteral("target"));

    // A home of its own keeps what earlier cases left in the cache out.
    const QString fakeHome = elsewhere.filePath(QStringLiteral("home"));
    // Only the parent of the configuration directory is made. The "dir-link" layout needs the name
    // of the directory itself to be free for its link.
    QVERIFY(QDir().mkpath(fakeHome + QStringLiteral("/.qttest")));
    qputenv("HOME", QFile::encodeName(fakeHome));

    if (layout == QLatin1String("dir-link")) {
        // HOME/.qttest/config -> first, later -> second.
        const QString first = elsewhere.filePath(QStringLiteral("first"));
        const QString second = elsewhere.filePath(QStringLiteral("second"));
        QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
        writeConfig("[Locale]\nBinaryUnitDialect=1\n", first + QStringLiteral("/vornglobals"));
        writeConfig("[Locale]\nBinaryUnitDialect=2\n", second + QStringLiteral("/vornglobals"));
        // configDir() becomes a link to "first" and is not a directory of its own.
        QVERIFY(QFile::link(first, configDir()));
        QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 KB"));
        const QString newLink = fakeHome + QStringLiteral("/.qttest/new");
        QVERIFY(QFile::link(second, newLink));
        // rename() replaces the old link in one step and acts on the link, not on the directory
        // behind it. QFile::rename() would refuse because the target exists. Neither vornglobals
        // file is touched, so only the changed link can give the change away.
        QVERIFY(::rename(QFile::encodeName(newLink).constData(),
                        QFile::encodeName(configDir()).constData())
                == 0);
        QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 kB"));
        return;
    }

    QVERIFY(QDir().mkpath(configDir()));
    writeConfig("[Locale]\nBinaryUnitDialect=1\n", target);
    if (layout == QLatin1String("file-link")) {
        QVERIFY(QFile::link(target, configFile()));
    } else {
        // Gives the same file a second name. Hard links cannot cross file systems; both names lie
        // below "elsewhere".
        QVERIFY(::link(QFile::encodeName(target).constData(),
                        QFile::encodeName(configFile()).constData())
                == 0);
    }
    QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 KB"));
    QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 KB"));
    // Writes by way of the target's name, so the entry in the configuration directory is not
    // touched. The file is rewritten in place, which keeps the hard link joined to it.
    writeConfig("[Locale]\nBinaryUnitDialect=2\n", target);
    QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 kB"));
    // Not done for the hard link: replacing the target gives that name a new inode, while
    // configFile() would stay with the old one and its old contents.
    if (layout == QLatin1String("file-link")) {
        // The link now leads to another file.
        QSaveFile replacement(target);
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.write("[Locale]\nBinaryUnitDialect=1\n");
        QVERIFY(replacement.commit());
        QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 KB"));
    }
}

void tst_VFormat::configuredDialectAfterFork()
{
    // A child that formats must not take the parent's notice of a change.
    const VFormat format { QLocale::c() };
    writeConfig("[Locale]\nBinaryUnitDialect=1\n");
    QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 KB"));
    // The parent does not format between this change and the fork, so both processes start with
    // the change still unnoticed.
    writeConfig("[Locale]\nBinaryUnitDialect=2\n");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // _exit() ends the child without running destructors or exit handlers, so it neither goes on
    // with the tests nor deletes the temporary home the parent still uses. The result travels back
    // as the exit code.
    if (child == 0)
        ::_exit(format.formatByteSize(2048, 1) == QLatin1String("2.0 kB") ? 0 : 1);
    int status = -1;
    // Waiting makes the order certain: the child has formatted before the parent looks for the
    // change.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // If the child had used up a notice shared with the parent, the parent would still answer "2.0
    // KB" here.
    QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 kB"));
}

void tst_VFormat::configuredDialectFromManyThreads()
{
    writeConfig("[Locale]\nBinaryUnitDialect=1\n");
    const VFormat format { QLocale::c() };
    // The threads only count. A QCOMPARE inside the lambda would return from the lambda and not
    // from the test.
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread gets its own copy of the formatter, while the counter is captured by
        // reference and shared.
        threads.emplace_back([&, format] {
            for (int i = 0; i < 200; ++i) {
                const QString s = format.formatByteSize(2048, 1);
                // Either configured dialect is right, as the file changes meanwhile. "2.0 KiB"
                // would mean that a thread found the file absent or incomplete.
                if (s != QLatin1String("2.0 KB") && s != QLatin1String("2.0 kB"))
                    ++wrong;
            }
        });
    }
    // Replaced atomically, so a reader sees either file whole.
    for (int i = 0; i < 50; ++i) {
        QSaveFile file(configFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(i % 2 ? "[Locale]\nBinaryUnitDialect=1\n" : "[Locale]\nBinaryUnitDialect=2\n");
        QVERIFY(file.commit());
    }
    // The counter is read only once all threads have ended, so its value is final.
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(wrong.load(), 0);
}

void tst_VFormat::configuredDialectAfterOtherChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("other-file-written") << "other-file";
    QTest::newRow("other-file-renamed-over") << "other-rename";
    QTest::newRow("directory-removed-and-made-again") << "dir-again";
    QTest::newRow("directory-moved-away") << "dir-moved";
    QTest::newRow("file-replaced") << "file-replaced";
}

void tst_VFormat::configuredDialectAfterOtherChanges()
{
    // The watches stay across events: an event about something else must neither hide a later
    // change of the file nor leave a directory or file unwatched after it came back.
    QFETCH(QString, change);
    VFormatConfig::setSettleSeconds(-1); // reuse reads, so only the watches notice changes
    const VFormat format { QLocale::c() };
    const auto current = [&] { return format.formatByteSize(2048, 1); };
    QTemporaryDir elsewhere;
    QVERIFY2(elsewhere.isValid(), qPrintable(elsewhere.errorString()));
    const QString other = configDir() + QStringLiteral("/other");
    // cleanup() removes only vornglobals. In the rename case this file is already gone, and the
    // call then has no effect.
    auto removeOther = qScopeGuard([&] { QFile::remove(other); });

    // The call after it makes sure the value is stored and the watches exist before the event
    // under test happens.
    writeConfig("[Locale]\nBinaryUnitDialect=1\n");
    QCOMPARE(current(), QStringLiteral("2.0 KB"));

    // Whatever it does, each branch ends with dialect 1 in force, so the checks after them are the
    // same for all.
    if (change == QLatin1String("other-file")) {
        writeConfig("x=1\n", other);
    } else if (change == QLatin1String("other-rename")) {
        // Creates, renames and removes a neighbour of the file, three events in the directory that
        // must not be taken for a change of vornglobals or use up a later one.
        writeConfig("x=1\n", other);
        QVERIFY(QFile::rename(other, other + QStringLiteral(".new")));
        QVERIFY(QFile::remove(other + QStringLiteral(".new")));
    } else if (change == QLatin1String("dir-again")) {
        // Takes the file along with its directory, so IEC applies until both are back.
        QVERIFY(QDir(configDir()).removeRecursively());
        QCOMPARE(current(), QStringLiteral("2.0 KiB"));
        QVERIFY(QDir().mkpath(configDir()));
        // Asks while the directory exists but is still empty. The file written next must be
        // noticed although the last answer was "no file".
        QCOMPARE(current(), QStringLiteral("2.0 KiB"));
        writeConfig("[Locale]\nBinaryUnitDialect=1\n");
    } else if (change == QLatin1String("dir-moved")) {
        const QString moved = elsewhere.filePath(QStringLiteral("moved"));
        // The moved directory keeps its inode, so a watch that belongs to the inode goes with it.
        // The path must be looked at anew.
        QVERIFY(QFile::rename(configDir(), moved));
        QCOMPARE(current(), QStringLiteral("2.0 KiB"));
        QVERIFY(QDir().mkpath(configDir()));
        writeConfig("[Locale]\nBinaryUnitDialect=1\n");
        QCOMPARE(current(), QStringLiteral("2.0 KB"));
        // The old directory lives on elsewhere; what happens there no longer counts.
        writeConfig("[Locale]\nBinaryUnitDialect=2\n", moved + QStringLiteral("/vornglobals"));
    } else if (change == QLatin1String("file-replaced")) {
        // The contents stay the same and the inode changes. A watch on the old file is then of no
        // use for the rewrites in place that follow.
        QSaveFile replacement(configFile());
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.write("[Locale]\nBinaryUnitDialect=1\n");
        QVERIFY(replacement.commit());
    }
    // The first call deals with the event and the second must not depend on it: both have to give
    // the stored dialect.
    QCOMPARE(current(), QStringLiteral("2.0 KB"));
    QCOMPARE(current(), QStringLiteral("2.0 KB"));

    // Rewritten in place with the same size: only a watch on the file or its directory tells.
    writeConfig("[Locale]\nBinaryUnitDialect=2\n");
    QCOMPARE(current(), QStringLiteral("2.0 kB"));
    // A second rewrite shows that noticing the first one did not end the watching.
    writeConfig("[Locale]\nBinaryUnitDialect=1\n");
    QCOMPARE(current(), QStringLiteral("2.0 KB"));
}

void tst_VFormat::configuredDialectIsSeenWithinTenMilliseconds()
{
    // With the default reuse, a change may go unseen for a few milliseconds, never for 10.
    VFormatConfig::setCheckInterval(-1);
    const VFormat format { QLocale::c() };
    writeConfig("[Locale]\nBinaryUnitDialect=1\n");
    // The file absent in earlier tests may still be the stored answer; after 10 ms it must have
    // been looked at again.
    QTest::qSleep(10);
    QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 KB"));
    for (int round = 0; round < 5; ++round) {
        // Rounds 0, 2 and 4 write metric, and 1 and 3 JEDEC. The file starts as JEDEC, so each
        // round expects a text different from the one before and an old answer cannot pass.
        const bool metric = round % 2 == 0;
        QSaveFile replacement(configFile());
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.write(metric ? "[Locale]\nBinaryUnitDialect=2\n"
                                 : "[Locale]\nBinaryUnitDialect=1\n");
        QVERIFY(replacement.commit());
        QTest::qSleep(10);
        QCOMPARE(format.formatByteSize(2048, 1),
                metric ? QStringLiteral("2.0 kB") : QStringLiteral("2.0 KB"));
    }

    // The search path follows the environment just as late.
    QTemporaryDir otherHome;
    QVERIFY2(otherHome.isValid(), qPrintable(otherHome.errorString()));
    const QByteArray home = qgetenv("HOME");
    auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
    // The other home has no configuration, so the stored dialect must give way to IEC although the
    // first file is unchanged.
    qputenv("HOME", QFile::encodeName(otherHome.path()));
    QTest::qSleep(10);
    QCOMPARE(format.formatByteSize(2048, 1), QStringLiteral("2.0 KiB"));
}

void tst_VFormat::duration_data()
{
    QTest::addColumn<quint64>("msecs");
    QTest::addColumn<VFormat::DurationFormatOptions>("options");
    QTest::addColumn<QString>("expected");

    using F = VFormat::DurationFormatOptions;
    const F none = VFormat::DefaultDuration;
    const F initial = VFormat::InitialDuration;
    const F ms = VFormat::ShowMilliseconds;
    const F hide = VFormat::HideSeconds;
    const F fold = VFormat::FoldHours;

    // 3725 seconds are 3600 + 2 * 60 + 5.
    QTest::newRow("plain") << quint64(3725000) << none << "1:02:05";
    QTest::newRow("initial") << quint64(3725000) << initial << "1h02m05s";
    // Folding turns the hour into minutes: 60 + 2 = 62.
    QTest::newRow("fold") << quint64(3725000) << fold << "62:05";
    QTest::newRow("hide") << quint64(3725000) << hide << "1:02";
    QTest::newRow("ms") << quint64(3725000) << ms << "1:02:05.000";
    QTest::newRow("initial-fold-ms") << quint64(3725042) << (initial | fold | ms) << "62m05.042s";
    QTest::newRow("initial-fold") << quint64(3725042) << (initial | fold) << "62m05s";
    QTest::newRow("initial-hide") << quint64(3725042) << (initial | hide) << "1h02m";
    QTest::newRow("initial-ms") << quint64(3725042) << (initial | ms) << "1h02m05.042s";
    QTest::newRow("fold-ms") << quint64(3725042) << (fold | ms) << "62:05.042";
    // With folded hours the seconds field is not dropped but set to zero. The time is still
    // rounded to full minutes.
    QTest::newRow("fold-hide-keeps-zero-seconds") << quint64(3725042) << (fold | hide) << "62:00";
    QTest::newRow("initial-fold-hide") << quint64(3725042) << (initial | fold | hide) << "62m00s";
    // Without milliseconds the time is rounded to the nearest second, with halves going up; 1499
    // in the next row goes down.
    QTest::newRow("half-second-up") << quint64(1500) << none << "0:00:02";
    QTest::newRow("below-half-second") << quint64(1499) << none << "0:00:01";
    // Hidden seconds move the rounding to minutes: 89.999 seconds are just below one and a half,
    // and 90 seconds go up to 2.
    QTest::newRow("hide-below-half-minute") << quint64(89999) << hide << "0:01";
    QTest::newRow("hide-half-minute-up") << quint64(90000) << hide << "0:02";
    // Shown milliseconds switch rounding off.
    QTest::newRow("ms-unrounded") << quint64(59999) << ms << "0:00:59.999";
    // When both are set, hiding seconds wins: the 59.999 seconds round to one minute and no
    // milliseconds appear.
    QTest::newRow("hide-wins-over-ms") << quint64(59999) << (ms | hide) << "0:01";
    // Rounding comes before the split into fields; otherwise 3599.5 seconds would print as
    // 0:59:60.
    QTest::newRow("carry-into-hour") << quint64(3599500) << none << "1:00:00";
    QTest::newRow("zero") << quint64(0) << none << "0:00:00";
    // Hours are the largest field and keep growing instead of turning into days.
    QTest::newRow("many-hours") << quint64(100) * 3600000 << none << "100:00:00";
    // The exact time ends in 51.615 seconds, as "max-ms" shows, and rounds up to 52 without
    // leaving the range of quint64.
    QTest::newRow("max") << maxMsecs << none << "5124095576030:25:52";
    QTest::newRow("max-hide") << maxMsecs << hide << "5124095576030:26";
    QTest::newRow("max-ms") << maxMsecs << ms << "5124095576030:25:51.615";
    // A bit that is no known option is ignored.
    QTest::newRow("unknown-flag") << quint64(3725000) << F(0x40) << "1:02:05";
}

void tst_VFormat::duration()
{
    QFETCH(quint64, msecs);
    QFETCH(VFormat::DurationFormatOptions, options);
    QFETCH(QString, expected);
    QCOMPARE(VFormat(QLocale::c()).formatDuration(msecs, options), expected);
}

void tst_VFormat::durationInLocaleDigits_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<quint64>("msecs");
    QTest::addColumn<VFormat::DurationFormatOptions>("options");
    QTest::addColumn<QString>("expected");

    using F = VFormat::DurationFormatOptions;
    const F none = VFormat::DefaultDuration;
    const F initial = VFormat::InitialDuration;
    const F ms = VFormat::ShowMilliseconds;
    const F fold = VFormat::FoldHours;
    const QString ar = QStringLiteral("ar_EG");
    const QString de = QStringLiteral("de_DE");
    const QString en = QStringLiteral("en_US");

    // Arabic-Indic digits and the Arabic decimal separator, as the locale gives them for sizes.
    QTest::newRow("ar-plain") << ar << quint64(3725042) << none
                              << QStringLiteral("\u0661:\u0660\u0662:\u0660\u0665");
    QTest::newRow("ar-ms") << ar << quint64(3725042) << ms
                           << QStringLiteral("\u0661:\u0660\u0662:\u0660\u0665\u066b"
                                             "\u0660\u0664\u0662");
    QTest::newRow("ar-initial") << ar << quint64(3725042) << initial
                                << QStringLiteral("\u0661h\u0660\u0662m\u0660\u0665s");
    QTest::newRow("ar-zero-padding") << ar << quint64(0) << none
                                     << QStringLiteral("\u0660:\u0660\u0660:\u0660\u0660");
    QTest::newRow("de-ms") << de << quint64(3725042) << ms << "1:02:05,042";
    QTest::newRow("de-initial-ms") << de << quint64(3725042) << (initial | ms) << "1h02m05,042s";
    QTest::newRow("de-fold-ms") << de << quint64(3725042) << (fold | ms) << "62:05,042";
    QTest::newRow("de-initial-fold-ms")
            << de << quint64(3725042) << (initial | fold | ms) << "62m05,042s";
    QTest::newRow("de-plain") << de << quint64(3725042) << none << "1:02:05";
    QTest::newRow("en-ms") << en << quint64(3725042) << ms << "1:02:05.042";
    // Hours are a count on a clock, never grouped by thousands.
    QTest::newRow("en-no-grouping") << en << quint64(1234) * 3600000 << none << "1234:00:00";
    QTest::newRow("de-no-grouping") << de << quint64(1234) * 3600000 << fold << "74040:00";
}

void tst_VFormat::durationInLocaleDigits()
{
    QFETCH(QString, locale);
    QFETCH(quint64, msecs);
    QFETCH(VFormat::DurationFormatOptions, options);
    QFETCH(QString, expected);
    QCOMPARE(VFormat(QLocale(locale)).formatDuration(msecs, options), expected);
}

void tst_VFormat::durationOptionsAreMetaFlags()
{
    const QMetaEnum e = QMetaEnum::fromType<VFormat::DurationFormatOptions>();
    QVERIFY(e.isFlag());
    bool ok = false;
    // The four options together fill the lowest four bits: 1 + 2 + 4 + 8 = 15. Looking them up by
    // name works only if the type is registered with the meta-object system.
    QCOMPARE(e.keysToValue("InitialDuration|FoldHours|ShowMilliseconds|HideSeconds", &ok), 15);
    QVERIFY(ok);
    // QCOMPARE compares C strings by their text, not by their address.
    QCOMPARE(e.valueToKey(0), "DefaultDuration");
}

void tst_VFormat::decimalDuration_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<quint64>("msecs");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected");

    const QString c = QStringLiteral("C");
    QTest::newRow("hours") << c << quint64(5400000) << 2 << "1.50 hours";
    // Milliseconds are whole numbers, so the two decimal places do not apply.
    QTest::newRow("milliseconds") << c << quint64(999) << 2 << "999 milliseconds";
    // Only milliseconds have a singular. The larger units keep the plural, as "1 seconds" below
    // shows.
    QTest::newRow("one-millisecond") << c << quint64(1) << 2 << "1 millisecond";
    QTest::newRow("zero") << c << quint64(0) << 2 << "0 milliseconds";
    QTest::newRow("one-second") << c << quint64(1000) << 0 << "1 seconds";
    QTest::newRow("minutes") << c << quint64(90000) << 1 << "1.5 minutes";
    // The unit is picked before rounding: 59.999 is below a minute, so it stays in seconds and
    // prints as 60.00.
    QTest::newRow("just-below-a-minute") << c << quint64(59999) << 2 << "60.00 seconds";
    QTest::newRow("days") << c << quint64(86400000) << 2 << "1.00 days";
    QTest::newRow("de-decimal-comma")
            << QStringLiteral("de_DE") << quint64(5400000) << 2 << "1,50 hours";
    // Multiplied as quint64, because 12345 days in milliseconds exceed a 32-bit int.
    QTest::newRow("de-grouping") << QStringLiteral("de_DE") << quint64(86400000) * 12345 << 0
                                 << "12.345 days";
}

void tst_VFormat::decimalDuration()
{
    QFETCH(QString, locale);
    QFETCH(quint64, msecs);
    QFETCH(int, places);
    QFETCH(QString, expected);
    QCOMPARE(VFormat(QLocale(locale)).formatDecimalDuration(msecs, places), expected);
}

void tst_VFormat::spelloutDuration_data()
{
    QTest::addColumn<quint64>("msecs");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << quint64(0) << "0 seconds";
    QTest::newRow("below-half-second") << quint64(499) << "0 seconds";
    // Rounded to the nearest second, halves up, before the units are split.
    QTest::newRow("half-second") << quint64(500) << "1 second";
    QTest::newRow("seconds") << quint64(59499) << "59 seconds";
    QTest::newRow("carry-into-minute") << quint64(59500) << "1 minute";
    QTest::newRow("minute-and-second") << quint64(61000) << "1 minute and 1 second";
    // 3659.5 seconds become 3660, so the carry shows in the minutes: one hour and one minute.
    QTest::newRow("carry-into-hour") << quint64(3659500) << "1 hour and 1 minute";
    // 2 hours, 0 minutes and 59 seconds. Next to hours only minutes are named, and a part that is
    // zero is left out.
    QTest::newRow("hours-drop-seconds") << quint64(7259000) << "2 hours";
    QTest::newRow("carry-into-day") << quint64(86399500) << "1 day";
    QTest::newRow("day-and-hour") << quint64(90061000) << "1 day and 1 hour";
    // 2 days and 59 minutes: the hours are zero and left out, and the minutes do not move up to
    // take their place.
    QTest::newRow("days-drop-minutes") << quint64(2 * 86400000 + 59 * 60000) << "2 days";
    // The number of days is far beyond a 32-bit int and must not be cut. The remaining 14 hours
    // follow, and the minutes are dropped.
    QTest::newRow("beyond-int") << maxMsecs << "213503982334 days and 14 hours";
}

void tst_VFormat::spelloutDuration()
{
    QFETCH(quint64, msecs);
    QFETCH(QString, expected);
    QCOMPARE(VFormat(QLocale::c()).formatSpelloutDuration(msecs), expected);
}

void tst_VFormat::pluralForms_data()
{
    QTest::addColumn<bool>("catalog");
    QTest::addColumn<int>("which");
    QTest::addColumn<quint64>("n");
    QTest::addColumn<QString>("expected");

    // which: 0 spelled-out minutes, 1 milliseconds, 2 minutes ago, 3 spelled-out days.
    QTest::newRow("catalog-1-minute") << true << 0 << quint64(1) << "1 minute";
    QTest::newRow("catalog-2-minutes") << true << 0 << quint64(2) << "2 minutes";
    QTest::newRow("catalog-1-millisecond") << true << 1 << quint64(1) << "1 millisecond";
    QTest::newRow("catalog-5-minutes-ago") << true << 2 << quint64(5) << "5 minutes ago";
    QTest::newRow("catalog-1-day") << true << 3 << quint64(1) << "1 day";
    // The plural number tr() takes is an int, so the form must be chosen by something smaller
    // while the text still shows the full number.
    QTest::newRow("catalog-huge-days") << true << 3 << quint64(213503982334) << "213503982334 days";
    // Without a catalog nothing resolves the plural, and the source text appears with its "(s)".
    QTest::newRow("source-1-minute") << false << 0 << quint64(1) << "1 minute(s)";
    QTest::newRow("source-2-minutes") << false << 0 << quint64(2) << "2 minute(s)";
    QTest::newRow("source-1-millisecond") << false << 1 << quint64(1) << "1 millisecond(s)";
    QTest::newRow("source-5-minutes-ago") << false << 2 << quint64(5) << "5 minute(s) ago";
    QTest::newRow("source-huge-days")
            << false << 3 << quint64(213503982334) << "213503982334 day(s)";
}

void tst_VFormat::pluralForms()
{
    QFETCH(bool, catalog);
    QFETCH(int, which);
    QFETCH(quint64, n);
    QFETCH(QString, expected);

    // Filled only for the "source" rows. It lives to the end of the function, so the catalogs are
    // still away during the comparison and come back after it, even if that fails.
    std::optional<WithoutCatalogs> without;
    if (!catalog)
        without.emplace();
    const VFormat format { QLocale::c() };
    QString actual;
    switch (which) {
    case 0:
        actual = format.formatSpelloutDuration(n * 60000);
        break;
    case 1:
        actual = format.formatDecimalDuration(n);
        break;
    case 2:
        // The extra 10 seconds keep the age inside minute n: above n * 60 and well short of the
        // next minute, even if the call comes a little later.
        actual = format.formatRelativeDateTime(
                QDateTime::currentDateTime().addSecs(-qint64(n) * 60 - 10));
        break;
    default:
        // The largest n in the table still fits: 213503982334 days in milliseconds are just below
        // the maximum of quint64.
        actual = format.formatSpelloutDuration(n * 86400000);
        break;
    }
    QCOMPARE(actual, expected);
}

void tst_VFormat::relativeDate_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected"); // empty: the locale's date

    // Words reach two days either way; from three days on the date itself is written.
    QTest::newRow("three-days-ago") << -3 << QString();
    QTest::newRow("two-days-ago") << -2 << "Two days ago";
    QTest::newRow("yesterday") << -1 << "Yesterday";
    QTest::newRow("today") << 0 << "Today";
    QTest::newRow("tomorrow") << 1 << "Tomorrow";
    QTest::newRow("day-after-tomorrow") << 2 << "In two days";
    QTest::newRow("in-three-days") << 3 << QString();
    QTest::newRow("far-past") << -4000 << QString();
}

void tst_VFormat::relativeDate()
{
    QFETCH(int, offset);
    QFETCH(QString, expected);
    const QLocale de(QLocale::German);
    const QDate date = QDate::currentDate().addDays(offset);
    // Worked out with German, so these rows also show that the formatter uses its own locale and
    // the requested format for the date.
    if (expected.isEmpty())
        expected = de.toString(date, QLocale::LongFormat);
    QCOMPARE(VFormat(de).formatRelativeDate(date, QLocale::LongFormat), expected);
    // An invalid date is named as such and not passed to the locale.
    QCOMPARE(VFormat(de).formatRelativeDate(QDate(), QLocale::ShortFormat),
            QStringLiteral("Invalid date"));
}

void tst_VFormat::relativeDateTime_data()
{
    // Negative numbers lie in the future.
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QLocale::FormatType>("format");
    QTest::addColumn<QString>("expected"); // empty: "DATE at TIME"

    const auto shortFormat = QLocale::ShortFormat;
    QTest::newRow("now") << qint64(0) << shortFormat << "Just now";
    // "Just now" lasts for two full minutes, so "1 minute ago" does not occur.
    QTest::newRow("119s") << qint64(119) << shortFormat << "Just now";
    QTest::newRow("120s") << qint64(120) << shortFormat << "2 minutes ago";
    // Minutes are rounded down: 3599 / 60 is just under 60 and gives 59. From 3600 on, date and
    // time are written out.
    QTest::newRow("3599s") << qint64(3599) << shortFormat << "59 minutes ago";
    QTest::newRow("hour") << qint64(3600) << shortFormat << QString();
    QTest::newRow("hour-long") << qint64(3600) << QLocale::LongFormat << QString();
    // Half a minute ahead is not "Just now"; moments in the future get a date and a time.
    QTest::newRow("future-30s") << qint64(-30) << shortFormat << QString();
    QTest::newRow("tomorrow") << qint64(-86400) << shortFormat << QString();
    QTest::newRow("three-days") << qint64(3 * 86400) << shortFormat << QString();
    QTest::newRow("weeks-long") << qint64(30 * 86400) << QLocale::LongFormat << QString();
}

void tst_VFormat::relativeDateTime()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QLocale::FormatType, format);
    QFETCH(QString, expected);

    const QLocale locale = QLocale::c();
    const QDateTime moment = QDateTime::currentDateTime().addSecs(-secondsAgo);
    // Worked out when the row runs, because an hour ago may belong to yesterday, depending on the
    // time of day.
    if (expected.isEmpty()) {
        // Counts calendar days, not spans of 24 hours: at 00:30, an hour ago is already
        // "Yesterday".
        const qint64 days = QDate::currentDate().daysTo(moment.date());
        // Only the neighbouring days have words here. Two days away gives the plain date, unlike
        // formatRelativeDate().
        const QString dateText = days == -1 ? QStringLiteral("Yesterday")
                : days == 0                 ? QStringLiteral("Today")
                : days == 1                 ? QStringLiteral("Tomorrow")
                                            : locale.toString(moment.date(), format);
        // The long format applies to the date alone; the time next to it is written in the short
        // one.
        const QString timeText = locale.toString(
                moment.time(), format == QLocale::LongFormat ? QLocale::ShortFormat : format);
        expected = dateText + QStringLiteral(" at ") + timeText;
    }
    QCOMPARE(VFormat(locale).formatRelativeDateTime(moment, format), expected);
}

void tst_VFormat::relativeDateTimeCapitalises()
{
    // French long dates start with the weekday in small letters.
    const QLocale fr(QLocale::French);
    // Ten days back lies beyond the words for near days, so the text starts with the locale's
    // date.
    const QDateTime moment = QDateTime::currentDateTime().addDays(-10);
    const QString date = fr.toString(moment.date(), QLocale::LongFormat);
    // Checks the assumption first: if the locale data began with a capital, the comparison below
    // would prove nothing.
    QVERIFY2(date.at(0).isLower(), qPrintable(date));
    const QString text = VFormat(fr).formatRelativeDateTime(moment, QLocale::LongFormat);
    // Only the first letter is changed; the rest of the date stays as the locale writes it.
    QCOMPARE(text,
            date.at(0).toUpper() + date.mid(1) + QStringLiteral(" at ")
                    + fr.toString(moment.time(), QLocale::ShortFormat));

    // An invalid moment is not "Just now": the date part says it is invalid.
    QVERIFY(VFormat(fr)
                    .formatRelativeDateTime(QDateTime())
                    .startsWith(QStringLiteral("Invalid date at")));
}

void tst_VFormat::copiesShareTheLocale()
{
    VFormat copy { QLocale::c() };
    {
        const VFormat german { QLocale(QLocale::German) };
        copy = german;
        VFormat temporary(german);
        VFormat moved(std::move(temporary));
        QCOMPARE(moved.formatDecimalDuration(5400000), QStringLiteral("1,50 hours"));
    }
    QCOMPARE(copy.formatDecimalDuration(5400000), QStringLiteral("1,50 hours"));

    VFormat c { QLocale::c() };
    c.swap(copy);
    QCOMPARE(c.formatDecimalDuration(5400000), QStringLiteral("1,50 hours"));
    QCOMPARE(copy.formatDecimalDuration(5400000), QStringLiteral("1.50 hours"));
}

QTEST_GUILESS_MAIN(tst_VFormat)
#include "tst_vformat.moc"
