// SPDX-License-Identifier: LGPL-2.1-or-later
// The account running the program, its groups, and a lookup by name.
#include <VUser>

#include <QtCore/qcoreapplication.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    //! [user]
    const VUser me; // the effective user
    if (!me.isValid())
        return 1;
    std::printf("%s (uid %u), home %s, shell %s\n", qPrintable(me.loginName()),
            unsigned(me.userId().nativeId()), qPrintable(me.homeDir()), qPrintable(me.shell()));
    std::printf("groups: %s\n", qPrintable(me.groupNames().join(QStringLiteral(", "))));

    const VUser root(QStringLiteral("root"));
    std::printf("root is %s\n", root.isSuperUser() ? "the super user" : "missing");
    //! [user]
    return 0;
}
