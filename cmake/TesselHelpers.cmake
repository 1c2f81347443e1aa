# SPDX-License-Identifier: LGPL-2.1-or-later
# Helpers that keep each subsystem's build description in its own directory.

# tessel_target_warnings(TARGET): the project's warnings, on one target of its own (never on a
# directory, which would reach whatever a parent project builds beside it). -Werror only with
# TESSEL_WERROR, a developer and CI setting: a new compiler's new warning must not stop a user's build.
function(tessel_target_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${TESSEL_WERROR}>:-Werror>)
endfunction()

# tessel_library_sources(SOURCES a.cpp ... HEADERS a.h ... FORWARDERS VClass=a.h ...)
# Called from src/lib/<subsystem>/sources.cmake: adds sources to the library's objects, records the public
# headers to install and the CamelCase forwarding headers to generate.
function(tessel_library_sources)
    cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;FORWARDERS" ${ARGN})
    set(dir ${CMAKE_CURRENT_LIST_DIR})
    foreach(f IN LISTS ARG_SOURCES ARG_HEADERS)
        target_sources(TesselObjects PRIVATE ${dir}/${f})
    endforeach()
    foreach(h IN LISTS ARG_HEADERS)
        set_property(GLOBAL APPEND PROPERTY TESSEL_PUBLIC_HEADERS ${dir}/${h})
        # In the build tree <Tessel/vjob.h> reaches the source through a forwarder, as installed.
        set(TESSEL_FORWARD_HEADER ${dir}/${h})
        configure_file(${PROJECT_SOURCE_DIR}/cmake/forwarder.in ${TESSEL_GENERATED_INCLUDE_DIR}/${h} @ONLY)
    endforeach()
    foreach(fw IN LISTS ARG_FORWARDERS)
        string(REPLACE "=" ";" pair "${fw}")
        list(GET pair 0 name)
        list(GET pair 1 header)
        set(TESSEL_FORWARD_HEADER ${header})
        configure_file(${PROJECT_SOURCE_DIR}/cmake/forwarder.in
            ${TESSEL_GENERATED_INCLUDE_DIR}/${name} @ONLY)
        set_property(GLOBAL APPEND PROPERTY TESSEL_FORWARDERS ${TESSEL_GENERATED_INCLUDE_DIR}/${name})
    endforeach()
    # A private header is reached from elsewhere only by the path that says so,
    # "private/vjob_p.h" (in the build tree; never installed). No subsystem directory is on an
    # include path: a bare name reaches a public header or one of the including file's own.
    foreach(f IN LISTS ARG_SOURCES)
        if(f MATCHES "_p\\.h$")
            set(TESSEL_FORWARD_HEADER ${dir}/${f})
            configure_file(${PROJECT_SOURCE_DIR}/cmake/forwarder.in
                ${TESSEL_GENERATED_INCLUDE_DIR}/private/${f} @ONLY)
        endif()
    endforeach()
endfunction()

# Environment every test and demo run gets: the built catalog, no GUI, no user settings leaking in.
set(TESSEL_TEST_ENVIRONMENT
    "XDG_DATA_DIRS=${TESSEL_BUILD_DATA_DIR}:/usr/local/share:/usr/share"
    "QT_QPA_PLATFORM=offscreen"
    "LC_ALL=C.UTF-8"
    "LANG=C.UTF-8"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# tessel_add_test(NAME tst_x SOURCES ... [LIBS ...] [ENVIRONMENT ...] [TIMEOUT s] [NO_TESTLIB])
function(tessel_add_test)
    cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE Tessel::Tessel Qt6::Core Qt6::Test ${ARG_LIBS})
    target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "${TESSEL_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}")
endfunction()

# tessel_add_benchmark(NAME bench_x SOURCES ... [LIBS ...] [RUN command args...])
# Builds a benchmark program; RUN (default: the program itself) is what `make bench` runs.
if(NOT TARGET bench)
    add_custom_target(bench)
endif()
function(tessel_add_benchmark)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;RUN" ${ARGN})
    if(ARG_SOURCES)
        add_executable(${ARG_NAME} ${ARG_SOURCES})
        target_link_libraries(${ARG_NAME} PRIVATE Tessel::Tessel Qt6::Core ${ARG_LIBS})
    endif()
    if(NOT ARG_RUN)
        set(ARG_RUN $<TARGET_FILE:${ARG_NAME}>)
    endif()
    add_custom_target(run_${ARG_NAME}
        COMMAND ${CMAKE_COMMAND} -E env ${TESSEL_TEST_ENVIRONMENT} ${ARG_RUN}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        USES_TERMINAL VERBATIM)
    if(ARG_SOURCES)
        add_dependencies(run_${ARG_NAME} ${ARG_NAME})
    endif()
    add_dependencies(bench run_${ARG_NAME})
endfunction()

# tessel_add_fuzzer(NAME fuzz_x SOURCES ...): a libFuzzer target; `make fuzz` runs every one.
function(tessel_add_fuzzer)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE Tessel::Tessel Qt6::Core ${ARG_LIBS})
    target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY TESSEL_FUZZERS ${ARG_NAME})
endfunction()

# tessel_use_autotest_library(DIR): every target under DIR gets the project's warnings, and every
# one that links the library links its autotest build instead, which also exports the internals
# marked TESSEL_AUTOTEST_EXPORT.
function(tessel_use_autotest_library dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(type MATCHES "EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY")
            tessel_target_warnings(${t})
        endif()
        if(NOT TARGET TesselAutotest)
            continue()
        endif()
        # First in the run path, so that a target that also reaches libtessel through another
        # library (the QML wrappers) still loads the autotest build.
        if(type MATCHES "EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY")
            get_target_property(rpath ${t} BUILD_RPATH)
            if(NOT rpath)
                set(rpath)
            endif()
            set_property(TARGET ${t} PROPERTY BUILD_RPATH $<TARGET_FILE_DIR:TesselAutotest> ${rpath})
        endif()
        foreach(p LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            if(type STREQUAL "INTERFACE_LIBRARY" AND p STREQUAL "LINK_LIBRARIES")
                continue()
            endif()
            get_target_property(libs ${t} ${p})
            if(NOT libs)
                continue()
            endif()
            list(TRANSFORM libs REPLACE "^(Tessel::Tessel|Tessel)$" "TesselAutotest")
            # An object or static library from elsewhere (the QML types) would bring the installed
            # library along: its objects (or archive) and usage requirements are taken, with the
            # autotest build.
            set(mapped)
            foreach(l IN LISTS libs)
                if(TARGET ${l} AND NOT l STREQUAL "TesselAutotest")
                    get_target_property(ltype ${l} TYPE)
                    get_target_property(lsrc ${l} SOURCE_DIR)
                    if(ltype MATCHES "OBJECT_LIBRARY|STATIC_LIBRARY" AND NOT lsrc MATCHES "^${PROJECT_SOURCE_DIR}/(tests|benchmarks|fuzz)")
                        get_target_property(llibs ${l} INTERFACE_LINK_LIBRARIES)
                        if(llibs AND ("Tessel::Tessel" IN_LIST llibs OR "Tessel" IN_LIST llibs))
                            list(TRANSFORM llibs REPLACE "^(Tessel::Tessel|Tessel)$" "TesselAutotest")
                            if(p STREQUAL "LINK_LIBRARIES")
                                if(ltype STREQUAL "STATIC_LIBRARY")
                                    # The archive itself, ahead of what it needs. An object
                                    # library it names (Qt's resources) reaches the program
                                    # through the archive's own $<TARGET_OBJECTS:...> entry;
                                    # named here directly it would be linked a second time.
                                    set(kept)
                                    foreach(ll IN LISTS llibs)
                                        if(TARGET ${ll})
                                            get_target_property(lltype ${ll} TYPE)
                                            if(lltype STREQUAL "OBJECT_LIBRARY")
                                                continue()
                                            endif()
                                        endif()
                                        list(APPEND kept ${ll})
                                    endforeach()
                                    set(llibs $<TARGET_FILE:${l}> ${kept})
                                else()
                                    target_sources(${t} PRIVATE $<TARGET_OBJECTS:${l}>)
                                endif()
                                target_include_directories(${t} PRIVATE
                                    $<TARGET_PROPERTY:${l},INTERFACE_INCLUDE_DIRECTORIES>)
                                target_compile_definitions(${t} PRIVATE
                                    $<TARGET_PROPERTY:${l},INTERFACE_COMPILE_DEFINITIONS>)
                                add_dependencies(${t} ${l})
                            endif()
                            list(APPEND mapped ${llibs})
                            continue()
                        endif()
                    endif()
                endif()
                list(APPEND mapped ${l})
            endforeach()
            set_property(TARGET ${t} PROPERTY ${p} "${mapped}")
        endforeach()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(d IN LISTS subdirs)
        tessel_use_autotest_library(${d})
    endforeach()
endfunction()
