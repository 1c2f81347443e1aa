tessel_library_sources(
    SOURCES vshell.cpp
    HEADERS vshell.h
    FORWARDERS VShell=vshell.h)
