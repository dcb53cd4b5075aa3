#include "tests/support/libraries.h"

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
    return "Unknown";
}

std::string libraryPath(Library library) {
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

const host::TwoExportPlugin& daltQuorval() {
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
