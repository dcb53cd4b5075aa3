// A host that runs blocks before it has opened the module and connected its streams gets no
// output and no fault: the module has no buffers yet, so it skips them and calls nothing back.
#include <gtest/gtest.h>

#include "tests/support/libraries.h"

namespace library_test {
namespace {

using test_support::Library;

class BlocksBeforeOpen : public testing::TestWithParam<Library> {};

TEST_P(BlocksBeforeOpen, AreSkipped) {
    const auto instance = test_support::createInstance(GetParam());
    instance->process(0, 16);
    instance->process(0, 0);
    EXPECT_EQ(instance->calls().all().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EachLibrary, BlocksBeforeOpen, testing::ValuesIn(test_support::kLibraries),
                         test_support::LibraryCaseName());

}  // namespace
}  // namespace library_test
