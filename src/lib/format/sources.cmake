tessel_library_sources(
    SOURCES vformat.cpp vformat_duration.cpp vformat_config.cpp vformat_p.h
    HEADERS vformat.h
    FORWARDERS VFormat=vformat.h)
