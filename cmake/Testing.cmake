# GoogleTest is built from the sources Debian ships, so every target (x86-64, i386, win32) gets a
# copy compiled with its own toolchain.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Suites are grouped into a few runner programs, one per library family: every program start
# under Wine costs seconds, so each start must count.
#
# add_test_runner(<runner>)
#   One test program and one CTest test, named <runner>, that runs every suite added to it.
function(add_test_runner runner)
    add_executable(${runner})
    target_link_libraries(${runner} PRIVATE gtest_main)
    project_warnings(${runner})
    add_test(NAME ${runner} COMMAND ${runner})
endfunction()

# add_project_test(<suite> RUNNER <runner> SOURCES ... [LIBS ...])
#   The suite's sources, compiled with its own definitions and libraries, linked into <runner>.
function(add_project_test suite)
    cmake_parse_arguments(T "" "RUNNER" "SOURCES;LIBS" ${ARGN})
    if(NOT T_RUNNER)
        message(FATAL_ERROR "add_project_test(${suite}): RUNNER is required")
    endif()
    add_library(${suite} OBJECT ${T_SOURCES})
    target_link_libraries(${suite} PUBLIC gtest ${T_LIBS})
    project_warnings(${suite})
    target_link_libraries(${T_RUNNER} PRIVATE ${suite})
endfunction()
