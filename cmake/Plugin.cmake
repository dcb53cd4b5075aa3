# add_plugin_library(<target> OUTPUT_NAME <deliverable name> SOURCES ... [DEF_FILE file] [LIBS ...]
#                    [DESCRIPTION <module name>])
# Builds a plug-in as the host loads it: a shared library named exactly after the deliverable,
# with no "lib" prefix, in <build>/plugins/. A shipped plug-in gives DESCRIPTION, the module's
# name as the host shows it: on Windows its DLL then carries a version resource naming it.
function(add_plugin_library target)
    cmake_parse_arguments(P "" "OUTPUT_NAME;DEF_FILE;DESCRIPTION" "SOURCES;LIBS" ${ARGN})
    add_library(${target} SHARED ${P_SOURCES})
    target_link_libraries(${target} PRIVATE host_protocol ${P_LIBS})
    project_warnings(${target})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME "${P_OUTPUT_NAME}"
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins)
    # The link map beside the library says which archive members it contains (scripts/link-inventory).
    target_link_options(${target} PRIVATE "LINKER:-Map=$<TARGET_FILE:${target}>.map")
    if(WIN32 AND P_DEF_FILE)
        target_sources(${target} PRIVATE ${P_DEF_FILE})
    endif()
    if(WIN32 AND P_DESCRIPTION)
        set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
        configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionResource.rc.in ${resource} @ONLY)
        target_sources(${target} PRIVATE ${resource})
    endif()
endfunction()
