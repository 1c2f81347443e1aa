// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VShell>
#include <VUser>

#include <QtCore/qdir.h>
#include <QtCore/qprocess.h>
#include <QtCore/qrandom.h>
#include <QtCore/qstandardpaths.h>
#include <QtTest/qtest.h>

#include <unistd.h>

using VShell::Options;

// Compares VShell's splitting, quoting and tilde handling with fixed tables and with what real
// shells make of the same text. Table rows carry placeholders for home directories, which
// `substitute()` fills in from values that `initTestCase()` finds. The generated tests send words
// or lines through `runShell()` and expect the same words back from the shell as from
// `splitArgs()`. Declaring the metatype lets `VShell::Errors` be a data column; it has to stand at
// global scope, ahead of its first use in the tables.
Q_DECLARE_METATYPE(VShell::Errors)

class tst_VShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void splitArgs_data();
    void splitArgs();
    void wordsAreIndependentStrings_data();
    void wordsAreIndependentStrings();
    void quoteArg_data();
    void quoteArg();
    void joinArgs();
    void tildeExpand_data();
    void tildeExpand();
    void tildeCollapse_data();
    void tildeCollapse();
    void quotedWordsSurviveTheShell_data();
    void quotedWordsSurviveTheShell();
    void quotedCommandWordIsNeverSyntax();
    void splitMatchesTheShell();
    void dollarQuoteMatchesBash_data();
    void dollarQuoteMatchesBash();
    void readsAsBash_data();
    void readsAsBash();

private:
    QString substitute(QString s) const;
    QString home;
    // Stays empty, like `otherHome`, when no suitable second account exists; the rows that need
    // one are then left out.
    QString otherName;
    QString otherHome;
};

// Runs `shell -c command`; returns stdout split at NUL bytes.
static QStringList runShell(const QString &shell, const QString &command, int *exitCode = nullptr)
{
    QProcess p;
    p.start(shell, { QStringLiteral("-c"), command });
    // The marker list matches no expected words, so a shell that hangs or cannot start shows up as
    // a failed comparison. The exit code is left untouched in that case.
    if (!p.waitForFinished(60000))
        return { QStringLiteral("<timeout>") };
    if (exitCode)
        *exitCode = p.exitCode();
    QStringList words;
    // NUL cannot occur inside an argument, so words holding spaces or newlines are still told
    // apart. Output `a\0b\0` splits into `a`, `b` and an empty piece.
    for (const QByteArray &w : p.readAllStandardOutput().split('\0'))
        words.append(QString::fromUtf8(w));
    words.removeLast(); // after the last terminator
    return words;
}

// The shell's `printf` turns `\000` in the format into a NUL byte and repeats the format for each
// argument, so every word ends in its own terminator.
static const QString printfCommand = QStringLiteral("printf '%s\\000'");

void tst_VShell::initTestCase()
{
    home = QDir::homePath();
    for (const VUser &u : VUser::allUsers()) {
        // Takes the first account that is not the current user's and whose home is longer than
        // `/`. A slash in the name would rule it out, since in `~name/x` the name ends at the
        // first slash.
        if (u.userId().nativeId() != getuid() && u.homeDir().size() > 1
                && !u.loginName().contains(QLatin1Char('/'))) {
            otherName = u.loginName();
            otherHome = u.homeDir();
            break;
        }
    }
}

QString tst_VShell::substitute(QString s) const
{
    // The order of the replacements does not matter: the angle brackets keep `<HOME>` and
    // `<OTHER>` from matching inside `<OTHERHOME>`.
    return s.replace(QLatin1String("<HOME>"), home)
            .replace(QLatin1String("<OTHER>"), otherName)
            .replace(QLatin1String("<OTHERHOME>"), otherHome);
}

void tst_VShell::splitArgs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("options");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<VShell::Errors>("error");
    const int none = VShell::NoOptions;
    const int meta = VShell::RejectMeta;
    const int home = VShell::ExpandHome;
    const QStringList no;
    const auto ok = VShell::SplitOk;
    const auto bad = VShell::SplitBadQuote;
    const auto hasMeta = VShell::SplitHasMeta;

    QTest::newRow("two spaces") << "a  b" << none << QStringList { "a", "b" } << ok;
    QTest::newRow("tab is a word character") << "a\tb" << none << QStringList { "a\tb" } << ok;
    QTest::newRow("newline is a word character")
            << " a\nb " << none << QStringList { "a\nb" } << ok;
    QTest::newRow("empty quotes") << "''" << none << QStringList { "" } << ok;
    QTest::newRow("empty text") << "" << none << no << ok;
    QTest::newRow("only spaces") << "   " << meta << no << ok;
    QTest::newRow("open single quote") << "'abc" << none << no << bad;
    QTest::newRow("trailing backslash") << "abc\\" << none << no << bad;
    QTest::newRow("open double quote") << "\"abc" << none << no << bad;
    QTest::newRow("backslash in open double quote") << "\"abc\\" << none << no << bad;
    QTest::newRow("open dollar quote") << "$'abc" << none << no << bad;
    QTest::newRow("open quote in a later word") << "a b 'c" << none << no << bad;
    QTest::newRow("quotes join a word")
            << "a'b c'\"d e\"f" << none << QStringList { "ab cd ef" } << ok;
    QTest::newRow("single quotes keep backslashes")
            << "'a\\b'" << none << QStringList { "a\\b" } << ok;
    QTest::newRow("escaped space") << "a\\ b c" << none << QStringList { "a b", "c" } << ok;
    QTest::newRow("escaped quote") << "it\\'s" << none << QStringList { "it's" } << ok;
    QTest::newRow("double-quote escapes")
            << "\"a\\\"b\\\\c\\d\"" << none << QStringList { "a\"b\\c\\d" } << ok;
    QTest::newRow("non-ASCII") << QStringLiteral("\u00e9t\u00e9 '\u4e2d \U0001F600'") << none
                               << QStringList { QStringLiteral("\u00e9t\u00e9"),
                                      QStringLiteral("\u4e2d \U0001F600") }
                               << ok;

    QTest::newRow("assignment rejected") << "FOO=bar cmd" << meta << no << hasMeta;
    QTest::newRow("lone name") << "FOO" << meta << QStringList { "FOO" } << ok;
    QTest::newRow("name then word") << "FOO bar" << meta << QStringList { "FOO", "bar" } << ok;
    QTest::newRow("assignment later is a word")
            << "cmd FOO=bar" << meta << QStringList { "cmd", "FOO=bar" } << ok;
    QTest::newRow("assignment allowed without meta")
            << "FOO=bar" << none << QStringList { "FOO=bar" } << ok;
    QTest::newRow("pipe rejected") << "a|b" << meta << no << hasMeta;
    QTest::newRow("escaped pipe") << "a\\|b" << meta << QStringList { "a|b" } << ok;
    QTest::newRow("quoted pipe") << "'a|b' \"c;d\"" << meta << QStringList { "a|b", "c;d" } << ok;
    QTest::newRow("pipe without meta") << "a|b" << none << QStringList { "a|b" } << ok;
    QTest::newRow("variable rejected") << "echo $HOME" << meta << no << hasMeta;
    QTest::newRow("variable in double quotes rejected")
            << "echo \"$HOME\"" << meta << no << hasMeta;
    QTest::newRow("backquote in double quotes rejected")
            << "echo \"`id`\"" << meta << no << hasMeta;
    QTest::newRow("escaped dollar with meta")
            << "\"\\$x\\`\"" << meta << QStringList { "$x`" } << ok;
    QTest::newRow("escaped dollar without meta")
            << "\"\\$x\"" << none << QStringList { "\\$x" } << ok;
    QTest::newRow("glob rejected") << "ls *.txt" << meta << no << hasMeta;
    QTest::newRow("comment rejected") << "ls #x" << meta << no << hasMeta;
    QTest::newRow("dollar quote allowed with meta")
            << "echo $'a\\tb'" << meta << QStringList { "echo", "a\tb" } << ok;

    QTest::newRow("\\x41") << "$'\\x41'" << none << QStringList { "A" } << ok;
    QTest::newRow("\\x410") << "$'\\x410'" << none << QStringList { "A0" } << ok;
    QTest::newRow("\\x10") << "$'\\x10'" << none << QStringList { QStringLiteral("\u0010") } << ok;
    QTest::newRow("\\x4g") << "$'\\x4g'" << none << QStringList { QStringLiteral("\u0004") + "g" }
                           << ok;
    QTest::newRow("\\x without digit") << "$'\\xg'" << none << QStringList { "\\xg" } << ok;
    QTest::newRow("\\x at end") << "$'\\x" << none << no << bad;
    QTest::newRow("octal") << "$'\\101'" << none << QStringList { "A" } << ok;
    QTest::newRow("octal, three digits at most")
            << "$'\\1011'" << none << QStringList { "A1" } << ok;
    QTest::newRow("short octal") << "$'\\7x'" << none
                                 << QStringList { QStringLiteral("\u0007") + "x" } << ok;
    QTest::newRow("unknown escape") << "$'\\q'" << none << QStringList { "\\q" } << ok;
    QTest::newRow("letter escapes")
            << "$'\\a\\b\\e\\f\\n\\r\\t'" << none << QStringList { "\a\b\x1b\f\n\r\t" } << ok;
    QTest::newRow("quote and backslash escapes")
            << "$'\\'\\\\'" << none << QStringList { "'\\" } << ok;
    QTest::newRow("control escape") << "$'\\cA\\c['" << none << QStringList { "\x01\x1b" } << ok;
    QTest::newRow("control escape at end") << "$'\\c" << none << no << bad;
    QTest::newRow("escape at end") << "$'\\" << none << no << bad;
    QTest::newRow("dollar alone") << "a$ $b" << none << QStringList { "a$", "$b" } << ok;

    QTest::newRow("tilde") << "~" << home << QStringList { "<HOME>" } << ok;
    QTest::newRow("tilde slash") << "~/x y" << home << QStringList { "<HOME>/x", "y" } << ok;
    QTest::newRow("tilde then word") << "~ y" << home << QStringList { "<HOME>", "y" } << ok;
    QTest::newRow("tilde not expanded without option")
            << "~/x" << none << QStringList { "~/x" } << ok;
    QTest::newRow("quoted tilde name") << "~'x'" << home << QStringList { "~x" } << ok;
    QTest::newRow("unknown user") << "~nosuchuser/x" << home << QStringList { "~nosuchuser/x" }
                                  << ok;
    QTest::newRow("tilde inside a word") << "a~" << home << QStringList { "a~" } << ok;
    QTest::newRow("tilde with meta") << "~a|b" << (home | meta) << no << hasMeta;
    QTest::newRow("line continuation")
            << "a\\\nb \\\n c" << none << QStringList { "ab", "c" } << ok;
    QTest::newRow("line continuation in double quotes")
            << "\"a\\\nb\"" << meta << QStringList { "ab" } << ok;
    QTest::newRow("no line continuation in single quotes")
            << "'a\\\nb'" << meta << QStringList { "a\\\nb" } << ok;
    QTest::newRow("tab with meta") << "a\tb" << meta << no << hasMeta;
    QTest::newRow("newline with meta") << "a\nb" << meta << no << hasMeta;
    QTest::newRow("quoted tab and newline with meta")
            << "'a\tb' \"c\nd\"" << meta << QStringList { "a\tb", "c\nd" } << ok;
    QTest::newRow("leading tilde with meta") << "ls ~/x" << meta << no << hasMeta;
    QTest::newRow("quoted or inner tilde with meta")
            << "ls '~'/x a~" << meta << QStringList { "ls", "~/x", "a~" } << ok;
    QTest::newRow("NUL of the text stays")
            << QString::fromUtf16(u"a b\0c d", 7) << none
            << QStringList { "a", QString::fromUtf16(u"b\0c", 3), "d" } << ok;
    QTest::newRow("NUL ends a dollar quote")
            << "$'a\\0b'c $'\\x00z' $'\\u0000y'x" << none << QStringList { "ac", "", "x" } << ok;
    QTest::newRow("tilde then assignment-like word")
            << "~ FOO=1" << (home | meta) << QStringList { "<HOME>", "FOO=1" } << ok;
    if (!otherName.isEmpty())
        QTest::newRow("named user") << "~<OTHER>/a ~<OTHER>" << home
                                    << QStringList { "<OTHERHOME>/a", "<OTHERHOME>" } << ok;
}

void tst_VShell::splitArgs()
{
    QFETCH(QString, text);
    QFETCH(int, options);
    QFETCH(QStringList, words);
    QFETCH(VShell::Errors, error);
    for (QString &w : words)
        w = substitute(w);
    // No row expects -1, so the second comparison fails if `splitArgs()` does not set the error.
    VShell::Errors got = VShell::Errors(-1);
    QCOMPARE(VShell::splitArgs(substitute(text), Options(options), &got), words);
    QCOMPARE(got, error);
}

// The words of a split may share memory: each must still be a string of its own, terminated,
// outliving the others and changed without changing them.
void tst_VShell::wordsAreIndependentStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("words and empty words")
            << "a '' bcd \"e f\" $'g\\th' ''" << QStringList { "a", "", "bcd", "e f", "g\th", "" };
    QTest::newRow("only empty words") << "'' \"\"" << QStringList { "", "" };
    QStringList many;
    for (int i = 0; i < 1500; ++i)
        many << QStringLiteral("w%1").arg(i);
    QTest::newRow("a long text") << many.join(QLatin1Char(' ')) << many;
}

void tst_VShell::wordsAreIndependentStrings()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    for (qsizetype keep = 0; keep < qMin(words.size(), qsizetype(8)); ++keep) {
        QStringList got = VShell::splitArgs(text);
        QCOMPARE(got, words);
        for (const QString &w : std::as_const(got))
            QCOMPARE(w.utf16()[w.size()], u'\0');
        QString kept = got.at(keep);
        QString changed = got.at((keep + 1) % got.size());
        changed.append(QLatin1String("xyz"));
        changed.prepend(QLatin1Char('<'));
        QCOMPARE(got, words); // the others are untouched
        got.clear();
        QCOMPARE(kept, words.at(keep));
        kept.append(QLatin1String("-more"));
        kept.prepend(QLatin1String("less-"));
        QCOMPARE(kept, QLatin1String("less-") + words.at(keep) + QLatin1String("-more"));
        QCOMPARE(changed,
                QLatin1Char('<') + words.at((keep + 1) % words.size()) + QLatin1String("xyz"));
    }
}

void tst_VShell::quoteArg_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("empty") << ""
                           << "''";
    QTest::newRow("plain") << "abc"
                           << "abc";
    QTest::newRow("harmless punctuation") << "a%b=+,-./:@^\x7f"
                                          << "a%b=+,-./:@^\x7f";
    // Single quotes cannot contain an apostrophe, so the word is closed, an escaped apostrophe is
    // added and the quotes are opened again: `'it'`, `\'`, `'s'`.
    QTest::newRow("apostrophe") << "it's"
                                << "'it'\\''s'";
    QTest::newRow("space") << "a b"
                           << "'a b'";
    QTest::newRow("tilde") << "~"
                           << "'~'";
    QTest::newRow("bang") << "a!"
                          << "'a!'";
    QTest::newRow("control") << "a\x01"
                             << "'a\x01'";
    QTest::newRow("non-ASCII only")
            << QStringLiteral("\u00e9\U0001F600") << QStringLiteral("\u00e9\U0001F600");
    // A complete surrogate pair stays unquoted, as in the row before; half a pair on its own makes
    // the word quoted.
    QTest::newRow("lone surrogate") << (QStringLiteral("a") + QChar(0xd800))
                                    << (QStringLiteral("'a") + QChar(0xd800) + QLatin1Char('\''));
    QTest::newRow("leading equals sign") << "=ls"
                                         << "'=ls'";
    QTest::newRow("inner equals sign") << "./a=b"
                                       << "./a=b";
    QTest::newRow("assignment") << "FOO=bar"
                                << "'FOO=bar'";
    QTest::newRow("append assignment") << "FOO+=bar"
                                       << "'FOO+=bar'";
    // A variable name cannot begin with a digit, so a shell does not see an assignment and no
    // quotes are needed.
    QTest::newRow("no name before =") << "1A=b"
                                      << "1A=b";
    // Only the exact word is reserved; `iff` merely begins with it and stays plain.
    QTest::newRow("reserved word") << "if"
                                   << "'if'";
    QTest::newRow("reserved word prefix") << "iff"
                                          << "iff";
}

void tst_VShell::quoteArg()
{
    QFETCH(QString, word);
    QFETCH(QString, quoted);
    QCOMPARE(VShell::quoteArg(word), quoted);
    // Whatever the quoting looks like, it must read back as exactly one word, and that includes
    // the empty one.
    QCOMPARE(VShell::splitArgs(quoted), QStringList { word });
}

void tst_VShell::joinArgs()
{
    QCOMPARE(VShell::joinArgs({ QStringLiteral("a b"), QString() }), QStringLiteral("'a b' ''"));
    QCOMPARE(VShell::joinArgs({}), QString());
    // One empty word and no words must differ in the joined text, or splitting could not restore
    // the list.
    QCOMPARE(VShell::joinArgs({ QString() }), QStringLiteral("''"));
}

void tst_VShell::tildeExpand_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tilde") << "~"
                           << "<HOME>";
    QTest::newRow("tilde slash") << "~/a/b"
                                 << "<HOME>/a/b";
    QTest::newRow("unknown user") << "~nosuchuser"
                                  << "";
    QTest::newRow("unknown user with path") << "~nosuchuser/x"
                                            << "";
    // The backslash protects the tilde and is itself removed; a backslash with no tilde after it
    // is kept, as the next row expects.
    QTest::newRow("escaped tilde") << "\\~/x"
                                   << "~/x";
    QTest::newRow("lone backslash") << "\\"
                                    << "\\";
    QTest::newRow("no tilde") << "/a/~"
                              << "/a/~";
    if (!otherName.isEmpty())
        QTest::newRow("named user") << "~<OTHER>/x"
                                    << "<OTHERHOME>/x";
}

void tst_VShell::tildeExpand()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(VShell::tildeExpand(substitute(path)), substitute(expected));
}

void tst_VShell::tildeCollapse_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("home") << "<HOME>"
                          << "~";
    QTest::newRow("below home") << "<HOME>/x"
                                << "~/x";
    QTest::newRow("plain prefix") << "<HOME>2"
                                  << "~2";
    // The home directory is shortened only at the start of the path, not where it occurs later.
    QTest::newRow("elsewhere") << "/elsewhere<HOME>"
                               << "/elsewhere<HOME>";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_VShell::tildeCollapse()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(VShell::tildeCollapse(substitute(path)), substitute(expected));
}

void tst_VShell::quotedWordsSurviveTheShell_data()
{
    QTest::addColumn<QString>("shell");
    QTest::newRow("sh") << "/bin/sh";
    // Bash is optional, so its row appears only where it is installed.
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (!bash.isEmpty())
        QTest::newRow("bash") << bash;
}

// Thousands of generated words, heavy in characters the shell treats specially.
static QStringList generatedWords(int count, quint32 seed)
{
    // A fixed seed produces the same words on every run, so a failure can be repeated.
    QRandomGenerator rng(seed);
    static const QString special =
            QStringLiteral(" \t\n\r'\"\\$`!#&()*;<>?[]{}|~=%^,:-\u00e9\u4e2d\U0001F600");
    QStringList words;
    for (int i = 0; i < count; ++i) {
        QString w;
        // Gives 0 to 11 picks, so empty words turn up as well.
        const int len = int(rng.bounded(12));
        for (int j = 0; j < len; ++j) {
            // About a quarter of the picks are any ASCII character, a quarter are letters and half
            // come from the special set.
            const quint32 kind = rng.bounded(4);
            if (kind == 0)
                w.append(QChar(char16_t(1 + rng.bounded(127)))); // any ASCII but NUL
            else if (kind == 1)
                w.append(QChar(char16_t(u'a' + rng.bounded(26))));
            else {
                // The index counts UTF-16 units, so it can land on either half of the emoji. A
                // high half takes the unit after it and a low half the one before, because half a
                // pair could not pass through UTF-8 unchanged.
                const qsizetype k = rng.bounded(int(special.size()));
                // Keep surrogate pairs whole.
                if (special.at(k).isHighSurrogate())
                    w.append(special.mid(k, 2));
                else if (special.at(k).isLowSurrogate())
                    w.append(special.mid(k - 1, 2));
                else
                    w.append(special.at(k));
            }
        }
        words.append(w);
    }
    return words;
}

void tst_VShell::quotedWordsSurviveTheShell()
{
    QFETCH(QString, shell);
    const QStringList words = generatedWords(3000, 7);
    // 3000 words in groups of 250 make twelve shell runs, which keeps each command line well below
    // the system's length limit.
    for (int start = 0; start < words.size(); start += 250) {
        const QStringList batch = words.mid(start, 250);
        const QString command = printfCommand + QLatin1Char(' ') + VShell::joinArgs(batch);
        QCOMPARE(runShell(shell, command), batch);
        // The shell and `splitArgs()` must both undo the quoting, so a fault shared by
        // `joinArgs()` and `splitArgs()` cannot hide.
        QCOMPARE(VShell::splitArgs(VShell::joinArgs(batch)), batch);
    }
}

void tst_VShell::quotedCommandWordIsNeverSyntax()
{
    // Unquoted, each of these would be an assignment, a reserved word or a subshell, and the
    // shell would not look for a command of that name.
    const char *words[] = { "FOO=bar", "X+=1", "if", "while", "{", "!", "(a)", "a;b", "~" };
    for (const char *w : words) {
        // Stays -1 if the shell does not finish, which also fails the check below.
        int code = -1;
        runShell(QStringLiteral("/bin/sh"), VShell::quoteArg(QLatin1String(w)), &code);
        // 127 is the shell's code for a command that was not found, so it proves the word was
        // looked up as a name and not acted on as syntax.
        QVERIFY2(code == 127, w);
    }
}

void tst_VShell::splitMatchesTheShell()
{
    // Lines of plain characters, quotes and escapes, read by splitArgs and by the shell.
    QRandomGenerator rng(11);
    // Contains no metacharacter, `=` or `~`, so no generated line can be refused under
    // `RejectMeta` or expanded by the shell.
    static const QString plain = QStringLiteral("abcXYZ019-_./:,@%+\u00e9");
    QStringList lines;
    for (int i = 0; i < 400; ++i) {
        QString line;
        // One to eight parts follow each other without a separator, so quotes, escapes and plain
        // characters often join into one word. Only case 0 puts a bare space between words.
        const int parts = 1 + int(rng.bounded(8));
        for (int p = 0; p < parts; ++p) {
            switch (rng.bounded(7)) {
            case 0:
                line += QLatin1Char(' ');
                break;
            case 1:
                line += plain.at(rng.bounded(int(plain.size())));
                break;
            case 2:
                // Inside single quotes the double quote and the backslash are ordinary characters.
                line += QStringLiteral("'a \"\\ b'");
                break;
            case 3:
                line += QStringLiteral("\"x \\\" \\\\ \\a '\"");
                break;
            case 4:
                // Four escapes in a row that give a space, an apostrophe, a double quote and a
                // backslash, all within one word.
                line += QStringLiteral("\\ \\'\\\"\\\\");
                break;
            case 5:
                line += QStringLiteral("$'\\t\\x41\\101\\'\\\\ \\cA'");
                break;
            default:
                // Standing alone this is an empty word, but next to another part it adds nothing.
                line += QStringLiteral("''");
                break;
            }
        }
        lines.append(line);
    }
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    // `/bin/sh` need not understand `$'...'`, which case 5 puts into the lines, so the comparison
    // is made with bash alone.
    if (bash.isEmpty())
        QSKIP("bash is needed for $'...'");
    for (const QString &line : std::as_const(lines)) {
        VShell::Errors error;
        const QStringList words = VShell::splitArgs(line, VShell::RejectMeta, &error);
        // Every part closes its own quotes, so any error means that `splitArgs()` misread a valid
        // line.
        QCOMPARE(error, VShell::SplitOk);
        // The leading word keeps printf from printing its format once for no arguments.
        QCOMPARE(QStringList { QStringLiteral("-") } + words,
                runShell(bash, printfCommand + QStringLiteral(" - ") + line));
    }
}

void tst_VShell::dollarQuoteMatchesBash_data()
{
    QTest::addColumn<QString>("escapes"); // the text between $' and '
    const char *rows[][2] = {
        { "letters", "\\a\\b\\e\\E\\f\\n\\r\\t\\v" },
        { "quotes and backslash", "\\\\ \\' \\\" \\?" },
        { "hex, two digits", "\\x41\\x10\\x7f\\x0a" },
        { "hex, one digit", "\\x4 \\x4g" },
        { "hex, third digit stays", "\\x410" },
        { "hex without digit", "\\x \\xg" },
        { "four-digit unicode", "\\u00e9\\u4e2d\\u41x\\u" },
        { "eight-digit unicode", "\\U0001F600\\U41\\U" },
        { "octal", "\\101\\7x\\1011" },
        { "control", "\\cA\\ca\\c[\\c?" },
        { "control of a backslash", "\\c\\\\x" },
        { "control at the end", "a\\c" },
        { "unknown", "\\q\\z\\8" },
    };
    // The first column names the row. The escapes are pure ASCII with doubled backslashes, so
    // `splitArgs()` and bash receive them undecoded.
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[1]);
}

// bash is the reference for $'...'. Codes of 128 and above are bytes there and NUL ends a
// string, so neither is used.
void tst_VShell::dollarQuoteMatchesBash()
{
    QFETCH(QString, escapes);
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        QSKIP("bash is not installed");
    // The same text goes to both readers, so the result depends only on how each decodes it.
    const QString text = QStringLiteral("$'") + escapes + QLatin1Char('\'');
    VShell::Errors error;
    const QStringList words = VShell::splitArgs(text, VShell::NoOptions, &error);
    // Holds for `a\c` as well: the quote that follows `\c` must still close the text and not be
    // taken as its control character.
    QCOMPARE(error, VShell::SplitOk);
    // The dollar quote keeps spaces and newlines within one word, so both sides are expected to
    // hold a single entry.
    QCOMPARE(runShell(bash, printfCommand + QLatin1Char(' ') + text), words);
}

void tst_VShell::readsAsBash_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("line continuations") << "a\\\nb \\\n c \"d\\\ne\" 'f\\\ng'";
    QTest::newRow("NUL in dollar quotes") << "$'a\\0b'c $'x\\x00y'z $'\\000' $'p\\c@q'r";
    QTest::newRow("bytes as UTF-8") << "$'\\xc3\\xa9' $'\\303\\251' $'\\xe4\\xb8\\xad'x";
    QTest::newRow("bytes that form no character") << "$'\\xff' $'\\777' $'a\\xc3b' $'\\xe4\\xb8'";
}

// What bash's printf gets: words split at NUL; bytes that are no UTF-8 read as U+FFFD.
void tst_VShell::readsAsBash()
{
    QFETCH(QString, line);
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        QSKIP("bash is not installed");
    VShell::Errors error;
    const QStringList words = VShell::splitArgs(line, VShell::NoOptions, &error);
    QCOMPARE(error, VShell::SplitOk);
    QCOMPARE(runShell(bash, printfCommand + QLatin1Char(' ') + line), words);
}

QTEST_GUILESS_MAIN(tst_VShell)
#include "tst_vshell.moc"
