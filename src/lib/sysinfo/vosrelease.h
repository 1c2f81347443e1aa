// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VOSRELEASE_H
#define VOSRELEASE_H

#include "tessel_export.h"

#include <QtCore/qobjectdefs.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <memory>

class VOSReleasePrivate;

/**
 * @class VOSRelease vosrelease.h <VOSRelease>
 * The operating system's identification, read once from an os-release file.
 *
 * Values are unquoted and unescaped the way a POSIX shell reads them: inside double quotes a
 * backslash before a dollar sign, a double quote, a backslash or a backquote stands for that
 * character alone; a backslash-newline outside single quotes continues the line, and a quoted
 * value may span lines. A leading "export" is ignored and blanks around the key are dropped.
 * Shell expansions (of variables, commands) are not performed: such text is kept as written. A
 * field the file does not set keeps its default ("Linux" for name() and prettyName(), "linux" for
 * id(), empty otherwise); keys the class does not know are kept as extra values. The object does
 * not follow later changes of the file.
 *
 * @sa VMemoryInfo, VRuntimePlatform
 */
class TESSEL_EXPORT VOSRelease
{
    Q_GADGET
    Q_PROPERTY(QString name READ name CONSTANT) ///< what name() returns
    Q_PROPERTY(QString version READ version CONSTANT) ///< what version() returns
    Q_PROPERTY(QString id READ id CONSTANT) ///< what id() returns
    Q_PROPERTY(QStringList idLike READ idLike CONSTANT) ///< what idLike() returns
    Q_PROPERTY(QString versionCodename READ versionCodename CONSTANT) ///< what versionCodename() returns
    Q_PROPERTY(QString versionId READ versionId CONSTANT) ///< what versionId() returns
    Q_PROPERTY(QString prettyName READ prettyName CONSTANT) ///< what prettyName() returns
    Q_PROPERTY(QString ansiColor READ ansiColor CONSTANT) ///< what ansiColor() returns
    Q_PROPERTY(QString cpeName READ cpeName CONSTANT) ///< what cpeName() returns
    Q_PROPERTY(QString homeUrl READ homeUrl CONSTANT) ///< what homeUrl() returns
    Q_PROPERTY(QString documentationUrl READ documentationUrl CONSTANT) ///< what documentationUrl() returns
    Q_PROPERTY(QString supportUrl READ supportUrl CONSTANT) ///< what supportUrl() returns
    Q_PROPERTY(QString bugReportUrl READ bugReportUrl CONSTANT) ///< what bugReportUrl() returns
    Q_PROPERTY(QString privacyPolicyUrl READ privacyPolicyUrl CONSTANT) ///< what privacyPolicyUrl() returns
    Q_PROPERTY(QString buildId READ buildId CONSTANT) ///< what buildId() returns
    Q_PROPERTY(QString variant READ variant CONSTANT) ///< what variant() returns
    Q_PROPERTY(QString variantId READ variantId CONSTANT) ///< what variantId() returns
    Q_PROPERTY(QString logo READ logo CONSTANT) ///< what logo() returns
    Q_PROPERTY(QStringList extraKeys READ extraKeys CONSTANT) ///< what extraKeys() returns
public:
    /**
     * Reads @p filePath, or when it is empty the system's file ("/etc/os-release", else
     * "/usr/lib/os-release"). A missing or unreadable file, or one that is not a regular file
     * (a FIFO, a device), leaves every default.
     */
    explicit VOSRelease(const QString &filePath = QString());
    /** Frees the data. */
    ~VOSRelease();

    /** "NAME": the operating system's name. */
    QString name() const;
    /** "VERSION": its version, possibly with a code name. */
    QString version() const;
    /** "ID": a lower-case identifier of the operating system. */
    QString id() const;
    /** "ID_LIKE": identifiers of the systems this one derives from, closest first. */
    QStringList idLike() const;
    /** "VERSION_CODENAME": the release's code name. */
    QString versionCodename() const;
    /** "VERSION_ID": the version as an identifier. */
    QString versionId() const;
    /** "PRETTY_NAME": a name for display. */
    QString prettyName() const;
    /** "ANSI_COLOR": a colour for the name on terminals. */
    QString ansiColor() const;
    /** "CPE_NAME": the Common Platform Enumeration name. */
    QString cpeName() const;
    /** "HOME_URL": the system's home page. */
    QString homeUrl() const;
    /** "DOCUMENTATION_URL": its documentation. */
    QString documentationUrl() const;
    /** "SUPPORT_URL": where to get support. */
    QString supportUrl() const;
    /** "BUG_REPORT_URL": where to report bugs. */
    QString bugReportUrl() const;
    /** "PRIVACY_POLICY_URL": its privacy policy. */
    QString privacyPolicyUrl() const;
    /** "BUILD_ID": an identifier of the system image. */
    QString buildId() const;
    /** "VARIANT": the edition, for display. */
    QString variant() const;
    /** "VARIANT_ID": the edition as an identifier. */
    QString variantId() const;
    /** "LOGO": the name of the system's logo icon. */
    QString logo() const;

    /** The keys of the file outside the fields above, in no particular order. */
    QStringList extraKeys() const;
    /** The value of the extra key @p key, or an empty string. */
    QString extraValue(const QString &key) const;

private:
    Q_DISABLE_COPY(VOSRelease)
    const std::unique_ptr<VOSReleasePrivate> d;
};

#endif
