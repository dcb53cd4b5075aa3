// A host's whole use of a library, from load to process exit: load it, make, run and close
// instances on several threads at once, unload it, load it again, and exit. This program loads
// nothing else, so each unload really takes the library out of the process, and a library that
// leaves anything behind (a thread, a callback, thread-local storage with a destructor) crashes
// the program at the unload or at its exit, which the test run counts as a failure.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/single_export_host.h"
#include "host/two_export_host.h"
#include "tests/reliability/patched_instance.h"
#include "tests/support/threads.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace reliability {
namespace {

constexpr int kThreads = 4;
constexpr int kInstancesPerThread = 3;
constexpr int kBlocks = 20;

// Whether the platform loader still holds the library (without loading it when it does not).
bool isLoaded(const std::string& path) {
#if defined(_WIN32)
    return GetModuleHandleA(host::toLoaderPath(path).c_str()) != nullptr;
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
#endif
}

// The library loaded afresh, as a host loads it when a patch first uses it.
class LoadedLibrary {
  public:
    explicit LoadedLibrary(Library library) {
        if (library == Library::DaltQuorval) {
            twoExport_ = std::make_unique<host::TwoExportPlugin>(libraryPath(library));
        } else {
            singleExport_ = std::make_unique<host::SingleExportPlugin>(libraryPath(library));
        }
    }

    std::unique_ptr<host::Instance> create() const {
        const host::InstanceOptions options{.bufferCapacity = kBlock};
        if (twoExport_) return twoExport_->create(options);
        return singleExport_->create(options);
    }

  private:
    std::unique_ptr<host::TwoExportPlugin> twoExport_;
    std::unique_ptr<host::SingleExportPlugin> singleExport_;
};

// One thread's share: instances made, patched, run and closed; false when an output broke its
// module's rule.
bool runShare(const LoadedLibrary& loaded, Library library, int variantBase) {
    std::vector<std::unique_ptr<host::Instance>> instances;
    for (int n = 0; n < kInstancesPerThread; ++n) {
        instances.push_back(loaded.create());
        patch(*instances.back(), library, variantBase + n);
    }
    bool followed = true;
    for (int block = 0; block < kBlocks; ++block) {
        for (auto& instance : instances) {
            runBlocks(*instance, library, 1);
            followed = followed && outputsFollowRule(*instance, library, 0, kBlock);
        }
    }
    for (auto& instance : instances) instance->close();
    return followed;
}

class LibraryLifecycle : public testing::TestWithParam<Library> {};

TEST_P(LibraryLifecycle, InstancesOnSeveralThreadsThenUnloadAndReload) {
    const Library library = GetParam();
    const std::string path = libraryPath(library);
    ASSERT_FALSE(isLoaded(path)) << "loaded before the test loads it";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            const LoadedLibrary loaded(library);
            bool followed[kThreads] = {};
            test_support::runOnThreads(kThreads, [&](int t) {
                followed[t] = runShare(loaded, library, t * kInstancesPerThread);
            });
            for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(followed[t]) << "thread " << t;
            EXPECT_TRUE(isLoaded(path));
        }
        EXPECT_FALSE(isLoaded(path)) << "still loaded after its last instance and handle went";
    }
}

INSTANTIATE_TEST_SUITE_P(EachLibrary, LibraryLifecycle, testing::ValuesIn(kLibraries),
                         LibraryCaseName());

}  // namespace
}  // namespace reliability
