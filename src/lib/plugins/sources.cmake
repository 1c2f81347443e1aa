# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vjsonutils.cpp vpluginmetadata.cpp vplugindiscovery.cpp vpluginfactory.cpp
            vpluginmetadata_p.h
    HEADERS vjsonutils.h vpluginmetadata.h vpluginfactory.h
    FORWARDERS VJsonUtils=vjsonutils.h VPluginMetaData=vpluginmetadata.h
               VPluginFactory=vpluginfactory.h)
