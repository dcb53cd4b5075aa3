# target_plugin_paths(<target> PLUGINS <built target>... [BUILT_BEFORE <program>])
#   For each plug-in (or program) that <target> loads or starts at run time, the macro
#   <BUILT TARGET>_PATH (its target name in capitals) holding the file this build makes of it.
#   <program> (by default <target> itself) depends on them, so that building it alone never runs
#   a stale one.
function(target_plugin_paths target)
    cmake_parse_arguments(P "" "BUILT_BEFORE" "PLUGINS" ${ARGN})
    if(NOT P_BUILT_BEFORE)
        set(P_BUILT_BEFORE ${target})
    endif()
    foreach(plugin IN LISTS P_PLUGINS)
        string(TOUPPER "${plugin}_PATH" macro)
        target_compile_definitions(${target} PRIVATE ${macro}="$<TARGET_FILE:${plugin}>")
    endforeach()
    add_dependencies(${P_BUILT_BEFORE} ${P_PLUGINS})
endfunction()
