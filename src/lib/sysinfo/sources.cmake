tessel_library_sources(
    SOURCES vmemoryinfo.cpp vmemoryinfo_p.h
    HEADERS vmemoryinfo.h
    FORWARDERS VMemoryInfo=vmemoryinfo.h)
