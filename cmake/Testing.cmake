include(${CMAKE_CURRENT_LIST_DIR}/GoogleTest.cmake)

# Suites are grouped into a few runner programs, one per library family: every program start
# under Wine costs seconds, so each start must count.
#
# add_test_runner(<runner> [LABELS ...])
#   One test program and one CTest test, named <runner>, that runs every suite added to it. A
#   preset that runs only some runners picks them by label: the label "threads" marks those that
#   run instances on several threads, which the tsan preset runs.
function(add_test_runner runner)
    cmake_parse_arguments(R "" "" "LABELS" ${ARGN})
    add_executable(${runner})
    target_link_libraries(${runner} PRIVATE GTest::gtest_main)
    project_warnings(${runner})
    add_test(NAME ${runner} COMMAND ${runner})
    if(R_LABELS)
        set_tests_properties(${runner} PROPERTIES LABELS "${R_LABELS}")
    endif()
endfunction()

# add_project_test(<suite> RUNNER <runner> SOURCES ... [LIBS ...] [PLUGINS ...])
#   The suite's sources, compiled with its own definitions and libraries, linked into <runner>.
#   PLUGINS names the plug-ins (and programs) the suite loads at run time: the suite is compiled
#   with their paths (target_plugin_paths) and the runner depends on them.
function(add_project_test suite)
    cmake_parse_arguments(T "" "RUNNER" "SOURCES;LIBS;PLUGINS" ${ARGN})
    if(NOT T_RUNNER)
        message(FATAL_ERROR "add_project_test(${suite}): RUNNER is required")
    endif()
    add_library(${suite} OBJECT ${T_SOURCES})
    target_link_libraries(${suite} PUBLIC GTest::gtest ${T_LIBS})
    project_warnings(${suite})
    target_link_libraries(${T_RUNNER} PRIVATE ${suite})
    if(T_PLUGINS)
        target_plugin_paths(${suite} PLUGINS ${T_PLUGINS} BUILT_BEFORE ${T_RUNNER})
    endif()
endfunction()
