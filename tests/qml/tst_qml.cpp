// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs the QML test files in data/ with the module's build-tree import path and an application
// that has registered its about-data.
#include <VAboutData>
#include <VFormat>
#include <VMemoryInfo>
#include <VProcessList>
#include <VUser>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qtranslator.h>
#include <QtQml/qqmlcontext.h>
#include <QtQml/qqmlengine.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include <unistd.h>

// A catalog installed after the engine's bindings were evaluated, recognisable by its capitals.
class ShoutingCatalog : public QTranslator
{
public:
    // Qt replaces %n with the number after the lookup, so both forms keep it: n = 1 ends up as "1
    // HOUR", n = 3 as "3 HOURS".
    QString translate(const char *context, const char *sourceText, const char *,
                      int n) const override
    {
        if (qstrcmp(context, "VFormat") == 0 && qstrcmp(sourceText, "%n hour(s)") == 0)
            return n == 1 ? QStringLiteral("%n HOUR") : QStringLiteral("%n HOURS");
        // A null string tells Qt that this catalog has no entry, so the lookup goes on to other
        // translators and then to the source text.
        return QString();
    }
    // The base class reports empty while no catalog data is loaded, and installTranslator() then
    // sends no LanguageChange event. Without this override nothing would be told to translate
    // again.
    bool isEmpty() const override { return false; }
};

class Catalogs : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void installShouting()
    {
        m_shouting = std::make_unique<ShoutingCatalog>();
        QCoreApplication::installTranslator(m_shouting.get());
    }
    // Destroying a QTranslator also takes it out of the application, so no removeTranslator() call
    // is needed. With nothing installed the reset does nothing.
    Q_INVOKABLE void removeShouting() { m_shouting.reset(); }

private:
    std::unique_ptr<ShoutingCatalog> m_shouting;
};

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    // Qt Quick Test finds both slots by name. This one runs once the application object exists and
    // before any QML is loaded.
    void applicationAvailable()
    {
        VAboutData about(QStringLiteral("tstqml"), QStringLiteral("QML Test"),
                         QStringLiteral("2.5.1"));
        about.setShortDescription(QStringLiteral("Checks the vorn.tessel module"));
        VAboutData::setApplicationData(about);
    }

    // Runs once for each QML test file, so the values set here are read afresh for each of them.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(TESSEL_QML_IMPORT_DIR));
        QQmlContext *context = engine->rootContext();
        const VUser user(VUser::UseEffectiveUid);
        context->setContextProperty(QStringLiteral("expectedLoginName"), user.loginName());
        // The context does not own this object. It is a member of Setup and must live as long as
        // the engine uses it.
        context->setContextProperty(QStringLiteral("catalogs"), &m_catalogs);
        // What the C++ API gives, for the QML functions to match.
        context->setContextProperty(QStringLiteral("cppByteSizeMinusOne"),
                                    VFormat().formatByteSize(1536, -1));
        // Value records handed to QML as they are.
        context->setContextProperty(QStringLiteral("currentUser"), QVariant::fromValue(user));
        context->setContextProperty(QStringLiteral("currentGroup"),
                                    QVariant::fromValue(VUserGroup(VUser::UseEffectiveUid)));
        context->setContextProperty(QStringLiteral("expectedGroupName"),
                                    VUserGroup(VUser::UseEffectiveUid).name());
        context->setContextProperty(
                QStringLiteral("ownProcess"),
                QVariant::fromValue(VProcessList::processInfo(::getpid())));
        context->setContextProperty(QStringLiteral("expectedPid"), qint64(::getpid()));
        context->setContextProperty(QStringLiteral("memory"), QVariant::fromValue(VMemoryInfo()));
    }

private:
    Catalogs m_catalogs;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml, Setup)

#include "tst_qml.moc"
