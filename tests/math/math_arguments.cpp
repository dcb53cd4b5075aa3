/*
 * Builds the argument lists the math tests sweep. hardCases puts the special values first: all
 * sixteen for a one-argument function, or every ordered pair of the first nine for a two-argument
 * one. The function's own hard arguments follow. generatedArguments draws a reproducible list from
 * a seed derived from the function's name, alternating raw 64-bit patterns, which can land
 * anywhere including infinities and not-a-numbers, with values uniform over the function's
 * low-to-high range. Both reach a function's entry through casesFor, which searches
 * casesByFunction by name and falls back to an empty entry spanning -20 to 20.
 */
#include "tests/math/math_arguments.h"

#include <bit>
#include <limits>
#include <random>
#include <string_view>

namespace math_test {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
// numeric_limits max is the largest finite double; its negation below is the most negative.
constexpr double kLargest = std::numeric_limits<double>::max();
// numeric_limits min is the smallest positive normal double, 2^-1022, not the most negative value.
constexpr double kSmallestNormal = std::numeric_limits<double>::min();
// The hex literal gives the smallest positive subnormal, 2^-1074, exactly.
constexpr double kSmallestSubnormal = 0x1p-1074;

// Every one-argument function sees these, and every two-argument function each pair of the
// first nine.
constexpr double kSpecialValues[] = {
    0.0,    -0.0,   1.0,      -1.0,      kInfinity,       -kInfinity,         kNotANumber,
    0.5,    2.0,    kLargest, -kLargest, kSmallestNormal, kSmallestSubnormal, -kSmallestSubnormal,
    1e-300, -1e-300};
// The first nine entries, 0.0 through 2.0, are paired for two-argument functions: 9 × 9 = 81
// pairs. Reordering kSpecialValues changes which values get paired.
constexpr int32_t kPairedSpecialValues = 9;

// A function's own hard arguments and the interval inRange draws from. name must equal
// MathFunction::name exactly, or casesFor never finds the entry.
struct FunctionCases {
    std::string_view name;
    std::vector<Arguments> cases;
    double low, high;  // the range a patch plays in
};

// Built once, on the first call, as function-local statics, so every call returns the same table.
// Each entry holds its own copy of the shared trigonometric and rounding lists.
const std::vector<FunctionCases>& casesByFunction() {
    // Arguments whose reduction modulo pi/2 needs the most bits (1e22, 2^1023, the closest
    // double to a multiple of pi/2), near the poles and zeros of the trigonometric functions,
    // at the ends of each function's range and where results overflow or become subnormal.
    static const std::vector<Arguments> trigonometric = {{1e19, 0},
                                                         {1e22, 0},
                                                         {1e300, 0},
                                                         {1e18, 0},
                                                         {-1e22, 0},
                                                         {0x1p1023, 0},
                                                         {0x1.6ac5b262ca1ffp+849, 0},
                                                         {0x1.921fb54442d18p+0, 0},
                                                         {0x1.921fb54442d18p+1, 0},
                                                         {0x1.2d97c7f3321d2p+1, 0},
                                                         {22.0, 0},
                                                         {355.0, 0},
                                                         {0x1p53, 0},
                                                         {0x1p-27, 0},
                                                         {1.4, 0},
                                                         {2.5, 0},
                                                         {-7.3, 0},
                                                         {1e6, 0},
                                                         {0x1.0p+30, 0}};
    // Halves, the last doubles with a fraction, and the neighbours of 1 and -1.
    static const std::vector<Arguments> rounding = {
        {-0.5, 0},   {4503599627370495.5, 0},   {-4503599627370495.5, 0},
        {0x1p52, 0}, {0x1.fffffffffffffp-1, 0}, {-0x1.fffffffffffffp-1, 0}};
    // Lookups go by name, so the order of entries does not matter. asin and acos draw from -1 to
    // 1; log, log10, sqrt and pow draw from 0 to 20; the rest draw from -20 to 20.
    static const std::vector<FunctionCases> cases = {
        {"sin", trigonometric, -20, 20},
        {"cos", trigonometric, -20, 20},
        {"tan", trigonometric, -20, 20},
        {"asin",
         {{0x1.fffffffffffffp-1, 0},
          {-0x1.fffffffffffffp-1, 0},
          {1.0000000000000002, 0},
          {0.7, 0},
          {0x1p-26, 0},
          {0.9, 0}},
         -1,
         1},
        {"acos",
         {{0x1.fffffffffffffp-1, 0},
          {-0x1.fffffffffffffp-1, 0},
          {1.0000000000000002, 0},
          {0.7, 0},
          {0x1p-57, 0},
          {-0.9, 0}},
         -1,
         1},
        {"atan",
         {{0.4375, 0}, {2.4375, 0}, {0x1p66, 0}, {0.7, 0}, {-1e300, 0}, {1e19, 0}},
         -20,
         20},
        {"sinh",
         {{710.4758600739439, 0},
          {710.475860073944, 0},
          {709.78, 0},
          {-711.0, 0},
          {22.0, 0},
          {0x1p-28, 0},
          {0.3, 0}},
         -20,
         20},
        {"cosh",
         {{710.4758600739439, 0},
          {710.475860073944, 0},
          {709.78, 0},
          {-711.0, 0},
          {22.0, 0},
          {0x1p-27, 0},
          {0.3, 0}},
         -20,
         20},
        {"tanh", {{22.0, 0}, {0.55, 0}, {0x1p-28, 0}, {-19.06, 0}, {0.3, 0}}, -20, 20},
        {"exp",
         {{709.782712893384, 0},
          {709.7827128933841, 0},
          {-745.1332191019411, 0},
          {-745.1332191019412, 0},
          {-708.4, 0},
          {0x1.62e42fefa39efp-2, 0},
          {3.3, 0},
          {1e300, 0}},
         -20,
         20},
        {"log",
         {{1.0000000000000002, 0},
          {0x1.fffffffffffffp-1, 0},
          {10.0, 0},
          {2.9, 0},
          {0x1.0000000000001p-1022, 0},
          {1e22, 0},
          {-2.0, 0}},
         0,
         20},
        {"log10",
         {{1.0000000000000002, 0},
          {0x1.fffffffffffffp-1, 0},
          {10.0, 0},
          {1000.0, 0},
          {1e22, 0},
          {17.3, 0},
          {1e-310, 0},
          {-2.0, 0}},
         0,
         20},
        {"sqrt", {{3.0, 0}, {4.0, 0}, {0x1.0000000000001p0, 0}, {1e-310, 0}, {-2.0, 0}}, 0, 20},
        {"floor", rounding, -20, 20},
        {"ceil", rounding, -20, 20},
        {"abs", {{-7.5, 0}}, -20, 20},
        {"hypot",
         {{3, 4},
          {1e308, 1e308},
          {kLargest, 1},
          {kSmallestSubnormal, kSmallestSubnormal},
          {1e-300, 1e-300},
          {kInfinity, kNotANumber},
          {kNotANumber, -kInfinity},
          {1, 1e-20},
          {3.7, 11.3},
          {0x1p700, 0x1p-700},
          {0x1.fffffffffffffp-1, 0x1p-27}},
         -20,
         20},
        {"pow",
         {{10, 19},
          {10, 22},
          {10, 300},
          {10, -300},
          {2, 1024},
          {2, -1074},
          {2, -1075},
          {-8, 1.0 / 3},
          {-2, 3},
          {-2, -3},
          {-2, 0.5},
          {-0.0, -3},
          {-1, 1e300},
          {0x1.fffffffffffffp-1, 0x1p62},
          {1.0000000000000002, 0x1p52},
          {1.7, 3.9},
          {2.718281828459045, 709.78},
          {-10, 308},
          {-10, 309},
          {0x1p-1074, 0.5},
          {7, -0.5}},
         0,
         20},
        {"fmod",
         {{-7, 3},
          {5, -3},
          {1e300, 3},
          {kLargest, kSmallestSubnormal},
          {6, 2},
          {-6, 2},
          {1e22, 0.1},
          {0x1p-1074, 1},
          {-1e300, 1e-300},
          {12.5, 0.1}},
         -20,
         20},
    };
    return cases;
}

// Linear search by name. A function without an entry gets an empty entry, so hardCases returns
// only the special values for it and generatedArguments draws from -20 to 20.
const FunctionCases& casesFor(const MathFunction& function) {
    for (const FunctionCases& cases : casesByFunction()) {
        if (cases.name == function.name) return cases;
    }
    // Static, so the returned reference outlives the call.
    static const FunctionCases none{"", {}, -20, 20};
    return none;
}

}  // namespace

// For sin the list is the 16 special values followed by the 19 trigonometric arguments, 35 in all.
// For hypot it is the 81 pairs followed by its 11 own pairs, 92 in all.
std::vector<Arguments> hardCases(const MathFunction& function) {
    std::vector<Arguments> arguments;
    // Any argumentCount other than 1 takes the paired branch.
    if (function.argumentCount == 1) {
        for (double x : kSpecialValues) arguments.push_back({x, 0.0});
    } else {
        // i supplies x and j supplies y, so both orders appear, along with a value paired with
        // itself, for example (0.0, -0.0), (-0.0, 0.0) and (NaN, NaN).
        for (int32_t i = 0; i < kPairedSpecialValues; ++i) {
            for (int32_t j = 0; j < kPairedSpecialValues; ++j) {
                arguments.push_back({kSpecialValues[i], kSpecialValues[j]});
            }
        }
    }
    // A reference into the static table; insert copies its elements onto the end.
    const std::vector<Arguments>& own = casesFor(function).cases;
    arguments.insert(arguments.end(), own.begin(), own.end());
    return arguments;
}

std::vector<Arguments> generatedArguments(const MathFunction& function, int32_t count) {
    const FunctionCases& cases = casesFor(function);
    // A seed of its own per function, so adding a function changes no other's arguments.
    uint64_t seed = 20261212;
    // Each name byte is folded in as seed × 131 + byte, wrapping modulo 2^64. The cast through
    // uint8_t makes a byte add the same amount whether char is signed or unsigned on the platform.
    for (char c : std::string_view(function.name)) seed = seed * 131 + static_cast<uint8_t>(c);
    // Both lambdas draw from this one engine, so the order of calls in the loop fixes every value.
    // Reordering the x and y draws, or the two branches, changes all later arguments.
    std::mt19937_64 random(seed);
    // The generator's raw 64-bit words only: they are the same on every platform.
    auto anyBits = [&] { return std::bit_cast<double>(random()); };
    auto inRange = [&] {
        // The top 53 bits times 2^-53 give an exact multiple of 2^-53 in [0, 1). A word whose top
        // 53 bits are all ones gives 1 - 2^-53.
        const double unit = static_cast<double>(random() >> 11) * 0x1p-53;
        // For asin this is -1 + 2 × unit; for sin it is -20 + 40 × unit.
        return cases.low + (cases.high - cases.low) * unit;
    };
    std::vector<Arguments> arguments;
    for (int32_t i = 0; i < count; ++i) {
        // Even indices draw from the whole domain and odd ones from the range, so a count of 4000
        // gives 2000 of each. An odd count gets one extra whole-domain argument.
        const bool wholeDomain = i % 2 == 0;
        const double x = wholeDomain ? anyBits() : inRange();
        // x is always drawn before y, from the same kind of draw. A one-argument function uses one
        // engine word per argument, and its y stays 0.
        const double y = function.argumentCount == 2 ? (wholeDomain ? anyBits() : inRange()) : 0.0;
        arguments.push_back({x, y});
    }
    return arguments;
}

}  // namespace math_test
