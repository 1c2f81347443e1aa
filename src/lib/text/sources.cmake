# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vstringhandler.cpp vtexttohtml.cpp vemoticons.cpp vfuzzymatcher.cpp vrandom.cpp
            vtexttohtml_p.h
    HEADERS vstringhandler.h vtexttohtml.h vfuzzymatcher.h vrandom.h
    FORWARDERS VStringHandler=vstringhandler.h VTextToHTML=vtexttohtml.h
               VFuzzyMatcher=vfuzzymatcher.h VRandom=vrandom.h)
