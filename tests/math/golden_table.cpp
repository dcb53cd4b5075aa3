/*
 * Serves the golden rows compiled in from an included table, and looks one up by function name and
 * exact argument bits, returning the first match.
 */
#include "tests/math/golden_table.h"

#include <bit>

namespace math_test {
namespace {

constexpr GoldenRow kRows[] = {
#include "tests/math/golden_table.inc"
};

}  // namespace

std::span<const GoldenRow> goldenTable() {
    return kRows;
}

std::optional<double> goldenResult(std::string_view function, double x, double y) {
    for (const GoldenRow& row : kRows) {
        // Bits, not values, are compared: -0.0 and 0.0 differ, and a not-a-number argument can
        // match.
        if (function == row.function && row.x == std::bit_cast<uint64_t>(x) &&
            row.y == std::bit_cast<uint64_t>(y)) {
            return std::bit_cast<double>(row.result);
        }
    }
    return std::nullopt;
}

}  // namespace math_test
