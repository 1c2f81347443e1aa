tessel_library_sources(
    SOURCES vbackup.cpp vfileutils.cpp vurlmimedata.cpp
    HEADERS vbackup.h vfileutils.h vurlmimedata.h
    FORWARDERS VBackup=vbackup.h VFileUtils=vfileutils.h VUrlMimeData=vurlmimedata.h)
