# Installs the built library into a temporary prefix, then configures, builds and runs the
# consumer project against it with find_package(Tessel).
file(REMOVE_RECURSE ${CONSUMER_WORK_DIR})
set(prefix ${CONSUMER_WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${TESSEL_BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${CONSUMER_WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=${CONSUMER_CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${CONSUMER_WORK_DIR}/build)
run(${CONSUMER_WORK_DIR}/build/consumer)
if(EXISTS ${CONSUMER_SOURCE_DIR}/run-extra.cmake)
    include(${CONSUMER_SOURCE_DIR}/run-extra.cmake)
endif()
