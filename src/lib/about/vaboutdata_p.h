// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VABOUTDATA_P_H
#define VABOUTDATA_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vaboutcomponent.h"
#include "vaboutlicense.h"
#include "vaboutperson.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qvariant.h>

#include <memory>

// The part of an about data that its licences read. Licences keep it weakly, so a licence that
// outlives its about data simply loses the copyright statement.
struct VAboutDataAnchor
{
    QString copyrightStatement;
};

// Built-in settings of this project.
namespace VAboutDataDefaults {
inline constexpr char homepage[] = "https://tessel.vorn.dev/";
inline constexpr char organizationDomain[] = "vorn.dev";
inline constexpr char bugAddress[] = "tessel-bugs@vorn.dev";
inline constexpr char bugTracker[] = "https://issues.vorn.dev/tessel";
inline constexpr char translationSite[] = "https://translate.vorn.dev/";
} // namespace VAboutDataDefaults

class VAboutDataPrivate
{
public:
    QString componentName;
    QString displayName;
    QString shortDescription;
    std::shared_ptr<VAboutDataAnchor> anchor = std::make_shared<VAboutDataAnchor>();
    QString otherText;
    QString homepage;
    QList<VAboutPerson> authors;
    QList<VAboutPerson> credits;
    QList<VAboutPerson> translators;
    QList<VAboutComponent> components;
    QList<VAboutLicense> licenses;
    QVariant programLogo;
    QString customAuthorPlainText;
    QString customAuthorRichText;
    bool customAuthorTextEnabled = false;
    QString organizationDomain;
    QString desktopFileName;
    QByteArray internalProgramName;
    QByteArray version;
    QByteArray bugAddress;
    QByteArray productName;
};

#endif
