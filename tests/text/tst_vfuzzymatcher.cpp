// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VFuzzyMatcher>

#include <QtTest/qtest.h>

using VFuzzyMatcher::MatchRange;
using VFuzzyMatcher::RangeType;
using Ranges = QList<std::pair<int, int>>;

// Turns the ranges into plain pairs, in the same order, so that QCOMPARE can check them against
// the lists written out in the data rows.
static Ranges toPairs(const QList<MatchRange> &ranges)
{
    Ranges pairs;
    for (const MatchRange &r : ranges)
        pairs.append({ r.start, r.length });
    return pairs;
}

// Covers two families of functions: matchSimple(), match() and matchedRanges() for plain text,
// matchPath() and matchedPathRanges() for file paths. Plain scores are pinned to exact numbers, so
// a changed bonus or penalty shows up at once. Path scores are tested only by their order,
// equality and sign, which leaves their weights free to change as long as the ranking holds. Each
// _data() method supplies the rows for the test of the same name, and no row depends on another.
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
    void pathRanking_data();
    void pathRanking();
    void pathScoreIgnoresDepth_data();
    void pathScoreIgnoresDepth();
    void pathMatchesWhatMatchSimpleMatches_data();
    void pathMatchesWhatMatchSimpleMatches();
    void pathRanges_data();
    void pathRanges();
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
    // Each pattern letter uses up its own character of the string, so the single "o" in fob cannot
    // serve twice.
    QTest::newRow("repeated letters need repeats") << "oo"
                                                   << "fob" << false;
    QTest::newRow("empty pattern") << ""
                                   << "anything" << true;
    QTest::newRow("empty pattern and string") << ""
                                              << "" << true;
    // The empty string matches only the empty pattern.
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

// A match starts at 100, loses 5 for each leading character up to 15 in all, and 1 for each
// unmatched character. For "ab" in xa_ab, starting at index 1 gives 100 - 5 - 3 = 92; starting at
// index 3 gives 100 - 15 - 3 + 25 + 10 = 117, and the best placement is the one reported.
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
    // An empty pattern scores 0 just like a rejected string, so callers need isMatch to tell the
    // two apart.
    QTest::newRow("empty pattern") << ""
                                   << "xyz" << true << 0;
    // 100 + 15 first letter + 25 + 25: a run from the start earns the sequential bonus.
    QTest::newRow("whole string") << "abc"
                                  << "abc" << true << 165;
    // Two leading characters cost 10, the two unmatched ones 2, and a space counts as a separator
    // worth 25: 113 in total.
    QTest::newRow("after space") << "b"
                                 << "a b" << true << 100 - 10 - 2 + 25;
    // Six leading characters would cost 30 without the cap; with it the score is 79.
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

// A range is a start index and a length. Neighbouring hits are joined, so "bar" in FooBar is one
// range of length 3, while "fb" gives two ranges of length 1.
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
    // The same placement that wins in match(), so the highlighted characters are the ones that
    // earned the score.
    QTest::newRow("better placement") << "ab"
                                      << "xa_ab" << RangeType::OnlyFullMatch << Ranges { { 3, 2 } };
    QTest::newRow("partial, full only") << "fbz"
                                        << "FooBar" << RangeType::OnlyFullMatch << Ranges {};
    // The "z" finds no place, but AnyMatch still reports the letters matched before it.
    // OnlyFullMatch returns nothing for the same input in the row above.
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
    // Puts the interesting characters at index 300 and above, past what an 8-bit index can hold.
    // The leading penalty stays at its cap of 15, but every unmatched character still costs 1, so
    // these scores are negative: the first row comes to 100 - 15 - 301 + 25 + 10 = -181.
    const QString pad(300, QLatin1Char('x'));
    // Positions beyond 255 must not wrap around to small indices.
    QTest::newRow("match beyond 255")
            << "ab" << (pad + "_ab") << (100 - 15 - 301 + 25 + 10) << Ranges { { 301, 2 } };
    // The run covers indices 255 and 256. An 8-bit index would turn 256 into 0, which would break
    // both the sequence bonus and the joined range.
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
    // A long candidate can match with a score below zero, so the sign of a plain score says
    // nothing about whether it matched.
    QVERIFY(r.isMatch);
    QCOMPARE(r.score, score);
    QCOMPARE(toPairs(VFuzzyMatcher::matchedRanges(pattern, str)), expected);
}

// Each pair is built to differ mainly in the property its row is named after. Both paths must
// match the pattern, or the comparison would only show that a match beats a non-match.
void tst_VFuzzyMatcher::pathRanking_data()
{
    // The first path must score strictly above the second.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("better");
    QTest::addColumn<QString>("worse");
    QTest::newRow("after / beats inside a word")
            << "gloo" << "/usr/lib/gloo.h" << "/usr/lib/xglooy.h";
    QTest::newRow("contiguous beats scattered over boundaries")
            << "bashrc" << "/usr/share/base-files/dot.bashrc"
            << "/usr/share/man/man1/b_ackup_a_s_h_r_c.1.gz";
    QTest::newRow("contiguous beats word starts")
            << "bashrc" << "/etc/skel/dot.bashrc" << "/usr/share/man/man1/b_a_s_h_r_c.1.gz";
    // All six letters of the worse path sit on camel humps, so the bonuses of six humps together
    // must stay below the worth of one unbroken run.
    QTest::newRow("contiguous beats camel humps")
            << "bashrc" << "/etc/skel/dot.bashrc" << "/usr/share/BigAppleShellHelpRunCmd";
    // The pattern is spread over CodeGen and MachineLoopUtils here, with the G, the L and the U on
    // word starts and long gaps between the pieces.
    QTest::newRow("contiguous beats word starts far apart")
            << "gclou" << "/usr/share/man/man1/gcloud.1.gz"
            << "/usr/include/llvm/CodeGen/MachineLoopUtils.h";
    // In both paths "core" begins a component and is unbroken; what differs is that it lies in the
    // last component of the first path.
    QTest::newRow("file name beats directory")
            << "core" << "/opt/x/core.txt" << "/opt/core/x.txt";
    // Both restart on a letter after "_", so the gap length decides: one character against eleven.
    QTest::newRow("short gap beats long gap")
            << "abcd" << "/x/ab_cd.h" << "/x/ab_something_cd.h";
    QTest::newRow("fewer gaps beat more")
            << "libqtcore" << "/usr/lib/libQtCore.so" << "/usr/lib/libQtQmlCore.so";
    // In this row and the next four, "b" has the same index in both paths. Only the character
    // before it, or its case for the camel hump, can make the difference.
    QTest::newRow(". is a boundary") << "fb" << "/x/foo.bar" << "/x/fooxbar";
    QTest::newRow("- is a boundary") << "fb" << "/x/foo-bar" << "/x/fooxbar";
    QTest::newRow("_ is a boundary") << "fb" << "/x/foo_bar" << "/x/fooxbar";
    QTest::newRow("space is a boundary") << "fb" << "/x/foo bar" << "/x/fooxbar";
    QTest::newRow("camel hump is a boundary") << "fb" << "/x/fooBar" << "/x/foobar";
    QTest::newRow("run across a boundary") << "dotb" << "/x/dot.bashrc" << "/x/d_o_t_b";
    // In the worse path every letter begins a component, and the better one is eleven directories
    // deep. Depth must not cost enough to undo the run.
    QTest::newRow("deep but contiguous beats shallow but scattered")
            << "confd" << "/a/b/c/d/e/f/g/h/i/j/k/conf.d" << "/c/o/n/f/d";
}

void tst_VFuzzyMatcher::pathRanking()
{
    QFETCH(QString, pattern);
    QFETCH(QString, better);
    QFETCH(QString, worse);
    const VFuzzyMatcher::MatchResult b = VFuzzyMatcher::matchPath(pattern, better);
    const VFuzzyMatcher::MatchResult w = VFuzzyMatcher::matchPath(pattern, worse);
    QVERIFY(b.isMatch);
    QVERIFY(w.isMatch);
    // Strictly greater, as a tie would leave the order to something other than the score. The
    // message prints both scores when the row fails.
    QVERIFY2(b.score > w.score, qPrintable(QStringLiteral("%1 <= %2").arg(b.score).arg(w.score)));
    // Whatever the order, a match sorts above every non-match.
    QVERIFY(w.score > 0);
}

// Characters before the match cost nothing in path scoring, unlike the leading and unmatched
// penalties of match(). In the last row the two gaps between "src" and "main" differ in length,
// yet both are past the point where the cost stops growing. The deep path also has a directory
// named m, which must not draw the match away from main.
void tst_VFuzzyMatcher::pathScoreIgnoresDepth_data()
{
    // The same file name under shallow and deep, short and long directories scores the same.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("shallow");
    QTest::addColumn<QString>("deep");
    QTest::newRow("depth") << "pkgconf" << "/a/pkgconf.pc" << "/a/b/c/d/e/f/g/h/i/pkgconf.pc";
    QTest::newRow("long directory names") << "pkgconf" << "/a/pkgconf.pc"
                                          << "/" + QString(300, u'x') + "/pkgconf.pc";
    // A gap costs more as it grows, but only up to a fixed amount.
    QTest::newRow("long gaps across directories")
            << "srcmain" << "/p/src/aaaaaaaaaaaaaaaaaaaa/main.cpp"
            << "/p/src/a/b/c/d/e/f/g/h/i/j/k/l/m/n/main.cpp";
}

void tst_VFuzzyMatcher::pathScoreIgnoresDepth()
{
    QFETCH(QString, pattern);
    QFETCH(QString, shallow);
    QFETCH(QString, deep);
    const VFuzzyMatcher::MatchResult s = VFuzzyMatcher::matchPath(pattern, shallow);
    const VFuzzyMatcher::MatchResult d = VFuzzyMatcher::matchPath(pattern, deep);
    // Both must match first: two rejected paths would each score 0 and pass the comparison below.
    QVERIFY(s.isMatch && d.isMatch);
    QCOMPARE(d.score, s.score);
}

// The rows hold no expected result, because the test takes it from matchSimple(). They mix matches
// and non-matches so that both outcomes are compared.
void tst_VFuzzyMatcher::pathMatchesWhatMatchSimpleMatches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("path");
    QTest::newRow("match") << "usb" << "/usr/share/bin";
    QTest::newRow("order matters") << "bsu" << "/usr/share/bin";
    QTest::newRow("repeats need repeats") << "ss" << "/usr/bin";
    QTest::newRow("case") << "QTCORE" << "/lib/libqt6core.so";
    QTest::newRow("non-ASCII case") << "éa" << "/x/ÉtA";
    QTest::newRow("empty pattern") << "" << "/x";
    QTest::newRow("empty path") << "a" << "";
    QTest::newRow("pattern longer than path") << "abcd" << "abc";
    QTest::newRow("match beyond 255") << "zq" << "/" + QString(400, u'x') + "/zq";
}

void tst_VFuzzyMatcher::pathMatchesWhatMatchSimpleMatches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, path);
    // matchSimple() serves as the reference: a list filtered with it and then scored with
    // matchPath() must not lose or gain entries.
    const bool expected = VFuzzyMatcher::matchSimple(pattern, path);
    const VFuzzyMatcher::MatchResult r = VFuzzyMatcher::matchPath(pattern, path);
    QCOMPARE(r.isMatch, expected);
    // An empty pattern matches but scores 0, so it is grouped with the non-matches here. Any other
    // match must be above 0.
    if (!r.isMatch || pattern.isEmpty())
        QCOMPARE(r.score, 0);
    else
        QVERIFY(r.score > 0);
    // The type argument is left at its default, which has to act like OnlyFullMatch: for "ss" in
    // /usr/bin, AnyMatch would report the one "s" although the path does not match.
    QCOMPARE(VFuzzyMatcher::matchedPathRanges(pattern, path).isEmpty(),
            !expected || pattern.isEmpty());
}

void tst_VFuzzyMatcher::pathRanges_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("path");
    QTest::addColumn<RangeType>("type");
    QTest::addColumn<Ranges>("expected");
    const RangeType full = RangeType::OnlyFullMatch;
    // "conf" occurs at index 3 and at index 10. The later one is in the file name and wins, so
    // taking the first hit would fail.
    QTest::newRow("file name over directory")
            << "conf" << "/a/conf/b/conf.txt" << full << Ranges { { 10, 4 } };
    // The letters at 3, 5, 7 and 9 come first and each starts a word, but the unbroken run at 11
    // is preferred.
    QTest::newRow("run over first placement")
            << "conf" << "/x/c_o_n_f/conf" << full << Ranges { { 11, 4 } };
    QTest::newRow("word starts") << "fb" << "/x/foo_bar" << full << Ranges { { 3, 1 }, { 7, 1 } };
    // One match may span several components: "src" at 3 to 5 and "main" at 9 to 12, with the
    // directory between them skipped.
    QTest::newRow("across components")
            << "srcmain" << "/p/src/x/main.cpp" << full << Ranges { { 3, 3 }, { 9, 4 } };
    QTest::newRow("beyond 255") << "zq" << "/" + QString(400, u'x') + "/zq" << full
                                << Ranges { { 402, 2 } };
    QTest::newRow("partial, full only") << "abz" << "/ab" << full << Ranges {};
    QTest::newRow("partial, any") << "abz" << "/ab" << RangeType::AnyMatch << Ranges { { 1, 2 } };
    QTest::newRow("empty pattern") << "" << "/ab" << RangeType::AnyMatch << Ranges {};
}

void tst_VFuzzyMatcher::pathRanges()
{
    QFETCH(QString, pattern);
    QFETCH(QString, path);
    QFETCH(RangeType, type);
    QFETCH(Ranges, expected);
    const QList<MatchRange> ranges = VFuzzyMatcher::matchedPathRanges(pattern, path, type);
    QCOMPARE(toPairs(ranges), expected);
    // The ranges spell the pattern (for a full match), in order.
    if (!ranges.isEmpty() && type == RangeType::OnlyFullMatch) {
        // Joining the characters under the ranges must give the pattern back, which catches wrong,
        // repeated or misordered ranges without relying on the expected column. A partial match
        // spells only part of the pattern and is left out.
        QString spelled;
        for (const MatchRange &r : ranges)
            spelled += QStringView(path).sliced(r.start, r.length);
        // Both sides are lowered because matching ignores case.
        QCOMPARE(spelled.toLower(), pattern.toLower());
    }
}

QTEST_GUILESS_MAIN(tst_VFuzzyMatcher)
#include "tst_vfuzzymatcher.moc"
