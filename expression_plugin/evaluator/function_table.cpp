#include "expression_plugin/evaluator/function_table.h"

#include <cstring>
#include <string_view>

#include "expression_plugin/math/portable_math.h"

namespace expression {

// 180 / pi and pi / 180 as doubles: one multiplication each, so deg(pi) is exactly 180 and
// rad(180) exactly pi.
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Every target computes these with the same portable library, so all give the same bits.
constexpr FunctionEntry kFunctionTable[kFunctionCount + 1] = {
    {"sin", 1, [](const double* x) { return portable_sin(x[0]); }},
    {"cos", 1, [](const double* x) { return portable_cos(x[0]); }},
    {"tan", 1, [](const double* x) { return portable_tan(x[0]); }},
    {"asin", 1, [](const double* x) { return portable_asin(x[0]); }},
    {"acos", 1, [](const double* x) { return portable_acos(x[0]); }},
    {"atan", 1, [](const double* x) { return portable_atan(x[0]); }},
    {"sinh", 1, [](const double* x) { return portable_sinh(x[0]); }},
    {"cosh", 1, [](const double* x) { return portable_cosh(x[0]); }},
    {"tanh", 1, [](const double* x) { return portable_tanh(x[0]); }},
    {"exp", 1, [](const double* x) { return portable_exp(x[0]); }},
    {"log", 1, [](const double* x) { return portable_log(x[0]); }},
    {"log10", 1, [](const double* x) { return portable_log10(x[0]); }},
    {"sqrt", 1, [](const double* x) { return portable_sqrt(x[0]); }, CallKernel::SquareRoot},
    {"floor", 1, [](const double* x) { return portable_floor(x[0]); }, CallKernel::Floor},
    {"ceil", 1, [](const double* x) { return portable_ceil(x[0]); }, CallKernel::Ceiling},
    {"abs", 1, [](const double* x) { return portable_fabs(x[0]); }, CallKernel::Absolute},
    {"hypot", 2, [](const double* x) { return portable_hypot(x[0], x[1]); }},
    {"deg", 1, [](const double* x) { return x[0] * kDegreesPerRadian; }},
    {"rad", 1, [](const double* x) { return x[0] * kRadiansPerDegree; }},
    // Zero of either sign counts as positive; a not-a-number fails the test and gives -1.
    {"sgn", 1, [](const double* x) { return x[0] >= 0.0 ? 1.0 : -1.0; }},
    {"", 0, nullptr},
};
// Every slot before the terminator is filled: the table has exactly twenty functions.
static_assert(std::string_view(kFunctionTable[kFunctionCount - 1].name) == "sgn");
static_assert(kFunctionTable[kFunctionCount].name[0] == '\0');

const FunctionEntry* findFunction(const char* name) {
    for (const FunctionEntry* entry = kFunctionTable; entry->name[0] != '\0'; ++entry) {
        if (std::strcmp(entry->name, name) == 0) {
            return entry;
        }
    }
    return nullptr;
}

}  // namespace expression
