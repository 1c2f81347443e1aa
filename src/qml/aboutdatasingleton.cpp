// SPDX-License-Identifier: LGPL-2.1-or-later
#include "aboutdatasingleton.h"

AboutDataSingleton::AboutDataSingleton(QObject *parent)
    : QObject(parent), m_data(VAboutData::applicationData())
{
}

AboutDataSingleton *AboutDataSingleton::create(QQmlEngine *, QJSEngine *)
{
    return new AboutDataSingleton;
}
