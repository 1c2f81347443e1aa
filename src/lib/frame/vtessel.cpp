#include "vtessel.h"

QString VTessel::versionString()
{
    return QStringLiteral(TESSEL_VERSION_STRING);
}

unsigned int VTessel::version()
{
    return TESSEL_VERSION;
}
