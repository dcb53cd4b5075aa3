// The golden table: for each function of the portable math library, arguments and the bits of
// their results, generated once on x86-64 by golden_table_generator and committed. Every target
// must reproduce it bit for bit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace math_test {

struct GoldenRow {
    const char* function;
    uint64_t x;
    uint64_t y;  // 0 for a one-argument function
    uint64_t result;
};

std::span<const GoldenRow> goldenTable();
// The committed result of `function` at (x, y), if the table holds it.
std::optional<double> goldenResult(std::string_view function, double x, double y = 0.0);

}  // namespace math_test
