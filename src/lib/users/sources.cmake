# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vuser.cpp vusergroup.cpp vuserid.cpp vuser_p.h
    HEADERS vuser.h
    FORWARDERS VUser=vuser.h VUserGroup=vuser.h VUserId=vuser.h VGroupId=vuser.h)
