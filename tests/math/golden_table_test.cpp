// The portable math library, as this target compiles it, reproduces the golden table bit for
// bit: the same results, not-a-numbers' signs and payloads included, on x86-64, i386 and win32.
#include "tests/math/golden_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "tests/math/math_functions.h"

namespace math_test {
namespace {

TEST(GoldenTableTest, EveryResultHasTheCommittedBits) {
    ASSERT_FALSE(goldenTable().empty());
    for (const GoldenRow& row : goldenTable()) {
        const MathFunction* function = findMathFunction(row.function);
        ASSERT_NE(function, nullptr) << row.function;
        const double x = std::bit_cast<double>(row.x);
        const double y = std::bit_cast<double>(row.y);
        const uint64_t result = std::bit_cast<uint64_t>(function->compute(x, y));
        EXPECT_EQ(result, row.result)
            << row.function << "(" << x << ", " << y << "): " << std::bit_cast<double>(result)
            << " instead of " << std::bit_cast<double>(row.result);
    }
}

// Each function has rows, so none escapes the comparison.
TEST(GoldenTableTest, EveryFunctionHasRows) {
    for (const MathFunction& function : mathFunctions()) {
        int32_t rows = 0;
        for (const GoldenRow& row : goldenTable())
            rows += std::string_view(row.function) == function.name;
        EXPECT_GT(rows, 0) << function.name;
    }
}

}  // namespace
}  // namespace math_test
