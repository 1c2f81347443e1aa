#include <VFuzzyMatcher>

#include <QtTest/qtest.h>

using VFuzzyMatcher::MatchRange;
using VFuzzyMatcher::RangeType;
using Ranges = QList<std::pair<int, int>>;

static Ranges toPairs(const QList<MatchRange> &ranges)
{
    Ranges pairs;
    for (const MatchRange &r : ranges)
        pairs.append({ r.start, r.length });
    return pairs;
}

class tst_VFuzzyMatcher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matchSimple_data();
    void matchSimple();
    void match_data();
    void match();
    void matchedRanges_data();
    void matchedRanges();
    void longCandidates_data();
    void longCandidates();
};

void tst_VFuzzyMatcher::matchSimple_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("str");
    QTest::addColumn<bool>("expected");
    QTest::newRow("subsequence") << "fb"
                                 << "FooBar" << true;
    QTest::newRow("upper pattern") << "FB"
                                   << "foobar" << true;
    QTest::newRow("order matters") << "bf"
                                   << "FooBar" << false;
    QTest::newRow("repeated letters need repeats") << "oo"
                                                   << "fob" << false;
    QTest::newRow("empty pattern") << ""
                                   << "anything" << true;
    QTest::newRow("empty pattern and string") << ""
                                              << "" << true;
    QTest::newRow("empty string") << "a"
                                  << "" << false;
    QTest::newRow("non-ASCII case") << "éa"
                                    << "ÉtA" << true;
    QTest::newRow("no match") << "abc"
                              << "xyz" << false;
}

void tst_VFuzzyMatcher::matchSimple()
{
    QFETCH(QString, pattern);
    QFETCH(QString, str);
    QFETCH(bool, expected);
    QCOMPARE(VFuzzyMatcher::matchSimple(pattern, str), expected);
}

void tst_VFuzzyMatcher::match_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("str");
    QTest::addColumn<bool>("isMatch");
    QTest::addColumn<int>("score");
    // 100 + 0 leading - 4 unmatched + 15 first letter + 25 camel hump.
    QTest::newRow("camel hump") << "fb"
                                << "FooBar" << true << 136;
    // 100 - 5 leading - 4 unmatched + 10 non-leading sequence + 25 after "_".
    QTest::newRow("after separator") << "oob"
                                     << "foo_bar" << true << 126;
    // The alternative that skips the first "a" scores 117 against 92.
    QTest::newRow("better later placement") << "ab"
                                            << "xa_ab" << true << 117;
    // No mismatch before the first "a": no alternative is explored.
    QTest::newRow("no alternative in sequence") << "ab"
                                                << "a_xab" << true << 112;
    QTest::newRow("rejected") << "abc"
                              << "xyz" << false << 0;
    QTest::newRow("empty pattern") << ""
                                   << "xyz" << true << 0;
    // 100 + 15 first letter + 25 + 25: a run from the start earns the sequential bonus.
    QTest::newRow("whole string") << "abc"
                                  << "abc" << true << 165;
    QTest::newRow("after space") << "b"
                                 << "a b" << true << 100 - 10 - 2 + 25;
    QTest::newRow("leading penalty capped") << "z"
                                            << "abcdefz" << true << 100 - 15 - 6;
}

void tst_VFuzzyMatcher::match()
{
    QFETCH(QString, pattern);
    QFETCH(QString, str);
    QFETCH(bool, isMatch);
    QFETCH(int, score);
    const VFuzzyMatcher::MatchResult r = VFuzzyMatcher::match(pattern, str);
    QCOMPARE(r.isMatch, isMatch);
    QCOMPARE(r.score, score);
}

void tst_VFuzzyMatcher::matchedRanges_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("str");
    QTest::addColumn<RangeType>("type");
    QTest::addColumn<Ranges>("expected");
    QTest::newRow("two single") << "fb"
                                << "FooBar" << RangeType::OnlyFullMatch
                                << Ranges { { 0, 1 }, { 3, 1 } };
    QTest::newRow("one run") << "bar"
                             << "FooBar" << RangeType::OnlyFullMatch << Ranges { { 3, 3 } };
    QTest::newRow("better placement") << "ab"
                                      << "xa_ab" << RangeType::OnlyFullMatch << Ranges { { 3, 2 } };
    QTest::newRow("partial, full only") << "fbz"
                                        << "FooBar" << RangeType::OnlyFullMatch << Ranges {};
    QTest::newRow("partial, any") << "fbz"
                                  << "FooBar" << RangeType::AnyMatch
                                  << Ranges { { 0, 1 }, { 3, 1 } };
    QTest::newRow("nothing, any") << "z"
                                  << "FooBar" << RangeType::AnyMatch << Ranges {};
    QTest::newRow("empty pattern") << ""
                                   << "FooBar" << RangeType::AnyMatch << Ranges {};
}

void tst_VFuzzyMatcher::matchedRanges()
{
    QFETCH(QString, pattern);
    QFETCH(QString, str);
    QFETCH(RangeType, type);
    QFETCH(Ranges, expected);
    QCOMPARE(toPairs(VFuzzyMatcher::matchedRanges(pattern, str, type)), expected);
}

void tst_VFuzzyMatcher::longCandidates_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("str");
    QTest::addColumn<int>("score");
    QTest::addColumn<Ranges>("expected");
    const QString pad(300, QLatin1Char('x'));
    // Positions beyond 255 must not wrap around to small indices.
    QTest::newRow("match beyond 255")
            << "ab" << (pad + "_ab") << (100 - 15 - 301 + 25 + 10) << Ranges { { 301, 2 } };
    QTest::newRow("straddling 255") << "ab" << (QString(255, QLatin1Char('x')) + "ab")
                                    << (100 - 15 - 255 + 10) << Ranges { { 255, 2 } };
    // A camel hump right after index 256 reads the right preceding character.
    QTest::newRow("camel hump beyond 256")
            << "B" << (pad + "aB") << (100 - 15 - 301 + 25) << Ranges { { 301, 1 } };
}

void tst_VFuzzyMatcher::longCandidates()
{
    QFETCH(QString, pattern);
    QFETCH(QString, str);
    QFETCH(int, score);
    QFETCH(Ranges, expected);
    const VFuzzyMatcher::MatchResult r = VFuzzyMatcher::match(pattern, str);
    QVERIFY(r.isMatch);
    QCOMPARE(r.score, score);
    QCOMPARE(toPairs(VFuzzyMatcher::matchedRanges(pattern, str)), expected);
}

QTEST_GUILESS_MAIN(tst_VFuzzyMatcher)
#include "tst_vfuzzymatcher.moc"
