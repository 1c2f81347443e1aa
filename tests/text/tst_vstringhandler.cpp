// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VStringHandler>

#include <QtCore/qregularexpression.h>
#include <QtTest/qtest.h>

#include <climits>

// Pins the exact results of the VStringHandler functions, including their behaviour at the edges.
// Each test fetches one row, calls the function under test and compares the whole result, so rows
// are independent and need no set-up. squeeze() and perlSplit() go further and run several
// functions or overloads from one table. obscure() has no expected column, because it checks
// properties of the result and a round trip instead.
class tst_VStringHandler : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void capwords_data();
    void capwords();
    void capwordsList();
    void squeeze_data();
    void squeeze();
    void perlSplit_data();
    void perlSplit();
    void perlSplitRegularExpression_data();
    void perlSplitRegularExpression();
    void tagUrls_data();
    void tagUrls();
    void obscure_data();
    void obscure();
    void preProcessWrap_data();
    void preProcessWrap();
    void logicalLength_data();
    void logicalLength();
};

// Only a space starts a new word, and only the first letter of a word is changed; the rest keeps
// its case, as mIXED becoming MIXED shows.
void tst_VStringHandler::capwords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("outer and inner spaces")
            << QStringLiteral("  hello  world ") << QStringLiteral("  Hello  World ");
    QTest::newRow("non-ASCII") << QStringLiteral("élan vital") << QStringLiteral("Élan Vital");
    QTest::newRow("tab is no separator")
            << QStringLiteral("one\ttwo three") << QStringLiteral("One\ttwo Three");
    QTest::newRow("newline is no separator")
            << QStringLiteral("one\ntwo") << QStringLiteral("One\ntwo");
    QTest::newRow("rest unchanged") << QStringLiteral("mIXED cASE") << QStringLiteral("MIXED CASE");
    QTest::newRow("only spaces") << QStringLiteral("   ") << QStringLiteral("   ");
    // Whitespace at the start is skipped to reach the first letter, even a tab, although a tab
    // between words separates nothing.
    QTest::newRow("leading tab kept") << QStringLiteral("\tab cd\n") << QStringLiteral("\tAb Cd\n");
}

void tst_VStringHandler::capwords()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(VStringHandler::capwords(text), expected);
}

// The list overload works on the first character of each entry, not on words: " x" begins with a
// space and stays as it is, while the string overload turns "  hello" into "  Hello". Empty
// entries keep their place.
void tst_VStringHandler::capwordsList()
{
    const QStringList in { QStringLiteral("alpha"), QString(), QStringLiteral("bETA"),
        QStringLiteral(" x") };
    const QStringList expected { QStringLiteral("Alpha"), QString(), QStringLiteral("BETA"),
        QStringLiteral(" x") };
    QCOMPARE(VStringHandler::capwords(in), expected);
}

void tst_VStringHandler::squeeze_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxlen");
    QTest::addColumn<QString>("expected");
    const QString abc = QStringLiteral("abcdefghij");
    QTest::newRow("right 8") << "r" << abc << 8 << QStringLiteral("abcde...");
    QTest::newRow("left 8") << "l" << abc << 8 << QStringLiteral("...fghij");
    QTest::newRow("center 8") << "c" << abc << 8 << QStringLiteral("ab...ij");
    QTest::newRow("center 10 fits") << "c" << abc << 10 << abc;
    QTest::newRow("center 9") << "c" << abc << 9 << QStringLiteral("abc...hij");
    QTest::newRow("center 3 unchanged") << "c" << abc << 3 << abc;
    QTest::newRow("right 2 grows")
            << "r" << QStringLiteral("abcd") << 2 << QStringLiteral("abcd...");
    QTest::newRow("left 2 grows") << "l" << QStringLiteral("abcd") << 2
                                  << QStringLiteral("...abcd");
    QTest::newRow("right 3") << "r" << QStringLiteral("abcd") << 3 << QStringLiteral("...");
    QTest::newRow("left fits") << "l" << abc << 10 << abc;
    QTest::newRow("right empty") << "r" << QString() << 0 << QString();
    // The smallest limit: "maxlen - 3" must not overflow (UBSan).
    QTest::newRow("left INT_MIN") << "l" << QStringLiteral("ab") << INT_MIN
                                  << QStringLiteral("...ab");
    QTest::newRow("right INT_MIN")
            << "r" << QStringLiteral("ab") << INT_MIN << QStringLiteral("ab...");
    QTest::newRow("center INT_MIN")
            << "c" << QStringLiteral("ab") << INT_MIN << QStringLiteral("ab");
    // Code units, not code points: a surrogate pair counts 2.
    QTest::newRow("right surrogates")
            << "r" << QStringLiteral("a\U0001F600bcdef") << 6 << QStringLiteral("a\U0001F600...");
}

void tst_VStringHandler::squeeze()
{
    QFETCH(QString, side);
    QFETCH(QString, text);
    QFETCH(int, maxlen);
    QFETCH(QString, expected);
    QString actual;
    // The side column picks the function: "l" and "c" by name, everything else goes to rsqueeze().
    if (side == QLatin1String("l"))
        actual = VStringHandler::lsqueeze(text, maxlen);
    else if (side == QLatin1String("c"))
        actual = VStringHandler::csqueeze(text, maxlen);
    else
        actual = VStringHandler::rsqueeze(text, maxlen);
    QCOMPARE(actual, expected);
}

void tst_VStringHandler::perlSplit_data()
{
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QStringList>("expected");
    const QString text = QStringLiteral(",a,,b,c,");
    // A limit of 0 means no limit. Empty parts are dropped, so the leading, doubled and trailing
    // commas leave no trace.
    QTest::newRow("no limit") << "," << text << 0 << QStringList { "a", "b", "c" };
    // The last allowed part is the rest of the text, taken as it stands. After "a" and its comma
    // are consumed, the rest still begins with the second comma.
    QTest::newRow("max 2") << "," << text << 2 << QStringList { "a", ",b,c," };
    QTest::newRow("max 1") << "," << text << 1 << QStringList { text };
    // The empty part between the commas does not count towards the limit, so "b" is the second
    // part and "c," the rest.
    QTest::newRow("max 3") << "," << text << 3 << QStringList { "a", "b", "c," };
    QTest::newRow("max above parts") << "," << text << 10 << QStringList { "a", "b", "c" };
    // A negative limit gives the same result as 1: the whole text, unsplit.
    QTest::newRow("negative max") << "," << text << -1 << QStringList { text };
    // Separators are found from left to right, so of three colons the first two separate and the
    // third stays with "c".
    QTest::newRow("text separator") << "::"
                                    << "a::b:::c" << 0 << QStringList { "a", "b", ":c" };
    QTest::newRow("case-sensitive") << "X"
                                    << "axbXc" << 0 << QStringList { "axb", "c" };
    QTest::newRow("only separators") << ","
                                     << ",,," << 0 << QStringList {};
    QTest::newRow("empty text") << ","
                                << "" << 0 << QStringList {};
    // An empty separator splits nothing, and with empty text the list is empty rather than holding
    // one empty part.
    QTest::newRow("empty separator") << ""
                                     << "abc" << 0 << QStringList { "abc" };
    QTest::newRow("empty separator and text") << ""
                                              << "" << 0 << QStringList {};
}

void tst_VStringHandler::perlSplit()
{
    QFETCH(QString, sep);
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QStringList, expected);
    QCOMPARE(VStringHandler::perlSplit(sep, text, max), expected);
    QCOMPARE(VStringHandler::perlSplit(QStringView(sep), QStringView(text), max), expected);
    // The single-character overload can only be tried when the separator is exactly one character;
    // the string and view overloads must agree on every row.
    if (sep.size() == 1)
        QCOMPARE(VStringHandler::perlSplit(sep.at(0), text, max), expected);
}

void tst_VStringHandler::perlSplitRegularExpression_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("whitespace runs")
            << "\\s+" << false << "  a b  " << 0 << QStringList { "a", "b" };
    QTest::newRow("limit keeps rest")
            << "\\s+" << false << "a b  c d" << 2 << QStringList { "a", "b  c d" };
    // The expression is case-insensitive, yet the "X" does not split: only the pattern text
    // counts, not the options set by the caller.
    QTest::newRow("caller options dropped")
            << "x" << true << "aXbxc" << 0 << QStringList { "aXb", "c" };
    // The accented letters must count as word characters, or "été" would be broken up.
    QTest::newRow("unicode classes")
            << "\\W+" << false << "été,hiver" << 0 << QStringList { "été", "hiver" };
    // A zero-width match does not move forward by itself, so the search has to step on to end. The
    // result differs from the text overload, which returns the text whole for an empty separator.
    QTest::newRow("empty matches do not loop")
            << "" << false << "ab" << 0 << QStringList { "a", "b" };
    QTest::newRow("empty text") << "," << false << "" << 0 << QStringList {};
}

void tst_VStringHandler::perlSplitRegularExpression()
{
    QFETCH(QString, pattern);
    QFETCH(bool, caseInsensitive);
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QStringList, expected);
    const QRegularExpression re(pattern,
            caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                            : QRegularExpression::NoPatternOption);
    QCOMPARE(VStringHandler::perlSplit(re, text, max), expected);
}

// The link text and the href are the same characters. The comma after "#x" is taken as part of the
// URL, and "&" is copied unchanged.
void tst_VStringHandler::tagUrls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("http") << "see http://example.com/a?b=1&c=2#x, ok"
                          << "see <a href=\"http://example.com/a?b=1&c=2#x,\">"
                             "http://example.com/a?b=1&c=2#x,</a> ok";
    // A double quote ends the URL, so it cannot close the href attribute early.
    QTest::newRow("stops outside class") << "fish://host/p\"q"
                                         << "<a href=\"fish://host/p\">fish://host/p</a>\"q";
    QTest::newRow("www only four characters") << "go to www.example.com now"
                                              << "go to <a href=\"www.\">www.</a>example.com now";
    QTest::newRow("www followed by a full stop") << "www..x"
                                                 << "www..x";
    QTest::newRow("unknown scheme") << "gopher://x"
                                    << "gopher://x";
    // Markup already in the text passes through, so a caller that needs plain text escaped must do
    // that separately.
    QTest::newRow("nothing escaped") << "<b>x</b> ftp://a"
                                     << "<b>x</b> <a href=\"ftp://a\">ftp://a</a>";
}

void tst_VStringHandler::tagUrls()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(VStringHandler::tagUrls(text), expected);
}

// The rows straddle the limit tested below: "!" is 0x21 and stays, while the double quote, 0x22,
// is the first character that must change.
void tst_VStringHandler::obscure_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Secret password 42");
    QTest::newRow("punctuation and controls") << QStringLiteral("a!\t\"b\n ");
    QTest::newRow("non-ASCII") << QStringLiteral("Grüße, 日本");
    QTest::newRow("empty") << QString();
}

void tst_VStringHandler::obscure()
{
    QFETCH(QString, text);
    const QString scrambled = VStringHandler::obscure(text);
    QCOMPARE(scrambled.size(), text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Spaces, control characters and "!" are kept. Everything above must differ from the
        // input, which also rules out a function that returns its argument.
        if (text.at(i).unicode() <= 0x21)
            QCOMPARE(scrambled.at(i), text.at(i));
        else
            QVERIFY(scrambled.at(i) != text.at(i));
    }
    // The function is its own inverse, so the same call restores the text.
    QCOMPARE(VStringHandler::obscure(scrambled), text);
}

void tst_VStringHandler::preProcessWrap_data()
{
    // U+200B is a zero-width space, which allows a line break; U+2060 below is a word joiner,
    // which forbids one. Both are invisible, so the rows build them by number.
    const QString z(QChar(0x200B));
    const QString wj(QChar(0x2060));
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("camelCase") << "fooBar"
                               << "foo" + z + "Bar";
    // The space already allows a break, so no mark is added before the hump.
    QTest::newRow("camelCase with space") << "foo Bar"
                                          << "foo Bar";
    QTest::newRow("full stop") << "a.b"
                               << "a." + z + "b";
    QTest::newRow("full stop at end") << "a."
                                      << "a.";
    QTest::newRow("punctuation before space") << "a, b"
                                              << "a, b";
    // The break goes before an opening bracket, after a closing one, and never at the end of the
    // text, where it would be of no use.
    QTest::newRow("opening bracket") << "f(x)"
                                     << "f" + z + "(x)";
    QTest::newRow("closing bracket") << "(x)y"
                                     << "(x)" + z + "y";
    // The mark after the full stop also serves the bracket, so only one is inserted.
    QTest::newRow("after break no second") << "a.(b"
                                           << "a." + z + "(b";
    QTest::newRow("apostrophe") << "don't"
                                << "don" + wj + "'t";
    // The first apostrophe follows a space and gets no joiner, which keeps the break at that space
    // possible; the second is held to the "y".
    QTest::newRow("apostrophe after space") << "x 'y'"
                                            << "x 'y" + wj + "'";
    QTest::newRow("symbol") << "a+b"
                            << "a+" + z + "b";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_VStringHandler::preProcessWrap()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(VStringHandler::preProcessWrap(text), expected);
}

// East Asian characters count 2 and others 1: three Han characters and a Latin letter give 3 * 2 +
// 1 = 7.
void tst_VStringHandler::logicalLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("Han and Latin") << QStringLiteral("漢字文a") << 7;
    QTest::newRow("Latin") << QStringLiteral("abc") << 3;
    QTest::newRow("kana and Hangul") << QStringLiteral("ひカ한") << 6;
    QTest::newRow("Yi") << QStringLiteral("ꀀ") << 2;
    // Stored as two code units but counted once, as one Han character of width 2. Counting by code
    // unit would miss the script.
    QTest::newRow("astral Han is one code point") << QStringLiteral("\U00020000") << 2;
    // Also two code units, yet it counts 1, since only the listed scripts are wide.
    QTest::newRow("astral emoji") << QStringLiteral("\U0001F600") << 1;
    QTest::newRow("empty") << QString() << 0;
}

void tst_VStringHandler::logicalLength()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(VStringHandler::logicalLength(text), expected);
}

QTEST_GUILESS_MAIN(tst_VStringHandler)
#include "tst_vstringhandler.moc"
