// Each library's pins as a host reads them through the real exports, one table per library: name,
// direction, data type, default and list text, no flags, each bound to a variable of its own,
// and nothing described past the table's ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host_protocol/pin_properties.h"
#include "tests/support/libraries.h"

namespace library_test {
namespace {

using host_protocol::PinDataType;
using host_protocol::PinProperties;
using test_support::Library;

// A null default or list text means the export reports none; EXPECT_STREQ treats two null pointers
// as equal.
struct ExpectedPin {
    const char* name;
    int32_t direction;  // 0 input, 1 output
    PinDataType dataType;
    const char* defaultValue;
    const char* listText;
};

// Entry i of a table is checked as pin index i, so the order of the entries is the pin order.
std::vector<ExpectedPin> expectedPins(Library library) {
    switch (library) {
        case Library::DaltQuorval:
            return {
                {"Function", 0, PinDataType::Text, "y = a + b + c + d", nullptr},
                {"Process", 0, PinDataType::Enumeration, "0", "Sample Rate=0,Sample Frames=1"},
                {"a", 0, PinDataType::Stream, "0", nullptr},
                {"b", 0, PinDataType::Stream, "0", nullptr},
                {"c", 0, PinDataType::Stream, "0", nullptr},
                {"d", 0, PinDataType::Stream, "0", nullptr},
                {"Y", 1, PinDataType::Stream, nullptr, nullptr},
            };
        case Library::KeshRnd:
            return {
                {"Gate", 0, PinDataType::Stream, "0", nullptr},
                {"Level", 0, PinDataType::Stream, "10", nullptr},
                {"Output", 1, PinDataType::Stream, nullptr, nullptr},
                {"Seed", 0, PinDataType::Stream, "0", "10000,0,10000,0"},
                {"Plant", 0, PinDataType::Stream, "0", nullptr},
            };
        case Library::KeshClock:
            return {
                {"Freq", 0, PinDataType::Stream, "0", nullptr},
                {"Reset", 0, PinDataType::Stream, "0", nullptr},
                {"Cycles", 0, PinDataType::Stream, "16", nullptr},
                {"Clock", 1, PinDataType::Stream, nullptr, nullptr},
                {"Impulse", 1, PinDataType::Stream, nullptr, nullptr},
                {"Mode", 0, PinDataType::Enumeration, "0", "Hz,BPM"},
            };
    }
    // Reached only for a value outside the three enumerators; an empty table then checks just the
    // out-of-range indices.
    return {};
}

class LibraryPins : public testing::TestWithParam<Library> {};

TEST_P(LibraryPins, AsTheHostSeesThem) {
    const std::vector<ExpectedPin> expected = expectedPins(GetParam());
    const auto instance = test_support::createInstance(GetParam());
    instance->setBlockSize(test_support::kBlock);
    // The pins are read only after the block size is set and the instance is opened.
    instance->open();

    // Collects each pin's variable pointer, so that every later pin can be checked against all
    // earlier ones.
    std::vector<void*> variables;
    const auto count = static_cast<int32_t>(expected.size());
    for (int32_t index = 0; index < count; ++index) {
        const ExpectedPin& pin = expected[static_cast<size_t>(index)];
        SCOPED_TRACE(pin.name);
        PinProperties props{};
        ASSERT_TRUE(instance->pinProperties(index, props));
        EXPECT_STREQ(props.name, pin.name);
        EXPECT_EQ(props.direction, pin.direction);
        EXPECT_EQ(props.dataType, static_cast<int32_t>(pin.dataType));
        EXPECT_STREQ(props.defaultValue, pin.defaultValue);
        EXPECT_STREQ(props.listText, pin.listText);
        EXPECT_EQ(props.flags, 0);
        ASSERT_NE(props.variable, nullptr);
        // The pointer must be non-null and shared with no earlier pin, so each pin is bound to a
        // variable of its own.
        EXPECT_EQ(std::count(variables.begin(), variables.end(), props.variable), 0);
        variables.push_back(props.variable);
    }
    // Indices just past the end (count, count + 1) and before the start (-1, -count) must all be
    // refused; for the seven-pin table, -count is -7.
    for (int32_t index : {count, count + 1, -1, -count}) {
        PinProperties props{};
        EXPECT_FALSE(instance->pinProperties(index, props)) << index;
    }
}

INSTANTIATE_TEST_SUITE_P(EachLibrary, LibraryPins, testing::ValuesIn(test_support::kLibraries),
                         test_support::LibraryCaseName());

}  // namespace
}  // namespace library_test
