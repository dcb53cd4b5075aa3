# add_single_export_plugin(<target> OUTPUT_NAME <deliverable name> PIN_TABLE REPEAT_FLAGGED|REPEAT_LAST
#                          SOURCES ... [LIBS ...])
# A single-export plug-in: links the framework with one of its pin-table hooks and exports
# exactly "main" (the module-definition file names it on Windows; SINGLE_EXPORT_MODULE labels it
# on ELF). REPEAT_FLAGGED repeats a last pin flagged Repeat with the host's values (Kesh-Rnd);
# REPEAT_LAST repeats the last pin's variable over every extra place (Kesh Clock).
function(add_single_export_plugin target)
    cmake_parse_arguments(P "" "OUTPUT_NAME;PIN_TABLE" "SOURCES;LIBS" ${ARGN})
    if(P_PIN_TABLE STREQUAL "REPEAT_FLAGGED")
        set(hook repeat_flagged_pin)
    elseif(P_PIN_TABLE STREQUAL "REPEAT_LAST")
        set(hook repeat_last_pin)
    else()
        message(FATAL_ERROR
            "add_single_export_plugin(${target}): PIN_TABLE must be REPEAT_FLAGGED or REPEAT_LAST")
    endif()
    add_plugin_library(${target}
        OUTPUT_NAME "${P_OUTPUT_NAME}"
        SOURCES ${P_SOURCES} $<TARGET_OBJECTS:${hook}>
        DEF_FILE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/main_export.def
        LIBS single_export_framework ${P_LIBS})
endfunction()
