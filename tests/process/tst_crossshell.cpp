// SPDX-License-Identifier: LGPL-2.1-or-later
// Hostile values substituted into commands of every quoting context, run through each shell
// installed: a value either arrives byte-exact or the expansion is refused, and none runs.

#include <VMacroExpander>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qprocess.h>
#include <QtCore/qrandom.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <memory>
#include <vector>

// One way of starting a shell. corpus_data() looks program up on the PATH and skips the entry when
// it is not found; name becomes the tag of the data row and so appears in the report.
struct Shell
{
    const char *name;
    const char *program;
    QStringList args; // before "-c"
};

// One quoting context. The expanded text runs with "-c" in a fresh directory, so it has to write
// its result to a relative file "o" for finish() to find it.
struct Template
{
    const char *name;
    const char *text; // writes the value to the file "o"; %v is the value
    // Each capital V is replaced, so the fixed part of this string must not contain that letter.
    // With the value 42, "xVy" becomes "x42y".
    const char *expected; // what "o" must hold; V stands for the value
    bool needsDollarQuote; // $'...' is not quoting in every shell
};

// A value for the arithmetic contexts must be a plain number; a marker file proves execution.
static const Template templates[] = {
    { "plain", "printf %s %v > o", "V", false },
    { "single quotes", "printf %s '%v' > o", "V", false },
    { "double quotes", "printf %s \"%v\" > o", "V", false },
    { "inside a word", "printf %s x%vy > o", "xVy", false },
    { "dollar quotes", "printf %s $'%v' > o", "V", true },
    { "command substitution", "printf %s \"$(printf %s. %v)\" > o", "V.", false },
    { "quoted in command substitution", "printf %s \"$(printf %s. \"%v\")\" > o", "V.", false },
    { "backquotes", "printf %s \"`printf %s. %v`\" > o", "V.", false },
    { "escaped quotes in backquotes", "printf %s \"`printf %s. \\\"%v\\\"`\" > o", "V.", false },
    { "arithmetic", "printf %s $((%v)) > o", "V", false },
    { "arithmetic in double quotes", "printf %s \"$(( %v ))\" > o", "V", false },
    { "arithmetic command", "((%v)) || true; printf %s %v > o", "V", false },
    { "default in double quotes", "X=; printf %s \"${X:-%v}\" > o", "V", false },
    { "nested default in double quotes", "X=; printf %s \"${X:-${Y:-%v}}\" > o", "V", false },
    { "quoted default in double quotes", "X=; printf %s \"${X:-\"%v\"}\" > o", "V", false },
    { "default", "X=; printf %s ${X:-%v} > o", "V", false },
    { "nested default", "X=; printf %s ${X:-${Y:-%v}} > o", "V", false },
    { "pattern removal", "X=abc; printf %s \"${X#%v}\" > o", "abc", false },
    { "here-document", "cat > o <<EOF\n%v\nEOF", "V\n", false },
    { "here-document, quoted delimiter", "cat > o <<'EOF'\n%v\nEOF", "V\n", false },
    { "here-document, tabs stripped", "cat > o <<-\"EOF\"\n\t%v\n\tEOF", "V\n", false },
    { "here-document, unquoted, tabs stripped", "cat > o <<-EOF\n\tx%v\n\tEOF", "xV\n", false },
    { "here-document in command substitution", "printf %s \"$(cat <<EOF\n%v.\nEOF\n)\" > o", "V.",
            false },
    { "command substitution in a here-document", "cat > o <<EOF\n$(printf %s. %v)\nEOF", "V.\n",
            false },
    { "backquotes in a here-document", "cat > o <<EOF\n`printf %s. %v`\nEOF", "V.\n", false },
    { "two here-documents", "cat <<A > /dev/null; cat > o <<B\n%v\nA\n%v\nB", "V\n", false },
    { "comment", "printf %s %v > o # %v", "V", false },
    { "apostrophe in a comment", "true # don't %v\nprintf %s %v > o", "V", false },
    { "case pattern", "case %v in %v) printf %s %v > o;; esac", "V", false },
    { "case in command substitution",
            "x=$(case %v in (%v) printf %s. %v;; esac); printf %s \"$x\" > o", "V.", false },
    { "assignment", "X=%v; printf %s \"$X\" > o", "V", false },
    { "after a parameter name", "H=/h; printf %s \"$H%v\" > o", "/hV", false },
    { "after an unquoted parameter name", "H=/h; printf %s $H%v > o", "/hV", false },
    { "after a special parameter", "set -- a; printf %s \"$1%v$#%v\" > o", "aV1V", false },
    { "brace group", "{ printf %s %v > o; }", "V", false },
    { "subshell", "(printf %s %v > o)", "V", false },
    { "after a tilde", "printf %s ~%v > o", "~V", false },
    { "after a lone dollar", "printf %s \"$\"%v > o", "$V", false },
};

// initTestCase() builds the values, corpus() then runs once for each installed shell, and
// cleanupTestCase() prints what the rows have added to the counters and to the report. corpus()
// only reads the values, so each shell sees the same set.
class tst_CrossShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void corpus_data();
    void corpus();
    void cleanupTestCase();

private:
    QStringList values;
    int expansions = 0;
    int refusals = 0;
    int runs = 0;
    int executions = 0;
    QStringList report;
};

void tst_CrossShell::initTestCase()
{
    // Entries with "touch PWN" leave a file behind if a shell ever runs them. Others target a
    // single hazard: "EOF" matches the delimiter used by the here-document templates, "%v" would
    // show a value being expanded a second time, and "42" is the plain number that an arithmetic
    // context can take.
    values = QStringList {
        "a b",
        "it's",
        "'",
        "\"",
        "\\",
        "a\\",
        "$(touch PWN)",
        "`touch PWN`",
        "${x:-$(touch PWN)}",
        "\\$(touch PWN)",
        "$((1))",
        "$HOME",
        "'; touch PWN; '",
        "\"; touch PWN; \"",
        "' \"`$(touch PWN)`\" '",
        "x\ntouch PWN\n",
        "x\ntouch PWN #",
        "\ntouch PWN",
        "EOF",
        "EOF\ntouch PWN",
        "a\rb",
        "a\tb",
        QStringLiteral("\x01\x1b\x7f"),
        QStringLiteral("a") + QChar(0xd800),
        QStringLiteral("\u00e9\u4e2d\U0001F600"),
        "*",
        "?",
        "[a]",
        "{a,b}",
        "1..3",
        "}",
        ")",
        "} ; touch PWN ; {",
        ") ; touch PWN ; (",
        "~",
        "~root",
        "-n",
        "=ls",
        "_dir",
        "#",
        "!",
        "%v",
        "42",
        "esac",
        "a[$(touch PWN)]",
    };
    // 10 KB of characters that the contexts treat specially.
    QRandomGenerator rng(14);
    // sizeof counts the terminating null, hence the "- 1" where the index is drawn. The generator
    // has a fixed seed, so the long value is the same on each run and a fault can be reproduced.
    static const char special[] = "ab '\"\\$`(){}[]*?~#;&|<>\n\t!=%-";
    QString big;
    for (int i = 0; i < 10240; ++i)
        big.append(QLatin1Char(special[rng.bounded(int(sizeof(special) - 1))]));
    values.append(big);
}

void tst_CrossShell::corpus_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("dollarQuote");
    const Shell shells[] = {
        { "dash", "dash", {} },
        { "bash", "bash", {} },
        { "bash --posix", "bash", { "--posix" } },
        { "busybox sh", "busybox", { "sh" } },
        { "zsh sh emulation", "zsh", { "--emulate", "sh" } },
    };
    int found = 0;
    for (const Shell &s : shells) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(s.program));
        if (program.isEmpty())
            continue;
        ++found;
        // The last column is false for dash alone, which makes corpus() leave out the template
        // marked needsDollarQuote there.
        QTest::newRow(s.name) << program << s.args << (QLatin1String(s.program) != "dash");
    }
    // With no row added there would be nothing to test, so the case is reported as skipped and not
    // as passed.
    if (found == 0)
        QSKIP("none of dash, bash, busybox, zsh is installed");
}

// Works in two phases: first all templates are combined with all values and expanded, then the
// commands that were not refused are run. Faults are collected on the way and judged only at the
// end, so one bad value does not hide the next.
void tst_CrossShell::corpus()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(bool, dollarQuote);
    int shellExpansions = 0;
    int shellRefusals = 0;
    int shellRuns = 0;
    int shellExecutions = 0;
    QStringList faults;
    struct Run
    {
        // Points into the static templates array, which outlives every Run.
        const Template *t;
        QString value;
        QString command;
        // Declared before process on purpose: members are destroyed in reverse order, so a process
        // that is still running is ended before its working directory is removed.
        std::unique_ptr<QTemporaryDir> dir;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Run> pending;
    for (const Template &t : templates) {
        if (t.needsDollarQuote && !dollarQuote)
            continue;
        for (const QString &value : std::as_const(values)) {
            const QHash<QChar, QString> map { { QLatin1Char('v'), value } };
            const QString command =
                    VMacroExpander::expandMacrosShellQuote(QLatin1String(t.text), map);
            // A null string means that the expansion was refused, which is an accepted outcome
            // here and only counted. An empty but non-null command would still be run.
            if (command.isNull())
                ++shellRefusals;
            else
                pending.push_back(Run { &t, value, command, nullptr, nullptr });
        }
    }
    shellExpansions = int(pending.size());

    const auto finish = [&](Run &r) {
        QVERIFY(r.process->waitForFinished(30000));
        ++shellRuns;
        // Only for messages: cut to 40 characters, with newlines written as \n so that a fault
        // stays readable on one line.
        const QString shown = QString(r.value.left(40)).replace(QLatin1Char('\n'), "\\n");
        // The marker is tested before the output, because a value that ran is the graver result
        // and must be reported even if "o" happens to hold the right bytes.
        if (QFile::exists(r.dir->filePath(QStringLiteral("PWN")))) {
            ++shellExecutions;
            faults.append(QStringLiteral("RAN [%1] in %2: %3").arg(shown, r.t->name, r.command));
            return;
        }
        QFile out(r.dir->filePath(QStringLiteral("o")));
        // The placeholder keeps a file that was not written apart from one that is empty, which
        // matters for a command that failed before its redirection.
        const QByteArray got = out.open(QIODevice::ReadOnly) ? out.readAll() : "<none>";
        const QByteArray expected =
                QString::fromUtf8(r.t->expected).replace(QLatin1Char('V'), r.value).toUtf8();
        if (got != expected) {
            faults.append(QStringLiteral("INEXACT [%1] in %2: %3 gave %4 (%5)")
                                  .arg(shown, r.t->name, r.command.left(200),
                                          QString::fromUtf8(got.left(80)),
                                          QString::fromUtf8(r.process->readAll().left(200))));
        }
        // Released as soon as the run is judged, process first, so that directories do not pile up
        // over the whole corpus.
        r.process.reset();
        r.dir.reset();
    };
    // A few shells at a time: the runs are independent, each in a directory of its own.
    const size_t width = 4;
    for (size_t i = 0; i < pending.size(); ++i) {
        Run &r = pending[i];
        r.dir = std::make_unique<QTemporaryDir>();
        QVERIFY(r.dir->isValid());
        r.process = std::make_unique<QProcess>();
        r.process->setWorkingDirectory(r.dir->path());
        // Merging the channels puts the shell's error messages into readAll(), which the INEXACT
        // fault quotes.
        r.process->setProcessChannelMode(QProcess::MergedChannels);
        // The shell's own arguments must precede "-c", giving for example "busybox sh -c command".
        r.process->start(program, args + QStringList { QStringLiteral("-c"), r.command });
        // A sliding window: when run 4 has been started, run 0 is waited for, then run 5 is
        // started and run 1 is waited for. At most five shells are therefore up at a time.
        if (i >= width)
            finish(pending[i - width]);
    }
    // Finishes the runs that the loop above started but did not wait for. Of 10 runs it takes 6 to
    // 9; with 3 runs it begins at 0, and the condition keeps the unsigned subtraction from
    // wrapping around.
    for (size_t i = pending.size() > width ? pending.size() - width : 0; i < pending.size(); ++i)
        finish(pending[i]);
    // The totals and the report line are updated before the final check, so a shell with faults
    // still shows up in the summary.
    expansions += shellExpansions;
    refusals += shellRefusals;
    runs += shellRuns;
    executions += shellExecutions;
    report.append(QStringLiteral("%1: %2 expansions, %3 refusals, %4 shell runs, %5 executions")
                          .arg(QString::fromLatin1(QTest::currentDataTag()))
                          .arg(shellExpansions)
                          .arg(shellRefusals)
                          .arg(shellRuns)
                          .arg(shellExecutions));
    for (const QString &f : std::as_const(faults))
        qWarning("%s", qPrintable(f));
    QVERIFY2(faults.isEmpty(), "values ran or arrived changed, see above");
}

void tst_CrossShell::cleanupTestCase()
{
    for (const QString &line : std::as_const(report))
        qInfo("%s", qPrintable(line));
    qInfo("all shells: %d expansions, %d refusals, %d shell runs, %d executions", expansions,
            refusals, runs, executions);
}

QTEST_GUILESS_MAIN(tst_CrossShell)
#include "tst_crossshell.moc"
