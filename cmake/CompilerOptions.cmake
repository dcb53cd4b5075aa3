# Every target is rebuilt from a fresh clone by the test command; ccache keeps the compiled objects
# of earlier runs on this machine.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Results are specified to the last bit: IEEE double and single precision everywhere, no
# contraction into fused multiply-adds, no fast-math. The 32-bit toolchains add SSE2 arithmetic.
add_compile_options(-ffp-contract=off -fno-fast-math)

# The same commit built in any folder gives the same bytes: no absolute source path reaches an
# object file, its debug information or a __FILE__. The sources are named relative to the build
# folder, as ccache names them when CCACHE_BASEDIR is set, so builds with and without it agree.
file(RELATIVE_PATH source_from_build ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=${source_from_build})
# Nor the link's time in a PE header.
if(WIN32)
    add_link_options(LINKER:--no-insert-timestamp)
endif()

# Warnings apply to our own targets only (not to GoogleTest built from source).
function(project_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
endfunction()
