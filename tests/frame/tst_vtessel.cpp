// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VRuntimePlatform>
#include <VTessel>

#include "private/vtesselglobal_p.h"

#include <QtCore/qfile.h>
#include <QtCore/qresource.h>
#include <QtTest/qtest.h>

// Checks the library's version functions, the platform list read from HALO_PLATFORM, the default
// levels of four logging categories, and the licence texts built in as Qt resources. Qt Test runs
// a slot with a matching _data function once for each row, and QFETCH reads the row's values by
// column name and type. The environment variable is shared by the whole process, so its test
// clears it again before the next row starts.
class tst_VTessel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void version();
    void runtimePlatform_data();
    void runtimePlatform();
    void loggingThresholds_data();
    void loggingThresholds();
    void licenseTexts_data();
    void licenseTexts();
};

void tst_VTessel::version()
{
    QCOMPARE(VTessel::versionString(), QStringLiteral("6.4.0"));
    // The number packs one part per byte: 6 * 65536 = 393216, plus 4 * 256 = 1024, plus 0 gives
    // 394240, the literal on the next line.
    QCOMPARE(VTessel::version(), (6u << 16) + (4u << 8) + 0u);
    QCOMPARE(VTessel::version(), 394240u);
    QCOMPARE(VTessel::version(), unsigned(TESSEL_VERSION));
    QCOMPARE(VTessel::versionString(), QStringLiteral(TESSEL_VERSION_STRING));
}

void tst_VTessel::runtimePlatform_data()
{
    QTest::addColumn<QByteArray>("value");
    // An empty QByteArray cannot tell a variable set to nothing from one that is not set at all,
    // so this flag picks qputenv or qunsetenv.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("unset") << QByteArray() << false << QStringList();
    QTest::newRow("empty") << QByteArray() << true << QStringList();
    QTest::newRow("colon only") << QByteArray(":") << true << QStringList();
    QTest::newRow("one") << QByteArray("phone") << true << QStringList { QStringLiteral("phone") };
    QTest::newRow("doubled, leading, trailing")
            << QByteArray(":phone::tablet:") << true
            << QStringList { QStringLiteral("phone"), QStringLiteral("tablet") };
    // The value holds raw UTF-8 bytes, and the expected string is decoded with fromUtf8, so the
    // variable has to be read as UTF-8 for this row to pass.
    QTest::newRow("non-ascii") << QByteArray("t\xc3\xa9l\xc3\xa9:x") << true
                               << QStringList { QString::fromUtf8("t\xc3\xa9l\xc3\xa9"),
                                      QStringLiteral("x") };
}

void tst_VTessel::runtimePlatform()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, set);
    QFETCH(QStringList, expected);
    if (set)
        qputenv("HALO_PLATFORM", value);
    else
        qunsetenv("HALO_PLATFORM");
    QCOMPARE(VRuntimePlatform::runtimePlatform(), expected);
    qunsetenv("HALO_PLATFORM");
    QVERIFY(VRuntimePlatform::runtimePlatform().isEmpty()); // read anew, never cached
}

void tst_VTessel::loggingThresholds_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("info");
    QTest::newRow("tessel") << 0 << QStringLiteral("vx.tessel") << true;
    QTest::newRow("aboutdata") << 1 << QStringLiteral("vx.tessel.vaboutdata") << false;
    QTest::newRow("dirwatch") << 2 << QStringLiteral("vx.tessel.vdirwatch") << false;
    QTest::newRow("memoryinfo") << 3 << QStringLiteral("vx.tessel.vmemoryinfo") << false;
}

void tst_VTessel::loggingThresholds()
{
    QFETCH(int, which);
    QFETCH(QString, name);
    QFETCH(bool, info);
    // The "which" column indexes this array, so its order has to match the numbers in the data
    // rows.
    const QLoggingCategory *categories[] = { &lcTessel(), &lcTesselAboutData(), &lcTesselDirWatch(),
        &lcTesselMemoryInfo() };
    const QLoggingCategory &c = *categories[which];
    QCOMPARE(QLatin1String(c.categoryName()), name);
    QVERIFY(!c.isDebugEnabled());
    // The info level is what sets the categories apart: it is on for vx.tessel and off for the
    // other three, while debug is off for all four.
    QCOMPARE(c.isInfoEnabled(), info);
    QVERIFY(c.isWarningEnabled());
    QVERIFY(c.isCriticalEnabled());
}

void tst_VTessel::licenseTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("phrase");
    QTest::newRow("BSD") << QStringLiteral("BSD") << QByteArray("Redistribution and use");
    QTest::newRow("MIT") << QStringLiteral("MIT") << QByteArray("Permission is hereby granted");
    QTest::newRow("LGPL_V2") << QStringLiteral("LGPL_V2") << QByteArray("Version 2");
    // "Version 2" is also part of "Version 2.1", so this row needs the longer phrase to tell its
    // text from version 2.
    QTest::newRow("LGPL_V21") << QStringLiteral("LGPL_V21") << QByteArray("Version 2.1");
    QTest::newRow("LGPL_V3") << QStringLiteral("LGPL_V3") << QByteArray("Version 3");
    QTest::newRow("GPL_V2") << QStringLiteral("GPL_V2") << QByteArray("Version 2");
    QTest::newRow("GPL_V3") << QStringLiteral("GPL_V3") << QByteArray("Version 3");
    QTest::newRow("ARTISTIC") << QStringLiteral("ARTISTIC") << QByteArray("Artistic License");
}

void tst_VTessel::licenseTexts()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, phrase);
    const QString path = QStringLiteral(":/vorn.vtessel/licenses/") + name;
    const QResource resource(path);
    QVERIFY2(resource.isValid(), qPrintable(path));
    // Without compression, the size the resource reports is the length of the text itself, which
    // the comparison with the bytes read from the file relies on.
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QCOMPARE(qint64(text.size()), resource.size());
    QVERIFY2(text.contains(phrase), phrase.constData());
}

QTEST_GUILESS_MAIN(tst_VTessel)
#include "tst_vtessel.moc"
