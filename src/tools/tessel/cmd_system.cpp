// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel ps, lsof, os-release, meminfo and signals, and the tour's system sections.

#include "commands.h"
#include "output.h"

#include <VFormat>
#include <VListOpenFilesJob>
#include <VMemoryInfo>
#include <VOSRelease>
#include <VProcessList>
#include <VSignalHandler>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

#include <csignal>
#include <cstring>

using VProcessList::VProcessInfo;

namespace {

// Builds one entry of the ps array, with the same four values that printProcesses shows in its
// columns. The strings go in as they are, without the plainText() pass that the table gives them.
// runLsof builds its own smaller object without the user, so a key added here does not appear
// there.
QJsonObject toJson(const VProcessInfo &info)
{
    return { { QStringLiteral("pid"), info.pid() }, { QStringLiteral("name"), info.name() },
        { QStringLiteral("user"), info.user() }, { QStringLiteral("command"), info.command() } };
}

// The first three columns are 7, 10 and 16 characters wide and the command takes the rest of the
// line. Padding never cuts: a longer name is still shown whole and pushes the command to the right
// on its row. The header and the rows repeat the same widths and have to change together.
void printProcesses(const QList<VProcessInfo> &list)
{
    out() << QStringLiteral("PID").rightJustified(7) << ' '
          << QStringLiteral("USER").leftJustified(10) << ' '
          << QStringLiteral("NAME").leftJustified(16) << " COMMAND" << Qt::endl;
    for (const VProcessInfo &info : list) {
        // plainText() runs before the padding, so that the width is counted on the text that is
        // really printed.
        out() << QString::number(info.pid()).rightJustified(7) << ' '
              << plainText(info.user()).leftJustified(10) << ' '
              << plainText(info.name()).leftJustified(16) << ' ' << plainText(info.command())
              << Qt::endl;
    }
}

// "USR1", "SIGUSR1", "usr1" or "10"; 0 when it names no signal.
int parseSignal(const QString &text)
{
    bool isNumber = false;
    // A text that parses as a number is settled here and never tried as a name. Only 1 to NSIG - 1
    // pass, so "0", "-3" and "9999" all give 0.
    const int number = text.toInt(&isNumber);
    if (isNumber)
        return number > 0 && number < NSIG ? number : 0;
    // Brings every accepted spelling to the bare upper-case form that sigabbrev_np() returns:
    // "sigusr1" becomes "SIGUSR1" and then "USR1". The prefix is looked for after the
    // upper-casing, so its own case does not matter.
    QString name = text.toUpper();
    if (name.startsWith(QLatin1String("SIG")))
        name = name.mid(3);
    for (int s = 1; s < NSIG; ++s) {
        // sigabbrev_np() is a glibc function that returns null for numbers without an
        // abbreviation, real-time signals among them. Such signals can be given by number only.
        const char *abbrev = sigabbrev_np(s);
        if (abbrev && name == QLatin1String(abbrev))
            return s;
    }
    return 0;
}

// The way back from parseSignal: 15 gives "SIGTERM". A signal without an abbreviation gives its
// plain number, which parseSignal accepts as well.
QString signalName(int signal)
{
    const char *abbrev = sigabbrev_np(signal);
    return abbrev ? QStringLiteral("SIG") + QLatin1String(abbrev) : QString::number(signal);
}

QJsonObject osReleaseJson(const VOSRelease &r)
{
    QJsonObject o { { QStringLiteral("NAME"), r.name() },
        { QStringLiteral("VERSION"), r.version() }, { QStringLiteral("ID"), r.id() },
        { QStringLiteral("ID_LIKE"), jsonStrings(r.idLike()) },
        { QStringLiteral("VERSION_CODENAME"), r.versionCodename() },
        { QStringLiteral("VERSION_ID"), r.versionId() },
        { QStringLiteral("PRETTY_NAME"), r.prettyName() },
        { QStringLiteral("ANSI_COLOR"), r.ansiColor() },
        { QStringLiteral("CPE_NAME"), r.cpeName() }, { QStringLiteral("HOME_URL"), r.homeUrl() },
        { QStringLiteral("DOCUMENTATION_URL"), r.documentationUrl() },
        { QStringLiteral("SUPPORT_URL"), r.supportUrl() },
        { QStringLiteral("BUG_REPORT_URL"), r.bugReportUrl() },
        { QStringLiteral("PRIVACY_POLICY_URL"), r.privacyPolicyUrl() },
        { QStringLiteral("BUILD_ID"), r.buildId() }, { QStringLiteral("VARIANT"), r.variant() },
        { QStringLiteral("VARIANT_ID"), r.variantId() }, { QStringLiteral("LOGO"), r.logo() } };
    const QStringList extras = r.extraKeys();
    for (const QString &key : extras)
        o.insert(key, r.extraValue(key));
    // Keys the file does not have read as empty: they are left out, as in the plain output.
    for (auto it = o.begin(); it != o.end();) {
        if ((it->isString() && it->toString().isEmpty()) || (it->isArray() && it->toArray().isEmpty()))
            it = o.erase(it);
        else
            ++it;
    }
    return o;
}

QStringList osReleaseLines(const VOSRelease &r)
{
    QStringList lines {
        QStringLiteral("NAME=") + r.name(),
        QStringLiteral("VERSION=") + r.version(),
        QStringLiteral("ID=") + r.id(),
        QStringLiteral("ID_LIKE=") + r.idLike().join(QLatin1Char(' ')),
        QStringLiteral("VERSION_CODENAME=") + r.versionCodename(),
        QStringLiteral("VERSION_ID=") + r.versionId(),
        QStringLiteral("PRETTY_NAME=") + r.prettyName(),
        QStringLiteral("ANSI_COLOR=") + r.ansiColor(),
        QStringLiteral("CPE_NAME=") + r.cpeName(),
        QStringLiteral("HOME_URL=") + r.homeUrl(),
        QStringLiteral("DOCUMENTATION_URL=") + r.documentationUrl(),
        QStringLiteral("SUPPORT_URL=") + r.supportUrl(),
        QStringLiteral("BUG_REPORT_URL=") + r.bugReportUrl(),
        QStringLiteral("PRIVACY_POLICY_URL=") + r.privacyPolicyUrl(),
        QStringLiteral("BUILD_ID=") + r.buildId(),
        QStringLiteral("VARIANT=") + r.variant(),
        QStringLiteral("VARIANT_ID=") + r.variantId(),
        QStringLiteral("LOGO=") + r.logo(),
    };
    QStringList extras = r.extraKeys();
    extras.sort();
    for (const QString &key : std::as_const(extras))
        lines << key + QLatin1Char('=') + r.extraValue(key);
    // Keys the file does not have read as empty: only those with a value are printed.
    lines.removeIf([](const QString &line) { return line.endsWith(QLatin1Char('=')); });
    return lines;
}

} // namespace

int runPs(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption pidOption(
            QStringLiteral("pid"), QStringLiteral("Only this process"), QStringLiteral("PID"));
    const QCommandLineOption json = jsonOption();
    parser.addOption(pidOption);
    parser.addOption(json);
    // parseCommand() decides both whether to go on and, through status, which exit code to return
    // if not. The other commands start with the same pattern.
    int status = ExitOk;
    if (!parseCommand(parser, "ps", args, &status))
        return status;
    if (!parser.positionalArguments().isEmpty())
        return usageError("ps", QStringLiteral("ps takes no arguments"));

    // Both branches fill the same list, so the output code below need not know whether one process
    // or all of them were asked for.
    QList<VProcessInfo> list;
    if (parser.isSet(pidOption)) {
        bool ok = false;
        // Text that is not a number, such as "12x", leaves ok false. Zero and negative numbers
        // parse but name no single process, so they are usage errors too. A well-formed pid that
        // is not running is a failure instead, reported below.
        const qint64 pid = parser.value(pidOption).toLongLong(&ok);
        if (!ok || pid <= 0)
            return usageError(
                    "ps", QStringLiteral("bad --pid value \"%1\"").arg(parser.value(pidOption)));
        const VProcessInfo info = VProcessList::processInfo(pid);
        if (!info.isValid())
            return failure(QStringLiteral("no process with pid %1").arg(pid));
        list << info;
    } else {
        list = VProcessList::processInfoList();
    }

    if (parser.isSet(json)) {
        // An array with --pid too: one shape for every ps.
        QJsonArray array;
        for (const VProcessInfo &info : std::as_const(list))
            array.append(toJson(info));
        printJson(array);
        return ExitOk;
    }
    printProcesses(list);
    return ExitOk;
}

// Checks the directory itself first, so that a bad path gets a precise message, then runs the
// listing job to its end and prints what it found. Finding no process is a success: the text form
// prints nothing and the JSON form an empty array.
int runLsof(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption json = jsonOption();
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The directory"));
    int status = ExitOk;
    if (!parseCommand(parser, "lsof", args, &status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return usageError("lsof", QStringLiteral("lsof takes one directory"));
    const QString dir = parser.positionalArguments().constFirst();
    if (dir.isEmpty())
        return usageError("lsof", QStringLiteral("the directory is empty"));
    // Existence is tested before the type, because isDir() is false for a missing path as well and
    // would give the wrong message.
    const QFileInfo dirInfo(dir);
    if (!dirInfo.exists())
        return failure(QStringLiteral("cannot examine \"%1\": no such file or directory")
                               .arg(plainText(dir)));
    if (!dirInfo.isDir())
        return failure(QStringLiteral("\"%1\" is not a directory").arg(plainText(dir)));

    auto *job = new VListOpenFilesJob(dir);
    // The results are read after exec() has returned and the job is deleted by hand below. With
    // automatic deletion left on, those reads and the delete would touch an object that is already
    // gone.
    job->setAutoDelete(false);
    const bool ok = job->exec();
    // Everything needed later is copied into locals before the job is deleted; the error text is
    // used only if exec() reported a failure.
    const QString error = job->errorString();
    const QList<VProcessInfo> found = job->processInfoList();
    delete job;
    if (!ok)
        return failure(QStringLiteral("cannot list the open files in \"%1\": %2")
                               .arg(plainText(dir), error));
    // Text rows are printed as the loop meets them, while JSON has to be collected and printed
    // once, as a single document.
    QJsonArray array;
    for (const VProcessInfo &info : found) {
        if (!info.isValid()) // the others ended before they could be read
            continue;
        if (parser.isSet(json))
            array.append(QJsonObject { { QStringLiteral("pid"), info.pid() },
                    { QStringLiteral("name"), info.name() },
                    { QStringLiteral("command"), info.command() } });
        else
            out() << info.pid() << ' ' << plainText(info.name()) << ' ' << plainText(info.command())
                  << Qt::endl;
    }
    if (parser.isSet(json))
        printJson(array);
    return ExitOk;
}

int runOsRelease(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption json = jsonOption();
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("FILE"),
            QStringLiteral("The release file (default: the system's)"), QStringLiteral("[FILE]"));
    int status = ExitOk;
    if (!parseCommand(parser, "os-release", args, &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usageError("os-release", QStringLiteral("os-release takes at most one file"));
    // value(0) gives an empty string when no argument was passed, and the empty name then stands
    // for the system's own file. An argument that is present but empty is refused, as it would
    // otherwise silently mean the same.
    const QString file = positional.value(0);
    if (positional.size() == 1 && file.isEmpty())
        return usageError("os-release", QStringLiteral("the file name is empty"));
    // Runs only for a file named by the user. The checks go from missing to directory to
    // unreadable, so that the first one that applies gives the most exact reason.
    if (!file.isEmpty()) {
        const QFileInfo info(file);
        if (!info.exists())
            return failure(QStringLiteral("cannot read \"%1\": no such file or directory")
                                   .arg(plainText(file)));
        if (info.isDir())
            return failure(
                    QStringLiteral("cannot read \"%1\": is a directory").arg(plainText(file)));
        if (!info.isReadable())
            return failure(
                    QStringLiteral("cannot read \"%1\": permission denied").arg(plainText(file)));
    }
    const VOSRelease release(file);
    if (parser.isSet(json)) {
        printJson(osReleaseJson(release));
        return ExitOk;
    }
    for (const QString &line : osReleaseLines(release))
        out() << plainText(line) << Qt::endl;
    return ExitOk;
}

int runMemInfo(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption json = jsonOption();
    parser.addOption(json);
    int status = ExitOk;
    if (!parseCommand(parser, "meminfo", args, &status))
        return status;
    if (!parser.positionalArguments().isEmpty())
        return usageError("meminfo", QStringLiteral("meminfo takes no arguments"));
    const VMemoryInfo info;
    if (info.isNull())
        return failure(QStringLiteral("could not read the memory figures from /proc/meminfo"));
    // One table feeds both output forms: label is for the text, key for the JSON. A row added here
    // appears in both, and renaming a key changes what JSON readers see.
    const struct
    {
        const char *label;
        const char *key;
        quint64 bytes;
    } rows[] = {
        { "Total physical", "totalPhysical", info.totalPhysical() },
        { "Available physical", "availablePhysical", info.availablePhysical() },
        { "Free physical", "freePhysical", info.freePhysical() },
        { "Cached", "cached", info.cached() },
        { "Buffers", "buffers", info.buffers() },
        { "Total swap", "totalSwap", info.totalSwapFile() },
        { "Free swap", "freeSwap", info.freeSwapFile() },
    };
    if (parser.isSet(json)) {
        QJsonObject o;
        for (const auto &row : rows) // bytes; doubles are exact up to 2^53, some 9 PB
            o.insert(QLatin1String(row.key), double(row.bytes));
        printJson(o);
        return ExitOk;
    }
    const VFormat format;
    // The longest label, "Available physical" with its colon, takes 19 characters, so a width of
    // 20 still leaves one space before the figure. A longer label needs a wider column.
    for (const auto &row : rows)
        out() << QString::fromLatin1(row.label).append(QLatin1Char(':')).leftJustified(20)
              << row.bytes << " bytes (" << format.formatByteSize(double(row.bytes)) << ')'
              << Qt::endl;
    return ExitOk;
}

int runSignals(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption countOption(
            QStringLiteral("count"), QStringLiteral("Exit after N signals"), QStringLiteral("N"));
    parser.addOption(countOption);
    int status = ExitOk;
    if (!parseCommand(parser, "signals", args, &status))
        return status;
    if (parser.positionalArguments().isEmpty())
        return usageError("signals", QStringLiteral("no signal given"));
    // -1 means no limit: received counts up from 0 and is compared after the increment, so it does
    // not meet a negative count. A count given by the user has to be at least 1.
    int count = -1;
    if (parser.isSet(countOption)) {
        bool ok = false;
        count = parser.value(countOption).toInt(&ok);
        if (!ok || count <= 0)
            return usageError("signals",
                    QStringLiteral("bad --count value \"%1\"").arg(parser.value(countOption)));
    }
    // All arguments are checked before the first signal is watched, so one bad name ends the
    // command with no handler installed. A signal named twice stays in the list twice.
    QList<int> watched;
    for (const QString &arg : parser.positionalArguments()) {
        const int signal = parseSignal(arg);
        if (signal == 0)
            return usageError("signals", QStringLiteral("unknown signal \"%1\"").arg(arg));
        // The kernel lets no process handle SIGKILL or SIGSTOP, so waiting for them would never
        // end.
        if (signal == SIGKILL || signal == SIGSTOP)
            return usageError(
                    "signals", QStringLiteral("%1 cannot be caught").arg(signalName(signal)));
        watched << signal;
    }

    VSignalHandler *handler = VSignalHandler::self();
    int received = 0;
    // Connected before the first watchSignal() call, so that there is a receiver from the moment a
    // signal is watched.
    QObject::connect(handler, &VSignalHandler::signalReceived, handler, [&](int signal) {
        out() << "Received " << signalName(signal) << " (" << signal << ')' << Qt::endl;
        // quit() makes exec() return 0, which becomes ExitOk below. With --count 2 the first
        // signal is only printed and the second ends the loop.
        if (++received == count)
            QCoreApplication::quit();
    });
    QStringList names;
    for (const int signal : std::as_const(watched)) {
        handler->watchSignal(signal);
        names << signalName(signal);
    }
    // Printed after the signals are watched, and Qt::endl flushes it. A script can therefore wait
    // for this line, take the pid from it and start sending.
    out() << "Waiting for " << names.join(QStringLiteral(", ")) << " in process "
          << QCoreApplication::applicationPid() << Qt::endl;
    return QCoreApplication::exec() == 0 ? ExitOk : ExitFailure;
}

// The parameter hides the out() function used by the commands above; the tour's text must go to
// the stream it is given. The result is false only when the memory figures are missing, and by
// then the operating system line has already been written.
bool tourSystem(QTextStream &out)
{
    const VOSRelease release;
    out << "Operating system: " << release.prettyName() << " (id " << release.id();
    if (!release.idLike().isEmpty())
        out << ", like " << release.idLike().join(QStringLiteral(", "));
    out << ')' << Qt::endl;
    const VMemoryInfo memory;
    if (memory.isNull()) {
        out << "Memory figures are not available" << Qt::endl;
        return false;
    }
    const VFormat format;
    out << "Memory: " << format.formatByteSize(double(memory.totalPhysical())) << " in total, "
        << format.formatByteSize(double(memory.availablePhysical())) << " available; swap "
        << format.formatByteSize(double(memory.totalSwapFile())) << Qt::endl;
    return true;
}

// Lists all processes, then looks this one up by its pid, which is bound to exist while the code
// runs. An invalid answer therefore means that reading process data does not work here, and the
// section returns false.
bool tourProcesses(QTextStream &out)
{
    const QList<VProcessInfo> list = VProcessList::processInfoList();
    out << list.size() << " processes are running" << Qt::endl;
    const VProcessInfo self = VProcessList::processInfo(QCoreApplication::applicationPid());
    if (!self.isValid())
        return false;
    out << "This tool: pid " << self.pid() << ", name " << plainText(self.name()) << ", user "
        << plainText(self.user()) << ", command " << plainText(self.command()) << Qt::endl;
    return true;
}
