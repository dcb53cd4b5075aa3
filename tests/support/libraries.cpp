/*
 * Gives each plug-in library a name for test output and a file to load, and hands out one loaded
 * plug-in per library for the whole program. Paths come from macros set by the build, redirected
 * into a folder when MODULES_PLUGIN_DIR is set. Each accessor's function-local static loads its
 * plug-in on the first call and keeps it until exit. createInstance goes through those accessors
 * and fills in a default buffer capacity when none is given.
 */
#include "tests/support/libraries.h"

#include <cstdlib>
#include <filesystem>

namespace test_support {

std::string libraryName(Library library) {
    switch (library) {
        case Library::DaltQuorval:
            return "DaltQuorval";
        case Library::KeshRnd:
            return "KeshRnd";
        case Library::KeshClock:
            return "KeshClock";
    }
    // Reached only for a value outside the three enumerators.
    return "Unknown";
}

namespace {

// The file this build made of the library.
std::string builtPath(Library library) {
    switch (library) {
        case Library::DaltQuorval:
            return DALT_QUORVAL_PATH;
        case Library::KeshRnd:
            return KESH_RND_PATH;
        case Library::KeshClock:
            return KESH_CLOCK_PATH;
    }
    return {};
}

}  // namespace

std::string libraryPath(Library library) {
    // The release archive test points the runner at the plug-ins unpacked from an archive.
    if (const char* folder = std::getenv("MODULES_PLUGIN_DIR")) {
        // Only the file name of the built path is kept and joined to the folder, so the archive's
        // plug-ins must keep the names the build gave them.
        const std::filesystem::path file = std::filesystem::path(builtPath(library)).filename();
        return (std::filesystem::path(folder) / file).string();
    }
    return builtPath(library);
}

const host::TwoExportPlugin& daltQuorval() {
    // A function-local static is initialised once, even when several threads make the first call
    // at once, so the path is resolved only on that first call.
    static const host::TwoExportPlugin plugin(libraryPath(Library::DaltQuorval));
    return plugin;
}

const host::SingleExportPlugin& keshRnd() {
    static const host::SingleExportPlugin plugin(libraryPath(Library::KeshRnd));
    return plugin;
}

const host::SingleExportPlugin& keshClock() {
    static const host::SingleExportPlugin plugin(libraryPath(Library::KeshClock));
    return plugin;
}

std::unique_ptr<host::Instance> createInstance(Library library, host::InstanceOptions options) {
    // A capacity of 0 counts as unset and becomes kBlock, 64 samples.
    if (options.bufferCapacity == 0) options.bufferCapacity = kBlock;
    switch (library) {
        case Library::DaltQuorval:
            return daltQuorval().create(options);
        case Library::KeshRnd:
            return keshRnd().create(options);
        case Library::KeshClock:
            return keshClock().create(options);
    }
    return nullptr;
}

}  // namespace test_support
