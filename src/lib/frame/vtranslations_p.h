// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VTRANSLATIONS_P_H
#define VTRANSLATIONS_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vtesselglobal_p.h"

#include <QtCore/qlocale.h>
#include <QtCore/qobject.h>

#include <functional>

namespace VTesselTranslations {
/** Path of the catalog for locale directory name @p name, or empty when none is installed. */
TESSEL_AUTOTEST_EXPORT QString catalogPath(const QString &name);
/** Installs the catalog for @p name into the application; true when a translator was installed. */
TESSEL_AUTOTEST_EXPORT bool loadCatalog(const QString &name);
/**
 * The start-up routine Qt runs when the application object is created: loads the catalogs on the
 * application's thread, handing the work over with a posted event when called from another.
 */
TESSEL_AUTOTEST_EXPORT void startup();
/**
 * Runs the locale chain for a locale named @p name ("pt_BR") with BCP 47 name @p bcp47Name:
 * "en" first, then the name, the BCP 47 name and the language alone, stopping at the first that
 * loads. @p load does the loading.
 */
TESSEL_AUTOTEST_EXPORT void runLocaleChain(const QString &name, const QString &bcp47Name,
        const std::function<bool(const QString &)> &load);
/** The chain for the system locale, installing catalogs into the application. */
void loadSystemCatalogs();
/**
 * Loads the catalogs now when called on the application's thread and they are not loaded yet
 * (the start-up routine may have handed them to a posted event that has not run). Code that
 * shows texts calls it first, so the first text of a QML engine is translated already.
 */
TESSEL_AUTOTEST_EXPORT void ensureLoaded();
/**
 * QCoreApplication::translate() after ensureLoaded(). Without an application object the
 * library's catalogs for the system locale are consulted directly, so plural forms work then too.
 */
TESSEL_AUTOTEST_EXPORT QString translate(const char *context, const char *sourceText,
        const char *disambiguation = nullptr, int n = -1);
} // namespace VTesselTranslations

// Reloads the catalogs when the system language changes; lives as a child of the application.
class LanguageChangeWatcher : public QObject
{
    Q_OBJECT
public:
    explicit LanguageChangeWatcher(QObject *parent);
    ~LanguageChangeWatcher() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_localeName;
};

// Carries the catalog load to the application's thread, then deletes itself.
class Loader : public QObject
{
    Q_OBJECT
protected:
    void timerEvent(QTimerEvent *event) override;
};

#endif
