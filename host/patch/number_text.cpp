/*
 * Formats doubles through printf's %g into a fixed 32-byte buffer.
 */
#include "number_text.h"

#include <cstdio>

namespace patch {

std::string formatNumber(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

}  // namespace patch
