// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESSEL_TOOL_COMMANDS_H
#define TESSEL_TOOL_COMMANDS_H

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qtextstream.h>

#include <cstddef>
#include <utility>
#include <vector>

// Exit statuses of the tool; `run` passes its command's own status on instead.
enum ExitStatus { ExitOk = 0, ExitFailure = 1, ExitUsage = 2 };

// A sub-action of a command: `tessel COMMAND [SUBJECT] ACTION ARGUMENTS`. A command keeps its
// sub-actions in a table of its own row type (with what its handler needs to run them), whose
// rows start with these two fields; help, completion and the man page read them from there.
struct ActionName
{
    const char *name;
    const char *arguments; // for the synopsis; "" when it takes none
};

// The values an option takes, for completion; tests check that the command accepts them.
struct OptionValues
{
    QString option; // "--dialect"
    QStringList values;
};

// What a command's module tells help, completion and the man page beyond the command's --help:
// its sub-actions and the values of its options, both taken from the tables its handler uses.
struct CommandDetails
{
    int actionPosition = 0; // among the arguments: 1 = the word after the command's name
    std::vector<ActionName> actions;
    std::vector<OptionValues> optionValues;
};

// The details of a command whose sub-actions are the table ROWS, at POSITION.
template <typename Row, std::size_t N>
CommandDetails withActions(int position, const Row (&rows)[N])
{
    CommandDetails details;
    details.actionPosition = position;
    for (const Row &row : rows)
        details.actions.push_back({ row.name, row.arguments });
    return details;
}

// The names of a table of (name, value) pairs, as an option's values.
template <typename T, std::size_t N>
QStringList namesOf(const std::pair<const char *, T> (&table)[N])
{
    QStringList names;
    for (const auto &entry : table)
        names << QLatin1String(entry.first);
    return names;
}

// The row of ROWS named NAME, or null.
template <typename Row, std::size_t N>
const Row *findAction(const Row (&rows)[N], const QString &name)
{
    for (const Row &row : rows) {
        if (name == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}

// One subcommand: `tessel NAME ARGS...`, a row of the command table in commands.cpp. run() gets
// the arguments after the name; its options are those its parser declares, which help, completion
// and the man page read from its --help.
struct Command
{
    const char *name;
    const char *synopsis; // the arguments, for usage lines; "ACTION" stands for the sub-actions
    const char *summary;  // one line for --help
    int (*run)(const QStringList &args);
    CommandDetails (*details)(); // its sub-actions and option values
    const char *capability; // the group of the README's command table
    const char *json; // what --json prints, for that table; "" when the command has no --json
};

// One section of `tessel tour`: prints what one capability does on this machine.
struct TourSection
{
    const char *title;
    const char *classes; // the library's classes the section shows
    bool (*run)(QTextStream &out);
};

QTextStream &out();
QTextStream &err();

// Prints the one line "tessel: MESSAGE" to stderr; returns ExitUsage.
int usageError(const char *command, const QString &message);
// Prints "tessel: MESSAGE" to stderr; returns ExitFailure.
int failure(const QString &message);
// Parses ARGS (which exclude the program and command names) with PARSER. On bad usage prints the
// error and returns false with *status = ExitUsage; on --help prints help, *status = ExitOk.
// Arguments that look like negative numbers ("-5") are arguments, not options.
bool parseCommand(QCommandLineParser &parser, const char *command, const QStringList &args,
                  int *status);
// The usage line, summary and options of COMMAND, as --help prints them.
void printCommandHelp(QCommandLineParser &parser, const char *command);

// What the tool's documentation (help, man page, README) says beside the commands, in one place.
struct EnvironmentVariable
{
    const char *name;
    const char *meaning;
};
struct Example
{
    const char *command;
    const char *meaning;
};
const std::vector<EnvironmentVariable> &environmentVariables();
const std::vector<Example> &examples();
// The exit statuses of the tool and of the commands with their own.
const char *exitStatusText();
// Qt's command-line parser error in the style of the tool's own messages.
QString parserErrorMessage(const QString &errorText);
// TEXT broken into lines of at most WIDTH columns at spaces; later lines start with INDENT.
QString wrapText(const QString &text, int width, int indent);

// The usage line with the sub-actions in place of "ACTION": "a|b X | c Y", actions of the same
// arguments joined.
QString synopsisOf(const Command &command);

// What `tessel --help` prints, the bash completion script, the man page and the README's table of
// commands (Markdown), all generated from the command table.
QString toolHelp();
QByteArray bashCompletion();
QByteArray manPage();
QByteArray readmeTable();

const Command *findCommand(const QString &name);
const Command *commandsBegin();
const Command *commandsEnd();

#endif
