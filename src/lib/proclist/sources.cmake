# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vprocesslist.cpp vprocesslist_linux.cpp vprocesslist_p.h vlistopenfilesjob.cpp
            vsignalhandler.cpp
    HEADERS vprocesslist.h vlistopenfilesjob.h vsignalhandler.h
    FORWARDERS VProcessList=vprocesslist.h VListOpenFilesJob=vlistopenfilesjob.h
               VSignalHandler=vsignalhandler.h)
