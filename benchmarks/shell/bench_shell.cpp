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
    QRandomGenerator rng(2024);
    static const char plain[] = "abcdefghijklmnopqrstuvwxyzABCDEFXYZ0123456789-._/=,:";
    const auto word = [&](int maxLen) {
        QString w;
        const int len = 1 + int(rng.bounded(maxLen));
        for (int i = 0; i < len; ++i)
            w += QLatin1Char(plain[rng.bounded(int(sizeof(plain) - 1))]);
        return w;
    };
    QStringList lines;
    lines.reserve(count);
    for (int n = 0; n < count; ++n) {
        QString line = word(8);
        const int tokens = 3 + int(rng.bounded(8));
        for (int t = 0; t < tokens; ++t) {
            line += QLatin1Char(' ');
            switch (rng.bounded(5)) {
            case 0:
                line += word(12);
                break;
            case 1:
                line += QLatin1Char('\'') + word(6) + QLatin1String(" $x \\ ") + word(6)
                        + QLatin1Char('\'');
                break;
            case 2:
                line += QLatin1Char('"') + word(5) + QLatin1String(" \\\" \\\\ '") + word(5)
                        + QLatin1Char('"');
                break;
            case 3:
                line += word(5) + QLatin1String("\\ \\'") + word(5);
                break;
            default:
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
            const int repeat = 200000 / int(command.size()) + 1;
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
            "echo \"%f\" '%f' $(ls %f) X=%f \"${X:-x}\" `a %f` $((1)) # %f\ncat <<E\n%f\nE\n");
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    nestingRows();
    lengthRows();
    growthRows();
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
    std::printf("speed-up:    %.1fx (target 50x)%s\n", ratio, ratio >= 50 ? "" : " BELOW TARGET");
    return 0;
}
