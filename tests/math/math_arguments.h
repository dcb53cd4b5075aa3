// The arguments the math library is checked at: for each function, its hard cases (huge
// arguments, arguments near the poles, zeros and limits of its range, special values) and
// arguments generated from a fixed seed, half of them bit patterns spread over the whole domain
// and half uniform over the range a patch plays in.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/math/math_functions.h"

namespace math_test {

struct Arguments {
    double x;
    double y;  // 0 for a one-argument function
};

std::vector<Arguments> hardCases(const MathFunction& function);
std::vector<Arguments> generatedArguments(const MathFunction& function, int32_t count);

}  // namespace math_test
