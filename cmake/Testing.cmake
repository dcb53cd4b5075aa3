include(${CMAKE_CURRENT_LIST_DIR}/GoogleTest.cmake)

# Suites are grouped into a few runner programs, one per library family: every program start
# under Wine costs seconds, so each start must count.
#
# add_test_runner(<runner>)
#   One test program and one CTest test, named <runner>, that runs every suite added to it.
function(add_test_runner runner)
    add_executable(${runner})
    target_link_libraries(${runner} PRIVATE GTest::gtest_main)
    project_warnings(${runner})
    add_test(NAME ${runner} COMMAND ${runner})
endfunction()

# The targets a suite depends on without linking them (the plug-ins it loads at run time) become
# the runner's too, so that building the runner alone never tests a stale plug-in. Deferred to
# the end of the suite's directory, after its add_dependencies.
function(runner_takes_suite_dependencies suite runner)
    get_target_property(needed ${suite} MANUALLY_ADDED_DEPENDENCIES)
    if(needed)
        add_dependencies(${runner} ${needed})
    endif()
endfunction()

# add_project_test(<suite> RUNNER <runner> SOURCES ... [LIBS ...])
#   The suite's sources, compiled with its own definitions and libraries, linked into <runner>.
function(add_project_test suite)
    cmake_parse_arguments(T "" "RUNNER" "SOURCES;LIBS" ${ARGN})
    if(NOT T_RUNNER)
        message(FATAL_ERROR "add_project_test(${suite}): RUNNER is required")
    endif()
    add_library(${suite} OBJECT ${T_SOURCES})
    target_link_libraries(${suite} PUBLIC GTest::gtest ${T_LIBS})
    project_warnings(${suite})
    target_link_libraries(${T_RUNNER} PRIVATE ${suite})
    # A deferred call expands its arguments when it runs, after this function's scope is gone.
    cmake_language(EVAL CODE
        "cmake_language(DEFER CALL runner_takes_suite_dependencies ${suite} ${T_RUNNER})")
endfunction()
