# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vpluginmetadata.cpp vplugindiscovery.cpp vpluginfactory.cpp
            vpluginmetadata_p.h
    HEADERS vpluginmetadata.h vpluginfactory.h
    FORWARDERS VPluginMetaData=vpluginmetadata.h VPluginFactory=vpluginfactory.h)
