# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vmemoryinfo.cpp vmemoryinfo_p.h vosrelease.cpp vosrelease_p.h
    HEADERS vmemoryinfo.h vosrelease.h
    FORWARDERS VMemoryInfo=vmemoryinfo.h VOSRelease=vosrelease.h)
