# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vautosavefile.cpp vbackup.cpp vfileutils.cpp vurlmimedata.cpp vautosavefile_p.h
    HEADERS vautosavefile.h vbackup.h vfileutils.h vurlmimedata.h
    FORWARDERS VAutoSaveFile=vautosavefile.h VBackup=vbackup.h VFileUtils=vfileutils.h
               VUrlMimeData=vurlmimedata.h)
