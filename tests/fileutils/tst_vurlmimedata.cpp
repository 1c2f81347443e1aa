// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VUrlMimeData>

#include <QtCore/qmimedata.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/qtest.h>

using MetaData = QMap<QString, QString>;
using Urls = QList<QUrl>;

// Both format names are written out here, so renaming one in VUrlMimeData makes these tests fail.
static const QString primaryFormat = QStringLiteral("application/x-vorn4-urilist");
static const QString metaFormat = QStringLiteral("application/x-vio-metadata");

class tst_VUrlMimeData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeFormats();
    void readPrimary_data();
    void readPrimary();
    void preference_data();
    void preference();
    void metaData_data();
    void metaData();
    void metaDataRoundTrip();
    void urlRoundTripKeepsPositions_data();
    void urlRoundTripKeepsPositions();
    void uriListComments_data();
    void uriListComments();
    void metaDataThatCannotBeCarried_data();
    void metaDataThatCannotBeCarried();
    void mimeDataTypes();
    void nullMimeData();
};

void tst_VUrlMimeData::writeFormats()
{
    QMimeData mime;
    VUrlMimeData::setUrls(
            { QUrl(QStringLiteral("sftp://h/a b")), QUrl(QStringLiteral("file:///t/ü")) },
            { QUrl::fromLocalFile(QStringLiteral("/tmp/x y")) }, &mime);
    // URLs are written fully encoded: the blank becomes %20 and ü its two UTF-8 bytes, %C3%BC.
    // Every line ends in CRLF, the last one too.
    QCOMPARE(mime.data(primaryFormat), QByteArray("sftp://h/a%20b\r\nfile:///t/%C3%BC\r\n"));
    // QMimeData::urls() reads text/uri-list, so a program that knows only the standard format sees
    // the local URL.
    QCOMPARE(mime.urls(), Urls { QUrl::fromLocalFile(QStringLiteral("/tmp/x y")) });
    QVERIFY(mime.hasFormat(QStringLiteral("text/uri-list")));

    // QMap keeps its keys sorted, so "a" is written before "b" although it is given second.
    VUrlMimeData::setMetaData({ { QStringLiteral("b"), QStringLiteral("2") },
                                      { QStringLiteral("a"), QStringLiteral("1") } },
            &mime);
    QCOMPARE(mime.data(metaFormat), QByteArray("a$@@$1$@@$b$@@$2$@@$"));
    // An empty map has to clear what the previous call wrote. QByteArray() compares equal to empty
    // data as well, so this does not tell whether the format is still listed.
    VUrlMimeData::setMetaData({}, &mime);
    QCOMPARE(mime.data(metaFormat), QByteArray());
}

void tst_VUrlMimeData::readPrimary_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Urls>("expected");

    const Urls two { QUrl(QStringLiteral("sftp://h/a%20b")), QUrl(QStringLiteral("file:///x")) };
    QTest::newRow("crlf") << QByteArray("sftp://h/a%20b\r\nfile:///x\r\n") << two;
    // Lines may end in a bare LF, and a line that is empty or holds only blanks yields no URL
    // rather than an invalid one.
    QTest::newRow("bare lf, blank lines")
            << QByteArray("\n\nsftp://h/a%20b\n\n  \r\nfile:///x\n") << two;
    QTest::newRow("no trailing separator") << QByteArray("sftp://h/a%20b\r\nfile:///x") << two;
    // Blanks and tabs around a URL are trimmed, also at the very start and end of the data.
    QTest::newRow("surrounding blanks")
            << QByteArray("  sftp://h/a%20b \t\r\n\tfile:///x  ") << two;
    QTest::newRow("empty") << QByteArray() << Urls();
    QTest::newRow("only separators") << QByteArray("\r\n\n \r\n") << Urls();
    // Kept as invalid URLs rather than dropped, so positions still line up.
    QTest::newRow("invalid url") << QByteArray("http://[::1\r\nfile:///x\r\n")
                                 << Urls { QUrl::fromEncoded("http://[::1"),
                                        QUrl(QStringLiteral("file:///x")) };
}

void tst_VUrlMimeData::readPrimary()
{
    QFETCH(QByteArray, data);
    QFETCH(Urls, expected);

    QMimeData mime;
    mime.setData(primaryFormat, data);
    const Urls urls = VUrlMimeData::urlsFromMimeData(&mime);
    QCOMPARE(urls, expected);
    // Validity is compared on its own, so a line that could not be parsed must come back as an
    // invalid URL in its old position.
    for (qsizetype i = 0; i < urls.size(); ++i)
        QCOMPARE(urls.at(i).isValid(), expected.at(i).isValid());
}

void tst_VUrlMimeData::preference_data()
{
    QTest::addColumn<bool>("hasPrimary");
    QTest::addColumn<bool>("hasLocal");
    QTest::addColumn<VUrlMimeData::DecodeOptions>("options");
    QTest::addColumn<bool>("expectPrimary");

    const auto primary = VUrlMimeData::DecodeOptions(VUrlMimeData::PrimaryUrlsFirst);
    const auto local = VUrlMimeData::DecodeOptions(VUrlMimeData::LocalUrlsFirst);
    // The option is a preference and not a filter: when the preferred format is absent, the other
    // one is used. The rows cover every combination except that of neither format.
    QTest::newRow("both, primary first") << true << true << primary << true;
    QTest::newRow("both, local first") << true << true << local << false;
    QTest::newRow("only local, primary first") << false << true << primary << false;
    QTest::newRow("only local, local first") << false << true << local << false;
    QTest::newRow("only primary, primary first") << true << false << primary << true;
    QTest::newRow("only primary, local first") << true << false << local << true;
}

void tst_VUrlMimeData::preference()
{
    QFETCH(bool, hasPrimary);
    QFETCH(bool, hasLocal);
    QFETCH(VUrlMimeData::DecodeOptions, options);
    QFETCH(bool, expectPrimary);

    const Urls primary { QUrl(QStringLiteral("sftp://h/f")) };
    const Urls local { QUrl::fromLocalFile(QStringLiteral("/cache/f")) };
    QMimeData mime;
    // An empty list must count as an absent format. Otherwise "only local, primary first" would
    // return the empty primary list instead of the local URL.
    VUrlMimeData::setUrls(hasPrimary ? primary : Urls(), hasLocal ? local : Urls(), &mime);
    QCOMPARE(VUrlMimeData::urlsFromMimeData(&mime, options), expectPrimary ? primary : local);
}

void tst_VUrlMimeData::metaData_data()
{
    QTest::addColumn<QByteArray>("data");
    // The whole map after reading, including entries the data does not mention.
    QTest::addColumn<MetaData>("expected");

    // Every row starts from the map { keep: old, a: old }.
    const MetaData start { { "keep", "old" }, { "a", "old" } };
    // Decoded entries are merged into the caller's map: "a" is overwritten, "b" is added and
    // "keep" survives.
    QTest::newRow("entries merge") << QByteArray("a$@@$1$@@$b$@@$2$@@$")
                                   << MetaData { { "keep", "old" }, { "a", "1" }, { "b", "2" } };
    // Two separators in a row enclose an empty value, which still replaces the old one. This
    // differs from a key with no value at all.
    QTest::newRow("empty value") << QByteArray("a$@@$$@@$")
                                 << MetaData { { "keep", "old" }, { "a", "" } };
    QTest::newRow("empty data") << QByteArray() << start;
    // "b" is followed by the final separator only, so it has no value and gets no entry.
    QTest::newRow("key without value")
            << QByteArray("a$@@$1$@@$b$@@$") << MetaData { { "keep", "old" }, { "a", "1" } };
    // The last four characters are taken as the separator whatever they are.
    QTest::newRow("no trailing separator")
            << QByteArray("a$@@$1$@@$b$@@$2") << MetaData { { "keep", "old" }, { "a", "1" } };
    // Data shorter than the four-character separator holds no entry, and the map stays as it was.
    QTest::newRow("shorter than a separator") << QByteArray("ab") << start;
    // The length is passed because the constructor would otherwise stop at the zero byte. The 21
    // bytes are ten for the first entry, the zero byte, and ten for the second, which must be
    // ignored.
    QTest::newRow("zero byte ends the data") << QByteArray("a$@@$1$@@$\0b$@@$2$@@$", 21)
                                             << MetaData { { "keep", "old" }, { "a", "1" } };
    QTest::newRow("utf-8") << QByteArray("k\xc3\xa9$@@$v\xe2\x82\xac$@@$")
                           << MetaData { { "keep", "old" }, { "a", "old" },
                                  { QStringLiteral("ké"), QStringLiteral("v€") } };
    // Each byte that is not UTF-8 decodes to the replacement character U+FFFD; the entry is kept.
    QTest::newRow("invalid utf-8") << QByteArray("\xff$@@$\xfe$@@$")
                                   << MetaData { { "keep", "old" }, { "a", "old" },
                                          { QStringLiteral("\ufffd"), QStringLiteral("\ufffd") } };
}

void tst_VUrlMimeData::metaData()
{
    QFETCH(QByteArray, data);
    QFETCH(MetaData, expected);

    QMimeData mime;
    mime.setData(metaFormat, data);
    // Must hold the same entries as "start" in the data function, as the expected maps are built
    // on it.
    MetaData map { { "keep", "old" }, { "a", "old" } };
    // No URL format is set, so the list is empty, yet the metadata must still be read.
    QVERIFY(VUrlMimeData::urlsFromMimeData(&mime, {}, &map).isEmpty());
    QCOMPARE(map, expected);
}

void tst_VUrlMimeData::metaDataRoundTrip()
{
    // The null value of "b" reads back as an empty string, which compares equal to it. The key
    // with blanks shows that keys are not trimmed.
    const MetaData map { { QStringLiteral("a"), QStringLiteral("1") },
        { QStringLiteral("b"), QString() },
        { QStringLiteral("key with blanks"), QStringLiteral("ö ü") } };
    QMimeData mime;
    VUrlMimeData::setMetaData(map, &mime);
    MetaData read;
    VUrlMimeData::urlsFromMimeData(&mime, VUrlMimeData::LocalUrlsFirst, &read);
    QCOMPARE(read, map);
}

void tst_VUrlMimeData::urlRoundTripKeepsPositions_data()
{
    QTest::addColumn<Urls>("urls");
    QTest::addColumn<bool>("throughBytes"); // as another program reads it, or inside this one
    const QUrl a(QStringLiteral("https://example.com/a b"));
    const QUrl b(QStringLiteral("file:///tmp/x"));
    const QUrl invalid = QUrl::fromEncoded("http://[::1");
    const Urls ten { a, QUrl(), b, invalid, a, b, QUrl(), a, invalid, b };
    const Urls edges { QUrl(), invalid };
    for (const bool bytes : { false, true }) {
        const char *how = bytes ? "bytes" : "object";
        QTest::addRow("ten with empty and invalid, %s", how) << ten << bytes;
        QTest::addRow("only empty and invalid, %s", how) << edges << bytes;
    }
}

void tst_VUrlMimeData::urlRoundTripKeepsPositions()
{
    QFETCH(Urls, urls);
    QFETCH(bool, throughBytes);
    QMimeData written;
    VUrlMimeData::setUrls(urls, {}, &written);
    QMimeData copy;
    copy.setData(primaryFormat, written.data(primaryFormat));
    const Urls read = VUrlMimeData::urlsFromMimeData(throughBytes ? &copy : &written);
    QCOMPARE(read.size(), urls.size());
    for (qsizetype i = 0; i < urls.size(); ++i) {
        QCOMPARE(read.at(i).isEmpty(), urls.at(i).isEmpty());
        QCOMPARE(read.at(i).isValid(), urls.at(i).isValid());
        if (urls.at(i).isValid())
            QCOMPARE(read.at(i), urls.at(i));
    }
}

void tst_VUrlMimeData::uriListComments_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("options");
    const QByteArray list("# written by example.org\r\nhttps://example.com/a\r\n#\r\n"
                          "#http://example.net/commented\r\nfile:///x\r\n");
    QTest::newRow("local first") << list << int(VUrlMimeData::LocalUrlsFirst);
    QTest::newRow("as the fallback") << list << int(VUrlMimeData::PrimaryUrlsFirst);
}

void tst_VUrlMimeData::uriListComments()
{
    QFETCH(QByteArray, data);
    QFETCH(int, options);
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), data);
    QCOMPARE(VUrlMimeData::urlsFromMimeData(&mime, VUrlMimeData::DecodeOptions(options)),
            (Urls { QUrl(QStringLiteral("https://example.com/a")),
                    QUrl(QStringLiteral("file:///x")) }));
}

void tst_VUrlMimeData::metaDataThatCannotBeCarried_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("separator in the key") << "a$@@$b"
                                          << "1";
    QTest::newRow("separator in the value") << "k"
                                            << "x$@@$y";
    QTest::newRow("NUL in the value") << "k" << QString::fromUtf8("a\0b", 3);
    QTest::newRow("NUL in the key") << QString::fromUtf8("a\0b", 3) << "1";
    QTest::newRow("value ends like a separator") << "k"
                                                 << "x$@@";
    QTest::newRow("key ends like a separator") << "k$@@"
                                               << "1";
}

// Such an entry is left out; the entries around it come back exactly.
void tst_VUrlMimeData::metaDataThatCannotBeCarried()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    MetaData map { { QStringLiteral("0first"), QStringLiteral("$") },
        { QStringLiteral("zlast"), QStringLiteral("@@$") } };
    const MetaData kept = map;
    map.insert(key, value);
    QMimeData mime;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("leaving out the entry"));
    VUrlMimeData::setMetaData(map, &mime);
    MetaData read;
    VUrlMimeData::urlsFromMimeData(&mime, {}, &read);
    QCOMPARE(read, kept);
}

void tst_VUrlMimeData::mimeDataTypes()
{
    // Compared in order: the primary format comes before the standard one.
    QCOMPARE(VUrlMimeData::mimeDataTypes(),
            QStringList({ primaryFormat, QStringLiteral("text/uri-list") }));
}

void tst_VUrlMimeData::nullMimeData()
{
    MetaData map { { QStringLiteral("a"), QStringLiteral("1") } };
    // Null data gives no URLs and leaves the caller's map untouched, which the size check
    // confirms.
    QVERIFY(VUrlMimeData::urlsFromMimeData(nullptr, {}, &map).isEmpty());
    QCOMPARE(map.size(), 1);
    // With a null target there is nothing to compare; these two calls only have to return.
    VUrlMimeData::setUrls({ QUrl(QStringLiteral("file:///x")) }, {}, nullptr);
    VUrlMimeData::setMetaData(map, nullptr);
    QMimeData mime;
    // Without URLs there is nothing to export: the call reports false and must not leave a format
    // behind in the object.
    QVERIFY(!VUrlMimeData::exportUrlsToPortal(&mime));
    QVERIFY(mime.formats().isEmpty());
}

QTEST_GUILESS_MAIN(tst_VUrlMimeData)
#include "tst_vurlmimedata.moc"
