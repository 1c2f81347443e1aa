# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vformat.cpp vformat_duration.cpp vformat_config.cpp vformat_texts.cpp vformat_p.h
    HEADERS vformat.h
    FORWARDERS VFormat=vformat.h)
