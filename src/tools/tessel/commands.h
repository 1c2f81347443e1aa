// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESSEL_TOOL_COMMANDS_H
#define TESSEL_TOOL_COMMANDS_H

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qtextstream.h>

#include <vector>

// Exit statuses of the tool; `run` passes its command's own status on instead.
enum ExitStatus { ExitOk = 0, ExitFailure = 1, ExitUsage = 2 };

// One subcommand: `tessel NAME ARGS...`. run() gets the arguments after the name.
struct Command
{
    const char *name;
    const char *synopsis; // the arguments, for usage lines
    const char *summary;  // one line for --help
    int (*run)(const QStringList &args);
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

// Completion beyond options: the verbs a command takes at argument VERBPOSITION (1 = the word after
// the command's name), and the values an option takes. Tests check that the command accepts them.
struct CommandVerbs
{
    const char *command;
    int verbPosition;
    const char *verbs; // separated by spaces
};
struct OptionValues
{
    const char *command;
    const char *option;
    const char *values; // separated by spaces
};
const std::vector<CommandVerbs> &commandVerbs();
const std::vector<OptionValues> &optionValues();

// The bash completion script and the man page, generated from the command table.
QByteArray bashCompletion();
QByteArray manPage();

// The subcommands, defined in cmd_<subsystem>.cpp.
int runPlatform(const QStringList &args);
int runPlugins(const QStringList &args);
int runTour(const QStringList &args);
int runJob(const QStringList &args);
int runBackup(const QStringList &args);
int runSuggestName(const QStringList &args);
int runStale(const QStringList &args);
int runSplit(const QStringList &args);
int runQuote(const QStringList &args);
int runExpand(const QStringList &args);
int runRun(const QStringList &args);
int runUser(const QStringList &args);
int runGroup(const QStringList &args);
int runSandbox(const QStringList &args);
int runLibexec(const QStringList &args);
int runFormat(const QStringList &args);
int runPs(const QStringList &args);
int runLsof(const QStringList &args);
int runOsRelease(const QStringList &args);
int runMemInfo(const QStringList &args);
int runSignals(const QStringList &args);
int runWatch(const QStringList &args);
int runFsType(const QStringList &args);
int runFuzzy(const QStringList &args);
int runHtml(const QStringList &args);
int runRandom(const QStringList &args);
int runSqueeze(const QStringList &args);
int runText(const QStringList &args);
int runCache(const QStringList &args);

// The tour sections, defined beside their subcommands.
bool tourVersion(QTextStream &out);
bool tourPlatform(QTextStream &out);
bool tourJob(QTextStream &out);
bool tourFileUtils(QTextStream &out);
bool tourShell(QTextStream &out);
bool tourMacros(QTextStream &out);
bool tourUser(QTextStream &out);
bool tourPlugins(QTextStream &out);
bool tourAbout(QTextStream &out);
bool tourFormat(QTextStream &out);
bool tourSystem(QTextStream &out);
bool tourProcesses(QTextStream &out);
bool tourDirWatch(QTextStream &out);
bool tourFuzzy(QTextStream &out);
bool tourHtml(QTextStream &out);
bool tourCache(QTextStream &out);

const Command *findCommand(const QString &name);
const Command *commandsBegin();
const Command *commandsEnd();

#endif
