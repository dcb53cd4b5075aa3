// The functions as compiled into the shipped library compute the golden table's bits: each
// case's double result is read through Y in pieces small enough to pass a 32-bit float exactly
// (its sign, then its significand 16 bits at a time), from Function texts evaluated by the
// library itself, huge arguments such as 10^22 included.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "tests/expression_module/expression_rig.h"
#include "tests/math/golden_table.h"

namespace expression_test {
namespace {

struct MathLibraryCase {
    const char* name;
    const char* expression;  // the call as a Function text writes it
    const char* function;    // its row in the golden table
    double x, y;
    friend void PrintTo(const MathLibraryCase& c, std::ostream* out) { *out << c.name; }
};

// 10^19 and 10^22 are exact doubles; 10^300 is the double nearest 1e300, as the golden table's
// pow row shows.
const MathLibraryCase kCases[] = {
    {"SinOfTenToThe19", "sin(10^19)", "sin", 1e19, 0},
    {"SinOfTenToThe22", "sin(10^22)", "sin", 1e22, 0},
    {"SinOfTenToThe300", "sin(10^300)", "sin", 1e300, 0},
    {"CosOfTenToThe22", "cos(10^22)", "cos", 1e22, 0},
    {"TanOfTenToThe18", "tan(10^18)", "tan", 1e18, 0},
    {"TenToThe300", "10^300", "pow", 10, 300},
    {"Tan", "tan(1.4)", "tan", 1.4, 0},
    {"Atan", "atan(0.7)", "atan", 0.7, 0},
    {"Hypot", "hypot(3.7, 11.3)", "hypot", 3.7, 11.3},
    {"Log10", "log10(17.3)", "log10", 17.3, 0},
    {"Log", "log(2.9)", "log", 2.9, 0},
    {"Exp", "exp(3.3)", "exp", 3.3, 0},
    {"Power", "1.7^3.9", "pow", 1.7, 3.9},
    {"Modulo", "12.5 % 0.1", "fmod", 12.5, 0.1},
    {"Sinh", "sinh(0.3)", "sinh", 0.3, 0},
    {"Acos", "acos(0.7)", "acos", 0.7, 0},
};

// The text whose value is `expression` scaled by 2^exponent, as products or quotients of powers
// of two small enough to be exact.
std::string scaled(const std::string& expression, int32_t exponent) {
    std::string text = "abs(" + expression + ")";
    while (exponent != 0) {
        const int32_t step = std::max(-1000, std::min(1000, exponent));
        text += (step > 0 ? " * 2^" : " / 2^") + std::to_string(std::abs(step));
        exponent -= step;
    }
    return text;
}

float outputFor(ExpressionRig& rig, const std::string& text) {
    rig.setFunction("y = " + text);
    return rig.processY(0, 1).front();
}

// Y for a value of v volts, as the module writes it.
float expectedY(double volts) {
    return static_cast<float>(volts * static_cast<double>(0.1f));
}

class MathLibraryTest : public testing::TestWithParam<MathLibraryCase> {};

TEST_P(MathLibraryTest, TheLibraryComputesTheGoldenBits) {
    const MathLibraryCase& test = GetParam();
    const std::optional<double> golden = math_test::goldenResult(test.function, test.x, test.y);
    ASSERT_TRUE(golden.has_value()) << "no golden row for " << test.expression;
    ASSERT_TRUE(std::isfinite(*golden) && *golden != 0.0);
    ExpressionRig rig;
    rig.setInputs(0.0f, 0.0f, 0.0f, 0.0f);

    EXPECT_EQ(outputFor(rig, "sgn(" + std::string(test.expression) + ")"),
              expectedY(*golden > 0 ? 1.0 : -1.0));
    // |golden| = m * 2^exponent with m in [0.5, 1): four 16-bit pieces of m hold all 53 bits.
    int exponent = 0;
    const double significand = std::frexp(std::fabs(*golden), &exponent);
    for (int32_t piece = 1; piece <= 4; ++piece) {
        SCOPED_TRACE(piece);
        const double bits = std::floor(std::ldexp(significand, 16 * piece));
        const double expectedPiece = std::fmod(bits, 65536.0);
        const std::string text =
            "floor(" + scaled(test.expression, 16 * piece - exponent) + ") % 65536";
        EXPECT_EQ(outputFor(rig, text), expectedY(expectedPiece)) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, MathLibraryTest, testing::ValuesIn(kCases), CaseName());

// Each name of the language's library functions, called with its number of arguments, computes
// its own function: the golden table's result at the argument. deg, rad and sgn, which are plain
// arithmetic, are among the evaluation cases.
const MathLibraryCase kNamedCalls[] = {
    {"Sin", "sin(0.5)", "sin", 0.5, 0},      {"Cos", "cos(0.5)", "cos", 0.5, 0},
    {"Tan", "tan(0.5)", "tan", 0.5, 0},      {"Asin", "asin(0.5)", "asin", 0.5, 0},
    {"Acos", "acos(0.5)", "acos", 0.5, 0},   {"Atan", "atan(0.5)", "atan", 0.5, 0},
    {"Sinh", "sinh(0.5)", "sinh", 0.5, 0},   {"Cosh", "cosh(0.5)", "cosh", 0.5, 0},
    {"Tanh", "tanh(0.5)", "tanh", 0.5, 0},   {"Exp", "exp(0.5)", "exp", 0.5, 0},
    {"Log", "log(0.5)", "log", 0.5, 0},      {"Log10", "log10(0.5)", "log10", 0.5, 0},
    {"Sqrt", "sqrt(0.5)", "sqrt", 0.5, 0},   {"Floor", "floor(-0.5)", "floor", -0.5, 0},
    {"Ceil", "ceil(0.5)", "ceil", 0.5, 0},   {"Abs", "abs(0.5)", "abs", 0.5, 0},
    {"Hypot", "hypot(3, 4)", "hypot", 3, 4},
};

class NamedCallTest : public testing::TestWithParam<MathLibraryCase> {};

TEST_P(NamedCallTest, TheNameCallsItsFunction) {
    const MathLibraryCase& test = GetParam();
    const std::optional<double> golden = math_test::goldenResult(test.function, test.x, test.y);
    ASSERT_TRUE(golden.has_value()) << "no golden row for " << test.expression;
    ExpressionRig rig;
    rig.setInputs(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(outputFor(rig, test.expression), expectedY(*golden));
}

INSTANTIATE_TEST_SUITE_P(Functions, NamedCallTest, testing::ValuesIn(kNamedCalls), CaseName());

}  // namespace
}  // namespace expression_test
