// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands.h"

#include <QtCore/qregularexpression.h>

#include <iterator>

// The command table, one row per subcommand in the order --help lists them: name, synopsis,
// summary, handler (defined in cmd_<subsystem>.cpp), the function there that gives its
// sub-actions and option values (noDetails for none), the README's group and what --json prints.
// A row is all a new command needs besides its handler and its tour section; the declarations
// come from the rows.
#define TESSEL_COMMANDS(X) \
    X("platform", "[--json]", "Print the runtime platforms, one per line", runPlatform, \
            noDetails, "library frame, jobs", "array of strings") \
    X("job", "[--steps N] [--step-time MS] [--fail]", \
            "Run a demonstration job with progress to its result", runJob, noDetails, \
            "library frame, jobs", "") \
    X("format", "ACTION [--locale NAME] [OPTIONS]", \
            "Format a byte size, value, duration (ms) or relative date", runFormat, \
            formatDetails, "formatting", "") \
    X("plugins", "DIRECTORY|/ABSOLUTE/DIR [--id ID] [--json] [--cache]", \
            "List the plugins of a directory, or show one", runPlugins, noDetails, "plugins", \
            "array of `{id, name, version, fileName, static}`; with `--id` one such object " \
            "plus `metaData`") \
    X("watch", "PATH... [--recursive] [--files] [--method inotify|stat|qfswatch] [--count N]", \
            "Print one line per change of the paths until interrupted", runWatch, watchDetails, \
            "file watching", "") \
    X("fstype", "PATH [--json]", \
            "Print the file-system type, its kernel name and whether it counts as a network " \
            "mount", \
            runFsType, noDetails, "file watching", "`{type, kernelType, networkMount}`") \
    X("cache", "NAME ACTION", "Store and read items of a cache shared between processes", \
            runCache, cacheDetails, "shared cache", \
            "`{totalSize, freeSize, pageSize, evictionPolicy, items, generation}` (with " \
            "`stats`)") \
    X("split", "[--expand-home] [--reject-meta] [-0] TEXT", "Split a command line into words", \
            runSplit, noDetails, "shell and processes", "") \
    X("quote", "WORD...", "Quote words into a shell command line", runQuote, noDetails, \
            "shell and processes", "") \
    X("expand", "TEMPLATE [-m NAME=VALUE]... [--shell] [--escape C]", \
            "Expand macros in a text or shell command", runExpand, noDetails, \
            "shell and processes", "") \
    X("run", "[--timeout MS] COMMAND", \
            "Run a command line, without a shell when it can; exit with its status", runRun, \
            noDetails, "shell and processes", "") \
    X("sandbox", "[--json]", "Show whether this runs inside Flatpak or Snap", runSandbox, \
            noDetails, "shell and processes", "`{inside, flatpak, snap}`") \
    X("libexec", "SUBPATH", "List the directories searched for a helper program", runLibexec, \
            noDetails, "shell and processes", "") \
    X("ps", "[--pid PID] [--json]", "List the running processes", runPs, noDetails, \
            "shell and processes", "array of `{pid, name, user, command}` (also with `--pid`)") \
    X("lsof", "DIR [--json]", "List the processes holding files open in DIR", runLsof, \
            noDetails, "shell and processes", "array of `{pid, name, command}`") \
    X("signals", "SIGNAL... [--count N]", "Print each Unix signal received", runSignals, \
            noDetails, "shell and processes", "") \
    X("user", "[NAME|UID] [--json]", "Show an account", runUser, noDetails, \
            "users and groups", "`{login, uid, gid, home, shell, fullName, groups: [..]}`") \
    X("group", "[NAME|GID] [--json]", "Show a group and its members", runGroup, noDetails, \
            "users and groups", "`{name, gid, members: [..]}`") \
    X("fuzzy", "PATTERN [FILE] [--scores] [--ranges] [--paths]", \
            "Print the lines that fuzzily match PATTERN, best first; exit 1 if none", runFuzzy, \
            noDetails, "text", "") \
    X("html", \
            "[--preserve-whitespace] [--emoticons] [--no-links] [--markup] [--phone] " \
            "[--max-url N] [--max-address N]", \
            "Convert plain text on standard input to HTML", runHtml, noDetails, "text", "") \
    X("random", "LENGTH", "Print a random alphanumeric string", runRandom, noDetails, "text", \
            "") \
    X("squeeze", "ACTION", "Shorten TEXT to MAXLEN with \"...\"", runSqueeze, squeezeDetails, \
            "text", "") \
    X("text", "ACTION [--max N]", "Apply a string helper to TEXT", runText, textDetails, \
            "text", "") \
    X("os-release", "[FILE] [--json]", "Print the operating system's release data", \
            runOsRelease, noDetails, "system information", \
            "object of the file's keys, `ID_LIKE` an array") \
    X("meminfo", "[--json]", "Print the memory figures, in bytes and formatted", runMemInfo, \
            noDetails, "system information", \
            "`{totalPhysical, availablePhysical, freePhysical, cached, buffers, totalSwap, " \
            "freeSwap}` in bytes") \
    X("backup", "FILE [--numbered N] [--dir DIR] [--extension EXT]", \
            "Back up FILE, as one copy or as a numbered series", runBackup, noDetails, \
            "file utilities", "") \
    X("suggest-name", "DIR NAME", "Suggest a name like NAME that is free in DIR", \
            runSuggestName, noDetails, "file utilities", "") \
    X("stale", "[APPNAME] [--json]", "List stale auto-save files and the files they belong to", \
            runStale, noDetails, "file utilities", "array of `{file, managedFile}`") \
    X("tour", "", "A short guided run through what the library does on this machine", runTour, \
            noDetails, "the guided tour", "")

// The sections of `tessel tour`, in order: title, the classes shown, and the function, defined
// beside the subcommands.
#define TESSEL_TOUR(X) \
    X("Version", "VTessel", tourVersion) \
    X("Runtime platform", "VRuntimePlatform", tourPlatform) \
    X("Jobs", "VJob, VJobTrackerInterface, VTerminalJobTracker", tourJob) \
    X("Formatting", "VFormat", tourFormat) \
    X("Plugins", "VPluginMetaData, VPluginFactory", tourPlugins) \
    X("About data", "VAboutData", tourAbout) \
    X("File watching", "VDirWatch", tourDirWatch) \
    X("Shared cache", "VSharedDataCache", tourCache) \
    X("Shell words", "VShell", tourShell) \
    X("Macro expansion", "VMacroExpander", tourMacros) \
    X("Processes", "VProcessList", tourProcesses) \
    X("Current user", "VUser, VUserGroup", tourUser) \
    X("Fuzzy search", "VFuzzyMatcher", tourFuzzy) \
    X("Text to HTML", "VTextToHTML", tourHtml) \
    X("System information", "VOSRelease, VMemoryInfo", tourSystem) \
    X("File utilities", "VBackup, VFileUtils", tourFileUtils)

CommandDetails noDetails()
{
    return {};
}

#define TESSEL_DECLARE_COMMAND(name, synopsis, summary, run, details, capability, json) \
    int run(const QStringList &args); \
    CommandDetails details();
#define TESSEL_COMMAND_ROW(name, synopsis, summary, run, details, capability, json) \
    { name, synopsis, summary, run, details, capability, json },
#define TESSEL_DECLARE_TOUR(title, classes, run) bool run(QTextStream &out);
#define TESSEL_TOUR_ROW(title, classes, run) { title, classes, run },

TESSEL_COMMANDS(TESSEL_DECLARE_COMMAND)
TESSEL_TOUR(TESSEL_DECLARE_TOUR)

static const Command commands[] = { TESSEL_COMMANDS(TESSEL_COMMAND_ROW) };
static const TourSection tourSections[] = { TESSEL_TOUR(TESSEL_TOUR_ROW) };

QString synopsisOf(const Command &command)
{
    const CommandDetails list = command.details();
    if (list.actions.empty())
        return QLatin1String(command.synopsis);
    // Actions that take the same arguments share them: "a|b X | c Y".
    QStringList alternatives;
    QString names;
    for (std::size_t i = 0; i < list.actions.size(); ++i) {
        const ActionName &action = list.actions[i];
        if (!names.isEmpty())
            names += QLatin1Char('|');
        names += QLatin1String(action.name);
        if (i + 1 < list.actions.size()
                && qstrcmp(list.actions[i + 1].arguments, action.arguments) == 0)
            continue;
        alternatives << (*action.arguments
                        ? names + QLatin1Char(' ') + QLatin1String(action.arguments)
                        : names);
        names.clear();
    }
    return QString(QLatin1String(command.synopsis))
            .replace(QLatin1String("ACTION"), alternatives.join(QLatin1String(" | ")));
}

const std::vector<EnvironmentVariable> &environmentVariables()
{
    static const std::vector<EnvironmentVariable> variables = {
        { "HALO_PLATFORM", "The runtime platforms, most preferred first, separated by \":\" "
                           "(platform, tour)." },
        { "VDIRWATCH_METHOD", "How watch follows local paths: inotify, qfswatch or stat." },
        { "VDIRWATCH_NFSMETHOD", "How watch follows paths on network mounts." },
        { "VDIRWATCH_POLLINTERVAL", "Milliseconds between looks of the stat method." },
        { "VDIRWATCH_NFSPOLLINTERVAL", "Milliseconds between looks on network mounts." },
        { "SNAP", "Set inside a Snap package (sandbox)." },
        { "PATH", "Where ps and lsof find the programs they run." },
        { "XDG_DATA_DIRS", "Where the library finds its translation catalogs." },
        { "NO_COLOR", "When set and not empty, no colour or other terminal attributes are "
                      "written (fuzzy --ranges)." },
    };
    return variables;
}

const std::vector<Example> &examples()
{
    static const std::vector<Example> list = {
        { "tessel tour", "A guided run through what the library does on this machine." },
        { "tessel format size 1572864 --locale de_DE", "A byte size for German readers." },
        { "tessel watch --recursive ~/notes", "One line per change below ~/notes." },
        { "tessel cache demo put greeting hello.txt; tessel cache demo get greeting",
          "Store a file in the shared cache demo and read it back, from another process too." },
        { "tessel split \"cp 'my file' dir\"", "The words a shell would make of a command line." },
        { "ls /usr/bin | tessel fuzzy conf", "Fuzzy search, best match first." },
    };
    return list;
}

const char *exitStatusText()
{
    return "0 on success, 1 on failure (including output that cannot be written), 2 on bad "
           "usage with one line on standard error. run exits with its command's status, 128+N "
           "when the command was ended by signal N, 124 after its time-out and 127 when it could "
           "not be started. fuzzy exits 1 when no line matches, plugins when it finds no plugin, "
           "cache NAME contains when the key is absent.";
}

QString parserErrorMessage(const QString &errorText)
{
    // "Unknown option 'x'." reads as the tool's own: lower-case start, names in double quotes, no
    // full stop.
    QString s = errorText.trimmed();
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    s.replace(quoted, QStringLiteral("\"\\1\""));
    if (!s.isEmpty())
        s[0] = s.at(0).toLower();
    return s;
}

QString wrapText(const QString &text, int width, int indent)
{
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
        ++lead;
    QString result;
    QString line = text.left(lead);
    bool lineHasWord = false;
    const QStringList words = text.mid(lead).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (lineHasWord && line.size() + 1 + word.size() > width) {
            result += line + QLatin1Char('\n');
            line = QString(indent, QLatin1Char(' '));
            lineHasWord = false;
        }
        if (lineHasWord)
            line += QLatin1Char(' ');
        line += word;
        lineHasWord = true;
    }
    return result + line;
}

// Forms a half-open range with commandsEnd(), so that other files can loop over the table although
// the array is private to this one; printHelp() in main.cpp does so. The array is static, which
// keeps the pointers valid for the whole run.
const Command *commandsBegin()
{
    return std::begin(commands);
}

// One past the last entry: compare with it, but do not dereference it. The size comes from the
// array's type, so a new row needs no count changed.
const Command *commandsEnd()
{
    return std::end(commands);
}

// Searches the table in order for an exact, case-sensitive match. The result points into the
// static table and must not be freed; it is null for an unknown name, which callers have to check.
const Command *findCommand(const QString &name)
{
    for (const Command &c : commands) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

// Built on the first call and shared from then on. The stream has a buffer of its own above the
// one of stdio, so code that writes to stdout directly must flush this stream first, or its bytes
// can overtake text printed earlier.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// COMMAND is not read, so it may be null, as it is for errors found before a subcommand is known.
int usageError(const char *command, const QString &message)
{
    // One line: scripts and people read the first line of stderr; --help has the rest.
    Q_UNUSED(command);
    // Pending output goes first, so that on a shared terminal the message follows the text printed
    // before it.
    out().flush();
    err() << "tessel: " << message << Qt::endl;
    return ExitUsage;
}

// For work that went wrong although the arguments were good: it prints as usageError() does, but
// the status is 1 instead of 2.
int failure(const QString &message)
{
    out().flush();
    err() << "tessel: " << message << Qt::endl;
    return ExitFailure;
}

namespace {

// Matches the whole argument: "-5", "-1.5", "-.5" and "-2e-3" pass, while "-", "-5x" and "-1e" do
// not.
bool looksLikeNegativeNumber(const QString &arg)
{
    static const QRegularExpression number(
            QStringLiteral("^-(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
    return number.match(arg).hasMatch();
}

// QCommandLineParser reads "-5" as the short options 5: when an argument that looks like a
// negative number is not an option of PARSER, the arguments are reordered as options, "--" and
// the positional arguments, so that it stays an argument. Option values ("--precision -1") stay.
QStringList protectNegativeNumbers(QCommandLineParser &parser, const QStringList &argv)
{
    // ARGV must hold at least the program name. The probes below need it too, because parse()
    // skips its first element.
    const QString program = argv.constFirst();
    // Asks the parser itself by parsing the argument alone, so a command that declares a flag
    // named 5 keeps "-5" as that flag. Each probe overwrites the parser's results, which is why
    // parseCommand() parses again afterwards.
    const auto isOption = [&](const QString &arg) {
        return parser.parse({ program, arg });
    };
    // Offers the option a dummy word: if no positional argument is left over, the option swallowed
    // it as its value. A plain flag such as --json leaves "x" behind, and an argument with "="
    // already carries its value.
    const auto takesValue = [&](const QString &arg) {
        return !arg.contains(QLatin1Char('=')) && parser.parse({ program, arg, QStringLiteral("x") })
                && parser.positionalArguments().isEmpty();
    };
    QStringList options { program };
    QStringList positional;
    bool protect = false;
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString &arg = argv.at(i);
        // What follows the marker is positional already and is copied unchecked. The marker itself
        // is dropped, since the final return puts one back.
        if (arg == QLatin1String("--")) {
            positional += argv.mid(i + 1);
            break;
        }
        if (looksLikeNegativeNumber(arg) && !isOption(arg)) {
            positional << arg;
            protect = true;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            // A lone "-" does not get here, because of the size test: it stays positional, as in
            // `cache NAME put KEY -`.
            options << arg;
            // The value moves along with its option, before the number test can see it. An option
            // at the very end goes on without a value, for the parser to report.
            if (takesValue(arg) && i + 1 < argv.size())
                options << argv.at(++i);
        } else {
            positional << arg;
        }
    }
    // With no number to guard, the arguments keep the order in which they were typed.
    if (!protect)
        return argv;
    // For example "value -5 --json" becomes "--json -- value -5"; the positional arguments keep
    // their order among themselves.
    return options + QStringList { QStringLiteral("--") } + positional;
}

} // namespace

bool parseCommand(QCommandLineParser &parser, const char *command, const QStringList &args,
                  int *status)
{
    const QCommandLineOption help(QStringList{ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Show this help"));
    parser.addOption(help);
    QStringList argv{ QStringLiteral("tessel ") + QLatin1String(command) };
    argv += args;
    argv = protectNegativeNumbers(parser, argv);
    if (!parser.parse(argv)) {
        *status = usageError(command, parserErrorMessage(parser.errorText()));
        return false;
    }
    if (parser.isSet(help)) {
        printCommandHelp(parser, command);
        *status = ExitOk;
        return false;
    }
    return true;
}

void printCommandHelp(QCommandLineParser &parser, const char *command)
{
    const Command *c = findCommand(QLatin1String(command));
    out() << wrapText(QStringLiteral("Usage: tessel ") + QLatin1String(command) + QLatin1Char(' ')
                             + (c ? synopsisOf(*c) : QString()),
                     80, 8)
          << Qt::endl;
    if (c)
        out() << c->summary << Qt::endl;
    out() << Qt::endl << parser.helpText().section(QLatin1Char('\n'), 2);
    out().flush();
}

int runTour(const QStringList &args)
{
    QCommandLineParser parser;
    int status = ExitOk;
    if (!parseCommand(parser, "tour", args, &status))
        return status;
    if (!parser.positionalArguments().isEmpty())
        return usageError("tour", QStringLiteral("tour takes no arguments"));
    bool ok = true;
    for (const TourSection &section : tourSections) {
        out() << "== " << section.title << " (" << section.classes << ") ==" << Qt::endl;
        if (!section.run(out())) {
            out() << "(this section failed)" << Qt::endl;
            ok = false;
        }
        out() << Qt::endl;
    }
    out().flush();
    return ok ? ExitOk : ExitFailure;
}
