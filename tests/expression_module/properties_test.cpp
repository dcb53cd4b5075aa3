// What the host reads before it creates an instance: the module type. Its seven pins are in the
// table over the three libraries (tests/libraries/pins_test.cpp).
#include <gtest/gtest.h>

#include "tests/expression_module/expression_rig.h"

namespace expression_test {
namespace {

using host_protocol::ModuleProperties;

TEST(ExpressionProperties, NameIdAndAboutAsTheHostShowsThem) {
    ModuleProperties props{};
    ASSERT_EQ(daltQuorval().getModuleProperties(0, &props), 1);
    EXPECT_STREQ(props.name, "Dalt-F Quorval");
    EXPECT_STREQ(props.id, "Dalt-F Quovral");
    EXPECT_STREQ(props.about,
                 "Dalt-F Quorval v1.0\n"
                 "\n"
                 "Valid operands\n"
                 "+, -, *, /, %, ^, =, (, )\n"
                 "\n"
                 "Valid functions\n"
                 "sin, asin, sinh, cos, acos, cosh, tan, atan, tanh, exp, log, log10, sqrt, "
                 "floor, ceil, abs, hypot, rad, deg, sgn");
    EXPECT_EQ(props.interfaceVersion, 2230);
}

TEST(ExpressionProperties, OnlyIndexZeroIsAModuleType) {
    ModuleProperties props{};
    EXPECT_EQ(daltQuorval().getModuleProperties(1, &props), 0);
    EXPECT_EQ(props.name, nullptr);
    EXPECT_EQ(props.interfaceVersion, 2230);
}

}  // namespace
}  // namespace expression_test
