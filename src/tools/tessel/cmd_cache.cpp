// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel cache, and the tour's shared cache section.

#include "commands.h"
#include "output.h"

#include <VSharedDataCache>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfile.h>
#include <QtCore/qprocess.h>

#include <cstdio>
#include <unistd.h>

// Carries out one action on a named shared cache, and demonstrates such a cache by running that
// same command in two child processes. runCache() validates the options and the name, deals with
// delete on its own, then attaches to the cache and performs the action, turning the outcome into
// an exit status. tourCache() starts this program with put and then with get, and compares the
// bytes that come back. The put has to finish before the get starts, because the cache is the only
// link between the two processes.
static const char *policyName(VSharedDataCache::EvictionPolicy policy)
{
    switch (policy) {
    case VSharedDataCache::EvictByDefault:
        return "default (least often used)";
    case VSharedDataCache::EvictByLastUse:
        return "least recently used";
    case VSharedDataCache::EvictByUseCount:
        return "least often used";
    case VSharedDataCache::EvictByAge:
        return "oldest";
    }
    return "unknown";
}

static bool readInput(const QString &source, QByteArray *data)
{
    QFile file;
    // The comma expression sets the file name and then yields the result of open(), so both
    // branches deliver a bool.
    const bool ok = source == QLatin1String("-")
            ? file.open(stdin, QIODevice::ReadOnly)
            : (file.setFileName(source), file.open(QIODevice::ReadOnly));
    if (!ok)
        return false;
    *data = file.readAll();
    // readAll() cannot report an error itself, and an interrupted read would look like a shorter
    // file. On false, *data may hold the part that was read.
    return file.error() == QFileDevice::NoError;
}

namespace {

// What an action of `tessel cache NAME ACTION ARGS` works on.
struct CacheCall
{
    const QString &name;
    const QStringList &arguments; // after the action
    const QCommandLineParser &parser;
    const QCommandLineOption &json;
    unsigned cacheSize;
    unsigned typicalItem;
};

int cachePut(const CacheCall &call)
{
    VSharedDataCache cache(call.name, call.cacheSize, call.typicalItem);
    QByteArray data;
    const QString source = call.arguments.value(1, QStringLiteral("-"));
    if (!readInput(source, &data))
        return failure(QStringLiteral("cannot read \"%1\"").arg(source));
    if (!cache.insert(call.arguments.at(0), data))
        return failure(QStringLiteral("could not store \"%1\" in cache \"%2\"")
                               .arg(call.arguments.at(0), call.name));
    return ExitOk;
}

int cacheGet(const CacheCall &call)
{
    VSharedDataCache cache(call.name, call.cacheSize, call.typicalItem);
    QByteArray value;
    if (!cache.find(call.arguments.at(0), &value))
        return failure(QStringLiteral("\"%1\" is not in cache \"%2\"")
                               .arg(call.arguments.at(0), call.name));
    out().flush();
    QFile stdoutFile;
    if (!stdoutFile.open(stdout, QIODevice::WriteOnly) || stdoutFile.write(value) != value.size())
        return failure(QStringLiteral("cannot write the value"));
    return ExitOk;
}

int cacheContains(const CacheCall &call)
{
    const VSharedDataCache cache(call.name, call.cacheSize, call.typicalItem);
    const bool present = cache.contains(call.arguments.at(0));
    out() << (present ? "yes" : "no") << Qt::endl;
    return present ? ExitOk : ExitFailure;
}

int cacheRemove(const CacheCall &call)
{
    VSharedDataCache cache(call.name, call.cacheSize, call.typicalItem);
    if (!cache.remove(call.arguments.at(0)))
        return failure(QStringLiteral("\"%1\" is not in cache \"%2\"")
                               .arg(call.arguments.at(0), call.name));
    return ExitOk;
}

int cacheStats(const CacheCall &call)
{
    const VSharedDataCache cache(call.name, call.cacheSize, call.typicalItem);
    if (cache.totalSize() == 0)
        return failure(QStringLiteral("cache \"%1\" has no storage").arg(call.name));
    if (call.parser.isSet(call.json)) {
        printJson(QJsonObject { { QStringLiteral("totalSize"), qint64(cache.totalSize()) },
                { QStringLiteral("freeSize"), qint64(cache.freeSize()) },
                { QStringLiteral("pageSize"), qint64(cache.pageSize()) },
                { QStringLiteral("evictionPolicy"),
                        QLatin1String(policyName(cache.evictionPolicy())) },
                { QStringLiteral("items"), qint64(cache.itemCount()) },
                { QStringLiteral("generation"), qint64(cache.generation()) } });
        return ExitOk;
    }
    out() << "Total size: " << cache.totalSize() << " bytes" << Qt::endl
          << "Free size: " << cache.freeSize() << " bytes" << Qt::endl
          << "Page size: " << cache.pageSize() << " bytes" << Qt::endl
          << "Eviction policy: " << policyName(cache.evictionPolicy()) << Qt::endl
          << "Items: " << cache.itemCount() << Qt::endl
          << "Generation: " << cache.generation() << Qt::endl;
    return ExitOk;
}

int cacheClear(const CacheCall &call)
{
    VSharedDataCache cache(call.name, call.cacheSize, call.typicalItem);
    if (!cache.clear())
        return failure(QStringLiteral("could not clear cache \"%1\"").arg(call.name));
    return ExitOk;
}

int cacheDelete(const CacheCall &call)
{
    VSharedDataCache::deleteCache(call.name); // without attaching, which would create the file
    return ExitOk;
}

struct CacheAction
{
    const char *name;
    const char *arguments;
    int minimum, maximum; // how many arguments it takes
    const char *argumentError; // the usage error for any other number
    int (*run)(const CacheCall &call);
};

const CacheAction cacheActionRows[] = {
    { "put", "KEY [FILE|-]", 1, 2, "put takes a key and an optional file", cachePut },
    { "get", "KEY", 1, 1, "get takes a key", cacheGet },
    { "contains", "KEY", 1, 1, "contains takes a key", cacheContains },
    { "remove", "KEY", 1, 1, "remove takes a key", cacheRemove },
    { "stats", "[--json]", 0, 0, "stats takes no arguments", cacheStats },
    { "clear", "", 0, 0, "clear takes no arguments", cacheClear },
    { "delete", "", 0, 0, "delete takes no arguments", cacheDelete },
};

} // namespace

CommandDetails cacheDetails()
{
    return withActions(2, cacheActionRows);
}

int runCache(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption size(QStringLiteral("size"),
            QStringLiteral("Cache size when it is created (default 1048576)"),
            QStringLiteral("BYTES"), QStringLiteral("1048576"));
    const QCommandLineOption itemSize(QStringLiteral("item-size"),
            QStringLiteral("Typical item size, picks the page size"), QStringLiteral("BYTES"),
            QStringLiteral("0"));
    const QCommandLineOption json = jsonOption();
    parser.addOption(size);
    parser.addOption(itemSize);
    parser.addOption(json);
    QStringList actionHelp;
    for (const CacheAction &action : cacheActionRows)
        actionHelp << (*action.arguments && qstrncmp(action.arguments, "[-", 2) != 0
                        ? QLatin1String(action.name) + QLatin1Char(' ')
                                + QLatin1String(action.arguments)
                        : QLatin1String(action.name));
    const QString last = actionHelp.takeLast();
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("The cache's name"));
    parser.addPositionalArgument(QStringLiteral("ACTION"),
            actionHelp.join(QLatin1String(", ")) + QLatin1String(" or ") + last);
    int status = ExitOk;
    if (!parseCommand(parser, "cache", args, &status))
        return status;

    bool sizeOk = false, itemOk = false;
    const uint cacheSize = parser.value(size).toUInt(&sizeOk);
    const uint typicalItem = parser.value(itemSize).toUInt(&itemOk);
    if (!sizeOk || !itemOk)
        return usageError("cache", QStringLiteral("sizes must be whole numbers of bytes"));
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2)
        return usageError("cache", QStringLiteral("a cache name and an action are needed"));
    const QString name = positional.at(0);
    const QString actionName = positional.at(1);
    const QStringList rest = positional.mid(2);
    if (parser.isSet(json) && actionName != QLatin1String("stats"))
        return usageError("cache", QStringLiteral("--json applies to stats only"));
    if (!VSharedDataCache::isValidName(name))
        return usageError(
                "cache", QStringLiteral("the cache name must not contain \"/\" or \"..\""));
    const CacheAction *action = findAction(cacheActionRows, actionName);
    if (!action)
        return usageError("cache", QStringLiteral("unknown action \"%1\"").arg(actionName));
    if (rest.size() < action->minimum || rest.size() > action->maximum)
        return usageError("cache", QLatin1String(action->argumentError));
    return action->run({ name, rest, parser, json, cacheSize, typicalItem });
}

bool tourCache(QTextStream &out)
{
    // The process id keeps tours that run at the same time apart: process 4711 uses
    // "tessel-tour-4711".
    const QString name = QStringLiteral("tessel-tour-%1").arg(getpid());
    const QString self = QCoreApplication::applicationFilePath();
    const QString key = QStringLiteral("greeting");
    const QByteArray value = "Hello across processes";

    QProcess writer;
    writer.start(self, { QStringLiteral("cache"), name, QStringLiteral("put"), key });
    // The id is read right after the start because processId() gives 0 once the process has ended.
    // A failed start also shows as 0.
    const qint64 writerPid = writer.waitForStarted(30000) ? writer.processId() : 0;
    writer.write(value);
    // Closing the channel gives the child its end of input. Without it readInput() in the child
    // would keep waiting and the wait below would run into its 30 seconds.
    writer.closeWriteChannel();
    const bool stored = writer.waitForFinished(30000) && writer.exitCode() == 0;
    out << "Process " << writerPid << " stored \"" << value << "\" under \"" << key
        << "\" in cache \"" << name << '"' << Qt::endl;

    QProcess reader;
    reader.start(self, { QStringLiteral("cache"), name, QStringLiteral("get"), key });
    const qint64 readerPid = reader.waitForStarted(30000) ? reader.processId() : 0;
    const bool read = reader.waitForFinished(30000) && reader.exitCode() == 0;
    const QByteArray got = reader.readAllStandardOutput();
    out << "Process " << readerPid << " read back \"" << got << '"' << Qt::endl;

    // The writer has by now created the cache with its own default of 1048576 bytes, so the 0 is
    // not meant to size it.
    VSharedDataCache cache(name, 0);
    out << "The cache holds " << cache.itemCount() << " item(s) in " << cache.totalSize()
        << " bytes, pages of " << cache.pageSize() << " bytes" << Qt::endl;
    // Done whether or not the steps above succeeded, so a failed tour removes its cache as well.
    VSharedDataCache::deleteCache(name);
    // Exit codes alone would not show that the content survived, so the bytes are compared too.
    return stored && read && got == value;
}
