// SPDX-License-Identifier: LGPL-2.1-or-later
// A plugin compiled into the program: its factory is registered as a static plugin, found by
// discovery like a plugin library would be, and asked for an object of an interface.
#include <VPluginFactory>
#include <VPluginMetaData>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qplugin.h>

#include <cstdio>
#include <memory>

//! [interface]
// The interface the application defines; plugins provide subclasses of it.
class Greeter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString greet(const QString &name) const = 0;
};
//! [interface]

//! [plugin]
class PoliteGreeter : public Greeter
{
    Q_OBJECT
public:
    PoliteGreeter(QObject *parent, const VPluginMetaData &data, const QVariantList &)
        : Greeter(parent), m_by(data.name())
    {
    }
    QString greet(const QString &name) const override
    {
        return QStringLiteral("Good day, %1 (from %2)").arg(name, m_by);
    }

private:
    QString m_by;
};

// The root object of the plugin: registers the classes it offers.
class GreeterFactory : public VPluginFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "vorn.VPluginFactory" FILE "greeter.json")
    Q_INTERFACES(VPluginFactory)
public:
    GreeterFactory() { registerPlugin<PoliteGreeter>(); }
};
//! [plugin]

const QStaticPlugin qt_static_plugin_GreeterFactory();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vRegisterStaticPluginFunction(QStringLiteral("polite"), QStringLiteral("example/greeters"),
            qt_static_plugin_GreeterFactory());

    //! [load]
    const QList<VPluginMetaData> plugins = VPluginMetaData::findPlugins(QStringLiteral("example/greeters"));
    for (const VPluginMetaData &data : plugins) {
        auto result = VPluginFactory::instantiatePlugin<Greeter>(data);
        if (!result) {
            std::fprintf(stderr, "%s\n", qPrintable(result.translatedMessage));
            return 1;
        }
        std::unique_ptr<Greeter> greeter(result.plugin); // the caller owns created objects
        std::printf("%s: %s\n", qPrintable(data.pluginId()),
                qPrintable(greeter->greet(QStringLiteral("Ada"))));
    }
    //! [load]
    return plugins.isEmpty() ? 1 : 0;
}

#include "staticplugin.moc"
