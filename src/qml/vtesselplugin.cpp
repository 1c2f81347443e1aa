// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vtesselplugin.h"
#include "formats.h"
#include "vuserproxy.h"

#include <VAboutData>
#include <VFormat>

#include <QtQml/qjsengine.h>
#include <QtQml/qqml.h>
#include <QtQml/qqmlengine.h>
#include <QtQml/qqmlmoduleregistration.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qpointer.h>
#include <QtCore/qthread.h>

namespace {

// Re-evaluates the engine's translated bindings, those with Format calls among them, whenever
// the application's catalogs change (the library loads its own after start-up too).
class Retranslator : public QObject
{
public:
    explicit Retranslator(QQmlEngine *engine) : QObject(engine), m_engine(engine) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange && m_engine)
            m_engine->retranslate();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QQmlEngine> m_engine;
};

} // namespace

// A module without a declared version carries these placeholder versions, so that an import
// without a version works.
static void registerVornTesselModule()
{
    qmlRegisterModule("vorn.tessel", 254, 0);
    qmlRegisterModule("vorn.tessel", 254, 254);
}
static const QQmlModuleRegistration vornTesselRegistration("vorn.tessel", registerVornTesselModule);

VTesselPlugin::VTesselPlugin(QObject *parent) : QQmlExtensionPlugin(parent) { }

void VTesselPlugin::initializeEngine(QQmlEngine *engine, const char *uri)
{
    QQmlExtensionPlugin::initializeEngine(engine, uri);
    // Runs in the engine's thread; an event filter must live in the application's.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && engine->thread() == app->thread()) {
        // The library loads its catalogs with its first text when that runs on the application's
        // thread before they are loaded. Left to the first Format binding, the LanguageChange
        // of that load would re-evaluate the very binding (a binding loop warning); done here,
        // at import, every binding sees the catalogs from its first evaluation on.
        (void)VFormat().formatDecimalDuration(0);
        app->installEventFilter(new Retranslator(engine));
    }
}

void VTesselPlugin::registerTypes(const char *uri)
{
    qmlRegisterSingletonType<Formats>(uri, 1, 0, "Format",
                                      [](QQmlEngine *, QJSEngine *engine) -> QObject * {
                                          return new Formats(engine);
                                      });
    qRegisterMetaType<QLocale::FormatType>();
    qmlRegisterUncreatableMetaObject(VFormat::staticMetaObject, uri, 1, 0, "FormatTypes",
                                     QString());
    qmlRegisterType<VUserProxy>(uri, 1, 0, "VUser");
    qmlRegisterSingletonType(uri, 1, 0, "AboutData", [](QQmlEngine *, QJSEngine *engine) {
        // A copy: later changes to the application's about data are not seen by this engine.
        return engine->toScriptValue(VAboutData::applicationData());
    });
}
