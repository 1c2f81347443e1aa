// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QtCore/qfile.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <VMemoryInfo>

#include "private/vmemoryinfo_p.h"

namespace {

using Figures = QList<quint64>; // total, available, free, cached, buffers, swap total, swap free

// The order has to match the list at Figures, since the table rows give their expected values by
// position.
Figures figures(const VMemoryInfo &m)
{
    return { m.totalPhysical(), m.availablePhysical(), m.freePhysical(), m.cached(), m.buffers(),
        m.totalSwapFile(), m.freeSwapFile() };
}

// The kernel's order, with SwapCached after Cached as in real files.
QByteArray memInfo(quint64 total, quint64 available, quint64 shmem = 30)
{
    // Some rows edit this text with replace(), which does nothing when the pattern is not found.
    // Changing a number or the padding here means checking those patterns too.
    return "MemTotal:        " + QByteArray::number(total)
            + " kB\n"
              "MemFree:             200 kB\n"
              "MemAvailable:    "
            + QByteArray::number(available)
            + " kB\n"
              "Buffers:              40 kB\n"
              "Cached:              300 kB\n"
              "SwapCached:            7 kB\n"
              "Active:              500 kB\n"
              "SwapTotal:          2048 kB\n"
              "SwapFree:           1024 kB\n"
              "Shmem:         "
            + QByteArray::number(shmem)
            + " kB\n"
              "KReclaimable:         60 kB\n"
              "SReclaimable:         50 kB\n"
              "SUnreclaim:           10 kB\n"
              "HugePages_Total:       0\n"
              "Hugepagesize:       2048 kB\n";
}

// The file counts in kB of 1024 bytes while the getters return bytes, so expected values are
// written as file numbers times K.
constexpr quint64 K = 1024;

} // namespace

class tst_VMemoryInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void system();
    void crafted_data();
    void crafted();
    void comparison();

private:
    QString write(const QByteArray &content);
    QTemporaryDir dir;
    int files = 0;
};

void tst_VMemoryInfo::initTestCase()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
}

// Runs after each test function and each table row, failed ones included, so that a crafted path
// does not stay in force for the next one.
void tst_VMemoryInfo::cleanup()
{
    vSetMemoryInfoPathForTests(QString());
}

// The counter gives each call a new file, so contents written earlier are left alone. A failed or
// short write returns a null string.
QString tst_VMemoryInfo::write(const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("meminfo-%1").arg(++files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return QString();
    return path;
}

void tst_VMemoryInfo::system()
{
    // Reads the total without the library's help. Only the total is compared exactly, because the
    // other figures can change between the two reads; they are just checked against their upper
    // limits.
    QFile file(QStringLiteral("/proc/meminfo"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    quint64 total = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("MemTotal:"))
            total = line.simplified().split(' ').value(1).toULongLong() * K;
    }
    const VMemoryInfo info;
    QVERIFY(!info.isNull());
    QCOMPARE(info.totalPhysical(), total);
    QVERIFY(info.availablePhysical() <= info.totalPhysical());
    QVERIFY(info.freePhysical() <= info.totalPhysical());
    QVERIFY(info.freeSwapFile() <= info.totalSwapFile());
}

void tst_VMemoryInfo::crafted_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Figures>("expected"); // empty: a failed snapshot
    QTest::addColumn<QByteArray>("orderWarning"); // the key reported out of order

    // cached = Cached + SReclaimable - Shmem
    const Figures typical { 1000 * K, 900 * K, 200 * K, 320 * K, 40 * K, 2048 * K, 1024 * K };
    // Cached is 300 + 50 - 30 = 320 kB. Taking the "Cached:" inside "SwapCached:" by mistake would
    // give 7 + 50 - 30 = 27 kB instead.
    QTest::newRow("kernel order") << memInfo(1000, 900) << typical << QByteArray();
    QTest::newRow("MemAvailable 0 gives MemFree")
            << memInfo(1000, 0)
            << Figures { 1000 * K, 200 * K, 200 * K, 320 * K, 40 * K, 2048 * K, 1024 * K }
            << QByteArray();
    QTest::newRow("MemAvailable above MemTotal is cut")
            << memInfo(1000, 5000)
            << Figures { 1000 * K, 1000 * K, 200 * K, 320 * K, 40 * K, 2048 * K, 1024 * K }
            << QByteArray();
    // Both rules apply in turn: available falls back to MemFree, 200 kB, and is then cut to the
    // total of 150 kB. The free figure itself stays at 200 kB.
    QTest::newRow("MemAvailable 0 and MemFree above MemTotal")
            << memInfo(150, 0)
            << Figures { 150 * K, 150 * K, 200 * K, 320 * K, 40 * K, 2048 * K, 1024 * K }
            << QByteArray();
    // 300 + 50 - 400 is negative, which in unsigned arithmetic would wrap to a huge number; the
    // result has to be 0.
    QTest::newRow("Shmem above Cached and SReclaimable")
            << memInfo(1000, 900, 400)
            << Figures { 1000 * K, 900 * K, 200 * K, 0, 40 * K, 2048 * K, 1024 * K }
            << QByteArray();
    // Moving SwapTotal to the front costs a warning but no data: the figures are the same as in
    // kernel order.
    QByteArray reordered = memInfo(1000, 900);
    reordered.replace("SwapTotal:          2048 kB\n", "");
    reordered.prepend("SwapTotal:          2048 kB\n");
    QTest::newRow("other order warns") << reordered << typical << QByteArray("SwapTotal:");
    // One missing key fails the whole snapshot, even though the other values could be read. The
    // warning names that key.
    QByteArray noShmem = memInfo(1000, 900);
    noShmem.replace("Shmem:", "Shmam:");
    QTest::newRow("missing key") << noShmem << Figures() << QByteArray("Shmem:");
    QByteArray noTotal = memInfo(1000, 900);
    noTotal.replace("MemTotal:", "MemTotul:");
    QTest::newRow("missing first key") << noTotal << Figures() << QByteArray();
    // The digits break off at the x. The number must be refused as a whole and not read as 3.
    QTest::newRow("bad number") << memInfo(1000, 900).replace("  300 kB", "3x00 kB") << Figures()
                                << QByteArray();
    QTest::newRow("negative number")
            << memInfo(1000, 900).replace("   40 kB", "  -40 kB") << Figures() << QByteArray();
    // 2^60 still fits into 64 bits as a count of kB, but times 1024 it is 2^70, which does not.
    QTest::newRow("too big for bytes")
            << memInfo(quint64(1) << 60, 900) << Figures() << QByteArray();
    // The length of 9 is given because the literal holds a NUL; without it the replacement would
    // end after "30".
    QTest::newRow("NUL inside number")
            << memInfo(1000, 900).replace("  300 kB", QByteArray("  30\0x kB", 9)) << Figures()
            << QByteArray();
    QTest::newRow("no unit") << QByteArray("MemTotal: 1000\n") << Figures() << QByteArray();
    QTest::newRow("empty") << QByteArray() << Figures() << QByteArray();
    // MemTotal is found despite the bytes before it, so the first key to be missed, and named in
    // the warning, is MemFree.
    QTest::newRow("binary") << QByteArray("\xff kB MemTotal: 5 kB") + QByteArray(1, '\0') + "\xfe"
                            << Figures() << QByteArray("MemFree:");
}

void tst_VMemoryInfo::crafted()
{
    QFETCH(QByteArray, content);
    QFETCH(Figures, expected);
    QFETCH(QByteArray, orderWarning);
    const QString path = write(content);
    QVERIFY(!path.isEmpty());
    vSetMemoryInfoPathForTests(path);
    if (!orderWarning.isEmpty()) {
        // Has to be set before the snapshot is taken, as the constructor prints the message. An
        // announced message that does not come fails the test.
        QTest::ignoreMessage(QtWarningMsg,
                "VMemoryInfo: extractBytes: wrong order when extracting \"" + orderWarning + '"');
    }
    const VMemoryInfo info;
    if (expected.isEmpty()) {
        QVERIFY(info.isNull());
        // A failed snapshot shows no partly read figures: all seven are 0. The round brackets
        // matter, since Figures{7, 0} would be a list of two numbers.
        QCOMPARE(figures(info), Figures(7, 0));
    } else {
        QVERIFY(!info.isNull());
        QCOMPARE(figures(info), expected);
    }
}

// A snapshot keeps the figures it read when constructed, so the path can be switched between
// objects. The second file differs from the first by only 1 kB of available memory, which is
// enough to make them unequal.
void tst_VMemoryInfo::comparison()
{
    vSetMemoryInfoPathForTests(write(memInfo(1000, 900)));
    const VMemoryInfo first;
    const VMemoryInfo same;
    vSetMemoryInfoPathForTests(write(memInfo(1000, 901)));
    const VMemoryInfo changed;
    vSetMemoryInfoPathForTests(dir.filePath(QStringLiteral("missing")));
    const VMemoryInfo missing;

    QVERIFY(first == same);
    QVERIFY(!(first != same));
    QVERIFY(first != changed);
    QVERIFY(!(first == changed));
    QVERIFY(missing.isNull());
    QVERIFY(missing != first);
    VMemoryInfo copy = changed;
    QVERIFY(copy == changed);
    copy = first;
    QCOMPARE(figures(copy), figures(first));
}

QTEST_GUILESS_MAIN(tst_VMemoryInfo)
#include "tst_vmemoryinfo.moc"
