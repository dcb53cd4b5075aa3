// The three plug-in libraries as the test programs reach them: the file this build made of each,
// and each loaded once through its real exports by the host library for the whole program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/instance.h"
#include "host/single_export_host.h"
#include "host/two_export_host.h"

namespace test_support {

enum class Library { DaltQuorval, KeshRnd, KeshClock };

inline constexpr Library kLibraries[] = {Library::DaltQuorval, Library::KeshRnd,
                                         Library::KeshClock};

// Samples per buffer of an instance made by createInstance, unless its options say otherwise.
inline constexpr int32_t kBlock = 64;

std::string libraryName(Library library);

// Names each case of a suite parameterised over Library after the library.
struct LibraryCaseName {
    std::string operator()(const testing::TestParamInfo<Library>& info) const {
        return libraryName(info.param);
    }
};

// The file the host loads the library from: the one this build made, or the one of that name in
// the folder MODULES_PLUGIN_DIR names when it is set.
std::string libraryPath(Library library);

// Loaded on first use; they stay loaded until the program ends.
const host::TwoExportPlugin& daltQuorval();
const host::SingleExportPlugin& keshRnd();
const host::SingleExportPlugin& keshClock();

// An instance through the library's export, created and not opened.
std::unique_ptr<host::Instance> createInstance(Library library, host::InstanceOptions options = {});

}  // namespace test_support
