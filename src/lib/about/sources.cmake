# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vaboutperson.cpp vaboutlicense.cpp vaboutcomponent.cpp vaboutdata.cpp
            vaboutdata_p.h
    HEADERS vaboutperson.h vaboutlicense.h vaboutcomponent.h vaboutdata.h
    FORWARDERS VAboutPerson=vaboutperson.h VAboutLicense=vaboutlicense.h
               VAboutComponent=vaboutcomponent.h VAboutData=vaboutdata.h)
