# GoogleTest for the test programs, as the targets GTest::gtest and GTest::gtest_main, on every
# preset.
#
# Linux builds (native, sanitize, tsan, linux-i386) take Debian's built library through
# find_package: libgtest-dev for x86-64 and libgtest-dev:i386 for the i386 target, whose
# config the i386 toolchain finds under /usr/lib/i386-linux-gnu (scripts/install-deps installs
# both). Debian builds no GoogleTest for the mingw target, so the win32 preset, and any target
# without a package, compiles the sources of Debian's googletest package with its own toolchain.
include_guard(GLOBAL)

if(NOT WIN32)
    find_package(GTest 1.12 CONFIG QUIET)
endif()

if(GTest_FOUND)
    message(STATUS "GoogleTest ${GTest_VERSION}: the installed library (${GTest_DIR})")
else()
    set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
        "GoogleTest sources, built where no package is installed for the target")
    if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
        message(FATAL_ERROR "GoogleTest: no package for this target and no sources in "
                            "${GOOGLETEST_SOURCE_DIR}; run scripts/install-deps")
    endif()
    message(STATUS "GoogleTest: built from ${GOOGLETEST_SOURCE_DIR} for this target")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # The sources name their library GTest::gtest too (since 1.11); older ones do not.
    if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
endif()
