// Runs the QML test files in data/ with the module's build-tree import path and an application
// that has registered its about-data.
#include <VAboutData>
#include <VUser>

#include <QtQml/qqmlcontext.h>
#include <QtQml/qqmlengine.h>
#include <QtQuickTest/quicktest.h>

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        VAboutData about(QStringLiteral("tstqml"), QStringLiteral("QML Test"),
                         QStringLiteral("2.5.1"));
        about.setShortDescription(QStringLiteral("Checks the vorn.tessel module"));
        VAboutData::setApplicationData(about);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(TESSEL_QML_IMPORT_DIR));
        const VUser user(VUser::UseEffectiveUid);
        engine->rootContext()->setContextProperty(QStringLiteral("expectedLoginName"),
                                                  user.loginName());
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml, Setup)

#include "tst_qml.moc"
