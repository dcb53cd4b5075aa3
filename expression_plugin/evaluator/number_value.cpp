#include <limits>

#include "expression_plugin/evaluator/operations.h"

#if defined(__wasm__)
#include <algorithm>
#include <cstdlib>

#include "expression_plugin/evaluator/token_scanner.h"
#else
#include <charconv>
#include <system_error>
#endif

namespace expression {

#if defined(__wasm__)
// This target's C++ library has no from_chars for doubles. strtod of the same digits rounds
// correctly too (the "C" locale is the only one here), and the cases from_chars refuses as out of
// range, a result of infinity or of zero from digits that are not all zeros, are answered as below.
double numberValue(const char* first, const char* last) {
    // A number fits the working text, which bounds every token.
    char digits[kWorkingTextSize];
    const auto length = std::min<std::ptrdiff_t>(last - first, kWorkingTextSize - 1);
    std::copy_n(first, length, digits);
    digits[length] = '\0';
    char* end = nullptr;
    const double value = std::strtod(digits, &end);
    if (end == digits) return 0.0;
    const bool someDigitNotZero =
        std::any_of(digits, end, [](char c) { return c >= '1' && c <= '9'; });
    if (value == std::numeric_limits<double>::infinity() || (value == 0.0 && someDigitNotZero)) {
        return std::numeric_limits<double>::infinity();
    }
    return value;
}
#else
double numberValue(const char* first, const char* last) {
    // The fixed format reads exactly digits[.digits] (either side may be empty, not both) and
    // stops at a second point; no sign, no exponent, no locale.
    double value = 0.0;
    const std::from_chars_result parsed =
        std::from_chars(first, last, value, std::chars_format::fixed);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Only too many integer digits can get here; the standard conversion then gives infinity.
        return std::numeric_limits<double>::infinity();
    }
    if (parsed.ec != std::errc{}) {
        return 0.0;
    }
    return value;
}
#endif

}  // namespace expression
