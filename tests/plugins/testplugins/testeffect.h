// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTEFFECT_H
#define TESTEFFECT_H

#include <VPluginMetaData>

#include <QtCore/qobject.h>
#include <QtCore/qvariant.h>

// The interface the test plugins implement; its meta-object lives in one shared library so that
// the tests and every plugin agree on it.
class Q_DECL_EXPORT TestEffect : public QObject
{
    Q_OBJECT
public:
    TestEffect(QObject *parent, const VPluginMetaData &metaData, const QVariantList &args);
    // The id of the record the factory held when it created this object.
    QString createdWithId;
    QVariantList createdWithArgs;
};

#endif
