#include "vtesselplugin.h"
#include "formats.h"
#include "vuserproxy.h"

#include <VAboutData>
#include <VFormat>

#include <QtQml/qjsengine.h>
#include <QtQml/qqml.h>
#include <QtQml/qqmlengine.h>
#include <QtQml/qqmlmoduleregistration.h>

// A module without a declared version carries these placeholder versions, so that an import
// without a version works.
static void registerVornTesselModule()
{
    qmlRegisterModule("vorn.tessel", 254, 0);
    qmlRegisterModule("vorn.tessel", 254, 254);
}
static const QQmlModuleRegistration vornTesselRegistration("vorn.tessel", registerVornTesselModule);

VTesselPlugin::VTesselPlugin(QObject *parent) : QQmlExtensionPlugin(parent) { }

void VTesselPlugin::registerTypes(const char *uri)
{
    qmlRegisterSingletonType<Formats>(uri, 1, 0, "Format",
                                      [](QQmlEngine *, QJSEngine *) -> QObject * {
                                          return new Formats;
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
