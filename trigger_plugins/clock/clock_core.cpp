#include "trigger_plugins/clock/clock_core.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "trigger_plugins/clock/sample_fill.h"

namespace kesh_clock {

// A Freq of 0 relies on the IEEE division by zero: an infinite period that never completes.
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559);

namespace {

constexpr float kLargestFloat = std::numeric_limits<float>::max();
constexpr float kHigh = 0.5f;  // 5 V
constexpr float kLow = 0.0f;

using Position = ClockCore::Position;

// Stores a double as a float. Values beyond the float range become infinite, as IEEE rounding
// makes them; a plain conversion of such a value is undefined in C++.
float narrowToFloat(double value) {
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;  // largest float + half its last place
    if (value >= kRoundsToInfinity) {
        return std::numeric_limits<float>::infinity();
    }
    if (value <= -kRoundsToInfinity) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// Cycles shorter than this go sample by sample: finding their runs would cost more.
constexpr float kShortestCycleInRuns = 16.0f;

// Whether base + k is a float for every whole k from 0 to span, so that adding 1 span times
// rounds nowhere. All of them are multiples of the grain (base's lowest bit, or 1 if coarser):
// they are floats while below 2^24 grains. Every quantity here is exact in double.
bool countsExactly(float base, int32_t span) {
    if (!(std::fabs(base) < 16777216.0f)) return false;
    int32_t grainExponent = 0;
    if (base != 0.0f) {
        // base = significand × 2^(field − 150), with the implicit bit unless base is subnormal.
        const uint32_t bits = std::bit_cast<uint32_t>(base) & 0x7FFFFFFFu;
        const auto field = static_cast<int32_t>(bits >> 23);
        const uint32_t significand = (bits & 0x007FFFFFu) | (field != 0 ? 0x00800000u : 0u);
        grainExponent =
            std::min(std::max(field, 1) - 150 + std::countr_zero(significand), int32_t{0});
    }
    // 2^24 grains, built from its exponent (at least 2^-125, a normal double).
    const auto grainsLimit =
        std::bit_cast<double>(static_cast<uint64_t>(1023 + 24 + grainExponent) << 52);
    return static_cast<double>(span) < grainsLimit - std::fabs(static_cast<double>(base));
}

// The first k below span at which base + k >= limit, or span if there is none. Only for a
// base that countsExactly over span: base + k is then exact and grows with k, so the test is
// false up to some k and true from there on (never true for a not-a-number limit). The
// distance in double gives k, and the float test itself settles the one step by which rounding
// the distance could miss.
int32_t firstReaching(float base, float limit, int32_t span) {
    const double distance = static_cast<double>(limit) - static_cast<double>(base);
    int32_t k = span;
    if (distance <= 0.0) {
        k = 0;
    } else if (distance < static_cast<double>(span)) {
        k = static_cast<int32_t>(std::ceil(distance));
    }
    while (k > 0 && base + static_cast<float>(k - 1) >= limit) --k;
    while (k < span && !(base + static_cast<float>(k) >= limit)) ++k;
    return k;
}

// The phase with which the cycle under way goes on when the period changes from `from` to `to`.
// In its low part it stays low until at least the new half period, so Clock does not rise
// again inside the cycle; in either part it ends at the latest at the new period, so the wrap
// completes this one cycle, at once if it is already past, and the next cycle starts with Clock
// rising. A period in which no cycle completes (not above 0, infinite, not a number) takes the
// phase as it is.
float carriedPhase(float phase, float from, float to) {
    if (!(to > 0.0f && to <= kLargestFloat)) return phase;
    const float toHalf = to * 0.5f;
    if (phase >= from * 0.5f && phase < toHalf) phase = toHalf;
    if (!(phase < to)) phase = to;
    return phase;
}

using Cycle = ClockCore::Cycle;
using Controls = ClockCore::Controls;

// The period in samples for a Freq sample (1 V = 1 Hz, or 1 beat per minute) at the sample rate.
// The 0.1 is the single-precision constant; the quotient and product are taken in double and
// stored as float.
float periodOf(const Controls& controls) {
    const float period =
        narrowToFloat(static_cast<double>(0.1f) / static_cast<double>(controls.freq) *
                      static_cast<double>(controls.sampleRate));
    return controls.perMinute ? period * 60.0f : period;
}

// The completed cycles at which the Impulse fires again: Cycles in volts less one half, so that
// the count of cycles rounds to the nearest whole number with halves going down. None above 0
// leaves only the Impulse after a restart; an infinite one is capped there too, so that the
// restart's Impulse still fires.
float thresholdOf(const Controls& controls) {
    const float threshold = narrowToFloat(static_cast<double>(controls.cycles) * 10.0 - 0.5);
    return threshold > 0.0f && threshold <= kLargestFloat ? threshold : kLargestFloat;
}

// Bit for bit, so that a not-a-number matches itself.
bool sameControls(const Controls& a, const Controls& b) {
    return std::bit_cast<uint32_t>(a.freq) == std::bit_cast<uint32_t>(b.freq) &&
           std::bit_cast<uint32_t>(a.cycles) == std::bit_cast<uint32_t>(b.cycles) &&
           std::bit_cast<uint32_t>(a.sampleRate) == std::bit_cast<uint32_t>(b.sampleRate) &&
           a.perMinute == b.perMinute;
}

// A stretch of samples from a phase on: `length` samples, of which the first `highLength` carry
// Clock high; with `cycleEnds` its last sample wraps the cycle, and with `standsStill` the phase
// is too large to grow by 1. A length of 0: no run, the samples go one at a time.
struct Run {
    int32_t length;
    int32_t highLength;
    bool cycleEnds;
    bool standsStill;
};

// The run from `phase` over at most `span` > 0 samples, found directly while adding 1 rounds
// nowhere (the phase k samples on is then phase + k).
Run runFrom(float phase, int32_t span, const Cycle& cycle) {
    const bool standsStill = phase + 1.0f == phase;
    if (countsExactly(phase, span)) {
        const int32_t cycleEnd = firstReaching(phase, cycle.period, span);
        const bool cycleEnds = cycleEnd < span;
        const int32_t length = cycleEnds ? cycleEnd + 1 : span;
        const int32_t highLength = std::min(firstReaching(phase, cycle.halfPeriod, span), length);
        return {length, highLength, cycleEnds, standsStill};
    }
    if (standsStill && !(phase >= cycle.period)) {
        // A phase that stands still ends no cycle, and Clock stays as it is.
        return {span, phase >= cycle.halfPeriod ? 0 : span, false, true};
    }
    return {0, 0, false, standsStill};
}

// Writes runs from the first of `count` samples on, for as long as they can be found, and
// answers the number of samples written. Cycles of a few samples are left to writeSamples.
int32_t writeRuns(Position& at, const Cycle& cycle, float* clock, float* impulse, int32_t count) {
    if (cycle.period < kShortestCycleInRuns) return 0;
    int32_t i = 0;
    while (i < count) {
        const float base = at.phase;
        const Run run = runFrom(base, count - i, cycle);
        if (run.length == 0) break;
        // The Impulse can fire only at the run's first sample: firing sets the count to 0, the
        // threshold is above 0, and the count grows only after the cycle's last sample.
        fillSamples(impulse + i, run.length, kLow);
        if (at.cyclesDone >= cycle.threshold) {
            impulse[i] = kHigh;
            at.cyclesDone = 0.0f;
        }
        fillSamples(clock + i, run.highLength, kHigh);
        fillSamples(clock + i + run.highLength, run.length - run.highLength, kLow);
        i += run.length;
        // The same sums, in the same order, as writeSamples makes one sample at a time.
        if (run.cycleEnds) {
            at.phase = base + static_cast<float>(run.length - 1);
            at.phase = at.phase - cycle.period;
            at.cyclesDone = at.cyclesDone + 1.0f;
            at.phase = at.phase + 1.0f;
        } else if (!run.standsStill) {
            at.phase = base + static_cast<float>(run.length - 1);
            at.phase = at.phase + 1.0f;
        }
    }
    return i;
}

// Writes samples `from` to `count` - 1 one at a time.
void writeSamples(Position& at, const Cycle& cycle, float* clock, float* impulse, int32_t from,
                  int32_t count) {
    for (int32_t i = from; i < count; ++i) {
        clock[i] = kLow;
        impulse[i] = kLow;
        if (at.cyclesDone >= cycle.threshold) {
            impulse[i] = kHigh;
            at.cyclesDone = 0.0f;
        }
        if (!(at.phase >= cycle.halfPeriod)) {
            clock[i] = kHigh;
        }
        // Tested after the outputs, so every later cycle starts at the remainder plus 1.
        if (at.phase >= cycle.period) {
            at.phase = at.phase - cycle.period;
            at.cyclesDone = at.cyclesDone + 1.0f;
        }
        at.phase = at.phase + 1.0f;
    }
}

}  // namespace

void ClockCore::restart() {
    position_ = Position{};
    periodInForce_ = false;
}

const ClockCore::Cycle& ClockCore::cycleFor(const Controls& controls) {
    if (!cycleKnown_ || !sameControls(controls, cycleControls_)) {
        const float period = periodOf(controls);
        cycle_ = {period, period * 0.5f, thresholdOf(controls)};
        cycleControls_ = controls;
        cycleKnown_ = true;
    }
    return cycle_;
}

void ClockCore::run(const Controls& controls, float* clock, float* impulse, int32_t count) {
    const Cycle cycle = cycleFor(controls);
    const float period = cycle.period;
    // A copy the compiler keeps in registers: the output stores cannot reach it.
    Position at = position_;
    // A new period takes the cycle under way as it stands. While the period stays, and for the
    // first cycle after a restart, the phase counts on untouched.
    if (periodInForce_ && std::bit_cast<uint32_t>(period) != std::bit_cast<uint32_t>(lastPeriod_)) {
        at.phase = carriedPhase(at.phase, lastPeriod_, period);
    }
    lastPeriod_ = period;
    periodInForce_ = true;
    const int32_t written = writeRuns(at, cycle, clock, impulse, count);
    writeSamples(at, cycle, clock, impulse, written, count);
    position_ = at;
}

}  // namespace kesh_clock
