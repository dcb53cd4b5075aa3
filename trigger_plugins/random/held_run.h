// The stretch between two trigger edges, eight samples at a time: Output is the held value times
// Level until Gate or Plant rises. SSE2 is on every target the plug-in is built for, and the
// products are the same single-precision products the sample-by-sample rule gives.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

namespace kesh_rnd {

// A trigger input's state as one bit: high when its sample is above 0 (a NaN is low).
inline uint32_t highBit(float sample) {
    return sample > 0.0f ? 1u : 0u;
}

// Bit k set: sample k of the four from `samples` is above 0.
inline uint32_t highBits(const float* samples) {
    return static_cast<uint32_t>(
        _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(samples), _mm_setzero_ps())));
}

// Bit k set: sample k rises, being high while the one before it (bit k − 1, or `wasHigh` for
// the first) is not.
inline uint32_t risingBits(uint32_t high, uint32_t wasHigh) {
    return high & ~((high << 1) | wasHigh);
}

// Writes output[i] = held × level[i] from `from` on, up to the first position at which Gate or
// Plant rises (its sample above 0, the one before it not), and answers that position, or `end`
// when neither rises. Positions from there to the end of its group of eight may be written too;
// the caller writes them again. The samples before `from` are given as their high bits, since
// the call's first sample compares with the last sample of the call before.
inline int32_t writeHeldRun(const float* gate, const float* plant, const float* level,
                            float* output, float held, int32_t from, int32_t end,
                            uint32_t gateWasHigh, uint32_t plantWasHigh) {
    const __m128 heldValues = _mm_set1_ps(held);
    int32_t i = from;
    for (; end - i >= 8; i += 8) {
        const uint32_t gateHigh = highBits(gate + i) | highBits(gate + i + 4) << 4;
        const uint32_t plantHigh = highBits(plant + i) | highBits(plant + i + 4) << 4;
        _mm_storeu_ps(output + i, _mm_mul_ps(heldValues, _mm_loadu_ps(level + i)));
        _mm_storeu_ps(output + i + 4, _mm_mul_ps(heldValues, _mm_loadu_ps(level + i + 4)));
        const uint32_t rises =
            risingBits(gateHigh, gateWasHigh) | risingBits(plantHigh, plantWasHigh);
        if (rises != 0) return i + std::countr_zero(rises);
        gateWasHigh = gateHigh >> 7;
        plantWasHigh = plantHigh >> 7;
    }
    for (; i < end; ++i) {
        const uint32_t gateHigh = highBit(gate[i]);
        const uint32_t plantHigh = highBit(plant[i]);
        if (risingBits(gateHigh, gateWasHigh) | risingBits(plantHigh, plantWasHigh)) return i;
        output[i] = held * level[i];
        gateWasHigh = gateHigh;
        plantWasHigh = plantHigh;
    }
    return end;
}

}  // namespace kesh_rnd
