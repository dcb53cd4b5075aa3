// The shapes of the test signals, from the position in the cycle (0 up to 1) to a value from -1
// to 1 that a signal scales by its amplitude. module-host's generators and the formula
// playground both draw from here, so that a patch and the page give the same samples.
#pragma once

#include <cmath>
#include <cstdint>

namespace patch {

// High for the first `width` of the cycle, low for the rest; a square is a pulse of width 0.5.
inline double pulseShape(double position, double width) {
    return position < width ? 1.0 : -1.0;
}

inline double sawShape(double position) {
    return 2.0 * position - 1.0;
}

// As a sine goes: from 0 up to 1 at a quarter cycle, down to -1 at three quarters. The shifted
// position is the exact fractional part of position + 0.25, without a division.
inline double triangleShape(double position) {
    double shifted = position + 0.25;
    if (shifted >= 1.0) shifted -= 1.0;
    return 1.0 - 4.0 * std::fabs(shifted - 0.5);
}

// xorshift32: the same seed gives the same noise on every machine. The state must not be 0.
inline double nextNoise(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return double(state) / 2147483648.0 - 1.0;
}

}  // namespace patch
