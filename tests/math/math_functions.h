// The portable math library's functions by the names the expression language gives them (pow
// and fmod behind "^" and "%"), for the tests and tools that sweep all of them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace math_test {

struct MathFunction {
    const char* name;
    int32_t argumentCount;
    // The library's function; a one-argument function ignores y.
    double (*compute)(double x, double y);
};

std::span<const MathFunction> mathFunctions();
// The function named `name`, or null.
const MathFunction* findMathFunction(std::string_view name);

}  // namespace math_test
