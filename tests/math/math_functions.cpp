/*
 * Lists each portable math function under its expression-language name with its argument count.
 * Each is wrapped in a lambda taking two doubles, so one- and two-argument functions share one
 * pointer type. mathFunctions exposes the whole table, and findMathFunction looks one up by name.
 */
#include "tests/math/math_functions.h"

#include "expression_plugin/math/portable_math.h"

namespace math_test {
namespace {

// Captureless lambdas convert to plain function pointers, which lets the table be constexpr. The
// name "abs" calls portable_fabs.
constexpr MathFunction kFunctions[] = {
    {"sin", 1, [](double x, double) { return portable_sin(x); }},
    {"cos", 1, [](double x, double) { return portable_cos(x); }},
    {"tan", 1, [](double x, double) { return portable_tan(x); }},
    {"asin", 1, [](double x, double) { return portable_asin(x); }},
    {"acos", 1, [](double x, double) { return portable_acos(x); }},
    {"atan", 1, [](double x, double) { return portable_atan(x); }},
    {"sinh", 1, [](double x, double) { return portable_sinh(x); }},
    {"cosh", 1, [](double x, double) { return portable_cosh(x); }},
    {"tanh", 1, [](double x, double) { return portable_tanh(x); }},
    {"exp", 1, [](double x, double) { return portable_exp(x); }},
    {"log", 1, [](double x, double) { return portable_log(x); }},
    {"log10", 1, [](double x, double) { return portable_log10(x); }},
    {"sqrt", 1, [](double x, double) { return portable_sqrt(x); }},
    {"floor", 1, [](double x, double) { return portable_floor(x); }},
    {"ceil", 1, [](double x, double) { return portable_ceil(x); }},
    {"abs", 1, [](double x, double) { return portable_fabs(x); }},
    {"hypot", 2, [](double x, double y) { return portable_hypot(x, y); }},
    {"pow", 2, [](double x, double y) { return portable_pow(x, y); }},
    {"fmod", 2, [](double x, double y) { return portable_fmod(x, y); }},
};

}  // namespace

std::span<const MathFunction> mathFunctions() {
    return kFunctions;
}

// Linear search by exact name. The pointer returned points into the static table and stays valid
// for the program's life; it is null when no name matches.
const MathFunction* findMathFunction(std::string_view name) {
    for (const MathFunction& function : kFunctions) {
        if (name == function.name) return &function;
    }
    return nullptr;
}

}  // namespace math_test
