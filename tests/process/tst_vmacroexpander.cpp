// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VMacroExpander>

#include <QtCore/qfile.h>
#include <QtCore/qprocess.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

using CharMap = QHash<QChar, QString>;
using WordMap = QHash<QString, QString>;

// The two values need different care: "a b" would split into two words if left unquoted, and the
// apostrophe in "it's" would end a single-quoted string.
static const CharMap charMap { { QLatin1Char('f'), QStringLiteral("a b") },
    { QLatin1Char('g'), QStringLiteral("it's") } };

// Keeps "%skip" and the three characters after it as they are.
class SkippingExpander : public VWordMacroExpander
{
protected:
    // Knows one name, "n". The return value decides whether the name is a macro at all; ret
    // carries the replacement.
    bool lookupMacro(const QString &name, QStringList &ret) override
    {
        if (name == QLatin1String("n"))
            ret << QStringLiteral("N");
        return name == QLatin1String("n");
    }
    int expandEscapedMacro(const QString &str, int pos, QStringList &ret) override
    {
        // A negative result makes the scan step over that many characters without expanding them:
        // 5 for "%skip" plus the 3 that follow.
        if (QStringView(str).mid(pos).startsWith(QLatin1String("%skip")))
            return -8;
        // Other positions go to the word expander, which finds the name and calls lookupMacro()
        // with it.
        return VWordMacroExpander::expandEscapedMacro(str, pos, ret);
    }
};

class tst_VMacroExpander : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void expandMacros_data();
    void expandMacros();
    void shellQuote_data();
    void shellQuote();
    void wordMacros_data();
    void wordMacros();
    void listValues();
    void plainCharMacros();
    void scanPosition();
    void deepNesting_data();
    void deepNesting();
    void skippingHook();
    void hostileValues_data();
    void hostileValues();
    void refusals_data();
    void refusals();
    void largeTexts_data();
    void largeTexts();
    void baseHooksAreFatal_data();
    void baseHooksAreFatal();
};

void tst_VMacroExpander::expandMacros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("between words") << "x %f y"
                                   << "x a b y";
    // Two escapes yield one, and the "f" after them is then ordinary text, so no macro is
    // expanded.
    QTest::newRow("escaped escape") << "%%f"
                                    << "%f";
    QTest::newRow("unknown") << "%z"
                             << "%z";
    QTest::newRow("escape at end") << "a%"
                                   << "a%";
    // "%g%f" gives the two values side by side. Scanning goes on behind an inserted value, not
    // inside it.
    QTest::newRow("value not rescanned") << "%g%f"
                                         << "it'sa b";
    QTest::newRow("adjacent") << "%f%f"
                              << "a ba b";
}

void tst_VMacroExpander::expandMacros()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(VMacroExpander::expandMacros(text, charMap), expected);
    // A different escape character leaves "%" alone.
    QString swapped = text;
    // The same row is run again with "#" for "%" in both text and result: "%%f" is tested as "##f"
    // and must give "#f".
    swapped.replace(QLatin1Char('%'), QLatin1Char('#'));
    QCOMPARE(VMacroExpander::expandMacros(swapped, charMap, QLatin1Char('#')),
            QString(expected).replace(QLatin1Char('%'), QLatin1Char('#')));
}

void tst_VMacroExpander::shellQuote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // null: the expansion fails
    QTest::newRow("bare") << "cat %f"
                          << "cat 'a b'";
    QTest::newRow("double quotes") << "echo \"%f\""
                                   << "echo \"a b\"";
    QTest::newRow("single quotes") << "echo '%g'"
                                   << "echo 'it'\\''s'";
    // Escapes there could continue into the value ("$'\\x4%f"), and not every shell has it.
    QTest::newRow("dollar quotes") << "echo $'%f'" << QString();
    // A shell without $'...' would read "\'" as the end of the quotes.
    QTest::newRow("apostrophe in dollar quotes") << "echo $'%g'" << QString();
    QTest::newRow("escaped apostrophe in dollar quotes") << "echo $'\\'%f'" << QString();
    QTest::newRow("escaped macro") << "\\%f"
                                   << "\\%f";
    QTest::newRow("backquotes") << "echo `ls %f`"
                                << "echo $( ls 'a b')";
    QTest::newRow("backquote escapes") << "echo `a \\$x \\\\ \\n`"
                                       << "echo $( a $x \\ \\n)";
    QTest::newRow("nested backquotes") << "`a \\`b %f\\``"
                                       << "$( a $( b 'a b'))";
    QTest::newRow("command substitution in double quotes") << "\"$(ls %g)\""
                                                           << "\"$(ls 'it'\\''s')\"";
    QTest::newRow("double quotes inside command substitution") << "\"$(ls \"%f\")\""
                                                               << "\"$(ls \"a b\")\"";
    QTest::newRow("arithmetic refuses a non-number") << "echo $((1+%f))" << QString();
    QTest::newRow("arithmetic refuses a quoted value") << "$(('%g'))" << QString();
    QTest::newRow("subshell, not arithmetic") << "echo $((ls) )"
                                              << "echo $((ls) )";
    // Shells differ on where "$((" that is not plain arithmetic ends.
    QTest::newRow("subshell after undo") << "$((ls %f) )" << QString();
    QTest::newRow("plain arithmetic, value after it") << "echo $((1+2)) %f"
                                                      << "echo $((1+2)) 'a b'";
    // Unquoted, the word of "${x:-...}" is split and globbed after the value is put in.
    QTest::newRow("parameter braces") << "${x:-%f}" << QString();
    QTest::newRow("parameter braces in double quotes") << "\"${x:-%g}\""
                                                       << "\"${x:-it\"'\"s}\"";
    QTest::newRow("pattern in parameter braces") << "\"${x#%f}\"" << QString();
    // Shells read it differently, but with no macro in or after it nothing depends on it.
    QTest::newRow("apostrophe of the command in double-quoted braces") << "\"${x:-'}\""
                                                                       << "\"${x:-'}\"";
    QTest::newRow("value after an apostrophe in double-quoted braces")
            << "\"${x:-'}\" %f" << QString();
    QTest::newRow("brace group quotes every word") << "{ echo %f; }"
                                                   << "{ echo 'a b'; }";
    // One shell expands "~'name'".
    QTest::newRow("after a tilde") << "~%f" << QString();
    QTest::newRow("dollar before a macro") << "$%f"
                                           << "$%f";
    QTest::newRow("lone dollar before a quote") << "\"$\"%f"
                                                << "\"$\"'a b'";
    QTest::newRow("dollar backslash") << "$\\'%f"
                                      << "$\\''a b'";
    QTest::newRow("apostrophe in a comment") << "true # don't %f\necho %f"
                                             << "true # don't 'a b'\necho 'a b'";
    QTest::newRow("after a parameter name") << "\"$HOME%f\" $1%f"
                                            << "\"${HOME}a b\" ${1}'a b'";
    QTest::newRow("here-document") << "cat <<E\n%g $x\nE\necho %f"
                                   << "cat <<E\nit's $x\nE\necho 'a b'";
    QTest::newRow("here-document, quoted delimiter") << "cat <<'E'\n%g $x\nE"
                                                     << "cat <<'E'\nit's $x\nE";
    QTest::newRow("here-document without delimiter line") << "cat <<E\n%f" << QString();
    QTest::newRow("value as a here-document delimiter") << "cat <<%f\nx\n" << QString();
    QTest::newRow("case patterns") << "case %f in (%f) x;; esac"
                                   << "case 'a b' in ('a b') x;; esac";
    QTest::newRow("case in command substitution") << "$(case x in a) %f;; esac)"
                                                  << "$(case x in a) 'a b';; esac)";
    QTest::newRow("escaped escape in a pattern") << "\"${x%%.c}\""
                                                 << "\"${x%.c}\"";
    QTest::newRow("escaped escape in arithmetic") << "$((7 %% 3))"
                                                  << "$((7 % 3))";
    QTest::newRow("escaped double quote in backquotes in a here-document")
            << "cat <<E\n`echo \\\"%f\\\"`\nE" << QString();
    QTest::newRow("open single quote") << "echo 'abc" << QString();
    QTest::newRow("open double quote") << "echo \"%f" << QString();
    QTest::newRow("open command substitution") << "echo $(ls" << QString();
    QTest::newRow("open backquote") << "echo `ls" << QString();
    QTest::newRow("open brace group") << "{ ls" << QString();
    QTest::newRow("unbalanced parenthesis") << "a ) b" << QString();
    QTest::newRow("unbalanced brace") << "a } b" << QString();
}

void tst_VMacroExpander::shellQuote()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString result = VMacroExpander::expandMacrosShellQuote(text, charMap);
    // A null and an empty QString compare equal, so the failure itself needs its own check before
    // the texts are compared.
    QCOMPARE(result.isNull(), expected.isNull());
    QCOMPARE(result, expected);
}

void tst_VMacroExpander::wordMacros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("escape");
    QTest::addColumn<QString>("expected");
    const QChar pct = QLatin1Char('%');
    QTest::newRow("name then dot") << "%name.txt" << pct << "N.txt";
    QTest::newRow("braced name") << "%{name}s" << pct << "Ns";
    QTest::newRow("preceding letter") << "x%name" << pct << "xN";
    QTest::newRow("whole run") << "%name2x" << pct << "%name2x";
    QTest::newRow("long name") << "%{long name}" << pct << "L";
    QTest::newRow("empty braces") << "%{}" << pct << "%{}";
    QTest::newRow("no closing brace") << "%{name x" << pct << "%{name x";
    QTest::newRow("brace in a braced name") << "%{a{name}" << pct << "%{a{name}";
    QTest::newRow("escaped escape") << "%%name" << pct << "%name";
    QTest::newRow("plain, inside a word") << "xname" << QChar() << "xname";
    QTest::newRow("plain, alone") << "name" << QChar() << "N";
    QTest::newRow("plain, after punctuation") << "-name-" << QChar() << "-N-";
}

void tst_VMacroExpander::wordMacros()
{
    QFETCH(QString, text);
    QFETCH(QChar, escape);
    QFETCH(QString, expected);
    const WordMap map { { QStringLiteral("name"), QStringLiteral("N") },
        { QStringLiteral("long name"), QStringLiteral("L") } };
    QCOMPARE(VMacroExpander::expandMacros(text, map, escape), expected);
    // As an argument: in a command word a value joined to text is quoted (it could complete a
    // reserved word or an assignment there).
    if (!expected.contains(QLatin1Char('{')) || expected.contains(QLatin1Char('}')))
        QCOMPARE(VMacroExpander::expandMacrosShellQuote(QLatin1String("ls ") + text, map, escape),
                QLatin1String("ls ") + expected);
}

void tst_VMacroExpander::listValues()
{
    // An empty list is replaced by nothing, not by an empty quoted word, so both spaces around the
    // macro remain.
    const QHash<QChar, QStringList> empty { { QLatin1Char('f'), {} } };
    QCOMPARE(VMacroExpander::expandMacrosShellQuote(QStringLiteral("x %f y"), empty),
            QStringLiteral("x  y"));
    // Outside quotes each element becomes a word of its own, quoted only if needed: 'a b' c.
    // Within double quotes the elements are joined by spaces into one word, and without shell
    // quoting they are simply joined.
    const QHash<QChar, QStringList> two { { QLatin1Char('f'),
            { QStringLiteral("a b"), QStringLiteral("c") } } };
    QCOMPARE(VMacroExpander::expandMacrosShellQuote(QStringLiteral("ls %f"), two),
            QStringLiteral("ls 'a b' c"));
    QCOMPARE(VMacroExpander::expandMacrosShellQuote(QStringLiteral("ls \"%f\""), two),
            QStringLiteral("ls \"a b c\""));
    QCOMPARE(
            VMacroExpander::expandMacros(QStringLiteral("ls %f"), two), QStringLiteral("ls a b c"));
    const QHash<QString, QStringList> words { { QStringLiteral("w"),
            { QStringLiteral("1"), QStringLiteral("2") } } };
    QCOMPARE(VMacroExpander::expandMacros(QStringLiteral("%w"), words), QStringLiteral("1 2"));
}

// Without an escape character every position is a macro, also inside names and keywords.
void tst_VMacroExpander::plainCharMacros()
{
    const auto expand = [](const char *text) {
        return VMacroExpander::expandMacrosShellQuote(QLatin1String(text), charMap, QChar());
    };
    // The "g" is a macro although the shell would read "$xg" as one name, so the name is closed
    // with braces: ${x} followed by the quoted value.
    QCOMPARE(expand("$xg"), QStringLiteral("${x}'it'\\''s'"));
    // The "f" of "fi" is replaced too, which leaves 'a b'i as the case pattern.
    QCOMPARE(expand("case x in fi) ;; esac"), QStringLiteral("case x in 'a b'i) ;; esac"));
}

void tst_VMacroExpander::deepNesting_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("outcome"); // 0 refused, 1 the value put in, 2 copied as it stands
    // Each level used to be able to undo and rescan all the levels inside it.
    QTest::newRow("nested $(( found by the fuzzer") << QString::fromUtf8(
            QByteArray::fromBase64("JCgoJCgoJCgoJCgoJDdlYzpvKDEpKCgkKCgkKCgkKCgkIGVjOiQoKCgkKCgkKCg"
                                   "oJCgpKSQoKCQoKCgkKCgkKCgoMS"
                                   "kpKSkpKCgoJCgpKSQoKCQoKCgkKCgkKCgoMSkpKSkpUiZ8KXEpKCkpJnwkKCgkK"
                                   "CgoJCgpKSRoKCQoKCgkKCQoKDIp"
                                   "KSkpKSkmfCmnp6enp6enp6enp6enp6enp6enp3EpKCgkKCgkKCgkIGVjOiQoKCg"
                                   "kKCgkKCgoJCgpKSQoKCQoKCgkKC"
                                   "gkKCgoMSkpKSkpKCgoJCgpKSQoKCQoKCgkKCgkKCgoMSkpKSkpUiZ8KXEpKCkpJ"
                                   "nwkKCgkKCgoJCgpKSRoKCQoKCgk"
                                   "KCQoKDIpKSkpKSkmfCmnp6enp6enp6enp6enp6enp6enp3EpKCkpJnwpeSkoMSl"
                                   "4KXkpICVub3wpKXkpKDEpUiZ8KX"
                                   "EpKCkpJnwkKCgkKCgoJCgpKSRoKCQoKG8oMSl4KXkpeikkIAgpeSkoMSl4KCQoJ"
                                   "CgoMikpKSkpKSZ8Kaenp6enp6en"
                                   "p6enp6enp6enp6encSkoKSkmfCl5KSgxKXgpeSkgJW4peSl6b3wpKXgpeSkpeSk"
                                   "oMSl4KXkpIHopJCgpKSZ8KXkpKD"
                                   "EpeCl5KSAlbm98KSl5KSgxKVImfClxKSgpKSZ8JCgoJCgoKCQoKSkkaCgkKChvK"
                                   "DEpeCl5KXopJCAIKXkpKDEpeCgk"
                                   "KCQoKDIpKSkpKSkmfCmnp6enp6enp6enp6enp6enp6enp3EpKCkpJnwpeSkoMSl"
                                   "4KXkpICVuKXkpem98KSl4KXkpKX"
                                   "kpKDEpeCl5KSB6KSQgKCl5KSgxKXgpeSl6JSlub3wp"))
                                                    << 2;
    const auto nest = [](const char *open, const char *close, int depth) {
        QString s;
        for (int i = 0; i < depth; ++i)
            s += QLatin1String(open);
        s += QLatin1String(" %f ");
        for (int i = 0; i < depth; ++i)
            s += QLatin1String(close);
        return s;
    };
    QTest::newRow("$(( read as subshells") << nest("$((", ") )", 2000) << 0;
    QTest::newRow("$(( then (( unclosed") << nest("$((", "", 2000) << 0;
    QTest::newRow("$((( is arithmetic") << nest("$(((", ") ))", 2000) << 0;
    QTest::newRow("subshells in command substitutions") << nest("$( (", ") )", 2000) << 1;
    QTest::newRow("command substitutions") << nest("$(", ")", 2000) << 1;
    QTest::newRow("double quotes in command substitutions") << nest("\"$(", ")\"", 2000) << 1;
}

// Deep nesting of the ambiguous "$((" is decided once per level.
void tst_VMacroExpander::deepNesting()
{
    QFETCH(QString, command);
    QFETCH(int, outcome);
    const QString result = VMacroExpander::expandMacrosShellQuote(command, charMap);
    QCOMPARE(!result.isNull(), outcome != 0);
    if (outcome == 1)
        QVERIFY(result.contains(QLatin1String(" 'a b' ")));
    if (outcome == 2)
        QCOMPARE(result, command);
}

void tst_VMacroExpander::scanPosition()
{
    SkippingExpander e;
    QString text = QStringLiteral("echo %n ) %n");
    int pos = 0;
    QVERIFY(e.expandMacrosShellQuote(text, pos)); // stops at ")" with nothing open
    // The call succeeds, but only the part before the parenthesis has been expanded. This lets a
    // caller work on a command embedded in a larger text.
    QCOMPARE(text, QStringLiteral("echo N ) %n"));
    // Index of the ")" in the changed text: "echo N " is 7 characters long. The position therefore
    // refers to the text after expansion, not before.
    QCOMPARE(pos, 7);
    QString open = QStringLiteral("echo \"%n");
    pos = 0;
    QVERIFY(!e.expandMacrosShellQuote(open, pos));
    // The text is changed in place even when the call fails, so a caller must not go on using it
    // as the original.
    QCOMPARE(open, QStringLiteral("echo \"N"));
    QCOMPARE(pos, int(open.size()));
    QString backquote = QStringLiteral("a `b");
    pos = 0;
    QVERIFY(!e.expandMacrosShellQuote(backquote, pos));
    QCOMPARE(pos, int(backquote.size()));
}

void tst_VMacroExpander::skippingHook()
{
    SkippingExpander e;
    // "%skip%n " is stepped over as 8 characters, which covers the first "%n" and the space.
    // Scanning resumes at the second "%n", the only one that is replaced.
    QString text = QStringLiteral("%skip%n %n");
    e.expandMacros(text);
    QCOMPARE(text, QStringLiteral("%skip%n N"));
    // The new escape character applies to later calls on the same object: "#n" is now the macro
    // and "%n" is plain text.
    e.setEscapeChar(QLatin1Char('#'));
    QCOMPARE(e.escapeChar(), QLatin1Char('#'));
    text = QStringLiteral("#n %n");
    e.expandMacros(text);
    QCOMPARE(text, QStringLiteral("N %n"));
}

// Every value is paired with /bin/sh, and with bash as well where it is installed. Rows are tagged
// with the shell and the index of the value, for example "bash 9".
void tst_VMacroExpander::hostileValues_data()
{
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QString>("value");
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    const QStringList shells =
            bash.isEmpty() ? QStringList { "/bin/sh" } : QStringList { "/bin/sh", bash };
    const QStringList values {
        "a b",
        "it's",
        "'",
        "\"",
        "\\",
        "\\'",
        "$HOME",
        "${HOME}",
        "$((1))",
        "$(touch M)",
        "`touch M`",
        "\\$(touch M)",
        "'; touch M; '",
        "\"; touch M; \"",
        "' \"`$(touch M)`\" '",
        "}",
        ")",
        "$'\\x41'",
        "root",
        "b,c",
        "1..3",
        "*",
        "%",
        "%f",
        "\n",
        "a\nb\n",
        "x[$(touch M)]",
        "-n",
        "FOO=bar",
        "if",
        "!",
        "~",
        "$",
        "#",
        "\u00e9\u4e2d",
        "a\tb",
        "\x01",
        "} ; touch M ; {",
    };
    for (const QString &shell : shells) {
        for (int i = 0; i < values.size(); ++i)
            QTest::addRow("%s %d", shell == QLatin1String("/bin/sh") ? "sh" : "bash", i)
                    << shell << values[i];
    }
}

// Each value must come out of the shell exactly, and touch nothing, in every context.
void tst_VMacroExpander::hostileValues()
{
    QFETCH(QString, shell);
    QFETCH(QString, value);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString marker = dir.filePath(QStringLiteral("M"));
    value.replace(QLatin1String("touch M"), QLatin1String("touch ") + marker);
    const bool bash = !shell.endsWith(QLatin1String("/sh"));

    struct Case
    {
        const char *templ;
        const char *expected; // V stands for the value; null: only nothing may run
        bool bashOnly;
        bool mayRefuse = false; // contexts that take only some values
    };
    const Case cases[] = {
        { "printf '[%s]' %f", "[V]", false },
        { "printf '[%s]' '%f'", "[V]", false },
        { "printf '[%s]' \"%f\"", "[V]", false },
        { "printf '[%s]' x%fy", "[xVy]", false },
        { "printf '[%s]' $'%f'", "[V]", true, true },
        { "printf '[%s]' \"$(printf '%s.' %f)\"", "[V.]", false },
        { "printf '[%s]' \"$(printf '%s.' \"%f\")\"", "[V.]", false },
        { "printf '[%s]' \"$(printf '%s.' '%f')\"", "[V.]", false },
        { "printf '[%s]' \"`printf '%s.' %f`\"", "[V.]", false },
        { "printf '[%s]' \"`printf '%s.' \\\"%f\\\"`\"", "[V.]", false },
        { "{ printf '[%s]' %f; }", "[V]", false },
        { "(printf '[%s]' %f)", "[V]", false },
        { "printf '[%s]' ~%f", "[~V]", false, true },
        { "printf '[%s]' {a,%f}", "[a][V]", true, true },
        { "printf '[%s]' \"$\"%f", "[$V]", false },
        { "printf '[%s]' $\\'%f", "[$'V]", false },
        { "%f", nullptr, false },
        // Read twice: quoted for the command eval or trap runs, then for the word it is in.
        { "eval printf \"'[%s]'\" %f", "[V]", false },
        { "eval \"printf '[%s]' %f\"", "[V]", false },
        { "eval 'printf \"[%s]\" %f'", "[V]", false },
        { "eval \"printf '[%s]' \\\"%f\\\"\"", "[V]", false },
        { "eval \"printf '[%s]' '%f'\"", "[V]", false },
        { "eval 'printf \"[%s]\" \"a %f\"'", "[a V]", false },
        { "f=printf; eval \"$f\" \"'[%s]'\" x%fy", "[xVy]", false },
        { "trap 'printf \"[%s]\" %f' EXIT", "[V]", false },
        { "trap \"printf '[%s]' %f\" EXIT", "[V]", false },
        { "trap -- 'printf \"[%s]\" \"%f\"' EXIT", "[V]", false },
        { "echo $((1+%f))", nullptr, false, true },
        { "echo \"$((1+%f))\"", nullptr, false, true },
        { "printf '[%s]' \"${UNSET_X:-%f}\"", nullptr, false, true },
        { "printf '[%s]' ${UNSET_X:-%f}", nullptr, false, true },
        { "printf '[%s]' \"${UNSET_X:-%f}\" '%f'", nullptr, false, true },
    };
    const QHash<QChar, QString> map { { QLatin1Char('f'), value } };
    for (const Case &c : cases) {
        if (c.bashOnly && !bash)
            continue;
        const QString command = VMacroExpander::expandMacrosShellQuote(QLatin1String(c.templ), map);
        if (command.isNull() && c.mayRefuse)
            continue;
        QVERIFY2(!command.isNull(), c.templ);
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(shell, { QStringLiteral("-c"), command });
        QVERIFY(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(!QFile::exists(marker), qPrintable(command));
        if (c.expected) {
            const QString expected = QString::fromUtf8(c.expected).replace(QLatin1Char('V'), value);
            QVERIFY2(out == expected, qPrintable(command + QLatin1String(" gave ") + out));
        }
    }
}

// One macro %v with the row's value, to ask where a refusal was.
class OneMacro : public VWordMacroExpander
{
public:
    explicit OneMacro(const QString &value) : value(value) { }

protected:
    bool lookupMacro(const QString &name, QStringList &ret) override
    {
        if (name != QLatin1String("v"))
            return false;
        ret.append(value);
        return true;
    }

private:
    const QString value;
};

void tst_VMacroExpander::refusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("at"); // -1: accepted
    QTest::addColumn<QString>("reason"); // accepted: the result
    const QString run = QStringLiteral("$(touch X)");
    // Each let a value run code or change in some shell; the scanner read them otherwise.
    QTest::newRow("(((") << "((( %v )) )" << run << 4 << "arithmetic";
    QTest::newRow("$((( in double quotes")
            << "p \"$((( %v )) && p t)\"" << run << 8 << "arithmetic";
    QTest::newRow("$((( piped") << "$((( %v )) | cat)"
                                << "';touch X;'" << 5 << "arithmetic";
    QTest::newRow("$'...' in ${Y+...}") << "p \"$(p ${Y+$'%v'})\"" << run << 13 << "$'";
    QTest::newRow("backquotes in ${Y+...}")
            << "p \"$(p ${Y+`p %v`})\"" << run << -1 << "p \"$(p ${Y+$( p '$(touch X)')})\"";
    QTest::newRow("$[") << "p $[1+%v]" << run << 6 << "arithmetic";
    QTest::newRow("subscript") << "a[%v]=1" << run << 2 << "subscript";
    QTest::newRow("compound assignment") << "a=([%v]=1)" << run << 4 << "compound";
    QTest::newRow("compound assignment, quoted")
            << "a=(\"%v\")" << QStringLiteral("\x01") << 4 << "compound";
    QTest::newRow(":= unquoted") << "p ${V:=%v}"
                                 << "a b" << 7 << "${...}";
    QTest::newRow("<<- and a leading tab") << "cat <<-E\n%v\nE"
                                           << "\tx" << 9 << "tab";
    QTest::newRow("<<- and a tab later") << "cat <<-E\nx%v\nE"
                                         << "\tx" << -1 << "cat <<-E\nx\tx\nE";
    QTest::newRow("octal escape") << "p $'\\10%v'"
                                  << "1" << 7 << "$'";
    QTest::newRow("hex escape") << "p $'\\x4%v'"
                                << "1" << 7 << "$'";
    QTest::newRow("control escape") << "p $'\\c%v'"
                                    << "a" << 6 << "$'";
    QTest::newRow("unicode escape") << "p $'\\u00e%v'"
                                    << "9" << 9 << "$'";
    QTest::newRow("brace expansion") << "p {a,b$}%v"
                                     << "x" << 8 << "brace";
    QTest::newRow("glob beside") << "p *%v"
                                 << "x" << 3 << "glob";
    QTest::newRow("process substitution in ${E-...}") << "(p \"${E-%v}\")"
                                                      << ">(" << 8 << "<(";
    QTest::newRow("tilde in ${E-...}") << "p \"${E-%v}\""
                                       << "~root" << 7 << "~";
    QTest::newRow("let") << "let x=%v"
                         << "1" << 6 << "evaluates";
    QTest::newRow("declare -i") << "declare -i n=%v"
                                << "1" << 13 << "after an option";
    QTest::newRow("declare -i, a name") << "declare -i %v"
                                        << "n" << 11 << "-i or -n";
    QTest::newRow("declare -n") << "declare -n r=%v"
                                << "x" << 13 << "after an option";
    QTest::newRow("local -n, a name") << "local -n %v"
                                      << "r" << 9 << "-i or -n";
    QTest::newRow("nameref") << "nameref r=%v"
                             << "x" << 10 << "evaluates";
    QTest::newRow("integer") << "integer %v"
                             << "n" << 8 << "evaluates";
    QTest::newRow("[[") << "[[ %v -eq 1 ]]"
                        << "1" << 3 << "[[";
    QTest::newRow("loop variable") << "for %v in a; do :; done"
                                   << "i" << 4 << "loop";
    // Builtins that read an argument as a number or a variable name evaluate subscripts in it.
    QTest::newRow("test -eq, value first") << "[ \"%v\" -eq 1 ]" << run << 3 << "arithmetic test";
    QTest::newRow("test -lt, value after") << "test 1 -lt %v" << run << 11 << "arithmetic test";
    QTest::newRow("test -f") << "[ -f %v ]" << run << -1 << "[ -f '$(touch X)' ]";
    // An integer is the one value an arithmetic test cannot evaluate into anything else.
    QTest::newRow("test -eq, an integer") << "[ \"%v\" -eq 1 ]"
                                          << "-12" << -1 << "[ \"-12\" -eq 1 ]";
    QTest::newRow("test -lt, an integer after") << "test 1 -lt %v"
                                                << "+7" << -1 << "test 1 -lt +7";
    QTest::newRow("test -eq, an integer joined to a name")
            << "[ x%v -eq 1 ]" << QStringLiteral("1") << 3 << "arithmetic test";
    QTest::newRow("test -eq, an integer joined after -eq")
            << "[ 1 -eq x%v ]" << QStringLiteral("1") << 9 << "arithmetic test";
    QTest::newRow("test -eq, a float") << "[ %v -eq 1 ]"
                                       << "1.5" << 2 << "arithmetic test";
    // Words one shell evaluates as a number or reads as a name though no arithmetic shows.
    QTest::newRow("test -v") << "[ -v %v ]" << QStringLiteral("a[$(touch X)]") << 5 << "test -v";
    QTest::newRow("test -v, a name") << "[ -v %v ]"
                                     << "a" << -1 << "[ -v a ]";
    // Arithmetic that reads variables alone (the command's own, trusted) may stand there.
    QTest::newRow("shift, a subscript") << "shift %v" << QStringLiteral("a[$(touch X)]") << 6
                                        << "evaluated as arithmetic";
    QTest::newRow("shift, an integer") << "shift %v"
                                       << "2" << -1 << "shift 2";
    QTest::newRow("exit, a path") << "exit %v"
                                  << "/tmp/a b.txt" << -1 << "exit '/tmp/a b.txt'";
    QTest::newRow("return, an assignment") << "f() { return \"%v\"; }"
                                           << "x=1" << 14 << "evaluated as arithmetic";
    QTest::newRow("break, an increment") << "break %v"
                                         << "x++" << 6 << "evaluated as arithmetic";
    QTest::newRow("continue, a subscript made with the command's text")
            << "continue \"a[%v]\"" << QStringLiteral("1") << 12 << "evaluated as arithmetic";
    QTest::newRow("ulimit, of a command substitution") << "ulimit -n $(p %v)"
                                                       << "1" << 14 << "evaluated as arithmetic";
    QTest::newRow("descriptor after >&") << "p >&%v" << run << 4 << ">&";
    QTest::newRow("descriptor after <&, a number") << "p <&%v"
                                                   << "3" << -1 << "p <&3";
    QTest::newRow("descriptor after >&, joined") << "p >&x%v"
                                                 << "1" << 5 << ">&";
    QTest::newRow("descriptor after 2>&, closed") << "p 2>& %v"
                                                  << "-" << -1 << "p 2>& -";
    QTest::newRow("after a descriptor") << "p >&2 %v"
                                        << "a b" << -1 << "p >&2 'a b'";
    QTest::newRow("printf %d") << "printf '%d\\n' %v" << run << 14 << "numeric";
    QTest::newRow("printf -v") << "printf -v %v x" << QStringLiteral("a[$(touch X)]") << 10
                               << "printf -v";
    QTest::newRow("printf -v, a name") << "printf -v %v x"
                                       << "a b" << -1 << "printf -v 'a b' x";
    QTest::newRow("printf -v, a subscript")
            << "printf -v %v x" << QStringLiteral("a[0]") << 10 << "printf -v";
    QTest::newRow("printf -v, the format") << "printf -v V %v"
                                           << "%s" << -1 << "printf -v V %s";
    QTest::newRow("printf -v, numeric") << "printf -v V '%d' %v"
                                        << "1" << 17 << "numeric";
    QTest::newRow("printf %s") << "printf '%s\\n' \"%v\"" << run << -1
                               << "printf '%s\\n' \"\\$(touch X)\"";
    // Names: refused by what the value holds, a subscript or an option.
    QTest::newRow("read") << "read %v"
                          << "a b" << -1 << "read 'a b'";
    QTest::newRow("read, a subscript") << "read %v" << QStringLiteral("a[$(touch X)]") << 5
                                       << "name given to read";
    QTest::newRow("read -r -a") << "read -r -a %v"
                                << "a" << -1 << "read -r -a a";
    QTest::newRow("read -t") << "read -t %v x"
                             << "1" << 8 << "after an option";
    QTest::newRow("unset") << "unset \"%v\""
                           << "a" << -1 << "unset \"a\"";
    QTest::newRow("unset, a subscript in quotes")
            << "unset \"%v\"" << QStringLiteral("a[0]") << 7 << "name given to read";
    QTest::newRow("unset -f") << "unset -f %v"
                              << "f" << -1 << "unset -f f";
    QTest::newRow("mapfile, an option as the value")
            << "mapfile %v" << QStringLiteral("-tCtouch X") << 8 << "leading option";
    QTest::newRow("mapfile -C") << "mapfile -C %v a"
                                << "x" << 11 << "after an option";
    QTest::newRow("wait -p") << "wait -n -p %v"
                             << "a" << 11 << "after an option";
    QTest::newRow("wait, a job") << "wait %v"
                                 << "12" << -1 << "wait 12";
    QTest::newRow("getopts") << "getopts ab %v"
                             << "o" << -1 << "getopts ab o";
    QTest::newRow("declare") << "declare %v"
                             << "a=b c" << -1 << "declare 'a=b c'";
    QTest::newRow("typeset, an option as the value")
            << "typeset %v" << QStringLiteral("-i") << 8 << "leading option";
    QTest::newRow("local -r") << "local -r %v"
                              << "a" << -1 << "local -r a";
    // eval and trap: the value quoted for the second reading, then for the first.
    QTest::newRow("eval, in double quotes") << "eval \"p %v\""
                                            << "a b" << -1 << "eval \"p 'a b'\"";
    QTest::newRow("eval, unquoted") << "eval \"$cmp\" %v '\"$tmp\"'" << "/tmp/a b.txt" << -1
                                    << "eval \"$cmp\" ''\\''/tmp/a b.txt'\\''' '\"$tmp\"'";
    QTest::newRow("eval, in single quotes")
            << "eval 'p %v'"
            << "it's" << -1 << "eval 'p '\\''it'\\''\\'\\'''\\''s'\\'''";
    QTest::newRow("eval, double quotes in double quotes")
            << "eval \"p \\\"%v\\\"\"" << run << -1 << "eval \"p \\\"\\\\\\$(touch X)\\\"\"";
    QTest::newRow("eval, a redirection after") << "eval p %v 2>/dev/null"
                                               << "a" << -1 << "eval p a 2>/dev/null";
    QTest::newRow("eval, after the redirection") << "eval p >/dev/null %v"
                                                 << "a" << 18 << "evaluates";
    QTest::newRow("eval in eval") << "eval \"eval %v\""
                                  << "a" << 11 << "evaluates";
    QTest::newRow("sh -c in eval") << "eval \"sh -c %v\""
                                   << "a" << 12 << "evaluates";
    QTest::newRow("eval, command substitution inside")
            << "eval 'p $(p %v)'" << QStringLiteral("a") << 12 << "command substitution";
    QTest::newRow("eval, backquotes inside") << "eval 'p `p %v`'"
                                             << "a" << 11 << "cannot read";
    QTest::newRow("eval, arithmetic inside") << "eval 'p $((%v))'"
                                             << "1" << 11 << "arithmetic";
    QTest::newRow("eval, a subscript inside") << "eval 'a[%v]=1'"
                                              << "1" << 8 << "subscript";
    QTest::newRow("eval, a glob in the first reading") << "eval p *%v"
                                                       << "a" << 8 << "evaluates";
    QTest::newRow("eval, after $NAME") << "eval p $H%v"
                                       << "a" << 9 << "evaluates";
    QTest::newRow("eval, a parameter rewritten inside") << "eval 'p $H'%v"
                                                        << "a" << 11 << "quoting would change";
    QTest::newRow("trap, in single quotes") << "trap 'rm %v' EXIT"
                                            << "/tmp/a b.txt" << -1
                                            << "trap 'rm '\\''/tmp/a b.txt'\\''' EXIT";
    QTest::newRow("trap, the whole action") << "trap %v HUP"
                                            << "a b" << -1 << "trap ''\\''a b'\\''' HUP";
    QTest::newRow("trap, a signal name") << "trap '' %v"
                                         << "a b" << -1 << "trap '' 'a b'";
    QTest::newRow("trap, an action read as a signal") << "trap %v INT"
                                                      << "2" << 5 << "signal";
    QTest::newRow("trap, an action read as an option") << "trap %v INT"
                                                       << "-" << 5 << "signal";
    QTest::newRow("trap, a signal name after an action with a parameter")
            << "trap \"rm -f $tmp\" %v" << QStringLiteral("INT") << -1 << "trap \"rm -f $tmp\" INT";
    // What a command substitution prints becomes part of the argument around it.
    QTest::newRow("eval of a command substitution") << "eval \"$(p %v)\"" << run << 10 << "evaluates";
    QTest::newRow("eval of backquotes") << "eval `p %v`" << run << 8 << "evaluates";
    QTest::newRow("let of a command substitution") << "let x=$(p %v)"
                                                   << "1" << 10 << "evaluates";
    QTest::newRow("read of backquotes, in double quotes") << "read \"`p %v`\""
                                                          << "a" << 9 << "name given to read";
    QTest::newRow("-eq of a command substitution")
            << "[ \"$(p %v)\" -eq 1 ]" << QStringLiteral("1") << 7 << "arithmetic test";
    QTest::newRow("local NAME=$(...)") << "local x=$(p %v)"
                                       << "a b" << -1 << "local x=$(p 'a b')";
    QTest::newRow("export of a command substitution in ${...}")
            << "export \"${U-$(p %v)}\"" << QStringLiteral("a") << 16 << "name given to export";
    QTest::newRow("eval, a private-use character in quotes")
            << QStringLiteral("eval 'p \uE000' %v") << QStringLiteral("a") << 11 << "private-use";
    QTest::newRow("trap -p") << "trap -p %v"
                             << "INT" << 8 << "evaluates";
    QTest::newRow("time let") << "time let x=%v"
                              << "1" << 11 << "evaluates";
    QTest::newRow("let, quoted") << "let \"x=%v\""
                                 << "1" << 7 << "evaluates";
    QTest::newRow("export, quoted name") << "export \"%v\""
                                         << "V" << -1 << "export \"V\"";
    QTest::newRow("export, a subscript")
            << "export %v" << QStringLiteral("a[$(touch X)]=1") << 7 << "export";
    QTest::newRow("export NAME=\"value\"") << "export V=\"%v\""
                                           << "a b" << -1 << "export V=\"a b\"";
    QTest::newRow("after arithmetic it cannot read") << "p $(( (1) )) %v"
                                                     << "x" << 13 << "arithmetic";
    QTest::newRow("value after an unreadable construct") << "p <(true) %v"
                                                         << "x" << 10 << "process";
    // Lines without a macro are copied, whatever the scanner makes of them.
    QTest::newRow("no macro, apostrophe in ${...}") << "IFS=\"${PATH_SEPARATOR=':'}\""
                                                    << "x" << -1 << "IFS=\"${PATH_SEPARATOR=':'}\"";
    QTest::newRow("no macro, process substitution") << "diff <(a) >(b)"
                                                    << "x" << -1 << "diff <(a) >(b)";
    QTest::newRow("no macro, ambiguous arithmetic") << "$((( 1 )) )"
                                                    << "x" << -1 << "$((( 1 )) )";
    QTest::newRow("escaped escape after arithmetic") << "p $(( (7) %% 3 ))"
                                                     << "x" << -1 << "p $(( (7) % 3 ))";
    QTest::newRow("assignment, a list of words kept one") << "V=%v cmd"
                                                          << "a b" << -1 << "V='a b' cmd";
    QTest::newRow("export NAME=value") << "export V=%v"
                                       << "a b" << -1 << "export V='a b'";
    QTest::newRow("export NAME") << "export %v"
                                 << "/tmp/a b.txt" << -1 << "export '/tmp/a b.txt'";
    QTest::newRow("joined in a command word") << "%v.sh"
                                              << "if" << -1 << "'if'.sh";
    QTest::newRow("option with a value") << "cmd --file=%v"
                                         << "a b" << -1 << "cmd --file='a b'";
    QTest::newRow("function name") << "%v() { :; }"
                                   << "f" << 0 << "function";
    QTest::newRow("function body") << "f() { p %v; }"
                                   << "a b" << -1 << "f() { p 'a b'; }";
    QTest::newRow("function body, name with _") << "f_x() { p %v; }"
                                                << "a b" << -1 << "f_x() { p 'a b'; }";
    QTest::newRow("value as the delimiter line") << "cat <<E\n%v\nE"
                                                 << "E" << 8 << "end";
    QTest::newRow("newline in a here-document") << "cat <<E\n%v\nE"
                                                << "a\nE" << 8 << "newline";
}

// Refused where the allow-list has no rule, with the macro's position and a reason.
void tst_VMacroExpander::refusals()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(int, at);
    QFETCH(QString, reason);
    OneMacro e(value);
    QString result = text;
    const bool ok = e.expandMacrosShellQuote(result);
    QCOMPARE(ok, at < 0);
    QCOMPARE(e.refusedAt(), at);
    if (at < 0) {
        QCOMPARE(result, reason);
        QVERIFY(e.refusalReason().isEmpty());
    } else {
        QCOMPARE(e.refusedLength(), 2);
        QVERIFY2(e.refusalReason().contains(reason), qPrintable(e.refusalReason()));
    }
}

void tst_VMacroExpander::largeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const int n = 1 << 19; // a MiB of UTF-16
    QTest::newRow("%{ without }") << QString(QStringLiteral("%{")).repeated(n)
                                  << QString(QStringLiteral("%{")).repeated(n);
    QTest::newRow("%{ then a } at the end")
            << QString(QStringLiteral("%{")).repeated(n) + QLatin1String("x}")
            << QString(QStringLiteral("%{")).repeated(n - 1) + QLatin1String("X");
    QTest::newRow("%%") << QString(QStringLiteral("%%")).repeated(n)
                        << QString(QStringLiteral("%")).repeated(n);
    QTest::newRow("%x") << QString(QStringLiteral("%x")).repeated(n)
                        << QString(QStringLiteral("X")).repeated(n);
}

// Long texts of macros come out right (their time is the benchmark's length rows).
void tst_VMacroExpander::largeTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const WordMap words { { QStringLiteral("x"), QStringLiteral("X") },
        { QStringLiteral("{x"), QStringLiteral("no") } };
    QCOMPARE(VMacroExpander::expandMacros(text, words), expected);
    const CharMap chars { { QLatin1Char('x'), QStringLiteral("X") } };
    if (!text.contains(QLatin1Char('{')))
        QCOMPARE(VMacroExpander::expandMacros(text, chars), expected);
}

void tst_VMacroExpander::baseHooksAreFatal_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("escaped") << "escaped"
                             << QByteArray("VMacroExpanderBase::expandEscapedMacro called!");
    QTest::newRow("plain") << "plain" << QByteArray("VMacroExpanderBase::expandPlainMacro called!");
}

// The crash has to happen in a separate process, or it would end the test program too. FATALHOOK
// must be defined by the build as a string literal naming the helper.
void tst_VMacroExpander::baseHooksAreFatal()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, message);
    QProcess p;
    p.start(QStringLiteral(FATALHOOK), { mode });
    QVERIFY(p.waitForFinished(30000));
    // The helper returns 0 if its hook comes back, so a normal exit means that the call was not
    // fatal. The message then shows which of the two hooks was reached.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QVERIFY2(p.readAllStandardError().contains(message), message);
}

QTEST_GUILESS_MAIN(tst_VMacroExpander)
#include "tst_vmacroexpander.moc"
