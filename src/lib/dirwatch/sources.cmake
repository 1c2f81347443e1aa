# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vdirwatch.cpp vdirwatch_qfswatch.cpp vdirwatch_inotify.cpp
            vdirwatchengine.cpp vdirwatchengine_p.h
            vdirwatchqfsengine.cpp vdirwatchqfsengine_p.h
            vdirwatchstatengine.cpp vdirwatchstatengine_p.h
            vnetworkmounts.cpp vfilesystemtype.cpp
            vdirwatch_p.h
    HEADERS vdirwatch.h vnetworkmounts.h vfilesystemtype.h
    FORWARDERS VDirWatch=vdirwatch.h VNetworkMounts=vnetworkmounts.h
               VFileSystemType=vfilesystemtype.h)
