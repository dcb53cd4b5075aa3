// Numbers as messages, labels and pictures show them.
#pragma once

#include <string>

namespace patch {

// `value` with at most `digits` significant digits and no trailing zeros, as printf's %g
// writes it: "440", "0.25", "1e+06".
std::string formatNumber(double value, int digits = 6);

}  // namespace patch
