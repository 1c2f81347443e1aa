# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vjob.cpp vjobtrackerinterface.cpp vjobuidelegate.cpp vcompositejob.cpp
            vterminaljobtracker.cpp
            vjob_p.h vcompositejob_p.h vterminaljobtracker_p.h
    HEADERS vjob.h vjobtrackerinterface.h vjobuidelegate.h vcompositejob.h vterminaljobtracker.h
    FORWARDERS VJob=vjob.h VJobTrackerInterface=vjobtrackerinterface.h
               VJobUiDelegate=vjobuidelegate.h VCompositeJob=vcompositejob.h
               VTerminalJobTracker=vterminaljobtracker.h)
