// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VRandom>

#include <QtCore/qset.h>
#include <QtTest/qtest.h>

// Checks VRandom::randomString() by the properties of its results, since the text itself cannot be
// predicted: length, alphabet, and difference between calls.
class tst_VRandom : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nonPositiveLength_data();
    void nonPositiveLength();
    void alphabetAndLength();
    void callsDiffer();
};

void tst_VRandom::nonPositiveLength_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
    // The smallest int has no positive counterpart, so code that negates the length would overflow
    // here.
    QTest::newRow("min") << std::numeric_limits<int>::min();
}

void tst_VRandom::nonPositiveLength()
{
    QFETCH(int, length);
    const QString s = VRandom::randomString(length);
    QVERIFY(s.isEmpty());
    // Stricter than isEmpty(): the result must be a null string, not merely one without
    // characters.
    QVERIFY(s.isNull());
}

void tst_VRandom::alphabetAndLength()
{
    const QString alphabet =
            QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    QCOMPARE(VRandom::randomString(1).size(), 1);

    // 62 symbols over 20000 draws: each is missing with probability about 1e-140.
    QSet<QChar> seen;
    for (int i = 0; i < 20; ++i) {
        const QString s = VRandom::randomString(1000);
        QCOMPARE(s.size(), 1000);
        for (QChar c : s) {
            QVERIFY2(alphabet.contains(c), qPrintable(QStringLiteral("unexpected %1").arg(c)));
            seen.insert(c);
        }
    }
    // Every symbol must turn up, so an index range that stops one short of the alphabet's end
    // fails here.
    QCOMPARE(seen.size(), 62);
}

void tst_VRandom::callsDiffer()
{
    // With uniform draws, two equal strings have a chance of about 1 in 10^57.
    QVERIFY(VRandom::randomString(32) != VRandom::randomString(32));
}

QTEST_GUILESS_MAIN(tst_VRandom)
#include "tst_vrandom.moc"
