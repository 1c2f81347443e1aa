// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VPLUGINFACTORY_H
#define VPLUGINFACTORY_H

#include "tessel_export.h"
#include "vpluginmetadata.h"

#include <QtCore/qobject.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <memory>
#include <type_traits>

class QWidget;
class VPluginFactoryPrivate;

/**
 * @class VPluginFactory vpluginfactory.h <VPluginFactory>
 * The root object of a plugin library: a table of the classes the library offers and how to
 * create each of them, plus the metadata of the plugin it was loaded from.
 *
 * A library's factory subclass declares the interface "vorn.VPluginFactory" (most simply with
 * V_DECLARE_PLUGIN_FACTORY) and registers its classes in its constructor. Callers load the
 * factory of a metadata record with loadFactory() and create objects with create(), or do both
 * in one step with instantiatePlugin(). Created objects belong to the caller. For a library on
 * disk Qt keeps one factory per library for the process's lifetime, so every load of the same
 * library returns the same factory with the latest metadata.
 *
 * @sa VPluginMetaData
 */
class TESSEL_EXPORT VPluginFactory : public QObject
{
    Q_OBJECT

public:
    /** Creates one object of a registered class; @p parentWidget is only passed on. */
    using CreationFunction = QObject *(*)(QWidget *parentWidget, QObject *parent,
            const VPluginMetaData &metaData, const QList<QVariant> &args);

    /** Why loading (or, for instantiatePlugin(), creating) failed. */
    enum LoadErrorReason {
        NoError = 0, ///< success
        PluginUnavailable = 1, ///< no file name, or the library did not load or has no root
        NotAFactory = 2, ///< the root object is not a plugin factory
        InstantiationFailed = 3 ///< the factory created no object of the requested class
    };
    Q_ENUM(LoadErrorReason)

    /** The outcome of loadFactory(). */
    struct LoadResult
    {
        VPluginFactory *object = nullptr; ///< the factory; null on failure
        QString translatedMessage; ///< for users; empty on success
        QString message; ///< for logs; empty on success and for NotAFactory
        LoadErrorReason reason = NoError; ///< why it failed
        /** Whether a factory was loaded. */
        explicit operator bool() const { return object != nullptr; }
    };

    /** The outcome of instantiatePlugin(): the object and, on failure, why and the messages. */
    template <typename T> struct Result
    {
        T *plugin = nullptr; ///< the created object, owned by the caller; or null
        QString translatedMessage; ///< for users; empty on success
        QString message; ///< for logs; empty on success and for NotAFactory
        LoadErrorReason reason = NoError; ///< why it failed
        /** Whether an object was created. */
        explicit operator bool() const { return plugin != nullptr; }
    };

    /** A factory without parent, with an invalid metadata record and an empty table. */
    VPluginFactory();
    /** Frees the table; created objects are not touched. */
    ~VPluginFactory() override;

    /**
     * Loads the factory of the plugin @p data describes, a static plugin or a library. The
     * library is never unloaded. Failures are written to the "vx.tessel" category.
     */
    static LoadResult loadFactory(const VPluginMetaData &data);

    /**
     * Loads the factory of @p data and creates a T (a QObject subclass with Q_OBJECT) with
     * @p parent and @p args. Failures are logged with logFailedInstantiationMessage().
     */
    template <typename T>
    static Result<T> instantiatePlugin(
            const VPluginMetaData &data, QObject *parent = nullptr, const QVariantList &args = {})
    {
        Result<T> result;
        const LoadResult load = loadFactory(data);
        if (!load.object) {
            logFailedInstantiationMessage(data);
            result.translatedMessage = load.translatedMessage;
            result.message = load.message;
            result.reason = load.reason;
            return result;
        }
        result.plugin = load.object->create<T>(parent, args);
        if (!result.plugin) {
            logFailedInstantiationMessage(T::staticMetaObject.className(), data);
            result.translatedMessage =
                    instantiationFailedMessage(T::staticMetaObject.className(), data, true);
            result.message =
                    instantiationFailedMessage(T::staticMetaObject.className(), data, false);
            result.reason = InstantiationFailed;
        }
        return result;
    }

    /** The metadata record held by the factory. */
    VPluginMetaData metaData() const;
    /** Replaces the held record; loadFactory() sets it. */
    void setMetaData(const VPluginMetaData &metaData);

    /**
     * Creates an object of the first registered class that is, or derives from, the class named
     * @p interfaceName; null when there is none or the creation function gave none.
     */
    virtual QObject *create(const char *interfaceName, QWidget *parentWidget, QObject *parent,
            const QList<QVariant> &args);

    /** create() for the interface T, cast to T; an object that is no T is deleted. */
    template <typename T> T *create(QObject *parent = nullptr, const QVariantList &args = {})
    {
        QObject *o = create(T::staticMetaObject.className(), nullptr, parent, args);
        T *t = qobject_cast<T *>(o);
        if (o && !t)
            delete o;
        return t;
    }

    /** Writes the warning that the plugin of @p data could not be loaded. */
    static void logFailedInstantiationMessage(VPluginMetaData data);
    /** Writes the warning that no @p className could be created from the plugin of @p data. */
    static void logFailedInstantiationMessage(const char *className, VPluginMetaData data);

protected:
    /**
     * Appends a class to the table; warns (and registers anyway) when it shares a direct base
     * class with a class registered before.
     */
    void registerPlugin(const QMetaObject *metaObject, CreationFunction function);

    /**
     * Registers T, created with the first of these constructors it has:
     * T(QObject *parent, const VPluginMetaData &, const QVariantList &),
     * T(QObject *parent, const QVariantList &), T(QObject *parent).
     */
    template <typename T> void registerPlugin()
    {
        registerPlugin(&T::staticMetaObject, &createInstance<T>);
    }

private:
    template <typename T>
    static QObject *createInstance(QWidget *, QObject *parent, const VPluginMetaData &metaData,
            const QList<QVariant> &args)
    {
        if constexpr (std::is_constructible_v<T, QObject *, const VPluginMetaData &,
                              const QVariantList &>)
            return new T(parent, metaData, args);
        else if constexpr (std::is_constructible_v<T, QObject *, const QVariantList &>)
            return new T(parent, args);
        else
            return new T(parent);
    }

    static QString instantiationFailedMessage(
            const char *className, const VPluginMetaData &data, bool translated);

    Q_DECLARE_PRIVATE(VPluginFactory)
    const std::unique_ptr<VPluginFactoryPrivate> d_ptr;
};

/** The interface id of plugin factories. */
#define VPluginFactory_iid "vorn.VPluginFactory"
Q_DECLARE_INTERFACE(VPluginFactory, "vorn.VPluginFactory")

/**
 * Declares the factory class @p name of a plugin library, embedding the metadata of
 * @p jsonFile (a path relative to the source file) and registering classes in its constructor,
 * for example: V_DECLARE_PLUGIN_FACTORY(EffectsFactory, "effects.json",
 * registerPlugin<Blur>(); registerPlugin<Glow>();). Include the source file's .moc at its end.
 */
#define V_DECLARE_PLUGIN_FACTORY(name, jsonFile, ...)                                              \
    class name : public VPluginFactory                                                             \
    {                                                                                              \
        Q_OBJECT                                                                                   \
        Q_PLUGIN_METADATA(IID "vorn.VPluginFactory" FILE jsonFile)                                 \
        Q_INTERFACES(VPluginFactory)                                                               \
    public:                                                                                        \
        explicit name() { __VA_ARGS__ }                                                            \
        ~name() override = default;                                                                \
    };

#endif
