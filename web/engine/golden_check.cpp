// The math golden table, run inside the browser's WebAssembly engine: the rows whose result
// differs from the committed bits, as text, one per line.
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "tests/math/golden_table.h"
#include "tests/math/math_functions.h"

namespace {

std::string mismatches;

}  // namespace

extern "C" {

int32_t pg_golden_row_count() {
    return int32_t(math_test::goldenTable().size());
}

const char* pg_golden_mismatches() {
    mismatches.clear();
    for (const math_test::GoldenRow& row : math_test::goldenTable()) {
        const math_test::MathFunction* function = math_test::findMathFunction(row.function);
        const uint64_t result =
            function == nullptr ? 0
                                : std::bit_cast<uint64_t>(function->compute(
                                      std::bit_cast<double>(row.x), std::bit_cast<double>(row.y)));
        if (function != nullptr && result == row.result) continue;
        char line[160];
        std::snprintf(line, sizeof(line), "%s(0x%016" PRIx64 ", 0x%016" PRIx64 "): 0x%016" PRIx64
                      " instead of 0x%016" PRIx64 "\n", row.function, row.x, row.y, result, row.result);
        mismatches += line;
    }
    return mismatches.c_str();
}

}  // extern "C"
