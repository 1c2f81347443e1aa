// SPDX-License-Identifier: LGPL-2.1-or-later
// splitArgs over generated command lines with quotes and escapes, against Python's shlex.split on
// the same lines when python3 is installed.

#include <VMacroExpander>
#include <VShell>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qprocess.h>
#include <QtCore/qrandom.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>

#include <cstdio>

// Lines both splitters read alike: no tabs or newlines, no $'...', no "\$" in double quotes.
static QStringList generateLines(int count)
{
    // The fixed seed makes the lines, and so the word count, the same on every run.
    QRandomGenerator rng(2024);
    // None of these characters is special to a shell, so quoting and escapes come only from the
    // literals in the switch below. The sizeof(plain) - 1 in the loop keeps the terminating NUL
    // from being drawn.
    static const char plain[] = "abcdefghijklmnopqrstuvwxyzABCDEFXYZ0123456789-._/=,:";
    const auto word = [&](int maxLen) {
        QString w;
        // bounded(maxLen) yields 0 to maxLen - 1, so a word has 1 to maxLen characters and is
        // never empty.
        const int len = 1 + int(rng.bounded(maxLen));
        for (int i = 0; i < len; ++i)
            w += QLatin1Char(plain[rng.bounded(int(sizeof(plain) - 1))]);
        return w;
    };
    QStringList lines;
    lines.reserve(count);
    for (int n = 0; n < count; ++n) {
        QString line = word(8);
        // 3 to 10 tokens follow the leading word. Each case below adds exactly one shell word,
        // spaces included, so a line splits into 4 to 11 words.
        const int tokens = 3 + int(rng.bounded(8));
        for (int t = 0; t < tokens; ++t) {
            line += QLatin1Char(' ');
            switch (rng.bounded(5)) {
            case 0:
                line += word(12);
                break;
            case 1:
                // Inside single quotes the dollar sign and the backslash are ordinary characters,
                // and the spaces do not split the word.
                line += QLatin1Char('\'') + word(6) + QLatin1String(" $x \\ ") + word(6)
                        + QLatin1Char('\'');
                break;
            case 2:
                line += QLatin1Char('"') + word(5) + QLatin1String(" \\\" \\\\ '") + word(5)
                        + QLatin1Char('"');
                break;
            case 3:
                // Outside quotes, the escaped space joins both halves into one word and the
                // escaped apostrophe opens no quote.
                line += word(5) + QLatin1String("\\ \\'") + word(5);
                break;
            default:
                // The quote opens in the middle of a word, so --name='value x' must stay in one
                // piece.
                line += QLatin1String("--") + word(6) + QLatin1String("='") + word(8)
                        + QLatin1String(" x'");
                break;
            }
        }
        lines.append(line);
    }
    return lines;
}

// expandMacrosShellQuote over commands nested `depth` deep in one kind of bracket, a value at
// the innermost level: the time per character must not grow with the depth.
static void nestingRows()
{
    struct Kind
    {
        const char *name, *open, *close;
    };
    // The third kind opens like arithmetic but closes with ") )", so only the far end shows that
    // it is a command substitution holding a subshell.
    const Kind kinds[] = {
        { "$(", "$(", ")" },
        { "$((", "$((", "))" },
        { "$(( as subshell", "$((", ") )" },
        { "((", "((", "))" },
        { "(", "(", ")" },
        { "{", "{ ", "; }" },
        { "${X:-", "${X:-", "}" },
        { "\"$(", "\"$(", ")\"" },
    };
    const QHash<QChar, QString> map { { QLatin1Char('f'), QStringLiteral("1") } };
    std::printf("expandMacrosShellQuote, nesting depth 10 / 100 / 1,000 / 10,000 (ns per "
                "character):\n");
    for (const Kind &k : kinds) {
        std::printf("  %-16s", k.name);
        for (int depth : { 10, 100, 1000, 10000 }) {
            QString command;
            for (int i = 0; i < depth; ++i)
                command += QLatin1String(k.open);
            command += QLatin1String(" %f ");
            for (int i = 0; i < depth; ++i)
                command += QLatin1String(k.close);
            // Short commands repeat more, so that each round handles at least 200,000 characters:
            // "$(" at depth 10 gives 34 characters and 5883 calls, at depth 10,000 it gives 30,004
            // characters and 7 calls. The + 1 also rules out zero calls.
            const int repeat = 200000 / int(command.size()) + 1;
            // -1 means no round has been timed yet; after that the shortest of the three rounds is
            // kept.
            qint64 best = -1;
            for (int round = 0; round < 3; ++round) {
                QElapsedTimer timer;
                timer.start();
                for (int r = 0; r < repeat; ++r)
                    VMacroExpander::expandMacrosShellQuote(command, map);
                const qint64 ns = timer.nsecsElapsed();
                if (best < 0 || ns < best)
                    best = ns;
            }
            std::printf("  %8.1f", double(best) / repeat / double(command.size()));
        }
        std::printf("\n");
    }
}

// The same over commands of growing length with every kind of context in each line.
static void lengthRows()
{
    const QHash<QChar, QString> map { { QLatin1Char('f'), QStringLiteral("it's a \"$(value)\"") } };
    const QString line = QStringLiteral(
            "echo \"%f\" '%f' $(ls %f) X=%f \"${X:-x}\" `a %f` $((1)) # %f\ncat <<E\n%f\nE\n"
            "eval \"p %f\" '\"%f\"' %f; trap 'rm %f' 0; read -r %f\n");
    std::printf("expandMacrosShellQuote by command length (ns per character):\n");
    for (qsizetype target : { qsizetype(1000), qsizetype(100000), qsizetype(10000000) }) {
        QString command;
        while (command.size() < target)
            command += line;
        QElapsedTimer timer;
        timer.start();
        const QString result = VMacroExpander::expandMacrosShellQuote(command, map);
        const qint64 ns = timer.nsecsElapsed();
        std::printf("  %9lld characters: %8.1f ms, %6.1f ns/character%s\n",
                static_cast<long long>(command.size()), ns / 1e6, double(ns) / command.size(),
                result.isNull() ? " (refused)" : "");
    }
}

// expandMacros and expandMacrosShellQuote over texts of one repeated macro form, 64 KiB to 1 MiB:
// the time per character must not grow with the length.
static void growthRows()
{
    const QHash<QChar, QString> chars { { QLatin1Char('f'), QStringLiteral("value") } };
    const QHash<QString, QString> words { { QStringLiteral("f"), QStringLiteral("value") } };
    struct Form
    {
        const char *name, *unit;
        bool word, shell;
    };
    const Form forms[] = {
        { "word, %{ without }", "%{", true, false },
        { "word, %%", "%%", true, false },
        { "word, %f", "%f ", true, false },
        { "char, %%", "%%", false, false },
        { "char, %f", "%f", false, false },
        { "word shell-quoted, %{", "%{", true, true },
        { "char shell-quoted, %f", "%f ", false, true },
        { "char shell-quoted, eval", "eval p '%f' \"%f\";", false, true },
    };
    std::printf("macro expansion by length, 64 KiB / 256 KiB / 1 MiB of UTF-16 (ns per "
                "character):\n");
    for (const Form &f : forms) {
        std::printf("  %-24s", f.name);
        for (qsizetype bytes : { qsizetype(64) << 10, qsizetype(256) << 10, qsizetype(1) << 20 }) {
            const QString unit = QLatin1String(f.unit);
            const QString text = unit.repeated(bytes / 2 / unit.size());
            qint64 best = -1;
            for (int round = 0; round < 3; ++round) {
                QElapsedTimer timer;
                timer.start();
                const QString r = f.shell
                        ? (f.word ? VMacroExpander::expandMacrosShellQuote(text, words)
                                  : VMacroExpander::expandMacrosShellQuote(text, chars))
                        : (f.word ? VMacroExpander::expandMacros(text, words)
                                  : VMacroExpander::expandMacros(text, chars));
                const qint64 ns = timer.nsecsElapsed();
                if (r.isEmpty())
                    std::printf("(empty)");
                if (best < 0 || ns < best)
                    best = ns;
            }
            std::printf("  %8.2f", double(best) / double(text.size()));
        }
        std::printf("\n");
    }
}

namespace {
class FileMacro : public VCharMacroExpander
{
protected:
    bool lookupMacro(QChar name, QStringList &ret) override
    {
        if (name != QLatin1Char('f'))
            return false;
        ret.append(QStringLiteral("/tmp/a b.txt"));
        return true;
    }
};
} // namespace

// How often ordinary templates are refused: the Exec= lines of the .desktop files on the machine,
// and lines of its shell scripts with one plain word replaced by a macro.
static void refusalRows()
{
    const QHash<QChar, QString> map { { QLatin1Char('f'), QStringLiteral("/tmp/a b.txt") },
        { QLatin1Char('F'), QStringLiteral("/tmp/a b.txt") },
        { QLatin1Char('u'), QStringLiteral("file:///tmp/a%20b.txt") },
        { QLatin1Char('U'), QStringLiteral("file:///tmp/a%20b.txt") },
        { QLatin1Char('i'), QStringLiteral("--icon x") }, { QLatin1Char('c'), QStringLiteral("X") },
        { QLatin1Char('k'), QStringLiteral("/tmp/x.desktop") } };
    QStringList desktop;
    QProcess find;
    find.start(QStringLiteral("sh"),
            { QStringLiteral("-c"),
                    QStringLiteral("find /usr/share /etc /usr/local/share -name '*.desktop' "
                                   "2>/dev/null | xargs -r grep -h '^Exec=' 2>/dev/null") });
    find.waitForFinished(60000);
    for (const QByteArray &line : find.readAllStandardOutput().split('\n')) {
        if (line.startsWith("Exec="))
            desktop.append(QString::fromUtf8(line.mid(5)));
    }
    int refused = 0;
    for (const QString &line : std::as_const(desktop)) {
        if (VMacroExpander::expandMacrosShellQuote(line, map).isNull())
            ++refused;
    }
    std::printf("refused: %d of %lld Exec= lines of .desktop files (%.1f %%)\n", refused,
            static_cast<long long>(desktop.size()), 100.0 * refused / qMax(1, int(desktop.size())));

    // Complete commands from the /bin/sh scripts in /usr/bin and /usr/sbin (lines that "sh -n"
    // reads alone, 600 at most), each with one word of plain characters, not its first,
    // replaced by %f.
    QProcess scripts;
    scripts.start(QStringLiteral("sh"),
            { QStringLiteral("-c"),
                    QStringLiteral("grep -lI '^#! */bin/sh' /usr/bin/* /usr/sbin/* 2>/dev/null | "
                                   "xargs -r cat") });
    scripts.waitForFinished(60000);
    QStringList candidates;
    for (const QByteArray &raw : scripts.readAllStandardOutput().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.contains(QLatin1Char('%')))
            continue;
        bool text = true;
        for (const QChar c : line)
            text = text && (c == u'\t' || (c.unicode() >= 32 && c.unicode() < 127));
        if (text)
            candidates.append(line);
    }
    QRandomGenerator rng(7);
    int lines = 0;
    refused = 0;
    QHash<QString, int> reasons;
    FileMacro expander;
    while (!candidates.isEmpty() && lines < 600) {
        const QString line = candidates.takeAt(int(rng.bounded(int(candidates.size()))));
        const QStringList tokens = line.split(QLatin1Char(' '));
        QList<int> plain;
        for (int i = 1; i < tokens.size(); ++i) {
            const QString &t = tokens.at(i);
            bool ok = !t.isEmpty();
            for (const QChar c : t)
                ok = ok && (c.isLetterOrNumber() || QLatin1String("-_./").contains(c));
            if (ok)
                plain.append(i);
        }
        if (plain.isEmpty())
            continue;
        QProcess check;
        check.start(QStringLiteral("sh"), { QStringLiteral("-n"), QStringLiteral("-c"), line });
        if (!check.waitForFinished(10000) || check.exitCode() != 0)
            continue; // a part of a longer command
        QStringList changed = tokens;
        changed[plain.at(int(rng.bounded(int(plain.size()))))] = QStringLiteral("%f");
        QString templ = changed.join(QLatin1Char(' '));
        ++lines;
        if (!expander.expandMacrosShellQuote(templ)) {
            ++refused;
            ++reasons[expander.refusalReason()];
            if (qEnvironmentVariableIsSet("BENCH_SHELL_SHOW_REFUSED")) // to judge each refusal
                std::printf("  refused: %s (%s)\n", qPrintable(templ),
                        qPrintable(expander.refusalReason()));
        }
    }
    std::printf("refused: %d of %d script commands with a macro (%.1f %%)\n", refused, lines,
            100.0 * refused / qMax(1, lines));
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        std::printf("  %5d %s\n", it.value(),
                qPrintable(it.key().isEmpty() ? QStringLiteral("(open or unbalanced)") : it.key()));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    nestingRows();
    lengthRows();
    growthRows();
    refusalRows();
    const int count = 100000;
    const QStringList lines = generateLines(count);

    // Best of three, so a busy machine distorts the figure less.
    qint64 best = -1;
    qsizetype words = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        qsizetype n = 0;
        for (const QString &line : lines)
            n += VShell::splitArgs(line).size();
        const qint64 ns = timer.nsecsElapsed();
        if (best < 0 || ns < best)
            best = ns;
        words = n;
    }
    std::printf("splitArgs:   %d lines, %lld words, %.1f ms (%.0f ns/line)\n", count,
            static_cast<long long>(words), best / 1e6, double(best) / count);

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        std::printf("python3 not found: comparison with shlex.split skipped\n");
        return 0;
    }
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("lines.txt")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        std::printf("cannot write the lines for python3: comparison skipped\n");
        return 0;
    }
    for (const QString &line : lines)
        file.write(line.toUtf8() + '\n');
    file.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(python, { QStringLiteral(SHLEX_SCRIPT), file.fileName() });
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::printf("python3 failed: comparison skipped\n");
        return 0;
    }
    const QList<QByteArray> fields = p.readAllStandardOutput().trimmed().split(' ');
    const double pySeconds = fields.value(0).toDouble();
    const qlonglong pyWords = fields.value(1).toLongLong();
    std::printf("shlex.split: %d lines, %lld words, %.1f ms (%.0f ns/line)\n", count, pyWords,
            pySeconds * 1e3, pySeconds * 1e9 / count);
    if (pyWords != words)
        std::printf("warning: the splitters disagree on the number of words\n");
    const double ratio = pySeconds * 1e9 / double(best);
    std::printf("speed-up:    %.1fx (target 60x)%s\n", ratio, ratio >= 60 ? "" : " BELOW TARGET");
    return 0;
}
