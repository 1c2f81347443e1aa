// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel plugins, and the tour's plugin and about-data sections.

#include "commands.h"
#include "output.h"

#include <VAboutData>
#include <VAboutLicense>
#include <VPluginFactory>
#include <VPluginMetaData>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlibrary.h>
#include <QtCore/qset.h>

namespace {

// Plugins built beside the tool (<bindir>/../lib/plugins) are found without installing them; the
// build tree's example plugins lie in its tessel/examples directory.
void addBuildTreePluginPath()
{
    // Worked out from the place of the executable, not from the working directory: a tool in
    // /b/bin gives /b/bin/../lib/plugins, which cleanPath shortens to /b/lib/plugins.
    const QString dir = QDir::cleanPath(
            QCoreApplication::applicationDirPath() + QLatin1String("/../lib/plugins"));
    // Without such a directory the library paths stay as they are. Qt ignores a path it already
    // has, so repeated calls add one entry.
    if (QFileInfo(dir).isDir())
        QCoreApplication::addLibraryPath(dir);
}

// A relative name, looked up below the library paths, so addBuildTreePluginPath() has to run
// before it is searched.
const QString examplesDirectory = QStringLiteral("tessel/examples");

// The library's own warnings while the tour loads a plugin, shown as part of the explanation
// rather than as a raw line on stderr that reads like a failure of the tour.
QStringList *capturedWarnings = nullptr;
// A Qt message handler is a bare function pointer and carries no state, so loadExplained() leaves
// the target list and the handler to fall back on in these two variables. They serve one load at a
// time.
QtMessageHandler previousHandler = nullptr;

// Keeps a message out of the normal flow when a load is being watched and it is a warning in the
// library's category. Other messages, such as debug lines or Qt's own warnings, go on to the
// handler that was there before. qstrcmp() copes with a null category, which simply does not
// match.
void captureLibraryWarnings(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (capturedWarnings && type == QtWarningMsg && qstrcmp(context.category, "vx.tessel") == 0)
        capturedWarnings->append(msg);
    else if (previousHandler)
        previousHandler(type, context, msg);
}

// Loads the library behind md and collects in *warnings what the handler above catches. The
// handler applies to the whole process, so it is in place just for the load and the earlier one is
// put back afterwards. The list stays the caller's and must outlive the call.
VPluginFactory::LoadResult loadExplained(const VPluginMetaData &md, QStringList *warnings)
{
    capturedWarnings = warnings;
    previousHandler = qInstallMessageHandler(captureLibraryWarnings);
    VPluginFactory::LoadResult loaded = VPluginFactory::loadFactory(md);
    qInstallMessageHandler(previousHandler);
    capturedWarnings = nullptr;
    return loaded;
}

// The plugins of one absolute directory, in file-name order; the first of several with one id wins.
QList<VPluginMetaData> pluginsIn(
        const QString &directory, VPluginMetaData::VPluginMetaDataOptions options)
{
    QList<VPluginMetaData> found;
    QSet<QString> ids;
    const QDir dir(directory);
    // Sorting by name decides which duplicate is kept: if a.so and b.so state the same id, a.so is
    // listed and b.so dropped.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        // Judged by the file name alone, so a text file beside the plugins is skipped before its
        // metadata is looked for.
        if (!QLibrary::isLibrary(path))
            continue;
        const VPluginMetaData md(path, options);
        // Validity comes first, so that a library without usable metadata does not take up an id.
        if (md.isValid() && !ids.contains(md.pluginId())) {
            ids.insert(md.pluginId());
            found << md;
        }
    }
    return found;
}

// Gives "Name <address>", or the bare name when there is no address. The result has been through
// plainList(), so it is printed as it is.
QString persons(const QList<VAboutPerson> &list)
{
    QStringList names;
    for (const VAboutPerson &p : list)
        names << (p.emailAddress().isEmpty()
                        ? p.name()
                        : p.name() + QLatin1String(" <") + p.emailAddress() + QLatin1Char('>'));
    return plainList(names);
}

// The short form, used for each entry of the JSON listing and as the base of the --id object, to
// which runPlugins() adds the raw metadata.
QJsonObject summary(const VPluginMetaData &md)
{
    return QJsonObject { { QStringLiteral("id"), md.pluginId() },
        { QStringLiteral("name"), md.name() }, { QStringLiteral("version"), md.version() },
        { QStringLiteral("fileName"), md.fileName() },
        { QStringLiteral("static"), md.isStaticPlugin() } };
}

// Prints one row per field. An empty field still gets its row, so the labels are the same for each
// plugin.
void printRecord(const VPluginMetaData &md)
{
    const auto row = [](const char *label, const QString &value) {
        // The longest labels, such as "Enabled by default", have 18 characters, so a width of 20
        // leaves two spaces before the value.
        out() << QString::fromLatin1(label).leftJustified(20) << plainText(value) << Qt::endl;
    };
    const VAboutLicense license = VAboutLicense::byKeyword(md.license());
    row("Id", md.pluginId());
    row("Name", md.name());
    row("Description", md.description());
    row("Version", md.version());
    row("File", md.fileName());
    row("Static", md.isStaticPlugin() ? QStringLiteral("yes") : QStringLiteral("no"));
    row("Category", md.category());
    row("Icon", md.iconName());
    // Tests the plugin's own keyword and not the looked-up licence, so a plugin that states none
    // gets an empty value instead of empty brackets.
    row("License",
            md.license().isEmpty() ? QString()
                                   : md.license() + QLatin1String(" (")
                            + license.name(VAboutLicense::FullName) + QLatin1Char(')'));
    row("Copyright", md.copyrightText());
    // For values from persons(), which are already in printable form; row() would put them through
    // plainText() as well.
    const auto escapedRow = [](const char *label, const QString &value) {
        out() << QString::fromLatin1(label).leftJustified(20) << value << Qt::endl;
    };
    escapedRow("Authors", persons(md.authors()));
    escapedRow("Translators", persons(md.translators()));
    escapedRow("Other contributors", persons(md.otherContributors()));
    row("Website", md.website());
    row("Bug reports", md.bugReportUrl());
    row("MIME types", md.mimeTypes().join(QLatin1String(", ")));
    row("Form factors", md.formFactors().join(QLatin1String(", ")));
    row("Enabled by default",
            md.isEnabledByDefault() ? QStringLiteral("yes") : QStringLiteral("no"));
    row("Hidden", md.isHidden() ? QStringLiteral("yes") : QStringLiteral("no"));
}

} // namespace

int runPlugins(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("Show the plugin ID in full"),
            QStringLiteral("ID"));
    const QCommandLineOption json = jsonOption();
    const QCommandLineOption cache(
            QStringLiteral("cache"), QStringLiteral("Use the metadata cache when listing"));
    parser.addOption(id);
    parser.addOption(json);
    parser.addOption(cache);
    parser.addPositionalArgument(QStringLiteral("DIRECTORY"),
            QStringLiteral("Plugin directory below the library paths, such "
                           "as tessel/examples, or an absolute directory"));
    int status = ExitOk;
    if (!parseCommand(parser, "plugins", args, &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usageError("plugins", QStringLiteral("plugins takes one DIRECTORY"));
    const QString directory = positional.first();
    // An empty argument still counts as one positional, so the size test above lets it through.
    if (directory.isEmpty())
        return usageError("plugins", QStringLiteral("the directory is empty"));
    // An absolute directory is scanned here by pluginsIn(), while a relative one is left to the
    // library, which searches below its paths. That is why just the absolute one can be checked
    // for existence at this point.
    const bool absolute = QDir::isAbsolutePath(directory);
    if (absolute && !QFileInfo(directory).isDir())
        return failure(QStringLiteral("\"%1\" is not a directory").arg(plainText(directory)));
    // Has to come before the searches below, which go through the library paths for a relative
    // directory.
    addBuildTreePluginPath();
    // Used by the listing; the --id branch does not pass it on, so --cache changes nothing there.
    const VPluginMetaData::VPluginMetaDataOptions options = parser.isSet(cache)
            ? VPluginMetaData::CacheMetaData
            : VPluginMetaData::VPluginMetaDataOptions();

    if (parser.isSet(id)) {
        const QString pluginId = parser.value(id);
        // Stays default-constructed when nothing matches, and the isValid() test below turns that
        // into the failure message for both kinds of lookup.
        VPluginMetaData md;
        if (absolute) {
            // pluginsIn() returns an id at most once, so there is at most one match and the loop
            // needs no early exit.
            for (const VPluginMetaData &candidate : pluginsIn(directory, {})) {
                if (candidate.pluginId() == pluginId)
                    md = candidate;
            }
        } else {
            md = VPluginMetaData::findPluginById(directory, pluginId);
        }
        if (!md.isValid())
            return failure(QStringLiteral("no plugin \"%1\" in \"%2\"")
                                   .arg(plainText(pluginId), plainText(directory)));
        if (parser.isSet(json)) {
            QJsonObject obj = summary(md);
            obj.insert(QStringLiteral("metaData"), md.rawData());
            printJson(obj);
        } else {
            printRecord(md);
        }
        return ExitOk;
    }

    const QList<VPluginMetaData> plugins = absolute
            ? pluginsIn(directory, options)
            : VPluginMetaData::findPlugins(directory, {}, options);
    // An empty listing is still printed as an array, so the output can be parsed either way; the
    // exit status tells that nothing was found.
    if (parser.isSet(json)) {
        QJsonArray array;
        for (const VPluginMetaData &md : plugins)
            array.append(summary(md));
        printJson(array);
        return plugins.isEmpty() ? ExitFailure : ExitOk;
    }
    // Finding nothing is a failure, as for grep: scripts can test for it.
    if (plugins.isEmpty()) {
        if (absolute)
            return failure(QStringLiteral("no plugins in \"%1\"").arg(plainText(directory)));
        return failure(
                QStringLiteral("no plugins in \"%1\" below %2")
                        .arg(plainText(directory), plainList(QCoreApplication::libraryPaths())));
    }
    for (const VPluginMetaData &md : plugins) {
        // Text is made printable before it is padded, so the widths count what is shown. They are
        // minimums: an id longer than 16 characters shifts the rest of its line. The blank after
        // "static" matches the length of "library" and keeps the file names aligned.
        out() << plainText(md.pluginId()).leftJustified(16) << ' '
              << plainText(md.name()).leftJustified(24) << ' '
              << plainText(md.version()).leftJustified(8) << ' '
              << (md.isStaticPlugin() ? "static " : "library") << ' ' << plainText(md.fileName())
              << Qt::endl;
    }
    return ExitOk;
}

bool tourPlugins(QTextStream &out)
{
    addBuildTreePluginPath();
    const QList<VPluginMetaData> plugins = VPluginMetaData::findPlugins(examplesDirectory);
    if (plugins.isEmpty()) {
        // An installed tool has no example plugins (a source build makes them, into
        // <build>/lib/plugins/tessel/examples); Qt's own plugins show what discovery reads.
        out << "No example plugins in \"" << examplesDirectory
            << "\": a source build makes two, into <build>/lib/plugins/tessel/examples." << Qt::endl;
        for (const char *qtDirectory : { "platforms", "imageformats", "sqldrivers", "tls" }) {
            const QList<VPluginMetaData> qtPlugins =
                    VPluginMetaData::findPlugins(QLatin1String(qtDirectory));
            if (qtPlugins.isEmpty())
                continue;
            out << "Qt's own plugins in \"" << qtDirectory << "\", found the same way (try `tessel "
                << "plugins " << qtDirectory << " --id " << qtPlugins.first().pluginId()
                << "`):" << Qt::endl;
            for (qsizetype i = 0; i < qtPlugins.size() && i < 4; ++i)
                out << "  " << qtPlugins.at(i).pluginId().leftJustified(16) << ' '
                    << qtPlugins.at(i).fileName() << Qt::endl;
            break;
        }
        return true;
    }
    out << "Plugins in \"" << examplesDirectory << "\" (try `tessel plugins " << examplesDirectory
        << " --id " << plugins.first().pluginId() << "`):" << Qt::endl;
    for (const VPluginMetaData &md : plugins) {
        const QString license = md.license().isEmpty()
                ? QStringLiteral("no licence stated")
                : VAboutLicense::byKeyword(md.license()).name(VAboutLicense::FullName);
        out << "  " << md.pluginId().leftJustified(12) << ' '
            << (md.name().isEmpty() ? QStringLiteral("(no name)") : md.name()).leftJustified(16)
            << ' ' << license << Qt::endl;
        // Loading shows what the factory check makes of each library.
        QStringList warnings;
        const VPluginFactory::LoadResult loaded = loadExplained(md, &warnings);
        out << "      "
            << (loaded.object ? QStringLiteral("loads as the factory %1")
                                        .arg(QLatin1String(
                                                loaded.object->metaObject()->className()))
                              : loaded.translatedMessage)
            << Qt::endl;
        for (const QString &warning : std::as_const(warnings))
            out << "      (an application sees the library warn on stderr: \"" << warning
                << "\")" << Qt::endl;
    }
    return true;
}

// Reads the about data registered for the application, so that has to be set up before the tour
// runs.
bool tourAbout(QTextStream &out)
{
    const VAboutData about = VAboutData::applicationData();
    out << about.displayName() << ' ' << about.version() << ", desktop file "
        << about.desktopFileName() << Qt::endl;
    for (const VAboutPerson &author : about.authors())
        out << "  author: " << author.name() << Qt::endl;
    for (const VAboutLicense &license : about.licenses())
        out << "  licence: " << license.name(VAboutLicense::FullName) << " (" << license.spdx()
            << ')' << Qt::endl;
    out << "`tessel --author` and `tessel --license` print these in full." << Qt::endl;
    return true;
}
