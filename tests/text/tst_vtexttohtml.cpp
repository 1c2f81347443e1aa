// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VTextToHTML>

#include "htmlvisibletext.h"
#include "texttohtmlreference.h"
#include "private/vtexttohtml_p.h"

#include <QtCore/qrandom.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/qtest.h>

using VTextToHTML::Options;

// Compares the HTML that the text converter returns with exact expected strings, table by table: a
// _data method fills the rows and the method with the same base name fetches one row and checks
// it. Two further checks call private functions from vtexttohtml_p.h directly. One compares
// emoticon replacement done during conversion with a single pass over finished HTML, the other
// compares the phone number scanner with a regular expression. Their random texts come from fixed
// seeds, so a failing text comes up again on the next run. The metatype declaration lets Options
// be used as a table column.
Q_DECLARE_METATYPE(VTextToHTML::Options)

class tst_VTextToHTML : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void convert_data();
    void convert();
    void limits_data();
    void limits();
    void addressOfAnyScript_data();
    void addressOfAnyScript();
    void urlOutsideTheBmp_data();
    void urlOutsideTheBmp();
    void trailingClosers_data();
    void trailingClosers();
    void lessThanEndsUrl_data();
    void lessThanEndsUrl();
    void whitespaceOutsideTheLink_data();
    void whitespaceOutsideTheLink();
    void peerSuiteRows_data();
    void peerSuiteRows();
    void visibleTextIsTheInput_data();
    void visibleTextIsTheInput();
    void enclosedUrl_data();
    void enclosedUrl();
    void noLinkToNothing_data();
    void noLinkToNothing();
    void nul_data();
    void nul();
    void emoticonsBehindTheScan_data();
    void emoticonsBehindTheScan();
    void phoneNumberLength_data();
    void phoneNumberLength();
    void phoneNumberLengthAgreesWithExpression();
    void sameAsReference_data();
    void sameAsReference();
};

void tst_VTextToHTML::convert_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Options>("flags");
    QTest::addColumn<QString>("expected");
    const Options none;

    // Escaping and line breaks
    QTest::newRow("escape") << "a < b & c > \"d\"" << none << "a &lt; b &amp; c &gt; &quot;d&quot;";
    QTest::newRow("two lines") << "one\ntwo" << none << "one<br />\ntwo";
    QTest::newRow("tags from input")
            << "<script>x</script>" << none << "&lt;script&gt;x&lt;/script&gt;";

    // Whitespace
    const Options ws = VTextToHTML::PreserveWhitespace;
    QTest::newRow("ws: two spaces") << "a  b" << ws << "a&nbsp;&nbsp;b";
    QTest::newRow("ws: one space") << "a b" << ws << "a b";
    QTest::newRow("ws: leading space") << " a" << ws << "&nbsp;a";
    QTest::newRow("ws: space before line feed") << "a \nb" << ws << "a&nbsp;<br />\nb";
    QTest::newRow("ws: trailing space") << "a " << ws << "a&nbsp;";
    QTest::newRow("ws: tab after three") << "abc\tx" << ws << "abc&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x";
    QTest::newRow("ws: second tab stop") << "\t\tx" << ws << QString("&nbsp;").repeated(16) + "x";
    QTest::newRow("ws: tab column restarts per line")
            << "ab\n\tx" << ws << "ab<br />\n" + QString("&nbsp;").repeated(8) + "x";
    QTest::newRow("ws: mixed") << " a b  c \n d e" << ws
                               << "&nbsp;a b&nbsp;&nbsp;c&nbsp;<br />\n&nbsp;d e";
    QTest::newRow("ws: off") << "a  b\tc" << none << "a  b\tc";

    // URLs
    QTest::newRow("url: trailing full stop") << "see http://example.com/x." << none
                                             << "see <a href=\"http://example.com/x\">"
                                                "http://example.com/x</a>.";
    QTest::newRow("url: trailing punctuation")
            << "(http://example.org/x?!)," << none
            << "(<a href=\"http://example.org/x\">http://example.org/x</a>?!),";
    QTest::newRow("url: balanced parenthesis")
            << "http://x/(a))" << none << "<a href=\"http://x/(a)\">http://x/(a)</a>)";
    QTest::newRow("url: angle brackets") << "<http://exa\n mple.com/a b>" << none
                                         << "&lt;<a href=\"http://example.com/ab\">"
                                            "http://example.com/ab</a>&gt;";
    QTest::newRow("url: double quotes")
            << "\"http://example.com/c d\"" << none
            << "&quot;<a href=\"http://example.com/cd\">http://example.com/cd</a>&quot;";
    QTest::newRow("url: square brackets")
            << "[http://example.com/c]d" << none << "[<a href=\"http://example.com/c\">http://example.com/c</a>]d";
    QTest::newRow("url: bracket ends")
            << "http://example.com/x[1] z" << none << "<a href=\"http://example.com/x\">http://example.com/x</a>[1] z";
    QTest::newRow("url: hash keeps brackets") << "http://example.com/#x[1] z" << none
                                              << "<a href=\"http://example.com/#x[1]\">"
                                                 "http://example.com/#x[1]</a> z";
    QTest::newRow("url: bare scheme") << "http:// x" << none << "http:// x";
    QTest::newRow("url: bare www.") << "www. x" << none << "www. x";
    QTest::newRow("url: www") << "www.example.org" << none
                              << "<a href=\"http://www.example.org\">www.example.org</a>";
    QTest::newRow("url: ftp.") << "ftp.example.org" << none
                               << "<a href=\"ftp://ftp.example.org\">ftp.example.org</a>";
    QTest::newRow("url: inside a word") << "xhttp://example.com" << none << "xhttp://example.com";
    QTest::newRow("url: escaped target") << "http://a/?b=1&c=2>" << none
                                         << "<a href=\"http://a/?b=1&amp;c=2\">"
                                            "http://a/?b=1&amp;c=2</a>&gt;";
    QTest::newRow("url: quote in attribute") << "http://a/\"onclick=x" << none
                                             << "<a href=\"http://a/&quot;onclick=x\">"
                                                "http://a/&quot;onclick=x</a>";
    QTest::newRow("url: bad, nothing converted")
            << "x\nhttp://a\">b :)" << Options(VTextToHTML::ReplaceEmoticons)
            << "x\nhttp://a&quot;&gt;b :)";
    QTest::newRow("url: unknown scheme") << "javascript:alert(1)" << none << "javascript:alert(1)";
    QTest::newRow("url: NoLinks") << "http://example.com x@example.net" << Options(VTextToHTML::NoLinks)
                                  << "http://example.com x@example.net";

    // E-mail
    QTest::newRow("mail") << "mail me@example.com." << none
                          << "mail <a href=\"mailto:me@example.com\">me@example.com</a>.";
    QTest::newRow("mail: escaped")
            << "x a&b@example.com" << none << "x <a href=\"mailto:a&amp;b@example.com\">a&amp;b@example.com</a>";
    QTest::newRow("mail: leading punctuation")
            << "(.me@example.net)" << none << "(.<a href=\"mailto:me@example.net\">me@example.net</a>)";
    QTest::newRow("mail: @ in domain") << "a@b@example.com" << none << "a@b@example.com";
    QTest::newRow("mail: no dot") << "a@bcom" << none << "a@bcom";
    QTest::newRow("mail: dot only at end") << "a@bcom." << none << "a@bcom.";
    QTest::newRow("mail: after digits") << "+49 1234 5678.foo@example.com" << none
                                        << "+49 1234 <a href=\"mailto:5678.foo@example.com\">"
                                           "5678.foo@example.com</a>";
    QTest::newRow("mail: right after a phone link")
            << "+49 1234 5678.foo@example.com" << Options(VTextToHTML::LinkPhoneNumbers)
            << "<a href=\"tel:+4912345678\">+49 1234 5678</a>."
               "<a href=\"mailto:foo@example.com\">foo@example.com</a>";
    QTest::newRow("mail: right after a URL") << "http://example.com/,x@example.net" << none
                                             << "<a href=\"http://example.com/,x@example.net\">"
                                                "http://example.com/,x@example.net</a>";

    // Phone numbers
    const Options tel = VTextToHTML::LinkPhoneNumbers;
    QTest::newRow("tel: international")
            << "call +49 1234 56789 now" << tel
            << "call <a href=\"tel:+49123456789\">+49 1234 56789</a> now";
    QTest::newRow("tel: parentheses")
            << "x 0123 (45) 6789, y" << tel << "x <a href=\"tel:0123456789\">0123 (45) 6789</a>, y";
    QTest::newRow("tel: open parenthesis cut")
            << "x 0123 456 (789 y" << tel << "x <a href=\"tel:0123456\">0123 456</a> (789 y";
    QTest::newRow("tel: no leading + or 0") << "x 1234 567 890 y" << tel << "x 1234 567 890 y";
    QTest::newRow("tel: date") << "x 012/03/2020 y" << tel << "x 012/03/2020 y";
    QTest::newRow("tel: too many digits")
            << "x 01234567890123456 y" << tel << "x 01234567890123456 y";
    QTest::newRow("tel: glued to a word") << "x 0123456789a y" << tel << "x 0123456789a y";
    QTest::newRow("tel: off") << "call +49 1234 56789" << none << "call +49 1234 56789";
    QTest::newRow("tel: NoLinks") << "call +49 1234 56789"
                                  << Options(VTextToHTML::LinkPhoneNumbers | VTextToHTML::NoLinks)
                                  << "call +49 1234 56789";

    // Emphasis
    const Options hl = VTextToHTML::HighlightMarkup;
    QTest::newRow("markup: bold") << "a *bold* b" << hl << "a <b>*bold*</b> b";
    QTest::newRow("markup: single character") << "a *b* c" << hl << "a *b* c";
    QTest::newRow("markup: all four")
            << "/it/ -st- _un_" << hl << "<i>/it/</i> <s>-st-</s> <u>_un_</u>";
    QTest::newRow("markup: inner marker") << "a _u_x_ b" << hl << "a <u>_u_x_</u> b";
    QTest::newRow("markup: glued after") << "a *bold*x" << hl << "a *bold*x";
    QTest::newRow("markup: glued before") << "a*bold* b" << hl << "a*bold* b";
    QTest::newRow("markup: space inside edge") << "a * bold* b" << hl << "a * bold* b";
    QTest::newRow("markup: bar before closing") << "a *ab|* c" << hl << "a *ab|* c";
    QTest::newRow("markup: bar inside") << "a *a|b* c" << hl << "a <b>*a|b*</b> c";
    QTest::newRow("markup: line feed inside") << "a *ab\ncd* e" << hl << "a *ab<br />\ncd* e";
    QTest::newRow("markup: first closing wins") << "a *ab*c d* e" << hl << "a *ab*c d* e";
    QTest::newRow("markup: two in a row") << "*ab* *cd*" << hl << "<b>*ab*</b> <b>*cd*</b>";
    QTest::newRow("markup: escaped inside") << "*<i>x* y" << hl << "<b>*&lt;i&gt;x*</b> y";
    QTest::newRow("markup: off") << "a *bold* b" << none << "a *bold* b";

    // Emoticons
    const Options emo = VTextToHTML::ReplaceEmoticons;
    QTest::newRow("emo: between spaces") << "a :-) b" << emo << "a \U0001F642 b";
    QTest::newRow("emo: end of line") << "a :-)\nb" << emo << "a \U0001F642<br />\nb";
    QTest::newRow("emo: whole text") << ":)" << emo << "\U0001F642";
    QTest::newRow("emo: glued") << "a :-)x" << emo << "a :-)x";
    QTest::newRow("emo: after a letter") << "a:-) b" << emo << "a:-) b";
    QTest::newRow("emo: longest key") << "x ;-(!) y" << emo << "x \U0001F617 y";
    QTest::newRow("emo: shorter key") << "x ;-( y" << emo << "x \U0001F622 y";
    QTest::newRow("emo: escaped key") << "a <3 x" << emo << "a \u2665\uFE0F x";
    QTest::newRow("emo: double quote key") << "x :\"-( y" << emo << "x \U0001F622 y";
    QTest::newRow("emo: entity is not a key") << "a &lt;3" << emo << "a &amp;lt;3";
    QTest::newRow("emo: in link") << "http://x/:-) :-)" << emo
                                  << "<a href=\"http://x/:-\">http://x/:-</a>) \U0001F642";
    // The key starts right after the ">" of the link and is followed by "&".
    QTest::newRow("emo: link text")
            << "mail T_T&x@example.net" << emo
            << "mail <a href=\"mailto:T_T&amp;x@example.net\">T_T&amp;x@example.net</a>";
    QTest::newRow("emo: after bold")
            << "*ab* :) x" << Options(emo | hl) << "<b>*ab*</b> \U0001F642 x";
    // An unterminated key after "&" skips the entity, but not into the link that follows.
    QTest::newRow("emo: skip stops at tags") << "& :)x T_T&x@example.net" << emo
                                             << "&amp; :)x <a href=\"mailto:T_T&amp;x@example.net\">"
                                                "T_T&amp;x@example.net</a>";
}

void tst_VTextToHTML::convert()
{
    QFETCH(QString, text);
    QFETCH(Options, flags);
    QFETCH(QString, expected);
    QCOMPARE(VTextToHTML::convertToHtml(text, flags), expected);
}

void tst_VTextToHTML::limits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxUrlLen");
    QTest::addColumn<int>("maxAddressLen");
    QTest::addColumn<QString>("expected");
    QTest::newRow("url at limit") << "http://ab" << 9 << 255
                                  << "<a href=\"http://ab\">http://ab</a>";
    QTest::newRow("url over limit") << "http://abc" << 9 << 255 << "http://abc";
    QTest::newRow("address at limit") << "ab@example.com" << 4096 << 14
                                      << "<a href=\"mailto:ab@example.com\">ab@example.com</a>";
    QTest::newRow("address over limit") << "abc@example.com" << 4096 << 14 << "abc@example.com";
    // Every start inside the run reads to the same end; the first one within the limit links.
    const QString run = QStringLiteral("http://x/(").repeated(20);
    QTest::newRow("later start within the limit")
            << run << 30 << 255
            << run.first(170) + "<a href=\"" + run.sliced(170) + "\">" + run.sliced(170) + "</a>";
    // The first read stops at the limit before the "["; the second start, still inside it,
    // has seen the "#" that lets brackets in.
    QTest::newRow("later start after a hash")
            << "http://a/(http://b/#(http://c/([x] " << 25 << 255
            << "http://a/(<a href=\"http://b/#(http://c/([x]\">http://b/#(http://c/([x]</a> ";
}

void tst_VTextToHTML::limits()
{
    QFETCH(QString, text);
    QFETCH(int, maxUrlLen);
    QFETCH(int, maxAddressLen);
    QFETCH(QString, expected);
    QCOMPARE(VTextToHTML::convertToHtml(text, {}, maxUrlLen, maxAddressLen), expected);
}

// "{hi}" and "{lo}" stand for a lone high and low surrogate.
static QString withSurrogates(QString s)
{
    s.replace(QLatin1String("{hi}"), QString(QChar(0xD83D)));
    return s.replace(QLatin1String("{lo}"), QString(QChar(0xDE00)));
}

static QString mailLink(const QString &address)
{
    return "<a href=\"mailto:" + address + "\">" + address + "</a>";
}

static QString urlLink(const QString &url)
{
    const QString scheme =
            url.startsWith(QLatin1String("www.")) ? QStringLiteral("http://") : QString();
    return "<a href=\"" + scheme + url + "\">" + url + "</a>";
}

static void addConvertColumns()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
}

static void checkConversion()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    text = withSurrogates(text);
    const QString html = VTextToHTML::convertToHtml(text);
    QCOMPARE(html, withSurrogates(expected));
    const QString mismatch = HtmlVisibleText::mismatch(text, html);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void tst_VTextToHTML::addressOfAnyScript_data()
{
    // Stopping at the first non-ASCII letter of the local part would send mail to another address.
    addConvertColumns();
    QTest::newRow("umlaut") << "write to müller@example.com"
                            << "write to " + mailLink("müller@example.com");
    QTest::newRow("tilde in both parts")
            << "mañana@mañana.example.com" << mailLink("mañana@mañana.example.com");
    QTest::newRow("dotted") << "jürgen.schmidt@example.com."
                            << mailLink("jürgen.schmidt@example.com") + ".";
    QTest::newRow("Han") << "用户@example.net" << mailLink("用户@example.net");
    QTest::newRow("Cyrillic after a space") << "к ящик@example.org"
                                            << "к " + mailLink("ящик@example.org");
    QTest::newRow("letter outside the BMP") << "x 𝐀𝐁c@example.com"
                                            << "x " + mailLink("𝐀𝐁c@example.com");
    QTest::newRow("domain letter outside the BMP")
            << "me@𝐀.example.com" << mailLink("me@𝐀.example.com");
    // What is neither letter nor digit still ends either part.
    QTest::newRow("emoji ends the local part") << "💖me@example.com"
                                               << "💖" + mailLink("me@example.com");
    QTest::newRow("dash ends the local part") << "a—bc@example.com"
                                              << "a—" + mailLink("bc@example.com");
    QTest::newRow("emoji ends the domain") << "me@example.com💖" << mailLink("me@example.com") + "💖";
    QTest::newRow("lone surrogate ends the local part") << "a{lo}bc@example.com"
                                                        << "a{lo}" + mailLink("bc@example.com");
    QTest::newRow("lone surrogate ends the domain")
            << "bc@example.com{hi}x" << mailLink("bc@example.com") + "{hi}x";
    QTest::newRow("only a leading non-ASCII symbol") << "💖@example.com"
                                                     << "💖@example.com";
}

void tst_VTextToHTML::addressOfAnyScript()
{
    checkConversion();
}

void tst_VTextToHTML::urlOutsideTheBmp_data()
{
    // Code points outside the BMP come as surrogate pairs, neither half printable on its own.
    addConvertColumns();
    QTest::newRow("emoji in the path")
            << "http://example.com/💖a b" << urlLink("http://example.com/💖a") + " b";
    QTest::newRow("emoji in the host")
            << "http://x🍄.example.com/" << urlLink("http://x🍄.example.com/");
    QTest::newRow("emoji last") << "see www.example.org/💖."
                                << "see " + urlLink("www.example.org/💖") + ".";
    QTest::newRow("enclosed") << "<http://example.com/💖 x>"
                              << "&lt;<a href=\"http://example.com/💖x\">"
                                 "http://example.com/💖x</a>&gt;";
    QTest::newRow("lone high surrogate ends it")
            << "http://example.com/a{hi}b" << urlLink("http://example.com/a") + "{hi}b";
    QTest::newRow("lone low surrogate ends it")
            << "http://example.com/a{lo}b" << urlLink("http://example.com/a") + "{lo}b";
    QTest::newRow("after a letter outside the BMP") << "𝐀http://example.com"
                                                    << "𝐀http://example.com";
    QTest::newRow("after an emoji") << "💖http://example.com"
                                    << "💖" + urlLink("http://example.com");
}

void tst_VTextToHTML::urlOutsideTheBmp()
{
    checkConversion();
}

void tst_VTextToHTML::trailingClosers_data()
{
    // A closer at the end stays only while it closes an opener inside the URL.
    addConvertColumns();
    QTest::newRow("one of three kept") << "www.example.com/Markup+(business)))"
                                       << urlLink("www.example.com/Markup+(business)") + "))";
    QTest::newRow("around and inside") << "((http://example.com/()))"
                                       << "((" + urlLink("http://example.com/()") + "))";
    QTest::newRow("braces") << "see http://example.org/wiki/Sprite_{computer_graphics}}"
                            << "see "
                    + urlLink("http://example.org/wiki/Sprite_{computer_graphics}") + "}";
    QTest::newRow("full-width punctuation")
            << "見て http://example.com/x。、，．：！？"
            << "見て " + urlLink("http://example.com/x") + "。、，．：！？";
    QTest::newRow("closer after more text") << "(http://example.com/a_(b)c)"
                                            << "(" + urlLink("http://example.com/a_(b)c") + ")";
    QTest::newRow("square after a hash") << "[x http://example.com/#x[1]]"
                                         << "[x " + urlLink("http://example.com/#x[1]") + "]";
    QTest::newRow("closer, then full stop") << "(http://example.com/a)."
                                            << "(" + urlLink("http://example.com/a") + ").";
    QTest::newRow("full stop, then closer") << "(http://example.com/a.)"
                                            << "(" + urlLink("http://example.com/a") + ".)";
    QTest::newRow("other kind does not balance")
            << "http://example.com/(a}" << urlLink("http://example.com/(a") + "}";
    QTest::newRow("long run") << "http://example.com/(" + QString(3000, u')')
                              << urlLink("http://example.com/()") + QString(2999, u')');
    const char16_t pairs[][2] = { { u'\uFF08', u'\uFF09' }, { u'\u3010', u'\u3011' },
        { u'\u300E', u'\u300F' }, { u'\u300C', u'\u300D' }, { u'\u300A', u'\u300B' },
        { u'\u3008', u'\u3009' } };
    for (const auto &pair : pairs) {
        const QString open { QChar(pair[0]) };
        const QString close { QChar(pair[1]) };
        QTest::addRow("around %s", qPrintable(open + close)) << open + "http://example.com/x"
                        + close + "。" << open + urlLink("http://example.com/x") + close + "。";
        QTest::addRow("inside %s", qPrintable(open + close)) << "http://example.com/" + open + "x"
                        + close << urlLink("http://example.com/" + open + "x" + close);
    }
}

void tst_VTextToHTML::trailingClosers()
{
    checkConversion();
}

void tst_VTextToHTML::lessThanEndsUrl_data()
{
    addConvertColumns();
    QTest::newRow("bare") << "www.example.org/he<lp" << urlLink("www.example.org/he") + "&lt;lp";
    QTest::newRow("tag after a URL")
            << "http://example.com/a<b>" << urlLink("http://example.com/a") + "&lt;b&gt;";
    QTest::newRow("in quotes") << "\"http://example.com/a <b\""
                               << "&quot;" + urlLink("http://example.com/a") + " &lt;b&quot;";
    // No space taken into the link, whose target would end in one.
    QTest::newRow("in angle brackets after a space")
            << "<mailto: _; <x>"
            << "&lt;<a href=\"mailto:_;\">mailto:_;</a> &lt;x&gt;";
    QTest::newRow("enclosed by > and <") << ">http://example.com/a<"
                                         << "&gt;" + urlLink("http://example.com/a") + "&lt;";
}

void tst_VTextToHTML::lessThanEndsUrl()
{
    checkConversion();
}

void tst_VTextToHTML::whitespaceOutsideTheLink_data()
{
    // An enclosed URL reads over whitespace; what it reads after its last character stays text.
    addConvertColumns();
    QTest::newRow("space before a bracket")
            << "\"www.example.org ]-\" and more"
            << "&quot;" + urlLink("www.example.org") + " ]-&quot; and more";
    QTest::newRow("trimmed full stop") << "<http://example.com/a . >"
                                       << "&lt;" + urlLink("http://example.com/a") + " . &gt;";
    QTest::newRow("line break before the closing")
            << "[http://example.com/a\n]"
            << "[" + urlLink("http://example.com/a") + "<br />\n]";
    QTest::newRow("trimmed closer") << "<http://example.com/a ) >"
                                    << "&lt;" + urlLink("http://example.com/a") + " ) &gt;";
    QTest::newRow("trimmed after a skipped line break")
            << "<http://example.com/a\n.\n>"
            << "&lt;" + urlLink("http://example.com/a") + "<br />\n.<br />\n&gt;";
    QTest::newRow("inner whitespace still dropped")
            << "<http://example.com/a b >"
            << "&lt;<a href=\"http://example.com/ab\">http://example.com/ab</a> &gt;";
}

void tst_VTextToHTML::whitespaceOutsideTheLink()
{
    checkConversion();
}

void tst_VTextToHTML::peerSuiteRows_data()
{
    // Cases other linkifiers' suites check, where the conventions agree.
    addConvertColumns();
    QTest::newRow("www with full stop") << "Visit www.example.com/help."
                                        << "Visit " + urlLink("www.example.com/help") + ".";
    QTest::newRow("path with parentheses")
            << "(Visit https://example.com/search?q=Markup+(business))"
            << "(Visit " + urlLink("https://example.com/search?q=Markup+(business)") + ")";
    QTest::newRow("wiki parentheses")
            << "http://example.org/wiki/Sprite_(computer_graphics)"
            << urlLink("http://example.org/wiki/Sprite_(computer_graphics)");
    QTest::newRow("query with ampersand")
            << "www.example.com/search?q=x&hl=en"
            << "<a "
               "href=\"http://www.example.com/search?q=x&amp;hl=en\">www.example.com/"
               "search?q=x&amp;hl=en</a>";
    QTest::newRow("less than") << "www.example.com/he<lp"
                               << urlLink("www.example.com/he") + "&lt;lp";
    QTest::newRow("trailing punctuation") << "Visit www.example.com/a.b?!"
                                          << "Visit " + urlLink("www.example.com/a.b") + "?!";
    QTest::newRow("mail with dots and dashes")
            << "a.b-c_d@a.example.com" << mailLink("a.b-c_d@a.example.com");
    QTest::newRow("mail with plus")
            << "hello+xyz@mail.example.com" << mailLink("hello+xyz@mail.example.com");
    QTest::newRow("mail, full stop after")
            << "foo@bar.example.net." << mailLink("foo@bar.example.net") + ".";
    QTest::newRow("mail in parentheses") << "(me@example.org)"
                                         << "(" + mailLink("me@example.org") + ")";
    QTest::newRow("mail, accented") << "josé@example.com" << mailLink("josé@example.com");
    QTest::newRow("mail, German") << "Grüße an jürgen@example.com!"
                                  << "Grüße an " + mailLink("jürgen@example.com") + "!";
    QTest::newRow("emoji path") << "http://example.com/😀 ok"
                                << urlLink("http://example.com/😀") + " ok";
    QTest::newRow("full-width parentheses") << "（http://example.com/）"
                                            << "（" + urlLink("http://example.com/") + "）";
    QTest::newRow("corner brackets") << "「http://example.com/a」"
                                     << "「" + urlLink("http://example.com/a") + "」";
    QTest::newRow("two URLs") << "http://example.com/a http://example.org/b"
                              << urlLink("http://example.com/a") + " "
                    + urlLink("http://example.org/b");
}

void tst_VTextToHTML::peerSuiteRows()
{
    checkConversion();
}

void tst_VTextToHTML::visibleTextIsTheInput_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<Options>("flags");
    QTest::newRow("links") << 30u << Options();
    QTest::newRow("markup and phone numbers")
            << 31u << Options(VTextToHTML::HighlightMarkup | VTextToHTML::LinkPhoneNumbers);
}

void tst_VTextToHTML::visibleTextIsTheInput()
{
    // Random texts heavy with URLs after the characters that open the enclosed form and after
    // brackets of both widths, with addresses, markup and text of other scripts around them.
    QFETCH(quint32, seed);
    QFETCH(Options, flags);
    static const char *const pieces[] = { "http://", "https://", "www.", "ftp.",
        "mailto:", "example.com", "example.org/", "/a", "/b_(c)", "?q=1&r=2", "#x", "x", "word",
        "ü", "ñ", "用", "𝐀", "💖", "🍄", "@", "@example.net", "me", ".", ",", ":", "!", "?", ";", "-",
        "_", "*", "/", "+49 30 1234567", "0", "&", "<", ">", "\"", "[", "]", "(", ")", "{", "}",
        "（", "）", "【", "】", "『", "』", "「", "」", "《", "》", "〈", "〉", " ", " ", "  ",
        "\n", "\t", "\r" };
    QRandomGenerator rng(seed);
    constexpr int inputs = 12000;
    for (int n = 0; n < inputs; ++n) {
        QString text;
        const int count = rng.bounded(1, 30);
        for (int k = 0; k < count; ++k)
            text += QString::fromUtf8(pieces[rng.bounded(int(std::size(pieces)))]);
        const QString html = VTextToHTML::convertToHtml(text, flags);
        const QString mismatch = HtmlVisibleText::mismatch(text, html);
        if (!mismatch.isEmpty())
            QFAIL(qPrintable(QStringLiteral("input %1 \"%2\" gives \"%3\": %4")
                                     .arg(n)
                                     .arg(text, html, mismatch)));
    }
}

void tst_VTextToHTML::enclosedUrl_data()
{
    // A URL after "<", ">", "[" or a double quote spans whitespace only up to its closing
    // character; without one in reach it must not swallow the rest of the text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxUrlLen");
    QTest::addColumn<QString>("expected");
    const QString link = QStringLiteral("<a href=\"http://example.com/\">http://example.com/</a>");
    // With no ">" in the text, the URL falls back to ending at the first whitespace, and the line
    // feed further on is treated as ordinary text.
    QTest::newRow("angle, no closing")
            << "<http://example.com/ and the rest\nof the text" << 4096
            << "&lt;" + link + " and the rest<br />\nof the text";
    QTest::newRow("after >>, no closing")
            << ">>http://example.com is down" << 4096
            << "&gt;&gt;<a href=\"http://example.com\">http://example.com</a> is down";
    QTest::newRow("quote, no closing")
            << "\"http://example.com/ said x" << 4096 << "&quot;" + link + " said x";
    QTest::newRow("bracket, no closing")
            << "[http://example.com/ a b" << 4096 << "[" + link + " a b";
    // The control character stops the search for ">", so the one behind it does not count. The
    // space after \x01 also matters to the compiler: "\x01b" would be read as one longer
    // hexadecimal escape.
    QTest::newRow("closing after a control character")
            << "<http://example.com/ a\x01 b>" << 4096 << "&lt;" + link + " a\x01 b&gt;";
    QTest::newRow("closing within reach")
            << "<http://example.com/a\n b>" << 4096
            << "&lt;<a href=\"http://example.com/ab\">http://example.com/ab</a>&gt;";
    // "http://example.com/ab" has 21 characters; the closing character right after it is in reach.
    QTest::newRow("closing at the limit")
            << "<http://example.com/ab>" << 21
            << "&lt;<a href=\"http://example.com/ab\">http://example.com/ab</a>&gt;";
    // Whitespace counts towards the reach although it would be dropped from the link. The URL up
    // to the slash has 19 characters and " a b" adds 4, which makes 23 and exceeds 21, even though
    // the joined URL would have had exactly 21.
    QTest::newRow("closing beyond the limit")
            << "<http://example.com/ a b>" << 21 << "&lt;" + link + " a b&gt;";
    QTest::newRow("closing far behind")
            << "<http://example.com/ " + QString(5000, u'x') + ">" << 4096
            << "&lt;" + link + " " + QString(5000, u'x') + "&gt;";
    // Only the partner of the opening character closes the URL; after "<" neither "]" nor a double
    // quote will do.
    QTest::newRow("another closing character")
            << "<http://example.com/ x] y\" z" << 4096 << "&lt;" + link + " x] y&quot; z";
}

void tst_VTextToHTML::enclosedUrl()
{
    QFETCH(QString, text);
    QFETCH(int, maxUrlLen);
    QFETCH(QString, expected);
    QCOMPARE(VTextToHTML::convertToHtml(text, {}, maxUrlLen), expected);
}

void tst_VTextToHTML::noLinkToNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("www.") << "www." << "www.";
    QTest::newRow("www. in a sentence") << "see www. now" << "see www. now";
    QTest::newRow("www..") << "www.." << "www..";
    QTest::newRow("ftp.") << "ftp." << "ftp.";
    QTest::newRow("http://.") << "http://." << "http://.";
    QTest::newRow("http://..") << "http://.." << "http://..";
    QTest::newRow("http://?") << "http://?" << "http://?";
    QTest::newRow("https://!?") << "https://!?" << "https://!?";
    QTest::newRow("mailto:.") << "mailto:." << "mailto:.";
    // Dropping the whitespace between the angle brackets leaves only the prefix. As no link
    // results, the space and the line feed must reappear in the output.
    QTest::newRow("angle, only whitespace inside") << "<http:// \n>" << "&lt;http:// <br />\n&gt;";
    // Something after the prefix still makes a link.
    QTest::newRow("www.x") << "www.x." << "<a href=\"http://www.x\">www.x</a>.";
    QTest::newRow("http://x") << "http://x." << "<a href=\"http://x\">http://x</a>.";
    QTest::newRow("http://..x") << "http://..x" << "<a href=\"http://..x\">http://..x</a>";
}

void tst_VTextToHTML::noLinkToNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(VTextToHTML::convertToHtml(text), expected);
}

// "{0}" in the table stands for U+0000, which string literals cannot carry.
static QString withNul(QString s)
{
    // QString(QChar(0)) is a string of length one. Each "{0}" shrinks from three characters to
    // one.
    return s.replace(QLatin1String("{0}"), QString(QChar(0)));
}

void tst_VTextToHTML::nul_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Options>("flags");
    QTest::addColumn<QString>("expected");
    const QString fffd { QChar(QChar::ReplacementCharacter) };
    QTest::newRow("plain") << "a{0}b{0}" << Options() << "a" + fffd + "b" + fffd;
    QTest::newRow("NoLinks") << "{0}a" << Options(VTextToHTML::NoLinks) << fffd + "a";
    QTest::newRow("ends a URL") << "http://example.com/{0}x" << Options()
                                << "<a href=\"http://example.com/\">http://example.com/</a>"
                                        + fffd + "x";
    QTest::newRow("inside emphasis") << "a *b{0}c* d" << Options(VTextToHTML::HighlightMarkup)
                                     << "a <b>*b" + fffd + "c*</b> d";
    QTest::newRow("bad URL fallback") << "x http://a\">b{0}" << Options()
                                      << "x http://a&quot;&gt;b" + fffd;
    QTest::newRow("after an emoticon") << "a :-){0}" << Options(VTextToHTML::ReplaceEmoticons)
                                       << "a \U0001F642" + fffd;
    QTest::newRow("whitespace kept") << " {0} " << Options(VTextToHTML::PreserveWhitespace)
                                     << "&nbsp;" + fffd + "&nbsp;";
}

void tst_VTextToHTML::nul()
{
    QFETCH(QString, text);
    QFETCH(Options, flags);
    QFETCH(QString, expected);
    const QString html = VTextToHTML::convertToHtml(withNul(text), flags);
    QCOMPARE(html, expected);
    // Checked apart from the comparison, so that a mistake in the expected column cannot let a
    // U+0000 through.
    QVERIFY(!html.contains(QChar(0)));
}

// The address limit varies because it affects how far the replacement stays behind the scan: 0, a
// few characters, the usual 255 and 5000. The seeds are written as 1u because the type of a value
// must match the quint32 column exactly.
void tst_VTextToHTML::emoticonsBehindTheScan_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("maxAddressLen");
    QTest::addColumn<Options>("flags");
    const Options none;
    // ReplaceEmoticons is left out on purpose. The test adds it for one of its two conversions and
    // must not have it in the other.
    const Options all = VTextToHTML::PreserveWhitespace | VTextToHTML::HighlightMarkup
            | VTextToHTML::LinkPhoneNumbers;
    QTest::newRow("links") << 1u << 255 << none;
    QTest::newRow("all features") << 2u << 255 << all;
    QTest::newRow("no address lag") << 3u << 0 << all;
    QTest::newRow("short address lag") << 4u << 7 << none;
    QTest::newRow("long address lag") << 5u << 5000 << all;
    QTest::newRow("no links") << 6u << 255 << Options(VTextToHTML::NoLinks);
}

void tst_VTextToHTML::emoticonsBehindTheScan()
{
    // The replacement runs in steps right behind the scan; over texts long enough for many
    // steps, with keys, entities, tags and links falling on every kind of step boundary, it
    // must give what one pass over the finished HTML gives.
    QFETCH(quint32, seed);
    QFETCH(int, maxAddressLen);
    QFETCH(Options, flags);
    // No lone double quote: one right before ">" in a URL makes the result the plain escaped
    // text, which skips emoticons altogether.
    static const char *const pieces[] = { ":-)", ";-(!)", ";-(", "<3", ">:)", "&", "<",
        ">", "T_T&x@example.net", "http://example.com/:-)", "www.example.org", "*ab*", "x",
        "word", "0:-)", ":-&", "(-_o)zzZ", "<-.->", ":\"-(", "+49 30 1234567", "8)", ";",
        "&amp;", "\t", " ", " ", "  ", "\n", "\n", "{0}" };
    QRandomGenerator rng(seed);
    for (int round = 0; round < 4; ++round) {
        QString text;
        // The length is measured while "{0}" still has three characters, so the converted text can
        // end up a little shorter than 70000.
        while (text.size() < 70000) {
            text += QString::fromUtf8(pieces[rng.bounded(int(std::size(pieces)))]);
            if (rng.bounded(3) == 0)
                text += u' ';
        }
        text = withNul(text);
        const QString stepwise = VTextToHTML::convertToHtml(
                text, flags | VTextToHTML::ReplaceEmoticons, 4096, maxAddressLen);
        // The reference result: the same text and limits converted without emoticons, then
        // replaced in one go over the finished HTML.
        const QString once = VTextToHTMLPrivate::replaceEmoticons(
                VTextToHTML::convertToHtml(text, flags, 4096, maxAddressLen));
        // Comparing the sizes first reports a lost or doubled piece as two plain numbers before
        // the very long strings are compared.
        QCOMPARE(stepwise.size(), once.size());
        QCOMPARE(stepwise, once);
    }
}

static qsizetype expressionLength(const QString &text)
{
    // A "+" or "0" is followed by 6 to 30 groups. A group is an optional separator, an optional
    // "(", one or more digits and an optional ")". Backtracking may split a run of digits into
    // several groups, so six digits in a row are enough. The separator is one space, or "/" or "-"
    // with at most one space on either side.
    static const QRegularExpression phone(
            QStringLiteral(R"([+0](( |( ?[/-] ?)?)\(?\d+\)?+){6,30})"));
    const QRegularExpressionMatch m = phone.match(text, 0, QRegularExpression::NormalMatch,
            QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? m.capturedLength(0) : -1;
}

// Lengths include the leading character, and -1 means no match. The qsizetype casts are needed
// because a plain int would not match the column type.
void tst_VTextToHTML::phoneNumberLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("expected");
    QTest::newRow("groups") << "+49 30 1234567 x" << qsizetype(14);
    QTest::newRow("one run split") << "+4930123456789 " << qsizetype(14);
    QTest::newRow("five digits") << "012345 x" << qsizetype(-1);
    QTest::newRow("six digits") << "0123456" << qsizetype(7);
    // There are only five separated runs after the "0". The sixth group comes from splitting one,
    // for example "(7" and "8)", and the match still covers all 19 characters.
    QTest::newRow("separators") << "0 12 / 34-56 (78) 9" << qsizetype(19);
    QTest::newRow("double space ends") << "0123456  7" << qsizetype(7);
    QTest::newRow("paren without digits") << "0123456 (x" << qsizetype(7);
    // The limit counts groups, not digits: the "0" plus thirty times " 1" gives 1 + 30 * 2 = 61,
    // and the other ten groups are left out.
    QTest::newRow("thirty groups at most")
            << "0" + QString(QStringLiteral(" 1")).repeated(40) << qsizetype(61);
    QTest::newRow("no leading + or 0") << "1234567" << qsizetype(-1);
    QTest::newRow("empty") << "" << qsizetype(-1);
}

void tst_VTextToHTML::phoneNumberLength()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, expected);
    // The table is held against the expression as well, so the reference used by the random
    // comparison below is itself pinned.
    QCOMPARE(expressionLength(text), expected);
    QCOMPARE(VTextToHTMLPrivate::phoneNumberLength(text), expected);
}

// The scanner uses a one-pass equivalent of the expression; compare them on many strings made
// of the characters the expression cares about.
void tst_VTextToHTML::phoneNumberLengthAgreesWithExpression()
{
    QRandomGenerator rng(20261222);
    // Four of the 17 characters are spaces, which makes separators and double spaces frequent. The
    // "a" supplies a character that ends a number.
    const QString alphabet = QStringLiteral("0 1 2(3)-/ 45 6+a");
    for (int n = 0; n < 20000; ++n) {
        // The lower bound of 1 guarantees that text[0] exists below; the upper bound is exclusive,
        // so lengths run from 1 to 89. The loop fills the uninitialized characters before they are
        // read.
        QString text(rng.bounded(1, 90), Qt::Uninitialized);
        for (QChar &c : text)
            c = alphabet.at(rng.bounded(int(alphabet.size())));
        // A string that starts with neither "0" nor "+" fails at once and would test little, so
        // the first character is forced: "0" in about two thirds of the cases, "+" in the rest.
        text[0] = rng.bounded(3) ? u'0' : u'+';
        QCOMPARE(VTextToHTMLPrivate::phoneNumberLength(text), expressionLength(text));
    }
}

void tst_VTextToHTML::sameAsReference_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("separatorOdds"); // one in n pieces is followed by a separator
    QTest::addColumn<int>("maxUrlLen");
    QTest::addColumn<int>("maxAddressLen");
    QTest::addColumn<int>("maxPieces");
    QTest::addColumn<int>("rounds");
    QTest::newRow("mail-like") << 11u << 1 << 4096 << 255 << 200 << 60;
    QTest::newRow("pieces glued together") << 12u << 4 << 4096 << 255 << 200 << 60;
    QTest::newRow("short limits") << 13u << 2 << 12 << 9 << 200 << 60;
    QTest::newRow("no limits left") << 14u << 1 << 0 << 0 << 200 << 60;
    QTest::newRow("dense") << 15u << 8 << 4096 << 255 << 200 << 60;
    // Longer than the stretch the scan tests ahead at a time.
    QTest::newRow("long texts") << 16u << 2 << 4096 << 255 << 4000 << 4;
}

// The scan skips runs of characters at which nothing can start many at a time; it must write
// exactly what the character-by-character scan it replaced writes, for every combination of
// options, over texts full of the starts the skip must not miss.
void tst_VTextToHTML::sameAsReference()
{
    QFETCH(quint32, seed);
    QFETCH(int, separatorOdds);
    QFETCH(int, maxUrlLen);
    QFETCH(int, maxAddressLen);
    QFETCH(int, maxPieces);
    QFETCH(int, rounds);
    static const char16_t *const pieces[] = { u"word", u"Hello", u"there,", u"text", u"the",
        u"markup", u"mailto", u"more", u"ftp", u"xmpp", u"news", u"irc", u"see", u"fish", u"tel",
        u"http://example.org/path?x=1&y=2", u"https://example.com/a_(b)", u"www.example.net",
        u"ftp.example.org.", u"vnc://example.com", u"sftp://example.org/x#[y]",
        u"file:///tmp/x", u"mailto:a@example.com", u"news:example.net", u"tel:+123",
        u"xmpp:a@example.org", u"ircs://example.net", u"smb://example.com/s", u"www.",
        u"http://?", u"<http://example.org/a b>", u"[www.example.com]", u"\"http://example.net\"",
        u"http://example.org/\">", u"someone.else@example.com", u"a&b@example.org",
        u"\u00e9l\u00e8ve@example.org", u"@", u"x@y", u"+49 30 1234567", u"0 12 / 34-56 (78) 9",
        u"0123456", u"+1 (555) 0100", u"42", u"*really*", u"_under_", u"/slanted/", u"-gone-",
        u"*", u"_", u"/", u"-", u"*a", u"b*", u":-)", u";-)", u"<3", u":->", u">:)", u":\"-(",
        u"(@_@)", u"8)", u"T_T", u"O.o?", u"D:", u":\\", u"\\o-o/", u"(-_o)zzZ", u"<-.->",
        u"*<:o)", u":-&", u"&", u"&amp;", u"&lt;", u"<b>not</b>", u"<", u">", u"\"", u"'",
        u"(like", u"this)", u"\u00e9t\u00e9", u"\u0416\u0443\u043a", u"\u4e2d\u6587",
        u"\U0001F600", u"\U00010437x", u"\u3000", u"\u00a0", u"\u300c\u300d", u"\u3002",
        u"\uff08www.example.org\uff09", u"\ufffd", u"\u0663" };
    static const char16_t *const separators[] = { u" ", u" ", u" ", u"  ", u"   ", u"\n",
        u"\r\n", u"\t", u" \t ", u"\n ", u" \n", u":", u",", u".", u"(", u"[", u"\"", u">",
        u"<" };
    // Not in the tables: no literal can hold them.
    const QChar odd[] = { QChar(0), QChar(0xD800), QChar(0xDC00) };
    QRandomGenerator rng(seed);
    for (int round = 0; round < rounds; ++round) {
        QString text;
        const int pieceCount = int(rng.bounded(1, maxPieces));
        for (int n = 0; n < pieceCount; ++n) {
            text += QStringView(pieces[rng.bounded(int(std::size(pieces)))]);
            if (rng.bounded(separatorOdds) == 0)
                text += QStringView(separators[rng.bounded(int(std::size(separators)))]);
            if (rng.bounded(40) == 0)
                text += odd[rng.bounded(int(std::size(odd)))];
        }
        for (int f = 0; f < 0x80; f += 2) {
            const Options flags = Options::fromInt(f & 0x3E);
            // Both the widest vectors the processor has and the baseline ones.
            VTextToHTMLPrivate::useWideVectors = f < 0x40;
            const QString expected =
                    TextToHtmlReference::convertToHtml(text, flags, maxUrlLen, maxAddressLen);
            const QString html = VTextToHTML::convertToHtml(text, flags, maxUrlLen, maxAddressLen);
            VTextToHTMLPrivate::useWideVectors = true;
            if (html != expected) {
                qsizetype at = 0;
                while (at < html.size() && at < expected.size() && html[at] == expected[at])
                    ++at;
                qWarning("flags %#x%s, text \"%s\"\ndiffers at %lld: \"%s\" instead of \"%s\"",
                        f & 0x3E, f < 0x40 ? "" : " (baseline vectors)", qPrintable(text),
                        static_cast<long long>(at), qPrintable(html.mid(at, 60)),
                        qPrintable(expected.mid(at, 60)));
            }
            QCOMPARE(html, expected);
        }
    }
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_VTextToHTML)
#include "tst_vtexttohtml.moc"
