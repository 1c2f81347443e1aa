# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vshareddatacache.cpp vshareddatacache_name.cpp vsdcsegment.cpp vsdclock.cpp
            vshareddatacache_p.h vsdclock_p.h
    HEADERS vshareddatacache.h
    FORWARDERS VSharedDataCache=vshareddatacache.h)
