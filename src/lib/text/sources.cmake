tessel_library_sources(
    SOURCES vrandom.cpp
    HEADERS vrandom.h
    FORWARDERS VRandom=vrandom.h)
