#include "trigger_plugins/clock/clock_module.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "host_protocol/pin_properties.h"
#include "module_common/pin_description.h"
#include "trigger_plugins/clock/clock_pins.h"
#include "trigger_plugins/clock/sample_fill.h"

namespace kesh_clock {

using host_protocol::PinDataType;
using host_protocol::PinDirection;
using host_protocol::PinStatus;

// A Freq of 0 relies on the IEEE division by zero: an infinite period that never completes.
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559);

namespace {

constexpr float kLargestFloat = std::numeric_limits<float>::max();
constexpr float kHigh = 0.5f;  // 5 V
constexpr float kLow = 0.0f;

constexpr const char* kName = "Clock";
constexpr const char* kId = "Kesh Clock";
constexpr const char* kAbout =
    "Clock v1.2\n"
    "Made for the Dalt/Kesh module set\n"
    "Contact: the Dalt/Kesh project's issue tracker\n"
    "\n"
    "Quick Help:\n"
    "Freq - Frequency of the clock cycle\n"
    "Reset - Resets clock cycle and sends 'Impulse'\n"
    "Cycles - Number of clock cycles between an 'Impulse'\n"
    "Clock - Connect to clock input on a sequencer (0V/5V)\n"
    "Impulse - Single-sample 5V impulse every 'Cycles' cycles";

// Stream defaults are in volts, as the host shows them: Cycles "16" is the stream value 1.6.
constexpr std::array<module_common::PinDescription, kClockPinCount> kPins = {{
    {"Freq", PinDirection::Input, PinDataType::Stream, "0", nullptr},
    {"Reset", PinDirection::Input, PinDataType::Stream, "0", nullptr},
    {"Cycles", PinDirection::Input, PinDataType::Stream, "16", nullptr},
    {"Clock", PinDirection::Output, PinDataType::Stream, nullptr, nullptr},
    {"Impulse", PinDirection::Output, PinDataType::Stream, nullptr, nullptr},
    {"Mode", PinDirection::Input, PinDataType::Enumeration, "0", "Hz,BPM"},
}};
static_assert(kPins.size() == static_cast<size_t>(kClockPinCount));

constexpr int32_t index(ClockPin pin) {
    return static_cast<int32_t>(pin);
}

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

}  // namespace

ClockModule::ClockModule(host_protocol::HostCallback callback) : ModuleBase(callback, kPinRepeat) {
    setProcessFunction(&ClockModule::processSamples);
}

bool ClockModule::getModuleProperties(ModuleProperties* props) {
    props->name = kName;
    props->id = kId;
    props->about = kAbout;
    return true;
}

bool ClockModule::getPinProperties(int32_t pinIndex, PinProperties* props) {
    void* const variables[] = {&freq_, &reset_, &cycles_, &clock_, &impulse_, &mode_};
    static_assert(std::size(variables) == kClockPinCount);
    return module_common::fillPinProperties(kPins, variables, pinIndex, props);
}

void ClockModule::restartCycle() {
    phase_ = 0.0f;
    cycleCount_ = kLargestFloat;
    periodInForce_ = false;
}

void ClockModule::open() {
    ModuleBase::open();
    restartCycle();
    // A pin table that could not be allocated leaves no pins to report on.
    for (ClockPin output : {ClockPin::Clock, ClockPin::Impulse}) {
        if (Pin* pin = getPin(index(output))) {
            pin->transmitStatus(sampleClock(), PinStatus::OneShot);
        }
    }
}

void ClockModule::pinChanged(Pin*) {
    PinStatus status = PinStatus::Streaming;
    // Only a change that finds Reset above 0 after a last processed sample that was not counts
    // as a rise: rises inside a streaming Reset bring no pin change and restart nothing.
    if (!(previousReset_ > 0.0f) && getPin(index(ClockPin::Reset))->currentSample() > 0.0f) {
        restartCycle();
    }
    if (!(getPin(index(ClockPin::Freq))->currentSample() > 0.0f)) {
        status = PinStatus::OneShot;
    }
    getPin(index(ClockPin::Clock))->transmitStatus(sampleClock(), status);
    getPin(index(ClockPin::Impulse))->transmitStatus(sampleClock(), status);
    if (status == PinStatus::Streaming) {
        setProcessFunction(&ClockModule::processSamples);
    } else {
        setProcessFunctionUntilSleep(&ClockModule::processSamples);
    }
}

float ClockModule::periodFor(float freqSample) {
    const float rate = sampleRate();
    if (!periodKnown_ || std::bit_cast<uint32_t>(freqSample) != periodFreq_ ||
        std::bit_cast<uint32_t>(rate) != periodRate_ || mode_ != periodMode_) {
        // The 0.1 is the single-precision constant; the quotient and product are taken in
        // double and stored as float.
        float period = narrowToFloat(static_cast<double>(0.1f) / static_cast<double>(freqSample) *
                                     static_cast<double>(rate));
        if (mode_ == static_cast<int16_t>(ClockMode::BeatsPerMinute)) {
            period = period * 60.0f;
        }
        periodFreq_ = std::bit_cast<uint32_t>(freqSample);
        periodRate_ = std::bit_cast<uint32_t>(rate);
        periodMode_ = mode_;
        period_ = period;
        periodKnown_ = true;
    }
    return period_;
}

void ClockModule::processSamples(int32_t start, int32_t count) {
    if (freq_ == nullptr || reset_ == nullptr || cycles_ == nullptr || clock_ == nullptr ||
        impulse_ == nullptr) {
        return;  // no buffers yet: the host has not connected the streams
    }
    // A call without samples has no Freq or Cycles sample to read.
    if (count <= 0) {
        return;
    }

    const float period = periodFor(freq_[start]);
    const float halfPeriod = period * 0.5f;
    // Cycles in volts less one half, so that the count of cycles rounds to the nearest whole
    // number with halves going down. None above 0 leaves only the Impulse after a restart; an
    // infinite one is capped there too, so that the restart's Impulse still fires.
    float threshold = narrowToFloat(static_cast<double>(cycles_[start]) * 10.0 - 0.5);
    if (!(threshold > 0.0f && threshold <= kLargestFloat)) {
        threshold = kLargestFloat;
    }
    // A new period (Freq, Mode or the sample rate) takes the cycle under way as it stands. While
    // the period stays, and for the first cycle after a restart, the phase counts on untouched.
    if (periodInForce_ && std::bit_cast<uint32_t>(period) != std::bit_cast<uint32_t>(lastPeriod_)) {
        phase_ = carriedPhase(phase_, lastPeriod_, period);
    }
    lastPeriod_ = period;
    periodInForce_ = true;

    float samplesInCycle = phase_;
    float cyclesDone = cycleCount_;
    const int32_t end = start + count;
    int32_t i = start;
    // While adding 1 rounds nowhere, the phase k samples on is base + k, so where the Clock falls
    // and where the cycle ends are found directly and the outputs written as runs. Cycles of a
    // few samples are left to the loop below, which takes the phase one sample at a time.
    while (i < end && !(period < kShortestCycleInRuns)) {
        const float base = samplesInCycle;
        const int32_t span = end - i;
        int32_t length = span;      // samples in this run
        int32_t highLength = span;  // of which the first ones carry Clock high
        bool cycleEnds = false;     // the run's last sample wraps
        const bool standsStill = base + 1.0f == base;
        if (countsExactly(base, span)) {
            const int32_t cycleEnd = firstReaching(base, period, span);
            cycleEnds = cycleEnd < span;
            length = cycleEnds ? cycleEnd + 1 : span;
            highLength = std::min(firstReaching(base, halfPeriod, span), length);
        } else if (standsStill && !(base >= period)) {
            // A phase too large to grow by 1 stands still: no cycle ends, Clock stays as it is.
            highLength = base >= halfPeriod ? 0 : span;
        } else {
            break;
        }
        // The Impulse can fire only at the run's first sample: firing sets the count to 0, the
        // threshold is above 0, and the count grows only after the cycle's last sample.
        fillSamples(impulse_ + i, length, kLow);
        if (cyclesDone >= threshold) {
            impulse_[i] = kHigh;
            cyclesDone = 0.0f;
        }
        fillSamples(clock_ + i, highLength, kHigh);
        fillSamples(clock_ + i + highLength, length - highLength, kLow);
        i += length;
        if (cycleEnds) {
            samplesInCycle = base + static_cast<float>(length - 1);
            samplesInCycle = samplesInCycle - period;
            cyclesDone = cyclesDone + 1.0f;
            samplesInCycle = samplesInCycle + 1.0f;
        } else if (!standsStill) {
            samplesInCycle = base + static_cast<float>(length - 1);
            samplesInCycle = samplesInCycle + 1.0f;
        }
    }
    for (; i < end; ++i) {
        clock_[i] = kLow;
        impulse_[i] = kLow;
        if (cyclesDone >= threshold) {
            impulse_[i] = kHigh;
            cyclesDone = 0.0f;
        }
        if (!(samplesInCycle >= halfPeriod)) {
            clock_[i] = kHigh;
        }
        // Tested after the outputs, so every later cycle starts at the remainder plus 1.
        if (samplesInCycle >= period) {
            samplesInCycle = samplesInCycle - period;
            cyclesDone = cyclesDone + 1.0f;
        }
        samplesInCycle = samplesInCycle + 1.0f;
    }
    phase_ = samplesInCycle;
    cycleCount_ = cyclesDone;
    previousReset_ = reset_[end - 1];
}

}  // namespace kesh_clock
