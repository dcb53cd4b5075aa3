// The portable math library against MPFR: every function within 1 ulp of the exact value (sinh
// and tanh within 2, below), on its hard cases and on a few thousand generated arguments over its
// whole domain, huge arguments included; not-a-numbers, infinities and signed zeros exactly where
// the exact result has them.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "tests/math/math_arguments.h"
#include "tests/math/math_functions.h"
#include "tests/support/case_name.h"

namespace math_test {
namespace {

constexpr mpfr_prec_t kExactBits = 256;
constexpr int32_t kGeneratedArguments = 4000;

using ExactFunction = void (*)(mpfr_ptr result, mpfr_srcptr x, mpfr_srcptr y);

struct Oracle {
    const char* name;
    ExactFunction exact;
    double allowedUlps = 1.0;
};

// musl's sinh and tanh are not within 1 ulp: measured here, 1.61 ulp for sinh and 1.44 for tanh
// (near |x| = 0.8, where they subtract results of expm1); they are held to 2.
constexpr double kSinhTanhUlps = 2.0;

const Oracle kOracles[] = {
    {"sin", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_sin(r, x, MPFR_RNDN); }},
    {"cos", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_cos(r, x, MPFR_RNDN); }},
    {"tan", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_tan(r, x, MPFR_RNDN); }},
    {"asin", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_asin(r, x, MPFR_RNDN); }},
    {"acos", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_acos(r, x, MPFR_RNDN); }},
    {"atan", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_atan(r, x, MPFR_RNDN); }},
    {"sinh", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_sinh(r, x, MPFR_RNDN); },
     kSinhTanhUlps},
    {"cosh", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_cosh(r, x, MPFR_RNDN); }},
    {"tanh", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_tanh(r, x, MPFR_RNDN); },
     kSinhTanhUlps},
    {"exp", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_exp(r, x, MPFR_RNDN); }},
    {"log", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_log(r, x, MPFR_RNDN); }},
    {"log10", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_log10(r, x, MPFR_RNDN); }},
    {"sqrt", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_sqrt(r, x, MPFR_RNDN); }},
    {"floor", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_floor(r, x); }},
    {"ceil", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_ceil(r, x); }},
    {"abs", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) { mpfr_abs(r, x, MPFR_RNDN); }},
    {"hypot", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y) { mpfr_hypot(r, x, y, MPFR_RNDN); }},
    {"pow", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y) { mpfr_pow(r, x, y, MPFR_RNDN); }},
    {"fmod", [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y) { mpfr_fmod(r, x, y, MPFR_RNDN); }},
};

// One MPFR number, released with its scope.
struct Exact {
    mpfr_t value;
    Exact() { mpfr_init2(value, kExactBits); }
    ~Exact() { mpfr_clear(value); }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
};

constexpr double kWrong = std::numeric_limits<double>::infinity();

// How far `result` is from `exact`, in units in the last place of the double binade holding
// `exact` (subnormals: 2^-1074); kWrong when a special value does not match.
double ulpError(double result, mpfr_srcptr exact) {
    if (mpfr_nan_p(exact)) return std::isnan(result) ? 0.0 : kWrong;
    if (std::isnan(result)) return kWrong;
    if (mpfr_zero_p(exact)) {
        return result == 0.0 && std::signbit(result) == (mpfr_signbit(exact) != 0) ? 0.0 : kWrong;
    }
    const double nearest = mpfr_get_d(exact, MPFR_RNDN);
    if (std::isinf(nearest) || std::isinf(result)) return nearest == result ? 0.0 : kWrong;
    Exact difference;
    mpfr_set_d(difference.value, result, MPFR_RNDN);
    mpfr_sub(difference.value, difference.value, exact, MPFR_RNDN);
    const long ulpExponent = std::max<long>(mpfr_get_exp(exact) - 53, -1074);
    mpfr_div_2si(difference.value, difference.value, ulpExponent, MPFR_RNDN);
    return std::fabs(mpfr_get_d(difference.value, MPFR_RNDN));
}

std::string describe(const MathFunction& function, const Arguments& arguments, double result) {
    char text[200];
    if (function.argumentCount == 1) {
        std::snprintf(text, sizeof text, "%s(%a) = %a (%.17g)", function.name, arguments.x, result,
                      result);
    } else {
        std::snprintf(text, sizeof text, "%s(%a, %a) = %a (%.17g)", function.name, arguments.x,
                      arguments.y, result, result);
    }
    return text;
}

class MathAccuracyTest : public testing::TestWithParam<Oracle> {
  protected:
    // The worst error over `arguments`; every argument beyond the function's allowed error fails
    // the test.
    double worstError(const std::vector<Arguments>& arguments) {
        const MathFunction* function = findMathFunction(GetParam().name);
        Exact x, y, exact;
        double worst = 0.0;
        for (const Arguments& argument : arguments) {
            mpfr_set_d(x.value, argument.x, MPFR_RNDN);
            mpfr_set_d(y.value, argument.y, MPFR_RNDN);
            GetParam().exact(exact.value, x.value, y.value);
            const double result = function->compute(argument.x, argument.y);
            const double error = ulpError(result, exact.value);
            EXPECT_LE(error, GetParam().allowedUlps)
                << describe(*function, argument, result) << "; exact "
                << mpfr_get_d(exact.value, MPFR_RNDN);
            worst = std::max(worst, error);
        }
        return worst;
    }
};

TEST_P(MathAccuracyTest, HardCasesAndGeneratedArgumentsWithinOneUlp) {
    const MathFunction* function = findMathFunction(GetParam().name);
    ASSERT_NE(function, nullptr);
    const double hard = worstError(hardCases(*function));
    const double generated = worstError(generatedArguments(*function, kGeneratedArguments));
    // The measured bound, for the README's accuracy figures.
    std::printf("%-6s worst error %.3f ulp (hard cases %.3f)\n", function->name,
                std::max(hard, generated), hard);
}

INSTANTIATE_TEST_SUITE_P(Functions, MathAccuracyTest, testing::ValuesIn(kOracles),
                         test_support::CaseName());

// Every function of the library has its oracle.
TEST(MathAccuracyCoverage, EveryFunctionHasAnOracle) {
    for (const MathFunction& function : mathFunctions()) {
        bool found = false;
        for (const Oracle& oracle : kOracles)
            found |= std::string_view(oracle.name) == function.name;
        EXPECT_TRUE(found) << function.name;
    }
}

}  // namespace
}  // namespace math_test
