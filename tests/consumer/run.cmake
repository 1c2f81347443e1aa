# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs the built library into a prefix other than the configured one, moves that prefix, then
# builds and runs the consumer against it with find_package(Tessel) and with pkg-config, and asks
# the CMake package for its components.
file(REMOVE_RECURSE ${CONSUMER_WORK_DIR})
set(staged ${CONSUMER_WORK_DIR}/staged)
set(prefix ${CONSUMER_WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${TESSEL_BUILD_DIR} --prefix ${staged})
file(RENAME ${staged} ${prefix})

# CMake
run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${CONSUMER_WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=${CONSUMER_CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${CONSUMER_WORK_DIR}/build)
run(${CONSUMER_WORK_DIR}/build/consumer)
if(EXISTS ${CONSUMER_WORK_DIR}/build/qml-import-dir.txt)
    file(READ ${CONSUMER_WORK_DIR}/build/qml-import-dir.txt import_dir)
    run(${CONSUMER_WORK_DIR}/build/qmlcheck ${import_dir})
endif()

# pkg-config
file(GLOB_RECURSE pc_file ${prefix}/tessel.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
execute_process(COMMAND pkg-config --cflags --libs tessel
    OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not find tessel in ${pc_dir}")
endif()
if(NOT pc_flags MATCHES "-I${prefix}/")
    message(FATAL_ERROR "tessel.pc does not point into the moved prefix ${prefix}: ${pc_flags}")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CONSUMER_CXX_FLAGS}")
execute_process(COMMAND pkg-config --variable=libdir tessel
    OUTPUT_VARIABLE pc_libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
run(${CMAKE_CXX_COMPILER} -std=c++17 -fPIC ${cxx_flags} ${CONSUMER_SOURCE_DIR}/main.cpp
    ${CONSUMER_SOURCE_DIR}/flat.cpp ${pc_flags} -Wl,-rpath,${pc_libdir}
    -o ${CONSUMER_WORK_DIR}/consumer-pkgconfig)
run(${CONSUMER_WORK_DIR}/consumer-pkgconfig)

# Components: what is wanted, whether configuring succeeds, what the output says.
set(cases "Bogus|fail|Tessel has no component \"Bogus\"")
if(EXISTS ${CONSUMER_WORK_DIR}/build/qml-import-dir.txt)
    list(APPEND cases "Qml|ok|import dir: ${import_dir}" "Qml|hide|vorn.tessel is not installed in")
else()
    list(APPEND cases "Qml|fail|vorn.tessel is not installed in")
endif()
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 wanted)
    list(GET case 1 expect)
    list(GET case 2 text)
    if(expect STREQUAL "hide")
        file(RENAME ${import_dir}/vorn ${import_dir}/vorn.hidden)
    endif()
    file(REMOVE_RECURSE ${CONSUMER_WORK_DIR}/components)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR}/components
        -B ${CONSUMER_WORK_DIR}/components -DCMAKE_PREFIX_PATH=${prefix} -DWANTED=${wanted}
        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(expect STREQUAL "hide")
        file(RENAME ${import_dir}/vorn.hidden ${import_dir}/vorn)
    endif()
    string(REPLACE "\n" " " flat_out "${out}")
    string(REGEX REPLACE " +" " " flat_out "${flat_out}")
    string(FIND "${flat_out}" "${text}" at)
    set(configured NO)
    if(rc EQUAL 0)
        set(configured YES)
    endif()
    set(should NO)
    if(expect STREQUAL "ok")
        set(should YES)
    endif()
    if(configured STREQUAL should AND NOT at EQUAL -1)
        message(STATUS "component ${wanted} (${expect}): ok")
    else()
        message(FATAL_ERROR "component ${wanted}: expected ${expect} with \"${text}\", got ${rc}:\n${out}")
    endif()
endforeach()
