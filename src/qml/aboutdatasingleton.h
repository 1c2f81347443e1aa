// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ABOUTDATASINGLETON_H
#define ABOUTDATASINGLETON_H

#include <VAboutComponent>
#include <VAboutData>
#include <VAboutLicense>
#include <VAboutPerson>

#include <QtCore/qobject.h>
#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

// The QML singleton AboutData: the application's about data as the engine first asked for it
// (later changes to the application's about data are not seen by that engine).
class AboutDataSingleton : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AboutData)
    QML_SINGLETON
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString componentName READ componentName CONSTANT)
    Q_PROPERTY(QVariant programLogo READ programLogo CONSTANT)
    Q_PROPERTY(QString shortDescription READ shortDescription CONSTANT)
    Q_PROPERTY(QString homepage READ homepage CONSTANT)
    Q_PROPERTY(QString bugAddress READ bugAddress CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString otherText READ otherText CONSTANT)
    Q_PROPERTY(QList<VAboutPerson> authors READ authors CONSTANT)
    Q_PROPERTY(QList<VAboutPerson> credits READ credits CONSTANT)
    Q_PROPERTY(QList<VAboutPerson> translators READ translators CONSTANT)
    Q_PROPERTY(QList<VAboutComponent> components READ components CONSTANT)
    Q_PROPERTY(QList<VAboutLicense> licenses READ licenses CONSTANT)
    Q_PROPERTY(QString copyrightStatement READ copyrightStatement CONSTANT)
    Q_PROPERTY(QString desktopFileName READ desktopFileName CONSTANT)

public:
    explicit AboutDataSingleton(QObject *parent = nullptr);
    static AboutDataSingleton *create(QQmlEngine *, QJSEngine *);

    QString displayName() const { return m_data.displayName(); }
    QString productName() const { return m_data.productName(); }
    QString componentName() const { return m_data.componentName(); }
    QVariant programLogo() const { return m_data.programLogo(); }
    QString shortDescription() const { return m_data.shortDescription(); }
    QString homepage() const { return m_data.homepage(); }
    QString bugAddress() const { return m_data.bugAddress(); }
    QString version() const { return m_data.version(); }
    QString otherText() const { return m_data.otherText(); }
    QList<VAboutPerson> authors() const { return m_data.authors(); }
    QList<VAboutPerson> credits() const { return m_data.credits(); }
    QList<VAboutPerson> translators() const { return m_data.translators(); }
    QList<VAboutComponent> components() const { return m_data.components(); }
    QList<VAboutLicense> licenses() const { return m_data.licenses(); }
    QString copyrightStatement() const { return m_data.copyrightStatement(); }
    QString desktopFileName() const { return m_data.desktopFileName(); }

private:
    VAboutData m_data;
};

// The about-data records, described for the properties that hold them; not creatable in QML.
struct AboutPersonForeign
{
    Q_GADGET
    QML_FOREIGN(VAboutPerson)
    QML_ANONYMOUS
};
struct AboutLicenseForeign
{
    Q_GADGET
    QML_FOREIGN(VAboutLicense)
    QML_ANONYMOUS
};
struct AboutComponentForeign
{
    Q_GADGET
    QML_FOREIGN(VAboutComponent)
    QML_ANONYMOUS
};

#endif
