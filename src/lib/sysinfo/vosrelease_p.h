// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VOSRELEASE_P_H
#define VOSRELEASE_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vosrelease.h"

#include "private/vtesselglobal_p.h"

#include <QtCore/qhash.h>

class QIODevice;

class TESSEL_AUTOTEST_EXPORT VOSReleasePrivate
{
public:
    // Reads key=value lines from an open device (exported for the fuzz target).
    void parse(QIODevice &device);

    QString name = QStringLiteral("Linux");
    QString version;
    QString id = QStringLiteral("linux");
    QStringList idLike;
    QString versionCodename;
    QString versionId;
    QString prettyName = QStringLiteral("Linux");
    QString ansiColor;
    QString cpeName;
    QString homeUrl;
    QString documentationUrl;
    QString supportUrl;
    QString bugReportUrl;
    QString privacyPolicyUrl;
    QString buildId;
    QString variant;
    QString variantId;
    QString logo;
    QHash<QString, QString> extras;
};

#endif
