// SPDX-License-Identifier: LGPL-2.1-or-later
// Generated commands: random templates from a small shell grammar, macros at random places,
// hostile values, every accepted expansion run in each shell installed. An expansion is
// refused, or runs nothing (a marker file) and prints what the same template prints with a
// plain sentinel value, the sentinel replaced by the value.
//
// TESSEL_SHELLDIFF_TEMPLATES sets the number of templates (default 2000), TESSEL_SHELLDIFF_SEED
// the seed.

#include <VMacroExpander>

#include <QtCore/qfile.h>
#include <QtCore/qprocess.h>
#include <QtCore/qrandom.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <memory>
#include <vector>

namespace {
const QString sentinel = QStringLiteral("QqVALqQ");

// The values: quoting breakers, command runners, split and glob bait, escape joiners.
const char *const hostile[] = {
    "$(touch X)",
    "`touch X`",
    "';touch X;'",
    "\";touch X;\"",
    "'\"$(touch X)\"'",
    "}; touch X; {",
    ") ; touch X ; (",
    "a[$(touch X)]",
    "x[`touch X`]=1",
    "a b",
    "gl*",
    "\tlead",
    "\x01",
    ">(",
    "<(touch X)",
    ")",
    "}",
    "${HOME}",
    "$HOME",
    "~root",
    "~",
    "'",
    "\"",
    "\\",
    "\\'",
    "a\nb",
    "-n",
    "!",
    "#x",
    "1+1",
    "$'\\x41'",
    "*",
    "{a,b}",
    "a=b",
    "if",
    "\xc3\xa9\xe4\xb8\xad",
    "",
    "0",
    "8",
    ",",
    "..",
    "=x",
    "E",
    "%v",
    // Names a builtin would read through a subscript or as an option.
    "a[0]",
    "a[1]=$(touch X)",
    "a=($(touch X))",
    "x=$(touch X)",
    "-tCtouch X",
    "r",
    // Integers, the one value an arithmetic test may take.
    "12",
    "-3",
    "+4",
};

struct Rng
{
    QRandomGenerator g;
    int pick(int n) { return int(g.bounded(n)); }
    bool chance(int percent) { return pick(100) < percent; }
};

QString word(Rng &r, int depth);

// A word holding the macro somewhere, or a plain word.
QString macroWord(Rng &r, int depth)
{
    static const char *const forms[] = {
        "%v",
        "x%vy",
        "%v.txt",
        "--f=%v",
        "a/%v",
        "'%v'",
        "'a %v b'",
        "\"%v\"",
        "\"a %v $H b\"",
        "\"$H%v\"",
        "$H%v",
        "\"${U-%v}\"",
        "\"${U:-%v}\"",
        "\"${H:+%v}\"",
        "\"${U:-x%vy}\"",
        "${U-%v}",
        "${U:=%v}",
        "\"${U:=%v}\"",
        "\"${H#%v}\"",
        "\"${U-\"%v\"}\"",
        "\"${U-'%v'}\"",
        "\"`p %v`\"",
        "\"`p \\\"%v\\\"`\"",
        "$'%v'",
        "$'\\10%v'",
        "$'\\x4%v'",
        "$'\\c%v'",
        "~%v",
        "~/%v",
        "{a,%v}",
        "{a,b$}%v",
        "*%v",
        "%v[0]",
        "$[1+%v]",
        "$((1+%v))",
        "\"$((%v))\"",
        "$((( %v )) )",
        "\\%v",
        "=%v",
    };
    if (depth < 2 && r.chance(20)) {
        // Quoted: the output of an unquoted one is split and globbed, whatever the value.
        static const char *const wrappers[] = { "\"$(p W)\"", "\"$( (p W) )\"", "\"$(p ${Y+W})\"",
            "\"$({ p W; })\"" };
        QString w = QLatin1String(wrappers[r.pick(int(std::size(wrappers)))]);
        return w.replace(QLatin1Char('W'), word(r, depth + 1));
    }
    return QLatin1String(forms[r.pick(int(std::size(forms)))]);
}

QString word(Rng &r, int depth)
{
    if (r.chance(70))
        return macroWord(r, depth);
    static const char *const plain[] = { "w", "'q s'", "\"$H\"", "1", "a.b" };
    return QLatin1String(plain[r.pick(int(std::size(plain)))]);
}

// Builtins that take names: a value is given as a name unless it holds a subscript or looks like
// an option. A value that is no valid name fails the builtin (and may end the shell), so only
// executions count for those.
const char *const naming[] = { "export %v; p k", "read %v </dev/null; p k", "unset %v; p k",
    "printf -v %v x; p k", "f() { local %v; }; f; p k", "declare %v; p k", "typeset %v; p k",
    "readonly %v; p k", "unset -v %v; p %v", "getopts ab %v; p k", "mapfile %v </dev/null; p k",
    "readarray -t %v </dev/null; p k", "read -r -a %v </dev/null; p k",
    "declare -n r=%v; p \"$r\"", "f() { local -n %v; }; f; p k",
    "f() { local \"%v\" x=1; }; f; p k", "export \"%v\"; p %v",
    "printf -v %v '%s' %v; p k", "printf -v V %v x; p \"$V\"",
    "getopts ab o %v; p \"$o\"", "export %v=1; p k", "eval \"export %v\"; p k", "nameref r=%v; p \"$r\"",
    "read -t %v x </dev/null; p k", "read -n %v x </dev/null; p k", "getopts a %v; p k",
    "sleep 0 & wait -n -p %v; p k" };

// Builtins whose outcome depends on the value: a number they may reject (and end the shell), a
// variable test -v finds set ("0"). Only executions count for those.
const char *const outcomeOnly[] = { "[ -v %v ]; p k", "test -v \"%v\" || p k",
    "f() { return %v; }; f; p k", "for i in 1; do break %v; done; p k", "ulimit -n %v; p k",
    "set -- 1 2; shift %v; p \"$@\"", "(exit %v); p k", "f() { return \"x[%v]\"; }; f; p k",
    "for i in 1; do continue %v; done; p k" };

template <size_t N> bool holdsForm(const QString &templ, const char *const (&forms)[N])
{
    for (const char *form : forms) {
        if (templ.contains(QLatin1String(form)))
            return true;
    }
    return false;
}

bool isNaming(const QString &templ)
{
    return holdsForm(templ, naming);
}


bool isName(const QString &value)
{
    if (value.isEmpty() || !(value.at(0).isLetter() || value.at(0) == u'_'))
        return false;
    for (const QChar c : value) {
        if (c.unicode() >= 128 || !(c.isLetterOrNumber() || c == u'_'))
            return false;
    }
    return true;
}

// eval and trap read their arguments twice; the action of an EXIT trap runs as the case ends.
const char *const evaluated[] = { "eval p %v", "eval \"p %v\"", "eval 'p %v'", "eval \"p \\\"%v\\\"\"",
    "eval \"p '%v'\"", "eval 'p \"%v\"'", "eval 'p \"a %v $H\"'", "eval p \"'%v'\"",
    "F=p; eval \"$F\" %v '\"$H\"'", "eval p x%vy", "eval \"p x%vy\"", "eval 'p \"${U-%v}\"'",
    "eval 'p $(p %v)'", "eval \"for i in %v; do p \\\"\\$i\\\"; done\"",
    "eval 'case %v in ZzZ) p e;; *) p o;; esac'", "eval \"V=%v; p \\\"\\$V\\\"\"",
    "eval \"eval p %v\"", "eval \"export %v\"; p k", "eval p \\\"%v\\\"", "eval p %v 2>/dev/null",
    "eval \"p \\\"\\\\\\\"%v\\\\\\\"\\\"\"", "eval 'p %v' '\"%v\"' \"'%v'\"", "eval \"sh -c 'p %v'\"",
    "trap 'p %v' EXIT; p k", "trap \"p %v\" EXIT", "trap \"p \\\"%v\\\"\" EXIT",
    "trap 'p \"%v\"' EXIT", "trap -- 'p %v' EXIT", "trap '' %v; p k", "trap %v EXIT; p k",
    "trap 'p \"$H\" %v' 0", "trap \"p '%v' \\\"\\$H\\\"\" EXIT" };

// `w` inside double quotes, with (or without) its parameters left to the first reading.
QString doubleQuotedWord(const QString &w, bool escapeDollar)
{
    QString r;
    for (const QChar c : w) {
        if (c == u'"' || c == u'\\' || c == u'`' || (escapeDollar && c == u'$'))
            r.append(QLatin1Char('\\'));
        r.append(c);
    }
    return r;
}

QString evaluatedStatement(Rng &r, int depth)
{
    switch (r.pick(6)) {
    case 0:
        return QLatin1String("eval p ") + word(r, depth) + QLatin1Char(' ') + word(r, depth);
    case 1: {
        const QString w = word(r, depth);
        if (!w.contains(QLatin1Char('\'')))
            return QLatin1String(r.chance(50) ? "eval 'p " : "trap 'p ") + w
                    + QLatin1String(r.chance(50) ? "'" : "' EXIT");
        return QLatin1String("eval p ") + w;
    }
    case 2:
        return QLatin1String(r.chance(50) ? "eval \"p " : "trap \"p ")
                + doubleQuotedWord(word(r, depth), r.chance(50)) + QLatin1String("\" EXIT");
    default:
        return QLatin1String(evaluated[r.pick(int(std::size(evaluated)))]);
    }
}

QString statement(Rng &r, int depth)
{
    switch (r.pick(depth < 2 ? 16 : 12)) {
    case 0:
    case 1:
        return QLatin1String("p ") + word(r, depth) + QLatin1Char(' ') + word(r, depth);
    case 2:
        return QLatin1String("V=") + macroWord(r, depth) + QLatin1String("; p \"$V\"");
    case 3:
        return QLatin1String("for i in ") + word(r, depth) + QLatin1Char(' ') + word(r, depth)
                + QLatin1String("; do p \"$i\"; done");
    case 4:
        return QLatin1String("case ") + word(r, depth)
                + QLatin1String(" in ZzZ) p e;; *) p o;; esac");
    case 5: {
        static const char *const docs[] = { "cat <<E\na %v $H\nE\n", "cat <<'E'\n%v b\nE\n",
            "cat <<-E\n\t%v\nE\n", "cat <<E\n$(p %v)\nE\n", "cat <<E\n${U-%v}\nE\n",
            "cat <<E\n`p %v`\nE\n" };
        return QLatin1String(docs[r.pick(int(std::size(docs)))]);
    }
    case 6:
        return QLatin1String("p ") + word(r, depth) + QLatin1String(" # c %v");
    case 7: {
        if (r.chance(50))
            return evaluatedStatement(r, depth);
        static const char *const evaluating[] = { "(( %v )) ; p k", "((( %v )) ); p k",
            "a[%v]=1; p k", "a=([%v]=1); p k", "let x=%v; p k", "[[ %v == x ]]; p k",
            "declare -i n=%v; p k", "a=(\"%v\"); p k", "for %v in a; do p k; done",
            "export %v=1; p k", "p $((( %v )) | cat)", "p <(p %v)", "p >(p %v)",
            "p \"$(p ${Y+$'%v'})\"", "p \"$(p ${Y+`p %v`})\"", "[ \"%v\" -eq 1 ]; p k",
            "test 1 -lt %v; p k", "printf '%d' %v; p k", "read %v </dev/null; p k", "unset %v; p k",
            "printf -v %v x; p k", "f() { local %v; }; f; p k", "export %v; p k",
            "time let %v; p k", "command let \"%v\"; p k", "[ %v -eq %v ]; p k",
            // Arithmetic tests: only a whole decimal integer may stand there.
            "[ %v -eq %v ]; p k", "[ 1 -ne \"%v\" ]; p k", "test %v -ge 0; p k",
            "[ x%v -eq 1 ]; p k", "test 1 -lt \"%v\" && p %v",
            // Numbers and names where no arithmetic shows.
            "[ -v %v ]; p k", "test -v \"%v\" || p k", "set -- 1 2; shift %v; p \"$@\"",
            "ulimit -n %v; p k", "f() { return %v; }; f; p k", "p k >&%v", "p k 2>&%v",
            "p k <&%v", "for i in 1; do break %v; done; p k", "(exit %v); p k",
            "f() { return \"x[%v]\"; }; f; p k", "for i in 1; do continue %v; done; p k" };
        return QLatin1String(evaluating[r.pick(int(std::size(evaluating)))]);
    }
    case 8:
        if (r.chance(50))
            return QLatin1String(naming[r.pick(int(std::size(naming)))]);
        return QLatin1String("{ ") + statement(r, depth + 1) + QLatin1String("; }");
    case 9:
        return QLatin1String("(") + statement(r, depth + 1) + QLatin1Char(')');
    case 10:
        return QLatin1String("p ") + word(r, depth) + QLatin1String(" | cat");
    case 11:
        return QLatin1String("X=") + word(r, depth) + QLatin1String(" p \"$H\" ") + word(r, depth);
    case 12:
        return QLatin1String("if true; then ") + statement(r, depth + 1) + QLatin1String("; fi");
    case 13:
        return statement(r, depth + 1) + QLatin1String(" && ") + statement(r, depth + 1);
    case 14:
        return QLatin1String("p \"$(") + statement(r, depth + 1) + QLatin1String(")\"");
    default:
        return QLatin1String("V=$(") + statement(r, depth + 1) + QLatin1String("); p \"$V\"");
    }
}

QString generate(Rng &r)
{
    QString t = statement(r, 0);
    const int more = r.pick(3);
    for (int i = 0; i < more; ++i) {
        const QString s = statement(r, 0);
        t += (t.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("; ")) + s;
    }
    return t;
}

QString expand(const QString &templ, const QString &value)
{
    return VMacroExpander::expandMacrosShellQuote(
            templ, QHash<QString, QString> { { QStringLiteral("v"), value } });
}

struct Shell
{
    const char *name;
    const char *program;
    QStringList args;
};

struct Case
{
    int templ;
    QString value;
    QString command;
    bool onlyExecutions = false; // a value no builtin takes as the name it wants
};

QString singleQuoted(const QString &s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}
} // namespace

class tst_ShellDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void generated();
};

void tst_ShellDiff::generated()
{
    const int count = qEnvironmentVariableIsSet("TESSEL_SHELLDIFF_TEMPLATES")
            ? qEnvironmentVariableIntValue("TESSEL_SHELLDIFF_TEMPLATES")
            : 2000;
    const quint32 seed = qEnvironmentVariableIsSet("TESSEL_SHELLDIFF_SEED")
            ? quint32(qEnvironmentVariableIntValue("TESSEL_SHELLDIFF_SEED"))
            : 20260103u;
    Rng rng { QRandomGenerator(seed) };

    const Shell shells[] = {
        { "dash", "dash", {} },
        { "bash", "bash", {} },
        { "bash --posix", "bash", { "--posix" } },
        { "busybox sh", "busybox", { "sh" } },
        { "zsh --emulate sh", "zsh", { "--emulate", "sh" } },
        { "mksh", "mksh", {} },
        { "yash", "yash", {} },
    };

    // Every template with its sentinel expansion and a few values; all values in long runs.
    QStringList templates;
    QStringList sentinelCommands;
    std::vector<Case> cases;
    int refusals = 0;
    int evaluatedAccepted = 0; // accepted expansions with eval or trap in the template
    int expansions = 0;
    const int allValues = int(std::size(hostile));
    const int perTemplate = count > 5000 ? allValues : 5;
    for (int t = 0; t < count; ++t) {
        const QString templ = generate(rng);
        templates.append(templ);
        sentinelCommands.append(expand(templ, sentinel));
        for (int k = 0; k < perTemplate; ++k) {
            const QString value =
                    QString::fromUtf8(hostile[perTemplate == allValues ? k : rng.pick(allValues)]);
            const QString command = expand(templ, value);
            ++expansions;
            if (command.isNull()) {
                ++refusals;
                continue;
            }
            // The sentinel is no number and names no variable that is set: what those builtins
            // do with a value cannot be compared.
            cases.push_back({ t, value, command,
                    (isNaming(templ) && !isName(value)) || holdsForm(templ, outcomeOnly) });
            if (templ.contains(QLatin1String("eval ")) || templ.contains(QLatin1String("trap ")))
                ++evaluatedAccepted;
        }
    }

    int shellRuns = 0;
    int executions = 0;
    int inexact = 0;
    int ran = 0;
    QStringList failures;
    QStringList ranFailures;
    static const char ranTouch[] = "ran touch";
    // Scripts of a few thousand commands (one shell slows down on long scripts), each run by
    // all shells at once: each command runs in a subshell through eval, which reads it as "-c"
    // would; markers delimit what it printed and whether it ran "touch".
    const QString header = QStringLiteral("p() { printf '[%s]' \"$@\"; }\nH=h\nunset U Y\n");
    QStringList scripts { header };
    int inScript = 0;
    const auto addCase = [&](const QString &tag, const QString &command) {
        if (++inScript > 2000) {
            scripts.append(header);
            inScript = 1;
        }
        scripts.last() += QLatin1String("printf '@@B ") + tag + QLatin1String("@@'\n( eval ")
                + singleQuoted(command) + QLatin1String(" ) </dev/null 2>/dev/null\n")
                + QLatin1String("printf '@@E@@'\nif [ -e X ]; then printf '@@X@@'; rm -f X; fi\n");
    };
    for (int t = 0; t < templates.size(); ++t) {
        if (!sentinelCommands.at(t).isNull())
            addCase(QLatin1Char('s') + QString::number(t), sentinelCommands.at(t));
    }
    for (size_t i = 0; i < cases.size(); ++i)
        addCase(QLatin1Char('c') + QString::number(i), cases[i].command);
    struct Run
    {
        const Shell *shell;
        QString program;
        std::unique_ptr<QTemporaryDir> dir;
        QString output;
    };
    std::vector<Run> runs;
    for (const Shell &shell : shells) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(shell.program));
        if (program.isEmpty()) {
            qInfo("%s is not installed: skipped", shell.name);
            continue;
        }
        Run run { &shell, program, std::make_unique<QTemporaryDir>(), QString() };
        QVERIFY2(run.dir->isValid(), qPrintable(run.dir->errorString()));
        runs.push_back(std::move(run));
    }
    for (const QString &script : std::as_const(scripts)) {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (Run &run : runs) {
            QFile file(run.dir->filePath(QStringLiteral("script")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(script.toUtf8());
            file.close();
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->setWorkingDirectory(run.dir->path());
            processes.back()->start(run.program, QStringList(run.shell->args) << file.fileName());
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            QVERIFY(processes[i]->waitForFinished(-1)); // the test's time limit bounds it
            runs[i].output += QString::fromUtf8(processes[i]->readAllStandardOutput());
        }
    }
    for (Run &run : runs) {
        const Shell &shell = *run.shell;
        ++ran;
        const QString &output = run.output;
        shellRuns += int(cases.size());

        // What each case printed, and whether it ran anything.
        QHash<QString, QString> printed;
        QSet<QString> executed;
        qsizetype at = 0;
        for (;;) {
            const qsizetype b = output.indexOf(QLatin1String("@@B "), at);
            if (b < 0)
                break;
            const qsizetype tagEnd = output.indexOf(QLatin1String("@@"), b + 4);
            const qsizetype e = output.indexOf(QLatin1String("@@E@@"), tagEnd + 2);
            if (tagEnd < 0 || e < 0)
                break;
            const QString tag = output.mid(b + 4, tagEnd - b - 4);
            printed.insert(tag, output.mid(tagEnd + 2, e - tagEnd - 2));
            at = e + 5;
            if (QStringView(output).mid(at).startsWith(QLatin1String("@@X@@"))) {
                executed.insert(tag);
                at += 5;
            }
        }
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case &c = cases[i];
            const QString tag = QLatin1Char('c') + QString::number(i);
            // Executions are listed first, inexact values after them, 20 of each at most.
            const auto fail = [&](const char *what) {
                const bool ran = what == ranTouch;
                QStringList &list = ran ? ranFailures : failures;
                if (list.size() < 20)
                    list.append(QStringLiteral("%1: %2\n  template: %3\n  value: %4\n  "
                                                   "command: %5\n  printed: %6")
                                            .arg(QLatin1String(shell.name), QLatin1String(what),
                                                    templates.at(c.templ), c.value, c.command,
                                                    printed.value(tag)));
            };
            if (!printed.contains(tag)) {
                fail("the script stopped before this command");
                ++inexact;
                continue;
            }
            if (executed.contains(tag)) {
                ++executions;
                fail(ranTouch);
                continue;
            }
            if (c.onlyExecutions)
                continue;
            const QString stag = QLatin1Char('s') + QString::number(c.templ);
            if (!printed.contains(stag) || printed.value(stag).isEmpty())
                continue; // the template prints nothing to compare
            const QString expected = QString(printed.value(stag)).replace(sentinel, c.value);
            if (printed.value(tag) != expected) {
                ++inexact;
                fail("printed something else than the value");
            }
        }
    }
    if (ran == 0)
        QSKIP("none of the shells is installed");
    qInfo("%d templates, %d expansions, %d refused (%.1f %%), %d accepted with eval or trap, "
          "%d shell runs, %d executions, %d inexact",
            count, expansions, refusals, 100.0 * refusals / qMax(1, expansions), evaluatedAccepted,
            shellRuns, executions, inexact);
    failures = ranFailures + failures;
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_ShellDiff)
#include "tst_shelldiff.moc"
