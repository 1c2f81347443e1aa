// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vpluginfactory.h"

#include "vpluginmetadata_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>
#include <QtCore/qpluginloader.h>

#include <utility>

// Turns a metadata record into a live plugin factory and keeps that factory's table of creatable
// classes. loadFactory() gets the root object from a static plugin or a library, checks that it is
// a factory and hands it the record through setMetaData(). registerPlugin() fills the table, which
// create() walks by class name, passing the held record to the creation function it picks. Classes
// registered earlier win there, and an object gets the record held at the moment of its creation.
class VPluginFactoryPrivate
{
public:
    VPluginMetaData metaData;
    QList<std::pair<const QMetaObject *, VPluginFactory::CreationFunction>> registrations;
};

namespace {

// One text serves both messages of a failure: translated for users, as written for logs.
QString factoryText(const char *text, bool translated)
{
    return translated ? QCoreApplication::translate("VPluginFactory", text)
                      : QString::fromUtf8(text);
}

template <typename... Args>
void setLoadFailure(VPluginFactory::LoadResult &result, const char *text, const Args &...args)
{
    result.translatedMessage = factoryText(text, true).arg(args...);
    result.message = factoryText(text, false).arg(args...);
    result.reason = VPluginFactory::PluginUnavailable;
    qCWarning(lcTessel) << result.message;
}

} // namespace

VPluginFactory::VPluginFactory() : d_ptr(new VPluginFactoryPrivate) { }

// Defaulted here, not in the header, because the unique_ptr can delete VPluginFactoryPrivate only
// where that type is complete.
VPluginFactory::~VPluginFactory() = default;

VPluginMetaData VPluginFactory::metaData() const
{
    Q_D(const VPluginFactory);
    return d->metaData;
}

void VPluginFactory::setMetaData(const VPluginMetaData &metaData)
{
    Q_D(VPluginFactory);
    d->metaData = metaData;
}

void VPluginFactory::registerPlugin(const QMetaObject *metaObject, CreationFunction function)
{
    Q_D(VPluginFactory);
    auto warnShared = [this](const QMetaObject *base) {
        qCWarning(lcTessel).nospace()
                << "Two plugins with the same interface (" << base->className()
                << ") were registered in the VPluginFactory " << this->metaObject()->className()
                << ". "
                << "This might be due to a missing Q_OBJECT macro in one of the registered classes";
    };
    // A shared base makes create() ambiguous: a request for it reaches only the class registered
    // first. This pass looks for the new class's direct base among all ancestors of the registered
    // classes.
    const QMetaObject *newBase = metaObject->superClass();
    for (const auto &entry : std::as_const(d->registrations)) {
        for (const QMetaObject *s = entry.first->superClass(); s; s = s->superClass()) {
            if (s == newBase)
                warnShared(s);
        }
    }
    // The reverse pass: with A : Base registered and B : Mid : Base added, the first pass looks
    // for Mid and finds nothing, while this one climbs from Mid to Base and warns.
    for (const auto &entry : std::as_const(d->registrations)) {
        const QMetaObject *registeredBase = entry.first->superClass();
        for (const QMetaObject *s = newBase; s; s = s->superClass()) {
            if (s == registeredBase)
                warnShared(s);
        }
    }
    // Appended after both passes, or the class would be compared with itself and warn.
    d->registrations.append({ metaObject, function });
}

QObject *VPluginFactory::create(const char *interfaceName, QWidget *parentWidget, QObject *parent,
        const QList<QVariant> &args)
{
    Q_D(VPluginFactory);
    for (const auto &entry : std::as_const(d->registrations)) {
        // The climb starts at the class itself, so its own name matches as well as that of a base.
        for (const QMetaObject *c = entry.first; c; c = c->superClass()) {
            // The first match ends the search even if its function returns null; later entries are
            // not tried.
            if (qstrcmp(interfaceName, c->className()) == 0)
                return entry.second(parentWidget, parent, d->metaData, args);
        }
    }
    return nullptr;
}

VPluginFactory::LoadResult VPluginFactory::loadFactory(const VPluginMetaData &data)
{
    LoadResult result;
    QObject *obj = nullptr;
    const VPluginMetaDataPrivate *md = VPluginMetaDataPrivate::get(data);
    if (md->staticPlugin) {
        obj = md->staticPlugin->instance ? md->staticPlugin->instance() : nullptr;
    } else {
        if (data.fileName().isEmpty()) {
            setLoadFailure(result, QT_TRANSLATE_NOOP("VPluginFactory", "Could not find plugin %1"),
                    md->requestedFileName);
            return result;
        }
        QPluginLoader loader(data.fileName());
        obj = loader.instance();
        if (!obj) {
            setLoadFailure(result,
                    QT_TRANSLATE_NOOP("VPluginFactory", "Could not load plugin from %1: %2"),
                    data.fileName(), loader.errorString());
            return result;
        }
    }

    if (obj) {
        if (auto *factory =
                        static_cast<VPluginFactory *>(obj->qt_metacast("vorn.VPluginFactory"))) {
            factory->setMetaData(data);
            result.object = factory;
            return result;
        }
    }

    result.translatedMessage = QCoreApplication::translate(
            "VPluginFactory", "The library %1 does not offer a VPluginFactory.")
                                       .arg(data.fileName());
    result.reason = NotAFactory;
    if (obj) {
        qCWarning(lcTessel) << "Expected a VPluginFactory, got a" << obj->metaObject()->className();
        delete obj;
    }
    return result;
}

void VPluginFactory::logFailedInstantiationMessage(VPluginMetaData data)
{
    qCWarning(lcTessel) << "VPluginFactory could not load the plugin" << data.fileName();
}

void VPluginFactory::logFailedInstantiationMessage(const char *className, VPluginMetaData data)
{
    qCWarning(lcTessel) << "VPluginFactory could not create a" << className << "instance from"
                        << data.fileName();
}

QString VPluginFactory::instantiationFailedMessage(
        const char *className, const VPluginMetaData &data, bool translated)
{
    return factoryText(
            QT_TRANSLATE_NOOP("VPluginFactory", "The plugin %1 could not create a %2 object."),
            translated)
            .arg(data.fileName(), QString::fromUtf8(className));
}
