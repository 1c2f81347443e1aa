# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vtessel.cpp vruntimeplatform.cpp vtessellogging.cpp vtranslations.cpp vjsonutils.cpp
            vtesselglobal_p.h vtranslations_p.h vinotify_p.h
    HEADERS vtessel.h vruntimeplatform.h vjsonutils.h
    FORWARDERS VTessel=vtessel.h VRuntimePlatform=vruntimeplatform.h VJsonUtils=vjsonutils.h)
