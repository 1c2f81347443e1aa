// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cachevalues.h"
#include "private/vshareddatacache_p.h"

#include <VSharedDataCache>

#include <QtCore/qdir.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qhash.h>
#include <QtCore/qprocess.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qstandardpaths.h>
#include <QtTest/qtest.h>

#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporarydir.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Reads and patches a cache file by the documented layout, independently of the library.
struct SegmentFile
{
    // Takes a first snapshot at once. The QVERIFY in reload() leaves only reload(), so after a
    // failed read the test is marked as failed but its caller runs on with the bytes it had, here
    // none.
    explicit SegmentFile(const QString &name) : path(cacheFilePath(name)) { reload(); }

    // Replaces the snapshot with the file's present content. Changes made through a cache object
    // show up in at() only after another call.
    void reload()
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    // Copies the value out with memcpy because an offset need not be aligned for T. There is no
    // bounds check: the caller must keep offset plus the size of T within the snapshot.
    template <typename T> T at(qint64 offset) const
    {
        T value;
        memcpy(&value, bytes.constData() + offset, sizeof value);
        return value;
    }
    // Overwrites sizeof(T) bytes in the file, so callers name T to fix the width. ReadWrite keeps
    // the rest of the file, where WriteOnly would empty it first. The file is closed before
    // reload() so that the snapshot includes the new bytes. A cache object attached to the same
    // file meets the change on its next access.
    template <typename T> void patch(qint64 offset, T value)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(offset);
        file.write(reinterpret_cast<const char *>(&value), sizeof value);
        file.close();
        reload();
    }

    void truncate(qint64 size)
    {
        QVERIFY(QFile::resize(path, size));
        reload();
    }

    quint32 pageSize() const { return at<quint32>(88); }
    quint32 pages() const { return at<quint32>(76) / pageSize(); }
    quint32 freePages() const { return at<quint32>(128); }
    quint32 itemPages() const { return at<quint32>(80); }
    quint32 bucketCount() const
    {
        const quint32 perBucket = std::max(15u, std::min(12 * itemPages(), 15 * 512 / pageSize()));
        return std::max(1u, (pages() + perBucket - 1) / perBucket);
    }
    quint32 slotCount() const { return bucketCount() * 15; }
    static qint64 bucketOffset(quint32 slot) { return 256 + 128 * qint64(slot / 15); }
    static qint64 tagOffset(quint32 slot) { return bucketOffset(slot) + 8 + 2 * (slot % 15); }
    static qint64 bucketStartOffset(quint32 slot) { return bucketOffset(slot) + 64 + 4 * (slot % 15); }
    qint64 slotOffset(quint32 slot) const { return 256 + 128 * qint64(bucketCount()) + 32 * slot; }
    qint64 pageTableOffset() const { return slotOffset(slotCount()); }
    qint32 pageOwner(quint32 page) const { return at<qint32>(pageTableOffset() + 4 * page); }
    qint64 pageOffset(quint32 page) const
    {
        const qint64 tablesEnd = pageTableOffset() + 4 * qint64(pages());
        return (tablesEnd + pageSize() - 1) / pageSize() * pageSize() + qint64(page) * pageSize();
    }
    int slotOf(const QString &key) const
    {
        const quint32 hash = keyHashOf(key.toUtf8());
        for (quint32 s = 0; s < slotCount(); ++s) {
            if (at<quint32>(slotOffset(s)) == hash && at<quint32>(slotOffset(s) + 8) > 0)
                return int(s);
        }
        return -1;
    }
    // The bucket that a key is looked for in first, by the documented rule.
    quint32 firstBucketOf(const QString &key) const
    {
        return quint32((quint64(keyHashOf(key.toUtf8())) * bucketCount()) >> 32);
    }
    QList<int> usedSlots() const
    {
        QList<int> used;
        for (quint32 s = 0; s < slotCount(); ++s) {
            if (at<quint32>(slotOffset(s) + 8) > 0)
                used << int(s);
        }
        return used;
    }

    QString path;
    // Snapshot of the whole file as of the last reload(), not a live view.
    QByteArray bytes;
};

class tst_VSharedDataCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void sizing_data();
    void sizing();
    void sizeRules();
    void keyHash_data();
    void keyHash();
    void preparedKey();
    void segmentFormat();
    void storeAndFind();
    void everyByteKept_data();
    void everyByteKept();
    void tooLarge_data();
    void tooLarge();
    void sameHashBothKept();
    void secondBucketFound();
    void evictionOrder_data();
    void evictionOrder();
    void clear();
    void damagedWhileAttached_data();
    void damagedWhileAttached();
    void damagedOnAttach_data();
    void damagedOnAttach();
    void storedSizesWin_data();
    void storedSizesWin();
    void compactionKeepsItems();
    void unsafeNames_data();
    void unsafeNames();
    void lockObjects();
    void lockHeldElsewhere();
    void leftoverState_data();
    void leftoverState();
    void capacity_data();
    void capacity();
    void remove();
    void localCopies_data();
    void localCopies();

    void concurrentProcesses();
    void killedLockHolder();
    void simultaneousAttach();
    void readersRaceRewriter_data();
    void readersRaceRewriter();
    void killedInsideChange_data();
    void killedInsideChange();
    void recoveryKeepsOneFile_data();
    void recoveryKeepsOneFile();
    void holderInOtherPidNamespace();
    void holderNamespaceRule_data();
    void holderNamespaceRule();
    void largeInsert_data();
    void largeInsert();
    void fullFileSystem_data();
    void fullFileSystem();
    void bitFlips_data();
    void bitFlips();

private:
    QString newName(const char *tag);
    QString worker() const
    {
        return QCoreApplication::applicationDirPath() + QLatin1String("/vsdc_worker");
    }
    // Names handed out since the last cleanup(). The last one is the cache of the running test,
    // which several tests use to open it again.
    QStringList names;
};

// Test mode has to be on before the first cache is created, so that standard paths lead away from
// the user's real data. A missing worker program stops the run here, with its path, and not later
// in the process tests.
void tst_VSharedDataCache::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(QFile::exists(worker()), qPrintable(worker()));
}

// Runs after each test and data row, also after a failed one, so an early return from a check
// leaves no cache files behind.
void tst_VSharedDataCache::cleanup()
{
    for (const QString &name : std::as_const(names))
        VSharedDataCache::deleteCache(name);
    names.clear();
}

// Gives a name that no other test uses and notes it for cleanup(). The process id keeps parallel
// runs of this program apart, and the counter keeps data rows with the same tag apart, as in
// "tst-vsdc-4711-sizing-1".
QString tst_VSharedDataCache::newName(const char *tag)
{
    static int counter = 0;
    names << QStringLiteral("tst-vsdc-%1-%2-%3")
                     .arg(getpid())
                     .arg(QLatin1String(tag))
                     .arg(++counter);
    return names.last();
}

void tst_VSharedDataCache::sizing_data()
{
    QTest::addColumn<uint>("cacheSize");
    QTest::addColumn<uint>("itemSize");
    QTest::addColumn<uint>("pageSize");
    QTest::addColumn<uint>("totalSize");

    QTest::newRow("unknown item size") << 0u << 0u << 4096u << 1048576u;
    // Pages of about a 128th of the item, at least 64 bytes; the smallest cache stays as it was.
    QTest::newRow("item 1") << 0u << 1u << 64u << 131072u;
    QTest::newRow("item 100") << 0u << 100u << 64u << 131072u;
    QTest::newRow("item 1023") << 100000u << 1023u << 64u << 131072u;
    QTest::newRow("item 4096") << 0u << 4096u << 64u << 1048576u;
    QTest::newRow("item 8191") << 2000000u << 8191u << 64u << 2000000u;
    QTest::newRow("item 65536") << 0u << 65536u << 512u << 16777216u;
    QTest::newRow("item 300000") << 0u << 300000u << 2048u << 67108864u;
    QTest::newRow("not a page multiple") << 5000000u << 0u << 4096u << 5000000u;
}

void tst_VSharedDataCache::sizing()
{
    QFETCH(uint, cacheSize);
    QFETCH(uint, itemSize);
    QFETCH(uint, pageSize);
    QFETCH(uint, totalSize);

    VSharedDataCache cache(newName("sizing"), cacheSize, itemSize);
    QCOMPARE(cache.pageSize(), pageSize);
    QCOMPARE(cache.totalSize(), totalSize);
    QCOMPARE(cache.freeSize(), totalSize / pageSize * pageSize);
    QCOMPARE(cache.itemCount(), 0u);
    QCOMPARE(QFileInfo(cacheFilePath(names.last())).size(),
            qint64(segmentBytes(totalSize, pageSize, itemPagesFor(itemSize, pageSize))));
}

void tst_VSharedDataCache::sizeRules()
{
    // Tables: 256 header bytes, 128 per bucket of 15 slots, 32 per slot, 4 per page; then the
    // page area from the next page boundary.
    QCOMPARE(segmentBytes(1048576, 4096), 12288u + 1048576u); // 256 pages, 18 buckets
    QCOMPARE(segmentBytes(131072, 512), 12288u + 131072u);
    QCOMPARE(segmentBytes(5000000, 4096), 57344u + 1221u * 4096); // 1221 pages, 82 buckets
    QCOMPARE(segmentBytes(4096, 512), 1024u + 4096u); // 8 pages, one bucket
    QCOMPARE(pageSizeForItem(1u << 31), 262144u);
    // A value of the hinted size with its head and a short key: a few percent of slack at most.
    QCOMPARE(itemPagesFor(100, 64), 2u);
    QCOMPARE(itemPagesFor(4096, pageSizeForItem(4096)), 65u);
    QCOMPARE(itemPagesFor(65536, pageSizeForItem(65536)), 129u);
    QCOMPARE(itemPagesFor(1u << 31, 262144), MaxItemPages);
    QCOMPARE(itemPagesFor(0, 4096), 1u);
    // Slots: 1.25 per hinted item, at least one per 512 bytes. 2048 pages of 64 bytes, items of
    // two pages: 86 buckets; of 33 pages: one slot per 512 bytes, 18 buckets.
    QCOMPARE(segmentBytes(131072, 64, 2), 60736u + 131072u);
    QCOMPARE(segmentBytes(131072, 64, 33), 19392u + 131072u);
    QCOMPARE(ceilDiv(10, 4), 3u);
    QVERIFY_THROWS_EXCEPTION(VSDCCorrupted, ceilDiv(1, 0));
    QVERIFY_THROWS_EXCEPTION(VSDCCorrupted, ceilDiv(0xFFFFFFFFu, 2));
}

void tst_VSharedDataCache::keyHash_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<uint>("hash");

    // Lengths 0 to 5 cover an empty key, each possible remainder of a four-byte block, and a block
    // followed by one more byte. The expected values are constants because the hashes are stored
    // in cache files: a changed hash function would no longer find the items there.
    QTest::newRow("empty") << QString() << 0x8b1d3abcu;
    QTest::newRow("1 byte") << QStringLiteral("a") << 0xc0f15b57u;
    QTest::newRow("2 bytes") << QStringLiteral("ab") << 0x9c07b770u;
    QTest::newRow("3 bytes") << QStringLiteral("abc") << 0x79b4cf81u;
    QTest::newRow("one block") << QStringLiteral("abcd") << 0x3069de92u;
    QTest::newRow("block and 1") << QStringLiteral("abcde") << 0x72277da9u;
    QTest::newRow("utf-8") << QStringLiteral("schl\u00fcssel") << 0xae09c0c3u;
    QTest::newRow("long") << QStringLiteral("The quick brown fox") << 0xbb25d59bu;
}

void tst_VSharedDataCache::keyHash()
{
    QFETCH(QString, key);
    QFETCH(uint, hash);
    const QByteArray utf8 = key.toUtf8();
    QCOMPARE(keyHashOf(utf8), hash);
    // The bytes around the key are 0xff, and the key is moved through offsets 1 to 7. The hash
    // must be the same each time, so it may depend neither on alignment nor on bytes past the
    // given length.
    QByteArray buffer(utf8.size() + 8, '\xff');
    for (int offset = 1; offset < 8; ++offset) {
        memcpy(buffer.data() + offset, utf8.constData(), size_t(utf8.size()));
        QCOMPARE(keyHashOf(QByteArrayView(buffer.constData() + offset, utf8.size())), hash);
    }
}

// The prepared key narrows and hashes in one pass; it must agree with the UTF-8 bytes and
// keyHashOf() for every length around the word size and the inline limit, ASCII or not.
void tst_VSharedDataCache::preparedKey()
{
    // Characters of one, two and three UTF-8 bytes, with both sides of the limits at 0x80 and
    // 0x100. QChar(0) makes sure that the length is carried along and not found by looking for a
    // NUL.
    const QString pieces[] = { QStringLiteral("k"), QStringLiteral("\u00fc"),
        QStringLiteral("\u20ac"), QString(QChar(0x7f)), QString(QChar(0x80)),
        QString(QChar(0xff)), QString(QChar(0x100)), QString(QChar(0)) };
    for (const QString &odd : pieces) {
        for (int length = 0; length <= 260; ++length) {
            // The odd character goes to the front, the middle and the end. For length 0 the last
            // position would be -1, which is why the replacement below is skipped for an empty
            // key.
            for (int at : { 0, length / 2, length - 1 }) {
                QString key(length, QLatin1Char('a'));
                for (int i = 0; i < length; ++i)
                    key[i] = QChar(u'a' + i % 26);
                if (length > 0)
                    key.replace(at, 1, odd);
                const QByteArray utf8 = key.toUtf8();
                const CacheKey prepared(key);
                QCOMPARE(QByteArray(prepared.data(), qsizetype(prepared.size())), utf8);
                // A NUL must follow the bytes without being counted in size(), as the item in the
                // file also stores the key with one.
                QCOMPARE(prepared.data()[prepared.size()], '\0');
                QCOMPARE(prepared.hash, keyHashOf(utf8));
            }
        }
    }
}

void tst_VSharedDataCache::segmentFormat()
{
    const QString name = newName("format");
    const auto before = time(nullptr);
    VSharedDataCache cache(name, 0, 100);
    QVERIFY(cache.insert(QStringLiteral("abc"), "xyz"));
    const auto after = time(nullptr);

    SegmentFile file(name);
    QCOMPARE(file.bytes.size(), 191808);
    QCOMPARE(file.at<qint32>(0), 2);
    QCOMPARE(file.at<quint8>(4), quint8(17));
    QCOMPARE(file.at<qint32>(72), 17 << 8 | 1); // a process-shared mutex on this system
    QCOMPARE(file.at<quint32>(76), 131072u);
    QCOMPARE(file.at<quint32>(80), 2u); // pages of a 100-byte value with its head and key
    QCOMPARE(file.at<qint32>(84), 0);
    QCOMPARE(file.at<qint32>(88), 64);
    QVERIFY(file.at<quint32>(92) >= quint32(before) && file.at<quint32>(92) <= quint32(after));
    QCOMPARE(file.bytes.mid(96, 16), currentBootId());
    QCOMPARE(file.freePages(), 2047u);
    QCOMPARE(file.at<quint32>(132), 0u); // nobody holds the lock
    QCOMPARE(file.at<quint32>(140), vsdcPidNamespace()); // the last holder's pid namespace
    QVERIFY(vsdcPidNamespace() != 0);
    QCOMPARE(file.at<quint32>(192) % 2, 0u);
    QCOMPARE(file.at<quint32>(196), cache.generation());

    // 2048 pages, 1.25 slots per two-page item: 86 buckets. The key lives in the first free slot of its first bucket, hash * buckets >> 32; its tag
    // is the hash's low half, and no key is in its second bucket (empty summary).
    const quint32 hash = 0x79b4cf81u;
    QCOMPARE(file.bucketCount(), 86u);
    const quint32 slot = 40 * 15;
    QCOMPARE(file.at<quint32>(256 + 128 * 40) % 2, 0u); // the bucket's version
    QCOMPARE(file.at<quint32>(256 + 128 * 40 + 4), 0u);
    QCOMPARE(file.at<quint16>(SegmentFile::tagOffset(slot)), quint16(0xcf81));
    QCOMPARE(file.at<quint16>(SegmentFile::tagOffset(slot + 1)), quint16(0));
    QCOMPARE(file.at<qint32>(SegmentFile::bucketStartOffset(slot)), 0);
    QCOMPARE(file.at<qint32>(SegmentFile::bucketStartOffset(slot + 1)), -1);
    const qint64 s = file.slotOffset(slot);
    QCOMPARE(s, 256 + 86 * 128 + 32 * qint64(slot));
    QCOMPARE(file.at<quint32>(s), hash);
    QCOMPARE(file.at<quint32>(s + 4), 23u);
    QCOMPARE(file.at<quint32>(s + 8), 1u);
    QCOMPARE(file.at<qint32>(s + 12), 0);
    QVERIFY(file.at<qint64>(s + 16) >= before && file.at<qint64>(s + 16) <= after);
    QCOMPARE(file.at<qint64>(s + 24), file.at<qint64>(s + 16));
    QCOMPARE(file.at<qint32>(file.slotOffset(slot + 1) + 12), -1);
    QCOMPARE(file.pageTableOffset(), 256 + 86 * 128 + 1290 * 32);
    QCOMPARE(file.pageOwner(0), qint32(slot));
    QCOMPARE(file.pageOwner(1), -1);
    QCOMPARE(file.pageOffset(0), 60736);
    // The item: its serial, the one before the header's next, its size and key hash again,
    // then key, NUL and value.
    QCOMPARE(file.at<quint64>(60736), file.at<quint64>(144) - 1);
    QCOMPARE(file.at<quint32>(60736 + 8), 23u);
    QCOMPARE(file.at<quint32>(60736 + 12), hash);
    QCOMPARE(file.bytes.mid(60736 + 16, 8), QByteArray("abc\0xyz", 7) + file.bytes.at(60736 + 23));
}

void tst_VSharedDataCache::storeAndFind()
{
    VSharedDataCache cache(newName("store"), 0, 512);
    const QString key = QStringLiteral("k");
    QVERIFY(cache.insert(key, "one"));
    const QByteArray two(2000, 'b'); // several pages, so replacement must free the old one
    QVERIFY(cache.insert(key, two));
    QByteArray value = "stale";
    QVERIFY(cache.find(key, &value));
    QCOMPARE(value, two);
    QCOMPARE(cache.itemCount(), 1u);
    // The item takes 8 + 1 + 1 + 2000 = 2010 bytes, which is 4 pages. If the page of "one" had not
    // been freed, 5 would be missing.
    QCOMPARE(cache.freeSize(), cache.totalSize() - 4 * 512);
    // Without a target, find() only tells whether the key is there.
    QVERIFY(cache.find(key, nullptr));
    QVERIFY(cache.contains(key));
    QVERIFY(!cache.contains(QStringLiteral("other")));
    QVERIFY(!cache.find(QStringLiteral("other"), &value));
    // A miss leaves the caller's value as it was.
    QCOMPARE(value, two);

    // An empty key is a key like others, and an empty value is a hit and not a miss.
    QVERIFY(cache.insert(QString(), QByteArray()));
    QVERIFY(cache.find(QString(), &value));
    QVERIFY(value.isEmpty());

    cache.setTimestamp(1234);
    QCOMPARE(cache.timestamp(), 1234u);
    cache.setEvictionPolicy(VSharedDataCache::EvictByAge);
    // Policy and timestamp belong to the shared cache and not to the object that set them, so a
    // second object sees both.
    VSharedDataCache other(names.last(), 0, 512);
    QCOMPARE(other.evictionPolicy(), VSharedDataCache::EvictByAge);
    QCOMPARE(other.timestamp(), 1234u);
    QVERIFY(other.find(key, &value));
    QCOMPARE(value, two);
}

void tst_VSharedDataCache::everyByteKept_data()
{
    // Lengths around the switch to the vector copy and its 128- and 32-byte steps; keys of
    // several lengths put the value at every skew against the caller's buffer.
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("valueLength");
    for (int keyLength : { 1, 7, 30, 31, 32, 33 }) {
        for (int valueLength : { 1023, 1024, 1025, 1055, 1056, 1057, 1151, 1183, 4096, 4097, 65543 })
            QTest::addRow("key %d, value %d", keyLength, valueLength) << keyLength << valueLength;
    }
}

void tst_VSharedDataCache::everyByteKept()
{
    QFETCH(int, keyLength);
    QFETCH(int, valueLength);
    VSharedDataCache cache(newName("bytes"), 1u << 20, 4096);
    const QString key(keyLength, QLatin1Char('k'));
    QByteArray value(valueLength, Qt::Uninitialized);
    for (int i = 0; i < valueLength; ++i)
        value[i] = char(i * 131 + i / 251 + valueLength);
    QVERIFY(cache.insert(key, value));
    QByteArray fresh;
    QVERIFY(cache.find(key, &fresh));
    QCOMPARE(fresh, value);
    // A buffer of the right size is written over in place: every byte must be replaced.
    QByteArray reused(valueLength, '\xEE');
    QVERIFY(cache.find(key, &reused));
    QCOMPARE(reused, value);
    // One byte too short, so find() has to change the size of the buffer before it copies.
    QByteArray shorter(valueLength - 1, '\xEE');
    QVERIFY(cache.find(key, &shorter));
    QCOMPARE(shorter, value);
}

void tst_VSharedDataCache::tooLarge_data()
{
    QTest::addColumn<int>("itemPages");
    QTest::addColumn<bool>("stored");
    QTest::newRow("all pages") << 256 << false;
    QTest::newRow("more than all") << 300 << false;
    QTest::newRow("one page fewer") << 255 << true;
}

void tst_VSharedDataCache::tooLarge()
{
    QFETCH(int, itemPages);
    QFETCH(bool, stored);
    VSharedDataCache cache(newName("large"), 0, 512);
    const QString key = QStringLiteral("big");
    QVERIFY(cache.insert(key, "old"));
    // With the serial, "big" and the NUL the item has 12 bytes more than the value, so it ends 8
    // bytes past itemPages whole pages. For 255 that takes 256 pages, the whole cache, and still
    // fits; for 256 it would take 257.
    const QByteArray value(itemPages * 512 - 4, 'v');
    if (!stored)
        QTest::ignoreMessage(QtWarningMsg, "\"big\" is too large to be cached.");
    QCOMPARE(cache.insert(key, value), stored);
    QByteArray found;
    QVERIFY(cache.find(key, &found));
    // A refused store must leave the earlier value of the key in place.
    QCOMPARE(found, stored ? value : QByteArray("old"));
}

// The index compares whole keys: two keys of one hash are two items.
void tst_VSharedDataCache::sameHashBothKept()
{
    QHash<quint32, QString> seen;
    QString first, second;
    for (int i = 0; first.isEmpty(); ++i) {
        const QString key = QStringLiteral("c%1").arg(i);
        const quint32 hash = keyHashOf(key.toUtf8());
        // Looks for two keys with the same 32-bit hash, which takes some tens of thousands of keys
        // on average. Setting "first" ends the loop, so the pair is found anew even if the hash
        // function changes.
        if (seen.contains(hash)) {
            first = seen.value(hash);
            second = key;
        }
        seen.insert(hash, key);
    }
    VSharedDataCache cache(newName("collide"), 0, 512);
    QVERIFY(cache.insert(first, "first"));
    QVERIFY(cache.insert(second, "second"));
    QByteArray value;
    QVERIFY(cache.find(first, &value));
    QCOMPARE(value, QByteArray("first"));
    QVERIFY(cache.find(second, &value));
    QCOMPARE(value, QByteArray("second"));
    QCOMPARE(cache.itemCount(), 2u);
    // Removing one of the pair must not take the other along or hide it from lookup.
    QVERIFY(cache.remove(first));
    QVERIFY(!cache.contains(first));
    QVERIFY(cache.find(second, &value));
    QCOMPARE(value, QByteArray("second"));
}

// Keys that find their first bucket full live in their second, which a lookup visits only when
// the first bucket's summary sends it there: the summary must cover every such key, also once
// removals and eviction have rebuilt it.
void tst_VSharedDataCache::secondBucketFound()
{
    const QString name = newName("second");
    VSharedDataCache cache(name, 0, 1);
    VSharedDataCache other(name, 0, 1);
    const unsigned generation = cache.generation();
    SegmentFile file(name);
    QStringList crowded; // all of one first bucket, more than it holds
    QStringList rest;
    for (int i = 0; crowded.size() < 40; ++i) {
        const QString key = QStringLiteral("s%1").arg(i);
        if (file.firstBucketOf(key) == 3)
            crowded << key;
        else if (rest.size() < 400)
            rest << key;
    }
    for (const QString &key : std::as_const(crowded))
        QVERIFY(cache.insert(key, key.toUtf8() + "/1"));
    file.reload();
    int inFirst = 0;
    QByteArray value;
    for (const QString &key : std::as_const(crowded)) {
        const int slot = file.slotOf(key);
        QVERIFY(slot >= 0);
        inFirst += quint32(slot) / 15 == 3;
        QVERIFY2(other.find(key, &value), qPrintable(key));
        QCOMPARE(value, key.toUtf8() + "/1");
        QVERIFY(cache.contains(key));
    }
    QCOMPARE(inFirst, 15);
    // Room in the first bucket again, then stores beyond the cache's pages: the summaries are
    // set up again from what stays.
    for (int i = 0; i < 10; ++i)
        QVERIFY(cache.remove(crowded.at(i)));
    for (const QString &key : std::as_const(rest))
        QVERIFY(cache.insert(key, key.toUtf8() + "/2"));
    QVERIFY(cache.insert(crowded.at(0), "again"));
    file.reload();
    int kept = 0;
    for (const QString &key : std::as_const(crowded)) {
        const bool stored = file.slotOf(key) >= 0;
        kept += stored;
        QCOMPARE(other.find(key, &value), stored);
        QCOMPARE(cache.contains(key), stored);
    }
    QVERIFY(kept > 0);
    // A new attachment checks the tables, summaries included, and finds nothing to repair.
    VSharedDataCache later(name, 0, 1);
    QVERIFY(later.insert(QStringLiteral("z"), "z"));
    QCOMPARE(later.generation(), generation);
}

void tst_VSharedDataCache::evictionOrder_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<QStringList>("evicted");
    // A store takes only the room it needs: one item goes, the lowest the policy ranks.
    const QStringList byHits { QStringLiteral("k1") };
    QTest::newRow("default") << int(VSharedDataCache::EvictByDefault) << byHits;
    QTest::newRow("use count") << int(VSharedDataCache::EvictByUseCount) << byHits;
    QTest::newRow("last use") << int(VSharedDataCache::EvictByLastUse)
                              << QStringList { QStringLiteral("k7") };
    QTest::newRow("age") << int(VSharedDataCache::EvictByAge)
                         << QStringList { QStringLiteral("k2") };
    QTest::newRow("invalid") << 7 << byHits;
}

void tst_VSharedDataCache::evictionOrder()
{
    QFETCH(int, policy);
    QFETCH(QStringList, evicted);
    const QString name = newName("evict");
    VSharedDataCache cache(name, 0, 512); // 128 KiB
    cache.setEvictionPolicy(VSharedDataCache::EvictionPolicy(policy));
    // 15 KiB each, whole pages, and a fill of its own, so that an item moved to the wrong place
    // shows; the ninth does not fit.
    const auto thirtyPages = [](const QString &key) {
        return QByteArray(30 * 512 - ItemFixedBytes - key.size() - 1, char(key.back().unicode()));
    };
    for (int i = 0; i < 8; ++i)
        QVERIFY(cache.insert(
                QStringLiteral("k%1").arg(i), thirtyPages(QStringLiteral("k%1").arg(i))));
    QCOMPARE(cache.itemCount(), 8u);

    // Each policy ranks the items differently; recent enough that no collision culling applies.
    const quint32 hits[] = { 5, 1, 7, 3, 8, 2, 6, 4 };
    const qint64 inserted[] = { 50, 60, 10, 70, 20, 80, 30, 40 };
    const qint64 idle[] = { 1, 2, 3, 4, 5, 6, 40, 50 };
    const qint64 now = time(nullptr);
    SegmentFile file(name);
    for (int i = 0; i < 8; ++i) {
        const int slot = file.slotOf(QStringLiteral("k%1").arg(i));
        QVERIFY(slot >= 0);
        file.patch<quint32>(file.slotOffset(slot) + 8, hits[i]);
        file.patch<qint64>(file.slotOffset(slot) + 16, inserted[i]);
        file.patch<qint64>(file.slotOffset(slot) + 24, now - idle[i]);
    }

    QVERIFY(cache.insert(QStringLiteral("new"), thirtyPages(QStringLiteral("new"))));
    QByteArray value;
    QVERIFY(cache.find(QStringLiteral("new"), &value));
    QCOMPARE(value, thirtyPages(QStringLiteral("new")));
    for (int i = 0; i < 8; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        QVERIFY2(cache.find(key, &value) != evicted.contains(key), qPrintable(key));
        if (!evicted.contains(key))
            QCOMPARE(value, thirtyPages(key));
    }
    // The new item took the pages of the one that went, and nothing else moved.
    file.reload();
    const quint32 itemPages = 30 * 512 / file.pageSize();
    QCOMPARE(file.pages() - file.freePages(), 8 * itemPages);
    const quint32 gone = evicted.first().mid(1).toUInt(); // k0 to k7 lie in that order
    for (quint32 page = 0; page < file.pages(); ++page) {
        const quint32 owner = page / itemPages;
        const QString key = owner == gone ? QStringLiteral("new")
                : owner < 8                        ? QStringLiteral("k%1").arg(owner)
                                                   : QString();
        QCOMPARE(file.pageOwner(page), key.isEmpty() ? -1 : file.slotOf(key));
    }
}

void tst_VSharedDataCache::clear()
{
    VSharedDataCache cache(newName("clear"), 0, 512);
    for (int i = 0; i < 20; ++i)
        QVERIFY(cache.insert(QStringLiteral("k%1").arg(i), QByteArray(700, 'c')));
    cache.clear();
    QCOMPARE(cache.freeSize(), 256u * 512u);
    QCOMPARE(cache.itemCount(), 0u);
    for (int i = 0; i < 20; ++i)
        QVERIFY(!cache.find(QStringLiteral("k%1").arg(i), nullptr));
    // A cleared cache must take new items at once, without being opened again.
    QVERIFY(cache.insert(QStringLiteral("again"), "x"));
}

void tst_VSharedDataCache::damagedWhileAttached_data()
{
    QTest::addColumn<int>("field"); // -1: offset into the item's slot, given as -offset - 1
    QTest::addColumn<quint32>("value");
    // The page sizes are one that is not a power of two, one below the smallest, 512, one above
    // the largest, 262144, and 0, by which nothing may be divided.
    QTest::newRow("page size 4097") << 88 << 4097u;
    QTest::newRow("page size 256") << 88 << 256u;
    QTest::newRow("page size 524288") << 88 << 524288u;
    QTest::newRow("page size 0") << 88 << 0u;
    QTest::newRow("cache bytes beyond mapping") << 76 << 0x7FFFFFFFu;
    QTest::newRow("cache bytes below a page") << 76 << 100u;
    // A size of 1 is less than the serial, key and NUL alone need, which would make the length of
    // the value negative. The next row reaches far past the end of the file.
    QTest::newRow("item shorter than key") << -5 << 1u;
    QTest::newRow("item beyond mapping") << -5 << 0xFFFFFFF0u;
}

void tst_VSharedDataCache::damagedWhileAttached()
{
    QFETCH(int, field);
    QFETCH(quint32, value);
    const QString name = newName("damaged");
    VSharedDataCache cache(name, 0, 512);
    const QString key = QStringLiteral("victim");
    QVERIFY(cache.insert(key, QByteArray(1000, 'v')));
    SegmentFile file(name);
    const qint64 offset =
            field >= 0 ? field : file.slotOffset(file.slotOf(key)) - field - 1;
    file.patch<quint32>(offset, value);

    // Never a size that the file does not have (0 while it is being repaired).
    QVERIFY(cache.totalSize() <= 131072u);
    QByteArray found;
    QVERIFY(!cache.find(key, &found));
    // Rebuilt empty, and usable at once.
    QVERIFY(!cache.contains(key));
    QVERIFY(cache.insert(QStringLiteral("after"), "fine"));
    QVERIFY(cache.find(QStringLiteral("after"), &found));
    QCOMPARE(found, QByteArray("fine"));
    QCOMPARE(cache.totalSize(), 131072u);
}

void tst_VSharedDataCache::damagedOnAttach_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("width");
    QTest::newRow("format version 11") << 4 << 11u << 1;
    QTest::newRow("format version 12") << 4 << 12u << 1;
    QTest::newRow("page size 4097") << 88 << 4097u << 4;
    // The header claims 64 MiB while the file has 143360 bytes, so trusting it would lead to reads
    // past the end of the file.
    QTest::newRow("cache bytes beyond the file") << 76 << 64u * 1024 * 1024 << 4;
    QTest::newRow("unknown lock kind") << 72 << 9u << 4;
    QTest::newRow("set-up never finished") << 0 << 1u << 4;
}

void tst_VSharedDataCache::damagedOnAttach()
{
    QFETCH(int, offset);
    QFETCH(quint32, value);
    QFETCH(int, width);
    const QString name = newName("attach");
    const QString key = QStringLiteral("old");
    {
        // The block ends the first object before the file is damaged, so the damage is met while
        // attaching and not during use.
        VSharedDataCache cache(name, 0, 512);
        QVERIFY(cache.insert(key, "value"));
    }
    SegmentFile file(name);
    if (width == 1)
        file.patch<quint8>(offset, quint8(value));
    else
        file.patch<quint32>(offset, value);

    VSharedDataCache cache(name, 0, 512);
    QVERIFY(!cache.contains(key));
    QVERIFY(cache.insert(QStringLiteral("new"), "value"));
    QVERIFY(cache.find(QStringLiteral("new"), nullptr));
    QCOMPARE(cache.totalSize(), 131072u);
    // The file is set up anew in the current format, so the damage is gone for later users too.
    QCOMPARE(SegmentFile(name).at<quint8>(4), CacheFormatVersion);
}

void tst_VSharedDataCache::storedSizesWin_data()
{
    QTest::addColumn<uint>("laterSize");
    QTest::addColumn<uint>("laterItem");
    QTest::newRow("smaller") << 1048576u << 512u;
    QTest::newRow("larger") << 8388608u << 65536u;
}

void tst_VSharedDataCache::storedSizesWin()
{
    QFETCH(uint, laterSize);
    QFETCH(uint, laterItem);
    const QString name = newName("stored");
    VSharedDataCache first(name, 4194304, 4096);
    QVERIFY(first.insert(QStringLiteral("k"), QByteArray(10000, 'k')));
    VSharedDataCache later(name, laterSize, laterItem);
    QCOMPARE(later.totalSize(), 4194304u);
    QCOMPARE(later.pageSize(), pageSizeForItem(4096));
    QByteArray value;
    QVERIFY(later.find(QStringLiteral("k"), &value));
    QCOMPARE(value, QByteArray(10000, 'k'));
    QVERIFY(later.insert(QStringLiteral("tail"), QByteArray(3000000, 't')));
    QVERIFY(first.find(QStringLiteral("tail"), &value));
    QCOMPARE(value.size(), 3000000);
}

void tst_VSharedDataCache::compactionKeepsItems()
{
    const QString name = newName("compact");
    VSharedDataCache cache(name, 0, 512);
    QMap<QString, QByteArray> items;
    for (int i = 0; i < 10; ++i)
        items[QStringLiteral("k%1").arg(i)] = QByteArray(3 * 512 - 24, char('a' + i));
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        QVERIFY(cache.insert(it.key(), it.value()));
    // Shorter replacements leave holes behind each of them.
    for (int i : { 1, 3, 5, 7 }) {
        const QString key = QStringLiteral("k%1").arg(i);
        items[key] = QByteArray(100, char('A' + i));
        QVERIFY(cache.insert(key, items[key]));
    }
    SegmentFile before(name);
    const quint32 large = ceilDiv(3 * 512 - 24 + ItemFixedBytes + 3, before.pageSize());
    const quint32 small = ceilDiv(100 + ItemFixedBytes + 3, before.pageSize());
    // k1 keeps the start of its pages, the rest is a hole before k2.
    QVERIFY(before.pageOwner(large + small) < 0 && before.pageOwner(2 * large) >= 0);

    QVERIFY(vsdcCompactForTest(name));

    SegmentFile after(name);
    QCOMPARE(after.bytes.left(8), before.bytes.left(8));
    QCOMPARE(after.bytes.mid(72, 56), before.bytes.mid(72, 56));
    const quint32 used = after.pages() - after.freePages();
    QCOMPARE(used, 6 * large + 4 * small);
    for (quint32 page = 0; page < after.pages(); ++page)
        QCOMPARE(after.pageOwner(page) >= 0, page < used);
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const int slot = after.slotOf(it.key());
        QVERIFY(slot >= 0);
        const qint32 start = after.at<qint32>(after.slotOffset(slot) + 12);
        QCOMPARE(after.pageOwner(quint32(start)), slot);
        QVERIFY(start == 0 || after.pageOwner(quint32(start - 1)) != slot);
        QCOMPARE(after.bytes.mid(after.pageOffset(quint32(start)) + ItemFixedBytes, it.key().size() + 1),
                it.key().toUtf8() + '\0');
        QByteArray value;
        QVERIFY(cache.find(it.key(), &value));
        QCOMPARE(value, it.value());
    }
}

void tst_VSharedDataCache::unsafeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << QStringLiteral("../escape");
    QTest::newRow("dots") << QStringLiteral("..");
    QTest::newRow("slash") << QStringLiteral("sub/name");
    QTest::newRow("absolute") << QStringLiteral("/tmp/x");
    QTest::newRow("empty") << QString();
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
}

void tst_VSharedDataCache::unsafeNames()
{
    QFETCH(QString, name);
    QVERIFY(!VSharedDataCache::isValidName(name));
    const QString outside = QDir::cleanPath(cacheFilePath(name));
    QFile::remove(outside);
    VSharedDataCache cache(name, 0, 512);
    QVERIFY(!cache.insert(QStringLiteral("k"), "v"));
    QVERIFY(!cache.find(QStringLiteral("k"), nullptr));
    QCOMPARE(cache.totalSize(), 0u);
    QVERIFY(!QFile::exists(outside) || name.isEmpty());
    VSharedDataCache::deleteCache(name);
}

void tst_VSharedDataCache::lockObjects()
{
    QCOMPARE(chooseLockKind(), LockMutex); // Linux has process-shared mutexes with timeouts

    int word = 1;
    simpleSpinLock spin(&word);
    QVERIFY(!spin.acquire()); // held by another party: gives up after its bounded attempts
    QCOMPARE(word, 1);
    word = 0;
    spin.release();
    QCOMPARE(word, 0);
    QVERIFY(spin.acquire());
    QCOMPARE(word, 1);
    spin.release();
    QCOMPARE(word, 0);

    sem_t semaphore;
    semaphoreTimedLock sem(&semaphore);
    bool shared = false;
    QVERIFY(sem.setUp(shared));
    QVERIFY(shared);
    QVERIFY(sem.acquire());
    sem.release();
    sem_destroy(&semaphore);

#ifdef __GLIBC__
    // A mutex whose kind asks for the priority-protect protocol (a flipped bit, 64 in the C
    // library's kind word): refused before the library sees it, which some versions answer
    // with an assertion.
    constexpr int PriorityProtectKind = 64;
    pthread_mutex_t mutex;
    pthreadTimedLock robust(&mutex);
    QVERIFY(robust.setUp(shared));
    QVERIFY(robust.acquire());
    robust.release();
    pthread_mutex_t damaged = mutex;
    damaged.__data.__kind |= PriorityProtectKind;
    const pthread_mutex_t before = damaged;
    pthreadTimedLock garbage(&damaged);
    QTest::ignoreMessage(QtWarningMsg, "The cache lock's bytes are damaged");
    QVERIFY(!garbage.acquire());
    QVERIFY(garbage.unrecoverable());
    QCOMPARE(memcmp(&damaged, &before, sizeof damaged), 0);
    pthread_mutex_destroy(&mutex);
#endif

    QTest::ignoreMessage(QtCriticalMsg, "Creating shell of a lock!");
    std::unique_ptr<VSDCLock> shell(makeLock(9, &word));
    QVERIFY(!shell->setUp(shared));
    QVERIFY(!shell->acquire());
    QVERIFY(!lockKindUsable(9));
}

void tst_VSharedDataCache::lockHeldElsewhere()
{
    // A sane cache whose lock someone else holds: operations fail and change nothing, and the
    // cache is not rebuilt either.
    const QString name = newName("held");
    {
        VSharedDataCache cache(name, 0, 512);
        QVERIFY(cache.insert(QStringLiteral("kept"), "value"));
    }
    SegmentFile file(name);
    // The file is switched to the spin lock because that lock can be held just by writing its
    // word. The first object is gone by now, so none is attached that expects the former kind.
    file.patch<qint32>(72, storedLockKind(LockSpin));
    file.patch<qint32>(8, 1);
    file.patch<quint32>(132, quint32(getpid())); // a holder that is alive
    VSharedDataCache cache(name, 0, 512);
    // The lock is never freed during these three calls, so each gives up after its bounded wait
    // and reports failure.
    QVERIFY(!cache.insert(QStringLiteral("kept"), "other"));
    QVERIFY(!cache.remove(QStringLiteral("kept")));
    QVERIFY(!cache.clear());
    // Frees the lock by hand. That the old value is then found through the same object shows that
    // the failed calls neither changed the item nor rebuilt the cache.
    file.patch<qint32>(8, 0);
    file.patch<quint32>(132, 0);
    QByteArray value;
    QVERIFY(cache.find(QStringLiteral("kept"), &value));
    QCOMPARE(value, QByteArray("value"));
}


// Files as a crash, a power loss, a copied cache directory or a stray write leave them. Each is
// found at once or within a fraction of the lock's bound, the cache is rebuilt empty, and
// nothing it held before is returned other than exactly as stored.
enum class Damage {
    MutexLeftLocked,
    SemaphoreZeroed,
    SemaphoreGarbage,
    SpinHeldByDeadProcess,
    GarbageLockArea,
    GarbageLockKind,
    EarlierBoot,
    TruncatedHeader,
    ZeroedTables,
    PageTableFilled,
    ItemSizesBeyondPages,
    TagsWithoutItems,
    FreeCountWrong,
    SequenceLeftOdd,
};
// Lets Damage be used as the type of a data column.
Q_DECLARE_METATYPE(Damage)

void tst_VSharedDataCache::leftoverState_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<quint32>("value");
    QTest::newRow("mutex saved while locked") << Damage::MutexLeftLocked << 0u;
    QTest::newRow("semaphore over zeroed area") << Damage::SemaphoreZeroed << 0u;
    // The C library aborts on a futex kind it did not write ("unexpected error code").
    QTest::newRow("semaphore with a garbage futex kind") << Damage::SemaphoreGarbage << 0x7fu;
    QTest::newRow("semaphore with a garbage value") << Damage::SemaphoreGarbage << 0u;
    QTest::newRow("spin lock of a dead process") << Damage::SpinHeldByDeadProcess << 0u;
    QTest::newRow("garbage lock area") << Damage::GarbageLockArea << 0u;
    QTest::newRow("garbage lock kind") << Damage::GarbageLockKind << 0x41414141u;
    QTest::newRow("bare lock kind of an older version") << Damage::GarbageLockKind << 1u;
    QTest::newRow("locked during an earlier boot") << Damage::EarlierBoot << 0u;
    QTest::newRow("truncated to 95 bytes") << Damage::TruncatedHeader << 95u;
    QTest::newRow("tables zeroed") << Damage::ZeroedTables << 0u;
    QTest::newRow("page table of zeros") << Damage::PageTableFilled << 0u;
    QTest::newRow("page table of sevens") << Damage::PageTableFilled << 7u;
    QTest::newRow("page table of 0x7fffffff") << Damage::PageTableFilled << 0x7fffffffu;
    QTest::newRow("item sizes beyond their pages") << Damage::ItemSizesBeyondPages << 600u;
    QTest::newRow("item sizes far beyond") << Damage::ItemSizesBeyondPages << 1000000u;
    QTest::newRow("tags without items") << Damage::TagsWithoutItems << 0u;
    QTest::newRow("free page count wrong") << Damage::FreeCountWrong << 0u;
    QTest::newRow("writer died mid-change") << Damage::SequenceLeftOdd << 0u;
}

void tst_VSharedDataCache::leftoverState()
{
    QFETCH(Damage, damage);
    QFETCH(quint32, value);
    const QString name = newName("leftover");
    QMap<QString, QByteArray> stored;
    {
        VSharedDataCache cache(name, 0, 512);
        for (int i = 0; i < 12; ++i) {
            const QString key = QStringLiteral("item%1").arg(i);
            stored[key] = valueFor(key, quint32(i));
            QVERIFY(cache.insert(key, stored[key]));
        }
    }
    SegmentFile file(name);
    switch (damage) {
    case Damage::MutexLeftLocked:
        // Lock word, count, owner thread and user count of a mutex whose owner is long gone.
        for (int i = 0; i < 4; ++i)
            file.patch<quint32>(8 + 4 * i, i % 2 ? 1u : 999999u);
        break;
    case Damage::SemaphoreZeroed:
        file.patch<qint32>(72, storedLockKind(LockSemaphore));
        file.patch<quint64>(8, 0);
        file.patch<quint64>(16, 0);
        break;
    case Damage::SemaphoreGarbage:
        file.patch<qint32>(72, storedLockKind(LockSemaphore));
        file.patch<quint64>(8, value ? 1 : 0x41414141);
        file.patch<quint32>(16, value);
        break;
    case Damage::SpinHeldByDeadProcess: {
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted(10000));
        const qint64 gonePid = gone.processId(); // 0 once it finished
        QVERIFY(gone.waitForFinished(10000));
        file.patch<qint32>(72, storedLockKind(LockSpin));
        file.patch<qint32>(8, 1);
        file.patch<quint32>(132, quint32(gonePid));
        file.patch<quint32>(140, vsdcPidNamespace());
        break;
    }
    case Damage::GarbageLockArea:
        for (int i = 0; i < 20; ++i)
            file.patch<char>(8 + i, 'A');
        break;
    case Damage::GarbageLockKind:
        file.patch<quint32>(72, value);
        break;
    case Damage::EarlierBoot:
        for (int i = 0; i < 4; ++i)
            file.patch<quint32>(8 + 4 * i, i % 2 ? 1u : 999999u);
        file.patch<quint8>(96, quint8(file.at<quint8>(96) ^ 0xFF));
        break;
    case Damage::TruncatedHeader:
        file.truncate(value);
        break;
    case Damage::ZeroedTables:
        for (qint64 o = 256; o < file.pageTableOffset() + 4 * qint64(file.pages()); o += 4)
            file.bytes.replace(o, 4, QByteArray(4, '\0'));
        {
            QFile f(file.path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.bytes);
        }
        break;
    case Damage::PageTableFilled: {
        QByteArray table;
        for (quint32 p = 0; p < file.pages(); ++p)
            table.append(reinterpret_cast<const char *>(&value), 4);
        file.bytes.replace(file.pageTableOffset(), table.size(), table);
        QFile f(file.path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file.bytes);
        break;
    }
    case Damage::ItemSizesBeyondPages:
        for (int slot : file.usedSlots())
            file.patch<quint32>(file.slotOffset(slot) + 4,
                    file.at<quint32>(file.slotOffset(slot) + 4) + value);
        break;
    case Damage::TagsWithoutItems:
        for (quint32 slot = 0; slot < file.slotCount(); slot += 2)
            file.patch<quint16>(SegmentFile::tagOffset(slot), 0x2345);
        break;
    case Damage::FreeCountWrong:
        file.patch<quint32>(128, 2);
        break;
    case Damage::SequenceLeftOdd:
        file.patch<quint32>(192, 7);
        break;
    }

    QElapsedTimer timer;
    timer.start();
    VSharedDataCache cache(name, 0, 512);
    QByteArray found;
    // Whatever comes back is exactly what was stored: never a torn or foreign value.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (cache.find(it.key(), &found))
            QCOMPARE(found, it.value());
    }
    cache.insert(QStringLiteral("first"), "1");
    // A lock nobody holds costs a fraction of the 10 s bound, once.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));

    timer.restart();
    for (int round = 0; round < 3; ++round) {
        const QString key = QStringLiteral("later%1").arg(round);
        QVERIFY(cache.insert(key, valueFor(key, 1)));
        QVERIFY(cache.find(key, &found));
        QCOMPARE(found, valueFor(key, 1));
        QVERIFY(cache.remove(key));
    }
    QVERIFY(cache.clear());
    QCOMPARE(cache.freeSize(), 256u * 512u);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    const SegmentFile after(name);
    QCOMPARE(after.at<quint8>(4), CacheFormatVersion);
    QCOMPARE(after.bytes.mid(96, 16), currentBootId());
}

// Stores evict only when space or index is really full: below half of what the sizes promise,
// at most one item in a hundred may be missing (none is, by design).
void tst_VSharedDataCache::capacity_data()
{
    QTest::addColumn<uint>("cacheSize");
    QTest::addColumn<uint>("itemSize");
    QTest::addColumn<int>("valueSize");
    QTest::addColumn<int>("count");
    // Half of what pages of 512 bytes hold, whatever the hint.
    QTest::newRow("one page each") << 1048576u << 512u << 100 << 1024;
    QTest::newRow("two pages each") << 1048576u << 512u << 700 << 512;
    QTest::newRow("64 MiB, items of about 100 bytes") << 67108864u << 256u << 100 << 65536;
    // Values of the hinted size fill 90 % of the cache's bytes, with their heads and keys of 11
    // bytes (28 bytes in all).
    QTest::newRow("hinted 100 bytes") << 1048576u << 100u << 100 << 1048576 * 9 / 10 / 128;
    QTest::newRow("hinted 4 KiB") << 1048576u << 4096u << 4096 << 1048576 * 9 / 10 / 4124;
    QTest::newRow("hinted 64 KiB") << 4194304u << 65536u << 65536 << 4194304 * 9 / 10 / 65564;
}

void tst_VSharedDataCache::capacity()
{
    QFETCH(uint, cacheSize);
    QFETCH(uint, itemSize);
    QFETCH(int, valueSize);
    QFETCH(int, count);
    VSharedDataCache cache(newName("capacity"), cacheSize, itemSize);
    const auto keyOf = [](int i) { return QStringLiteral("item-%1").arg(i, 6, 10, QLatin1Char('0')); };
    for (int i = 0; i < count; ++i)
        QVERIFY(cache.insert(keyOf(i), QByteArray(valueSize, char(i))));
    int missing = 0;
    QByteArray found;
    for (int i = 0; i < count; ++i) {
        if (!cache.find(keyOf(i), &found))
            ++missing;
        else
            QCOMPARE(found, QByteArray(valueSize, char(i)));
    }
    QVERIFY2(missing * 100 <= count, qPrintable(QStringLiteral("%1 of %2").arg(missing).arg(count)));
    QCOMPARE(cache.itemCount(), unsigned(count - missing));
}

void tst_VSharedDataCache::remove()
{
    const QString name = newName("remove");
    VSharedDataCache cache(name, 0, 512);
    VSharedDataCache other(name, 0, 512);
    const unsigned empty = cache.freeSize();
    QVERIFY(cache.insert(QStringLiteral("stale"), QByteArray(1500, 's')));
    QVERIFY(cache.insert(QStringLiteral("kept"), "k"));
    QVERIFY(other.contains(QStringLiteral("stale")));

    QVERIFY(other.remove(QStringLiteral("stale")));
    QVERIFY(!cache.find(QStringLiteral("stale"), nullptr));
    QVERIFY(!cache.remove(QStringLiteral("stale")));
    QVERIFY(!cache.remove(QStringLiteral("never stored")));
    QCOMPARE(cache.freeSize(), empty - cache.pageSize());
    QByteArray value;
    QVERIFY(cache.find(QStringLiteral("kept"), &value));
    QCOMPARE(value, QByteArray("k"));
    QVERIFY(cache.insert(QStringLiteral("stale"), "fresh"));
    QVERIFY(other.find(QStringLiteral("stale"), &value));
    QCOMPARE(value, QByteArray("fresh"));
}

static QProcess *startWorker(std::vector<std::unique_ptr<QProcess>> &workers,
        const QString &program, const QStringList &args)
{
    // The vector owns the processes through pointers, so the address returned stays valid when the
    // vector grows.
    workers.push_back(std::make_unique<QProcess>());
    QProcess *p = workers.back().get();
    // Errors of the worker go straight to the test's own error output, while standard output is
    // kept for workerReport().
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, args);
    return p;
}

// Parses "corrupt=0 found=12 ..." into its numbers.
static QHash<QString, int> workerReport(QProcess *p)
{
    QHash<QString, int> report;
    const QString line = QString::fromLatin1(p->readAllStandardOutput()).trimmed();
    // A part without "=" or with something other than a number counts as 0. A name that was not
    // reported at all is simply absent, and so callers pass -1 as the default to tell it from a
    // real 0.
    for (const QString &pair : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        report.insert(
                pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1).toInt());
    return report;
}

// Waits for a worker that found and stored values: it must exit cleanly, having seen no
// corrupt value and no failed store. Its report goes to @p report.
static void expectCleanWorker(QProcess *p, QHash<QString, int> *report)
{
    // The checks here leave only this function when they fail, so a caller in a loop has to ask
    // QTest::currentTestFailed() before it goes on.
    QVERIFY(p->waitForFinished(60000));
    QCOMPARE(p->exitCode(), 0);
    *report = workerReport(p);
    QCOMPARE(report->value(QStringLiteral("corrupt"), -1), 0);
    QCOMPARE(report->value(QStringLiteral("failed"), -1), 0);
}

void tst_VSharedDataCache::localCopies_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qsizetype>("limit"); // -1: the default
    QTest::addColumn<bool>("kept");
    // Values are kept from 4096 bytes up and only if they fit into the limit, so the rows sit at
    // both edges: 4095 is too short, and a limit of 65535 is one byte less than the value.
    QTest::newRow("64 KiB") << 65536 << qsizetype(-1) << true;
    QTest::newRow("4 KiB") << 4096 << qsizetype(-1) << true;
    QTest::newRow("just below 4 KiB") << 4095 << qsizetype(-1) << false;
    QTest::newRow("limit 0") << 65536 << qsizetype(0) << false;
    QTest::newRow("limit below the size") << 65536 << qsizetype(65535) << false;
}

// A kept copy is handed out only while its item is the one it was copied from.
void tst_VSharedDataCache::localCopies()
{
    QFETCH(int, size);
    QFETCH(qsizetype, limit);
    QFETCH(bool, kept);
    const QString name = newName("local");
    // Both keys have three letters, so their items have the same size and differ only in key and
    // fill.
    const QString key = QStringLiteral("big"), other = QStringLiteral("gib");
    VSharedDataCache writer(name, 1 << 20, 4096);
    QVERIFY(writer.insert(key, QByteArray(size, 'a')));
    QVERIFY(writer.insert(other, QByteArray(size, 'o')));

    VSharedDataCache reader(name, 0, 0);
    if (limit >= 0)
        reader.setLocalCacheLimit(limit);
    // The default is 4 << 20 bytes, which is 4 MiB.
    QCOMPARE(reader.localCacheLimit(), limit >= 0 ? limit : qsizetype(4 << 20));
    QByteArray first, second, third;
    // An object's first lookup takes the lock, later ones do not; a value is kept when it is
    // found a second time.
    QVERIFY(reader.find(key, &first));
    QVERIFY(reader.find(key, &second));
    QVERIFY(reader.find(key, &third));
    QCOMPARE(third, QByteArray(size, 'a'));
    QVERIFY(second.constData() != first.constData());
    // Equal addresses show that the third lookup handed out the copy kept by the second. Without a
    // kept copy, each lookup has a buffer of its own.
    QCOMPARE(third.constData() == second.constData(), kept);
    // QByteArray is shared until written to, so this write detaches the caller's value. The kept
    // copy must not change, which the next lookup checks.
    second[0] = 'x'; // the caller's own from here on
    QVERIFY(reader.find(key, &third));
    QCOMPARE(third, QByteArray(size, 'a'));

    // Replaced with a value of the same size by another process (another object alike), then
    // by this object, then removed.
    QVERIFY(writer.insert(key, QByteArray(size, 'b')));
    QVERIFY(reader.find(key, &third));
    QCOMPARE(third, QByteArray(size, 'b'));
    QVERIFY(reader.insert(key, QByteArray(size, 'c')));
    QVERIFY(reader.find(key, &third));
    QCOMPARE(third, QByteArray(size, 'c'));
    QVERIFY(reader.find(key, &third));
    QCOMPARE(third, QByteArray(size, 'c'));
    QVERIFY(writer.remove(key));
    QVERIFY(!reader.find(key, &third));
    // The first value was handed out before the replacements and the removal, and none of them may
    // reach into it.
    QCOMPARE(first, QByteArray(size, 'a'));

    // Damage that gives another key's item the serial of a kept copy hands out that item's own
    // value, never the copy.
    QVERIFY(writer.insert(key, QByteArray(size, 'd')));
    QVERIFY(reader.find(key, &third));
    QVERIFY(reader.find(key, &third));
    SegmentFile file(name);
    // File offset of an item: its slot gives the first page, and at that page the item starts with
    // its serial. Works on the snapshot, so the file must be read after the last insert.
    const auto itemOf = [&](const QString &k) {
        return file.pageOffset(file.at<quint32>(file.slotOffset(quint32(file.slotOf(k))) + 12));
    };
    // After this both items carry the same serial. The size is equal as well, so the key is what
    // tells the kept copy from the other item.
    file.patch<quint64>(itemOf(other), file.at<quint64>(itemOf(key)));
    QVERIFY(reader.find(other, &third));
    QCOMPARE(third, QByteArray(size, 'o'));

    // Clearing drops what this object kept; values handed out stay valid.
    QVERIFY(reader.clear());
    QVERIFY(!reader.find(key, &third));
    // The failed lookup left the caller's value alone, and clearing did not touch its bytes.
    QCOMPARE(third, QByteArray(size, 'o'));
}

void tst_VSharedDataCache::concurrentProcesses()
{
    const QString name = newName("concurrent");
    std::vector<std::unique_ptr<QProcess>> workers;
    // The four workers store and look up in the same cache, each with a number of its own as the
    // last argument.
    for (int i = 0; i < 4; ++i)
        startWorker(workers, worker(),
                { QStringLiteral("mix"), name, QStringLiteral("4000"), QString::number(i + 1) });
    for (auto &p : workers) {
        QHash<QString, int> report;
        expectCleanWorker(p.get(), &report);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(report.value(QStringLiteral("found")) > 0);
    }
    VSharedDataCache cache(name, 256 * 1024, 1024);
    QVERIFY(cache.itemCount() > 0);
    QByteArray value;
    for (int i = 0; i < 64; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        // A key may have been evicted, so a miss is fine. Whatever is found must be a complete
        // value made for that key.
        if (cache.find(key, &value))
            QVERIFY2(isValueOf(key, value), qPrintable(key));
    }
}

void tst_VSharedDataCache::killedLockHolder()
{
    const QString name = newName("killed");
    std::vector<std::unique_ptr<QProcess>> workers;
    QProcess *holder = startWorker(workers, worker(), { QStringLiteral("hold"), name });
    // Kills the workers still running when the test ends, also when a check returns early, as the
    // holder would otherwise go on holding the lock. It is declared after the vector and so runs
    // before the vector is destroyed.
    auto reap = qScopeGuard([&] {
        for (auto &p : workers)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    });
    // The holder writes "holding" once it has the lock. Starting the others before that could let
    // them pass before anything is held.
    QVERIFY(holder->waitForReadyRead(20000));
    QCOMPARE(holder->readLine().trimmed(), QByteArray("holding"));

    // These wait for the lock the holder keeps; killing it must let them go on at once (a lock
    // timeout would make their stores fail) and must not hand them its half-written item.
    for (int i = 0; i < 3; ++i)
        startWorker(workers, worker(),
                { QStringLiteral("mix"), name, QStringLiteral("2000"), QString::number(i + 10) });
    for (size_t i = 1; i < workers.size(); ++i)
        QVERIFY(workers[i]->waitForStarted(10000));
    // SIGKILL cannot be caught, so the holder has no chance to release the lock or finish its
    // item.
    QCOMPARE(::kill(pid_t(holder->processId()), SIGKILL), 0);
    QVERIFY(holder->waitForFinished(10000));
    QCOMPARE(holder->exitStatus(), QProcess::CrashExit);

    // Starts at 1 because entry 0 is the holder, which was killed and has no report to give.
    for (size_t i = 1; i < workers.size(); ++i) {
        QProcess *p = workers[i].get();
        QVERIFY(p->waitForFinished(60000));
        const auto report = workerReport(p);
        QCOMPARE(report.value(QStringLiteral("corrupt"), -1), 0);
        QCOMPARE(report.value(QStringLiteral("failed"), -1), 0);
    }
    VSharedDataCache cache(name, 256 * 1024, 1024);
    // The item the holder had begun must not be visible, and the cache must still take new ones.
    QVERIFY(!cache.contains(QStringLiteral("held")));
    QVERIFY(cache.insert(QStringLiteral("after"), "ok"));
    QVERIFY(cache.find(QStringLiteral("after"), nullptr));
}

void tst_VSharedDataCache::simultaneousAttach()
{
    for (int round = 0; round < 5; ++round) {
        // A new name in each round, so each time the workers find no file and one of them has to
        // create it.
        const QString name = newName("race");
        std::vector<std::unique_ptr<QProcess>> workers;
        for (int i = 0; i < 4; ++i)
            startWorker(workers, worker(), { QStringLiteral("attach"), name });
        for (auto &p : workers)
            QVERIFY(p->waitForStarted(10000));
        // The signal goes out after all four have started, so the time a process needs to start
        // does not decide which one comes first.
        for (auto &p : workers)
            p->write("go\n");
        int initialised = 0;
        for (auto &p : workers) {
            QVERIFY(p->waitForFinished(30000));
            const auto report = workerReport(p.get());
            QCOMPARE(report.value(QStringLiteral("ok")), 1);
            initialised += report.value(QStringLiteral("init"));
        }
        // Each worker reports whether it set the cache up. Exactly one may do so: 0 would mean
        // that nobody did, and 2 that one wiped what another had made.
        QCOMPARE(initialised, 1);
    }
}

// Readers without the lock against writers that rewrite the same keys all the time: each value
// is derived from its key and version, so a torn value or another key's shows.
// Values of 4 KiB and more also go through the copies that readers keep and hand out again.
void tst_VSharedDataCache::readersRaceRewriter_data()
{
    QTest::addColumn<int>("shortest");
    QTest::addColumn<unsigned>("cacheSize");
    QTest::newRow("16 B to 6 KiB") << 16 << 256u * 1024;
    // The longest value has 16384 + 5999 = 22383 bytes, so 64 of them take about 1.4 MB and fit
    // into the 2 MiB of this row.
    QTest::newRow("16 KiB to 22 KiB") << 16384 << 2048u * 1024;
}

void tst_VSharedDataCache::readersRaceRewriter()
{
    QFETCH(int, shortest);
    QFETCH(unsigned, cacheSize);
    const QString name = newName("race");
    {
        // Fills the keys with version 0 before the workers start, so readers find values from the
        // beginning. The object is gone before the processes run.
        VSharedDataCache cache(name, cacheSize, 1024);
        for (int i = 0; i < 64; ++i) {
            const QString key = QStringLiteral("k%1").arg(i);
            QVERIFY(cache.insert(key, valueFor(key, 0, shortest)));
        }
    }
    std::vector<std::unique_ptr<QProcess>> workers;
    const QString millis = QStringLiteral("2500");
    // Two workers rewrite and six read. The shortest length is passed on because the length of a
    // value depends on it, and a worker with another one would take good values for corrupt.
    for (int i = 0; i < 8; ++i)
        startWorker(workers, worker(),
                { QLatin1String(i < 2 ? "rewrite" : "read"), name, millis, QString::number(i + 1),
                        QString::number(shortest) });
    int found = 0;
    for (auto &p : workers) {
        QHash<QString, int> report;
        expectCleanWorker(p.get(), &report);
        if (QTest::currentTestFailed())
            return;
        found += report.value(QStringLiteral("found"));
    }
    // Guards against a run that passes because nothing was ever found. The sum is used, as a
    // single worker may find little.
    QVERIFY(found > 0);
}

// Whether this process maps a file that was deleted: a process left on a replaced cache file.
static bool mapsDeletedFile(const QString &path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray needle = QFile::encodeName(path) + " (deleted)";
    return maps.readAll().contains(needle);
}

static quint64 inodeOf(const QString &path)
{
    struct stat st
    {
    };
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// A writer stopped at each kind of change and killed: the next operation repairs once (only
// what the writer was changing goes, everything when it changed the whole table), marks end
// even, later operations serve stores and clear nothing, and a process attached afterwards
// shares the cache with one attached before.
void tst_VSharedDataCache::killedInsideChange_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("lostAtMost"); // -1: every item goes
    QTest::newRow("lock held, nothing changed yet") << QStringLiteral("locked") << 0;
    QTest::newRow("inside a store") << QStringLiteral("item") << int(SlotsPerBucket);
    QTest::newRow("inside eviction") << QStringLiteral("evict") << -1;
    QTest::newRow("inside compaction") << QStringLiteral("compact") << -1;
    QTest::newRow("inside clear()") << QStringLiteral("clear") << -1;
}

void tst_VSharedDataCache::killedInsideChange()
{
    QFETCH(QString, stage);
    QFETCH(int, lostAtMost);
    const QString name = newName("inside");
    VSharedDataCache cache(name, 256 * 1024, 1024);
    for (int i = 0; i < 40; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        QVERIFY(cache.insert(key, valueFor(key, 1)));
    }
    // Holes, so that compaction has work.
    for (int i = 0; i < 5; ++i)
        QVERIFY(cache.remove(QStringLiteral("k%1").arg(i)));
    const unsigned before = cache.generation();

    std::vector<std::unique_ptr<QProcess>> workers;
    QProcess *holder = startWorker(workers, worker(), { QStringLiteral("hold"), name, stage });
    QVERIFY(holder->waitForReadyRead(20000));
    QCOMPARE(holder->readLine().trimmed(), QByteArray("holding"));
    QCOMPARE(::kill(pid_t(holder->processId()), SIGKILL), 0);
    QVERIFY(holder->waitForFinished(10000));

    QVERIFY(cache.insert(QStringLiteral("after"), valueFor(QStringLiteral("after"), 1)));
    const unsigned repaired = cache.generation();
    QCOMPARE(repaired != before, lostAtMost != 0);
    int found = 0;
    QByteArray value;
    for (int i = 5; i < 40; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        if (cache.find(key, &value)) {
            ++found;
            QCOMPARE(value, valueFor(key, 1));
        }
    }
    if (lostAtMost < 0)
        QCOMPARE(found, 0);
    else
        QVERIFY2(found >= 35 - lostAtMost, qPrintable(QString::number(found)));
    QVERIFY(!cache.contains(QStringLiteral("held")));

    for (int round = 0; round < 3; ++round) {
        const QString key = QStringLiteral("later%1").arg(round);
        QVERIFY(cache.insert(key, valueFor(key, 2)));
        QVERIFY(cache.find(key, &value));
        QCOMPARE(value, valueFor(key, 2));
        QVERIFY(cache.find(QStringLiteral("after"), &value));
        QCOMPARE(cache.generation(), repaired);
    }
    const SegmentFile file(name);
    QCOMPARE(file.at<quint32>(192) % 2, 0u);
    for (quint32 b = 0; b < file.bucketCount(); ++b)
        QCOMPARE(file.at<quint32>(256 + 128 * b) % 2, 0u);

    const QString mark = QStringLiteral("before");
    QVERIFY(cache.insert(mark, valueFor(mark, 1)));
    QProcess *late = startWorker(workers, worker(), { QStringLiteral("attach"), name });
    QVERIFY(late->waitForStarted(10000));
    const QString theirs = QStringLiteral("p%1").arg(late->processId());
    late->write("go\n");
    QVERIFY(late->waitForFinished(30000));
    const auto report = workerReport(late);
    QCOMPARE(report.value(QStringLiteral("ok")), 1);
    QCOMPARE(report.value(QStringLiteral("seen")), 1);
    QVERIFY(cache.find(theirs, &value));
    QCOMPARE(value, valueFor(theirs, 7));
}

// Damage found by one object: the tables are emptied in place (the file stays) unless the
// header no longer describes them (then the file is replaced). Either way both objects end on
// the same file, see each other's stores, and none maps a deleted file.
void tst_VSharedDataCache::recoveryKeepsOneFile_data()
{
    QTest::addColumn<int>("offset"); // into the header; -1: the victim's slot's itemBytes
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("slot size damaged") << -1 << 0u << false;
    QTest::newRow("page size damaged") << 88 << 4097u << true;
}

void tst_VSharedDataCache::recoveryKeepsOneFile()
{
    QFETCH(int, offset);
    QFETCH(quint32, value);
    QFETCH(bool, replaced);
    const QString name = newName("onefile");
    const QString path = cacheFilePath(name);
    VSharedDataCache writer(name, 0, 512);
    VSharedDataCache reader(name, 0, 512);
    const QString victim = QStringLiteral("victim");
    QVERIFY(writer.insert(victim, QByteArray(1000, 'v')));
    QByteArray found;
    QVERIFY(reader.find(victim, &found));
    const unsigned before = reader.generation();
    const quint64 inode = inodeOf(path);

    SegmentFile file(name);
    if (offset < 0) {
        const qint64 at = file.slotOffset(quint32(file.slotOf(victim))) + 4;
        file.patch<quint32>(at, file.at<quint32>(at) + 1);
    } else {
        file.patch<quint32>(offset, value);
    }
    QVERIFY(!writer.find(victim, &found));
    QVERIFY(writer.insert(QStringLiteral("fromWriter"), "w"));
    // The reader has only ever looked things up: it still notices.
    QVERIFY(reader.find(QStringLiteral("fromWriter"), &found));
    QCOMPARE(found, QByteArray("w"));
    QVERIFY(!reader.find(victim, &found));
    QVERIFY(reader.insert(QStringLiteral("fromReader"), "r"));
    QVERIFY(writer.find(QStringLiteral("fromReader"), &found));
    QCOMPARE(found, QByteArray("r"));

    QCOMPARE(inodeOf(path) != inode, replaced);
    QVERIFY(!mapsDeletedFile(path));
    QVERIFY(reader.generation() != before);
    QCOMPARE(writer.generation(), reader.generation());
}

// A live holder in another pid namespace records a pid that names some other process here, or
// none. It must not be taken for dead: the wait runs into the bound and nothing is rebuilt; once
// it is killed, the lock says so and the cache keeps its items.
void tst_VSharedDataCache::holderInOtherPidNamespace()
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        QSKIP("unshare(1) is not installed");
    if (QProcess::execute(unshare, { QStringLiteral("-pf"), QStringLiteral("--kill-child"),
                                           QStringLiteral("true") })
            != 0)
        QSKIP("pid namespaces cannot be made here (unprivileged namespaces unavailable)");
    const QString name = newName("pidns");
    VSharedDataCache cache(name, 256 * 1024, 1024);
    QVERIFY(cache.insert(QStringLiteral("kept"), valueFor(QStringLiteral("kept"), 1)));
    const unsigned generation = cache.generation();

    std::vector<std::unique_ptr<QProcess>> workers;
    QProcess *holder = startWorker(workers, unshare,
            { QStringLiteral("-pf"), QStringLiteral("--kill-child"), worker(),
                    QStringLiteral("hold"), name, QStringLiteral("locked") });
    auto reap = qScopeGuard([&] {
        holder->kill();
        holder->waitForFinished(5000);
    });
    QVERIFY(holder->waitForReadyRead(20000));
    QCOMPARE(holder->readLine().trimmed(), QByteArray("holding"));
    SegmentFile file(name);
    QVERIFY(file.at<quint32>(140) != vsdcPidNamespace());
    // Whatever pid it recorded, make it one that is gone here, as it mostly is.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted(10000));
    const qint64 gonePid = gone.processId(); // 0 once it finished
    QVERIFY(gone.waitForFinished(10000));
    file.patch<quint32>(132, quint32(gonePid));

    QElapsedTimer timer;
    timer.start();
    QVERIFY(!cache.insert(QStringLiteral("blocked"), "x"));
    QVERIFY2(timer.elapsed() > 9000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(holder->state(), QProcess::Running);
    QByteArray value;
    QVERIFY(cache.find(QStringLiteral("kept"), &value));
    QCOMPARE(value, valueFor(QStringLiteral("kept"), 1));

    holder->kill();
    QVERIFY(holder->waitForFinished(10000));
    timer.restart();
    QVERIFY(cache.insert(QStringLiteral("after"), "y"));
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(cache.find(QStringLiteral("kept"), &value));
    QCOMPARE(value, valueFor(QStringLiteral("kept"), 1));
    QCOMPARE(cache.generation(), generation);
}

// The liveness check of a holder is trusted only in the holder's own pid namespace.
void tst_VSharedDataCache::holderNamespaceRule_data()
{
    QTest::addColumn<bool>("sameNamespace");
    QTest::newRow("same namespace: gone, rebuilt") << true;
    QTest::newRow("other namespace: waited for") << false;
}

void tst_VSharedDataCache::holderNamespaceRule()
{
    QFETCH(bool, sameNamespace);
    const QString name = newName("nsrule");
    {
        VSharedDataCache cache(name, 0, 512);
        QVERIFY(cache.insert(QStringLiteral("kept"), "value"));
    }
    QProcess gone;
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted(10000));
    const qint64 gonePid = gone.processId(); // 0 once it finished
    QVERIFY(gone.waitForFinished(10000));
    SegmentFile file(name);
    file.patch<qint32>(72, storedLockKind(LockSpin));
    file.patch<qint32>(8, 1);
    file.patch<quint32>(132, quint32(gonePid));
    file.patch<quint32>(140, vsdcPidNamespace() + (sameNamespace ? 0 : 1));
    VSharedDataCache cache(name, 0, 512);
    QCOMPARE(cache.insert(QStringLiteral("new"), "x"), sameNamespace);
    file.reload();
    QCOMPARE(file.slotOf(QStringLiteral("kept")) >= 0, !sameNamespace);
}

// A value that fits the cache once others are evicted is stored, and the others go as the
// policy says, not as damage; one that can never fit is refused and changes nothing.
void tst_VSharedDataCache::largeInsert_data()
{
    QTest::addColumn<uint>("cacheSize");
    QTest::addColumn<uint>("itemSize");
    QTest::addColumn<int>("smallCount");
    QTest::addColumn<int>("smallSize");
    QTest::addColumn<int>("largeSize");
    QTest::addColumn<bool>("fits");
    QTest::newRow("1 MiB, 30 small items, 1,040,000 B") << 1048576u << 0u << 30 << 100 << 1040000
                                                        << true;
    QTest::newRow("128 KiB of 512 B pages, 2 x 2,055 B, 128,512 B")
            << 65536u << 512u << 2 << 2055 << 128512 << true;
    QTest::newRow("just fits after everything goes") << 65536u << 512u << 2 << 2055 << 131040
                                                     << true;
    QTest::newRow("larger than the cache") << 65536u << 512u << 2 << 2055 << 131071 << false;
}

void tst_VSharedDataCache::largeInsert()
{
    QFETCH(uint, cacheSize);
    QFETCH(uint, itemSize);
    QFETCH(int, smallCount);
    QFETCH(int, smallSize);
    QFETCH(int, largeSize);
    QFETCH(bool, fits);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("damaged|[Cc]orrupt|does not match")));
    const QString name = newName("large");
    VSharedDataCache cache(name, cacheSize, itemSize);
    VSharedDataCache other(name, cacheSize, itemSize);
    for (int i = 0; i < smallCount; ++i) {
        const QString key = QStringLiteral("s%1").arg(i);
        QVERIFY(cache.insert(key, QByteArray(smallSize, char('a' + i % 26))));
    }
    const unsigned generation = cache.generation();
    const QByteArray large(largeSize, 'L');
    QCOMPARE(cache.insert(QStringLiteral("large"), large), fits);
    QByteArray value;
    QCOMPARE(other.find(QStringLiteral("large"), &value), fits);
    if (fits)
        QCOMPARE(value, large);
    int kept = 0;
    for (int i = 0; i < smallCount; ++i) {
        const QString key = QStringLiteral("s%1").arg(i);
        if (other.find(key, &value)) {
            ++kept;
            QCOMPARE(value, QByteArray(smallSize, char('a' + i % 26)));
        }
    }
    if (!fits)
        QCOMPARE(kept, smallCount);
    QCOMPARE(cache.generation(), generation);
    QVERIFY(cache.insert(QStringLiteral("next"), "n"));
    QVERIFY(other.find(QStringLiteral("next"), &value));
}

// A cache whose file cannot get its blocks works in private memory, says why, and leaves no
// partial file taking the space.
void tst_VSharedDataCache::fullFileSystem_data()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file-size limit") << false << QString::fromLocal8Bit(strerror(EFBIG));
    QTest::newRow("small tmpfs") << true << QString::fromLocal8Bit(strerror(ENOSPC));
}

void tst_VSharedDataCache::fullFileSystem()
{
    QFETCH(bool, tmpfs);
    QFETCH(QString, reason);
    const QString name = newName("full");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString limit = QStringLiteral("65536");
    if (tmpfs) {
        if (QProcess::execute(QStringLiteral("mount"),
                    { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                            QStringLiteral("size=512k"), QStringLiteral("tmpfs"), home.path() })
                != 0)
            QSKIP("cannot mount a tmpfs here");
        limit = QString::number(qint64(1) << 40);
    }
    auto unmount = qScopeGuard([&] {
        if (tmpfs)
            QProcess::execute(QStringLiteral("umount"), { home.path() });
    });
    // The worker's cache directory is below its home in test mode.
    environment.insert(QStringLiteral("HOME"), home.path());
    p.setProcessEnvironment(environment);
    p.start(worker(), { QStringLiteral("fsize"), name, limit });
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit); // no SIGBUS
    QCOMPARE(p.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
    const auto report = workerReport(&p);
    QCOMPARE(report.value(QStringLiteral("stored")), 200);
    QCOMPARE(report.value(QStringLiteral("file")), 0);
    QVERIFY2(errors.contains(reason), qPrintable(errors));
    QVERIFY2(errors.contains(QLatin1String("private to this process")), qPrintable(errors));
}

// One bit flipped in any field of header, lock, bucket, slot, page table or item, with an
// object attached and for one attaching afterwards: every lookup gives the stored value or
// nothing, and the cache is usable at once. (Value bytes carry no checksum.)
void tst_VSharedDataCache::bitFlips_data()
{
    QTest::addColumn<QString>("area"); // header, bucket, slot, page or item
    QTest::addColumn<int>("offset"); // within the area
    QTest::addColumn<int>("width");
    const struct
    {
        const char *field;
        const char *area;
        int offset;
        int width;
    } fields[] = {
        { "set-up state", "header", 0, 1 }, { "format version", "header", 4, 1 },
        { "lock word", "header", 8, 4 }, { "lock count", "header", 12, 4 },
        { "lock owner", "header", 16, 4 }, { "lock users", "header", 20, 4 },
        { "lock kind bits", "header", 24, 4 }, { "lock kind", "header", 72, 4 },
        { "cache bytes", "header", 76, 4 }, { "policy", "header", 84, 4 },
        { "page bytes", "header", 88, 4 }, { "stamp", "header", 92, 4 },
        { "boot id", "header", 96, 1 }, { "free pages", "header", 128, 4 },
        { "lock owner pid", "header", 132, 4 }, { "first free page", "header", 136, 4 },
        { "owner namespace", "header", 140, 4 }, { "next serial", "header", 144, 4 },
        { "sequence", "header", 192, 4 }, { "generation", "header", 196, 4 },
        { "version", "bucket", 0, 4 }, { "summary", "first bucket", 4, 4 },
        { "tag", "tag", 0, 2 }, { "start", "start", 0, 4 },
        { "key hash", "slot", 0, 4 }, { "item bytes", "slot", 4, 4 }, { "hits", "slot", 8, 4 },
        { "start page", "slot", 12, 4 }, { "inserted", "slot", 16, 4 },
        { "last access", "slot", 24, 4 }, { "owner", "page", 0, 4 }, { "serial", "item", 0, 4 },
        { "size", "item", 8, 4 }, { "hash", "item", 12, 4 }, { "key", "item", 16, 1 },
    };
    for (const auto &f : fields) {
        // Set-up states other than 0 and 2 are waited out for seconds by design.
        const QList<int> bits = QByteArray(f.field) == "set-up state" ? QList<int> { 1 }
                : f.width == 1                                        ? QList<int> { 0, 6 }
                : f.width == 2                                        ? QList<int> { 0, 6, 15 }
                                                                      : QList<int> { 0, 6, 17, 31 };
        for (int bit : bits)
            QTest::addRow("%s %s bit %d", f.area, f.field, bit)
                    << QString::fromLatin1(f.area) << f.offset * 32 + bit << f.width;
    }
}

void tst_VSharedDataCache::bitFlips()
{
    QFETCH(QString, area);
    QFETCH(int, offset);
    const int bit = offset % 32;
    offset /= 32;
    const QString name = newName("flip");
    QMap<QString, QByteArray> stored;
    VSharedDataCache attached(name, 0, 512);
    for (int i = 0; i < 12; ++i) {
        const QString key = QStringLiteral("item%1").arg(i);
        stored[key] = valueFor(key, quint32(i));
        QVERIFY(attached.insert(key, stored[key]));
    }
    QByteArray found;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        QVERIFY(attached.find(it.key(), &found));

    SegmentFile file(name);
    const QString key = QStringLiteral("item3");
    const quint32 slot = quint32(file.slotOf(key));
    const qint32 start = file.at<qint32>(file.slotOffset(slot) + 12);
    qint64 at = offset;
    if (area == QLatin1String("bucket"))
        at += SegmentFile::bucketOffset(slot);
    else if (area == QLatin1String("first bucket"))
        at += 256 + 128 * qint64((quint64(keyHashOf(key.toUtf8())) * file.bucketCount()) >> 32);
    else if (area == QLatin1String("tag"))
        at += SegmentFile::tagOffset(slot);
    else if (area == QLatin1String("start"))
        at += SegmentFile::bucketStartOffset(slot);
    else if (area == QLatin1String("slot"))
        at += file.slotOffset(slot);
    else if (area == QLatin1String("page"))
        at += file.pageTableOffset() + 4 * qint64(start);
    else if (area == QLatin1String("item"))
        at += file.pageOffset(quint32(start));
    file.patch<quint8>(at + bit / 8, quint8(file.at<quint8>(at + bit / 8) ^ (1u << (bit % 8))));

    VSharedDataCache later(name, 0, 512);
    for (const VSharedDataCache *cache : { &attached, &later }) {
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (cache->find(it.key(), &found))
                QCOMPARE(found, it.value());
        }
    }
    for (VSharedDataCache *cache : { &attached, &later }) {
        const QString next = cache == &attached ? QStringLiteral("a") : QStringLiteral("b");
        QVERIFY(cache->insert(next, valueFor(next, 1)));
        QVERIFY(cache->find(next, &found));
        QCOMPARE(found, valueFor(next, 1));
    }
    QVERIFY(attached.find(QStringLiteral("b"), &found));
    QVERIFY(later.find(QStringLiteral("a"), &found));
    QVERIFY(!mapsDeletedFile(file.path));
}

QTEST_GUILESS_MAIN(tst_VSharedDataCache)
#include "tst_vshareddatacache.moc"
