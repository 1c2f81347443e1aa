// SPDX-License-Identifier: LGPL-2.1-or-later
// The bash completion script and the man page, both generated from the command table and from
// each command's own --help, so that neither can drift from what the parsers accept.

#include "commands.h"

#include <VTessel>

#include <QtCore/qregularexpression.h>
#include <QtCore/qset.h>

#include <vector>

namespace {

struct VerbOptions
{
    QString verb;
    QStringList options;
};

struct CommandHelp
{
    const Command *command;
    QString help; // what `tessel NAME --help` prints
    QStringList options; // the long and short option names, in order of appearance
    CommandDetails details;
    std::vector<VerbOptions> verbOptions; // for actions right after the name: `NAME ACTION --help`
};

// What the command prints for ARGS (ending in --help).
QString helpOf(const Command *c, const QStringList &args)
{
    QString help;
    out().flush();
    out().setString(&help);
    c->run(args);
    out().flush();
    out().setString(nullptr);
    return help;
}

QStringList optionsOf(const QString &help)
{
    static const QRegularExpression optionName(
            QStringLiteral("(?:^|[\\s,\\[|])(--?[A-Za-z0-9][A-Za-z0-9-]*)"));
    QStringList options;
    QSet<QString> seen;
    // Only the option lines: the summaries may well contain dashes.
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("  -")))
            continue;
        const QString names = line.section(QLatin1String("  "), 1, 1);
        auto it = optionName.globalMatch(names);
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            if (!seen.contains(name)) {
                seen.insert(name);
                options << name;
            }
        }
    }
    return options;
}

std::vector<CommandHelp> collectHelp()
{
    std::vector<CommandHelp> all;
    for (const Command *c = commandsBegin(); c != commandsEnd(); ++c) {
        CommandHelp h { c, helpOf(c, { QStringLiteral("--help") }), {}, c->details(), {} };
        h.options = optionsOf(h.help);
        if (h.details.actionPosition == 1) {
            for (const ActionName &action : h.details.actions) {
                const QString verb = QLatin1String(action.name);
                h.verbOptions.push_back(
                        { verb, optionsOf(helpOf(c, { verb, QStringLiteral("--help") })) });
            }
        }
        all.push_back(std::move(h));
    }
    return all;
}

// Whether the command's arguments name files, so that completion offers file names.
bool takesFiles(const Command *c)
{
    static const QRegularExpression files(QStringLiteral("\\b(FILE|PATH|DIR|DIRECTORY)\\b"));
    return files.match(synopsisOf(*c)).hasMatch();
}

// roff treats a leading dot or quote as a request and the backslash as an escape.
QString roff(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    s.replace(QLatin1Char('-'), QLatin1String("\\-"));
    QStringList lines = s.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QLatin1String("\\&"));
    }
    return lines.join(QLatin1Char('\n'));
}

// The tool's own options, as --help lists them; a null row starts a new group.
struct ToolOption
{
    const char *names;
    const char *summary;
};

const ToolOption toolOptions[] = {
    { "-h, --help", "Show this help" },
    { "-v, --version", "Show the library's version" },
    { "--author", "Show author information" },
    { "--license", "Show license information" },
    { nullptr, nullptr },
    { "--bash-completion", "Print the bash completion script" },
    { "--man", "Print the manual page (roff)" },
    { "--readme-table", "Print the README's command table" },
};

// The long names of the tool's options.
QStringList toolOptionNames()
{
    QStringList names;
    for (const ToolOption &o : toolOptions) {
        if (o.names)
            names << QString::fromLatin1(o.names).section(QLatin1String(", "), -1);
    }
    return names;
}

} // namespace

QString toolHelp()
{
    QString s;
    s += QLatin1String("Usage: tessel [--help] [--version] COMMAND [ARGS...]\n"
                       "Try the Tessel library from the command line.\n"
                       "\n"
                       "Commands:\n");
    // Summaries in a column from 45, wrapped at 80.
    const QString indent(45, QLatin1Char(' '));
    for (const Command *c = commandsBegin(); c != commandsEnd(); ++c) {
        const QString line = QStringLiteral("  ") + QLatin1String(c->name) + QLatin1Char(' ')
                + synopsisOf(*c);
        const QString summary = wrapText(QLatin1String(c->summary), 80 - 45, 0)
                                        .replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
        if (line.size() < 44)
            s += line.leftJustified(44) + QLatin1Char(' ') + summary + QLatin1Char('\n');
        else
            s += wrapText(line, 80, 6) + QLatin1Char('\n') + indent + summary + QLatin1Char('\n');
    }
    s += QLatin1String("\nOptions:\n");
    for (const ToolOption &o : toolOptions) {
        if (!o.names)
            s += QLatin1Char('\n');
        else
            s += (QLatin1String("  ") + QLatin1String(o.names)).leftJustified(47)
                    + QLatin1String(o.summary) + QLatin1Char('\n');
    }
    s += QLatin1String("\nRun `tessel COMMAND --help` for the options of one command.\n\n")
            + wrapText(QStringLiteral("Exit status: ") + QLatin1String(exitStatusText()), 80, 0)
            + QLatin1Char('\n');
    return s;
}

QByteArray readmeTable()
{
    // Markdown: "|" inside a cell, code spans too, is escaped.
    const auto cell = [](QString text) {
        return text.replace(QLatin1Char('|'), QLatin1String("\\|"));
    };
    const auto code = [](const QString &text) {
        return QLatin1Char('`') + text + QLatin1Char('`');
    };
    QString s = QStringLiteral("| Capability | Commands | `--json` prints |\n|---|---|---|\n");
    QStringList options;
    for (const QString &name : toolOptionNames())
        options << code(name);
    s += QLatin1String("| the tool itself | ") + options.join(QLatin1String(", "))
            + QLatin1String(" | |\n");
    for (const Command *group = commandsBegin(); group != commandsEnd();) {
        QStringList commands, json;
        const Command *c = group;
        for (; c != commandsEnd() && qstrcmp(c->capability, group->capability) == 0; ++c) {
            const QString synopsis = synopsisOf(*c);
            commands << cell(code(QLatin1String(c->name)
                    + (synopsis.isEmpty() ? QString() : QLatin1Char(' ') + synopsis)));
            if (*c->json)
                json << code(QLatin1String(c->name)) + QLatin1String(": ")
                                + cell(QLatin1String(c->json));
        }
        s += QLatin1String("| ") + QLatin1String(group->capability) + QLatin1String(" | ")
                + commands.join(QLatin1String(", ")) + QLatin1String(" | ")
                + (json.isEmpty() ? QString() : json.join(QLatin1String("; ")) + QLatin1Char(' '))
                + QLatin1String("|\n");
        group = c;
    }
    return s.toUtf8();
}

QByteArray bashCompletion()
{
    const std::vector<CommandHelp> all = collectHelp();
    QStringList names;
    for (const CommandHelp &h : all)
        names << QLatin1String(h.command->name);
    const auto words = [](const QStringList &list) {
        return QLatin1Char('\'') + list.join(QLatin1Char(' ')) + QLatin1Char('\'');
    };
    QString s;
    s += QLatin1String("# bash completion for tessel; generated by `tessel --bash-completion`.\n"
                       "_tessel()\n"
                       "{\n"
                       "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                       "    local words= files=\n"
                       "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
                       "        case $cur in\n"
                       "        -*) words=");
    s += words(toolOptionNames());
    s += QLatin1String(" ;;\n"
                       "        *) words=");
    s += words(names);
    s += QLatin1String(" ;;\n"
                       "        esac\n"
                       "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
                       "        return\n"
                       "    fi\n"
                       "    local command=${COMP_WORDS[1]}\n"
                       "    # The values of an option.\n"
                       "    case \"$command $prev\" in\n");
    for (const CommandHelp &h : all) {
        for (const OptionValues &v : h.details.optionValues)
            s += QLatin1String("    '") + QLatin1String(h.command->name) + QLatin1Char(' ')
                    + v.option + QLatin1String("') COMPREPLY=($(compgen -W ") + words(v.values)
                    + QLatin1String(" -- \"$cur\")); return ;;\n");
    }
    s += QLatin1String("    esac\n"
                       "    # A command's verbs, at their place.\n"
                       "    case $command in\n");
    for (const CommandHelp &h : all) {
        if (h.details.actions.empty())
            continue;
        QStringList verbs;
        for (const ActionName &action : h.details.actions)
            verbs << QLatin1String(action.name);
        s += QLatin1String("    ") + QLatin1String(h.command->name)
                + QLatin1String(") if [ \"$COMP_CWORD\" -eq ")
                + QString::number(h.details.actionPosition + 1)
                + QLatin1String(" ] && [[ $cur != -* ]]; then COMPREPLY=($(compgen -W ")
                + words(verbs) + QLatin1String(" -- \"$cur\")); return; fi ;;\n");
    }
    s += QLatin1String("    esac\n"
                       "    # A command's options: those of its verb where the verb has its own.\n"
                       "    case $command in\n");
    for (const CommandHelp &h : all) {
        s += QLatin1String("    ") + QLatin1String(h.command->name) + QLatin1String(")");
        if (takesFiles(h.command))
            s += QLatin1String(" files=1;");
        if (h.verbOptions.empty()) {
            s += QLatin1String(" words=") + words(h.options) + QLatin1String(" ;;\n");
            continue;
        }
        s += QLatin1String("\n        case ${COMP_WORDS[2]} in\n");
        for (const VerbOptions &v : h.verbOptions)
            s += QLatin1String("        ") + v.verb + QLatin1String(") words=") + words(v.options)
                    + QLatin1String(" ;;\n");
        s += QLatin1String("        *) words=") + words(h.options)
                + QLatin1String(" ;;\n        esac ;;\n");
    }
    s += QLatin1String("    esac\n"
                       "    if [[ $cur == -* ]]; then\n"
                       "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
                       "    elif [ -n \"$files\" ]; then\n"
                       "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                       "    fi\n"
                       "}\n"
                       "complete -o filenames -F _tessel tessel\n");
    return s.toUtf8();
}

QByteArray manPage()
{
    const std::vector<CommandHelp> all = collectHelp();
    QString s;
    s += QLatin1String(".TH TESSEL 1 \"\" \"tessel ") + VTessel::versionString()
            + QLatin1String("\" \"User Commands\"\n"
                            ".SH NAME\n"
                            "tessel \\- try the Tessel library from the command line\n"
                            ".SH SYNOPSIS\n"
                            ".B tessel\n"
                            "[\\fB\\-\\-help\\fR] [\\fB\\-\\-version\\fR] \\fICOMMAND\\fR "
                            "[\\fIARGS\\fR...]\n"
                            ".SH DESCRIPTION\n"
                            "Each command runs one capability of the library on this machine.\n"
                            "Plain output escapes control and bidirectional-override characters "
                            "as backslash sequences; \\fB\\-\\-json\\fR output keeps text exact.\n"
                            ".SH COMMANDS\n");
    for (const CommandHelp &h : all) {
        s += QLatin1String(".SS ") + roff(QLatin1String(h.command->name)) + QLatin1Char('\n');
        s += QLatin1String(".B tessel ") + roff(QLatin1String(h.command->name)) + QLatin1Char('\n')
                + roff(synopsisOf(*h.command)) + QLatin1String("\n.PP\n")
                + roff(QLatin1String(h.command->summary)) + QLatin1String(".\n");
        // The options part of the command's own help, as preformatted text.
        const qsizetype at = h.help.indexOf(QLatin1String("\nOptions:"));
        if (at >= 0) {
            s += QLatin1String(".PP\n.nf\n") + roff(h.help.mid(at + 1).trimmed())
                    + QLatin1String("\n.fi\n");
        }
    }
    s += QLatin1String(".SH ENVIRONMENT\n");
    for (const EnvironmentVariable &v : environmentVariables())
        s += QLatin1String(".TP\n.B ") + roff(QLatin1String(v.name)) + QLatin1Char('\n')
                + roff(QLatin1String(v.meaning)) + QLatin1Char('\n');
    s += QLatin1String(".SH EXIT STATUS\n") + roff(QLatin1String(exitStatusText()))
            + QLatin1Char('\n');
    s += QLatin1String(".SH EXAMPLES\n");
    for (const Example &e : examples())
        s += QLatin1String(".TP\n\\fB") + roff(QLatin1String(e.command)) + QLatin1String("\\fR\n")
                + roff(QLatin1String(e.meaning)) + QLatin1Char('\n');
    s += QLatin1String(".SH SEE ALSO\n"
                       "\\fBlsof\\fR(8), \\fBps\\fR(1), \\fBos\\-release\\fR(5), "
                       "\\fBinotify\\fR(7), \\fBsh\\fR(1).\n"
                       "The library's reference: /usr/share/doc/libtessel\\-doc/html/index.html, "
                       "or tessel.qch in Qt Creator and Qt Assistant.\n");
    return s.toUtf8();
}
