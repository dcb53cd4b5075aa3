// Writing one value over a run of output samples, four at a time: the clock's outputs are runs
// of a few hundred equal samples, and an element-by-element loop would store one at a time.
// SSE2 is on every target the plug-in is built for.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace kesh_clock {

inline void fillSamples(float* samples, int32_t count, float value) {
    const __m128 values = _mm_set1_ps(value);
    int32_t i = 0;
    for (; count - i >= 4; i += 4) _mm_storeu_ps(samples + i, values);
    for (; i < count; ++i) samples[i] = value;
}

}  // namespace kesh_clock
