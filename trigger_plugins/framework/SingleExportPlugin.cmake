# add_single_export_plugin(<target> OUTPUT_NAME <deliverable name> SOURCES ... [LIBS ...]
#                          [DESCRIPTION <module name>])
# A single-export plug-in: links the framework and exports exactly "main" (the
# module-definition file names it on Windows; SINGLE_EXPORT_MODULE labels it on ELF).
function(add_single_export_plugin target)
    cmake_parse_arguments(P "" "OUTPUT_NAME;DESCRIPTION" "SOURCES;LIBS" ${ARGN})
    add_plugin_library(${target}
        OUTPUT_NAME "${P_OUTPUT_NAME}"
        DESCRIPTION "${P_DESCRIPTION}"
        SOURCES ${P_SOURCES}
        DEF_FILE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/main_export.def
        LIBS single_export_framework ${P_LIBS})
endfunction()
