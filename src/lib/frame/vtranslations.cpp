// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vtranslations_p.h"
#include "vtessel.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qthread.h>
#include <QtCore/qtranslator.h>

#include <atomic>
#include <memory>
#include <vector>

#include <dlfcn.h>

namespace {

QString relativeCatalogPath(const QString &name)
{
    return QStringLiteral("locale/") + name + QStringLiteral("/LC_MESSAGES/vtessel6_qt.qm");
}

// The data directory of the prefix this library was installed into, found from the library's
// own file so that a relocated prefix still finds its catalog.
QString libraryDataDir()
{
    static const QString dir = [] {
        Dl_info info;
        if (dladdr(reinterpret_cast<void *>(&VTesselTranslations::catalogPath), &info) == 0
                || !info.dli_fname)
            return QString();
        const QFileInfo lib(QFile::decodeName(info.dli_fname));
        return QDir::cleanPath(lib.absolutePath() + QStringLiteral("/../share"));
    }();
    return dir;
}

// The application object whose catalogs are loaded: the cheap check of every text call. Its
// watcher clears it when it goes, with the application object or otherwise.
std::atomic<QCoreApplication *> loadedApp { nullptr };

bool isLoaded(QCoreApplication *app)
{
    return app->findChild<LanguageChangeWatcher *>(QString(), Qt::FindDirectChildrenOnly);
}

// Once per application object, on its thread. The watcher goes first: it marks the catalogs as
// loaded, so code that runs on the LanguageChange of the installation does not load them again.
void loadWithWatcher()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (!isLoaded(app)) {
        app->installEventFilter(new LanguageChangeWatcher(app));
        loadedApp.store(app);
        VTesselTranslations::loadSystemCatalogs();
    }
    loadedApp.store(app);
}

// Before an application object exists Qt has nowhere to install a catalog, yet the English
// plural forms must not show as "1 hour(s)": the chain is loaded into translators of our own.
class DetachedCatalogs
{
public:
    DetachedCatalogs()
    {
        const QLocale system = QLocale::system();
        VTesselTranslations::runLocaleChain(
                system.name(), system.bcp47Name(), [this](const QString &name) {
                    const QString path = VTesselTranslations::catalogPath(name);
                    auto translator = std::make_unique<QTranslator>();
                    if (path.isEmpty() || !translator->load(path))
                        return false;
                    m_translators.push_back(std::move(translator));
                    return true;
                });
    }

    QString translate(const char *context, const char *source, const char *disambiguation,
            int n) const
    {
        // Like the application's list: the one loaded last wins.
        for (auto it = m_translators.rbegin(); it != m_translators.rend(); ++it) {
            const QString text = (*it)->translate(context, source, disambiguation, n);
            if (!text.isNull())
                return text;
        }
        return QString();
    }

private:
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

} // namespace

void VTesselTranslations::loadSystemCatalogs()
{
    const QLocale system = QLocale::system();
    runLocaleChain(system.name(), system.bcp47Name(), loadCatalog);
}

void VTesselTranslations::startup()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        loadWithWatcher();
        return;
    }
    // installTranslator() must run on the application's thread, which sends LanguageChange.
    auto *loader = new Loader;
    loader->moveToThread(app->thread());
    QCoreApplication::postEvent(loader, new QTimerEvent(0), Qt::HighEventPriority);
}

void VTesselTranslations::ensureLoaded()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || loadedApp.load(std::memory_order_acquire) == app)
        return;
    if (QThread::currentThread() == app->thread())
        loadWithWatcher();
}

QString VTesselTranslations::translate(const char *context, const char *sourceText,
        const char *disambiguation, int n)
{
    if (QCoreApplication::instance()) {
        ensureLoaded();
        return QCoreApplication::translate(context, sourceText, disambiguation, n);
    }
    // A function-local static: built once, safely, by whichever thread comes first.
    static const DetachedCatalogs detached;
    QString text = detached.translate(context, sourceText, disambiguation, n);
    if (text.isNull())
        text = QString::fromUtf8(sourceText);
    // What QCoreApplication::translate() does with a count.
    if (n >= 0)
        text.replace(QLatin1String("%n"), QString::number(n));
    return text;
}

QString VTesselTranslations::catalogPath(const QString &name)
{
    const QString relative = relativeCatalogPath(name);
#ifdef Q_OS_ANDROID
    const QString path = QStringLiteral("assets:/share/") + relative;
    return QFile::exists(path) ? path : QString();
#else
    QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative);
    if (path.isEmpty()) {
        const QString dataDir = libraryDataDir();
        if (!dataDir.isEmpty() && QFile::exists(dataDir + QLatin1Char('/') + relative))
            path = dataDir + QLatin1Char('/') + relative;
    }
    return path;
#endif
}

bool VTesselTranslations::loadCatalog(const QString &name)
{
    QCoreApplication *app = QCoreApplication::instance();
    const QString path = catalogPath(name);
    if (!app || path.isEmpty() || !QFile::exists(path))
        return false;
    auto *translator = new QTranslator(app);
    if (!translator->load(path)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void VTesselTranslations::runLocaleChain(const QString &name, const QString &bcp47Name,
        const std::function<bool(const QString &)> &load)
{
    // "en" carries the English plural forms; anything loaded after it takes precedence.
    load(QStringLiteral("en"));
    if (name == QLatin1String("en"))
        return;
    if (load(name))
        return;
    if (load(bcp47Name))
        return;
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    if (underscore > 0)
        load(name.left(underscore));
}

bool VTessel::installTranslations(const QLocale &locale)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
    // The system locale's first, so that another locale's catalogs take precedence over them.
    VTesselTranslations::ensureLoaded();
    if (locale.name() != QLocale::system().name())
        VTesselTranslations::runLocaleChain(
                locale.name(), locale.bcp47Name(), VTesselTranslations::loadCatalog);
    return true;
}

LanguageChangeWatcher::LanguageChangeWatcher(QObject *parent)
    : QObject(parent),
      m_localeName(QLocale::system().name())
{
}

LanguageChangeWatcher::~LanguageChangeWatcher()
{
    loadedApp.store(nullptr);
}

bool LanguageChangeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        const QString name = QLocale::system().name();
        if (name != m_localeName) {
            m_localeName = name;
            VTesselTranslations::loadSystemCatalogs();
        }
    }
    return QObject::eventFilter(watched, event);
}

void Loader::timerEvent(QTimerEvent *)
{
    loadWithWatcher();
    deleteLater();
}

static void tesselStartup()
{
    VTesselTranslations::startup();
}
Q_COREAPP_STARTUP_FUNCTION(tesselStartup)
