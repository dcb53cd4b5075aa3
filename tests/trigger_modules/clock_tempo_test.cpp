// Kesh Clock while its period changes (Freq, Mode or the sample rate), through the real export.
// Whatever the change, a drum triggered from Impulse and a sequencer clocked from Clock stay in
// step: every Impulse after the one at open falls on a sample where Clock rises, and from one
// Impulse to the next Clock rises exactly Cycles times, so the change completes at most one
// cycle and no cycle is counted without Clock high in it. Once the new period holds, Clock rises
// once per period. Changes go up and down, large and small, in the high and in the low half of
// a cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tests/trigger_modules/trigger_rig.h"
#include "trigger_plugins/clock/clock_pins.h"

namespace trigger_test {
namespace {

using host_protocol::PinStatus;
using kesh_clock::ClockMode;
using kesh_clock::ClockPin;

constexpr int32_t kBlockSize = 256;
constexpr float kHigh = 0.5f;
constexpr float kFourVolts = 0.4f;  // an Impulse every 4 cycles
constexpr int64_t kCyclesPerImpulse = 4;

// What the period follows. Freq is the stream value: 0.2 is 2 V, 12 is 120 V.
struct Tempo {
    float freq;
    ClockMode mode;
    float sampleRate = 48000.0f;
};

struct TempoChangeCase {
    std::string name;
    Tempo before;
    Tempo after;
    int64_t changeAt;   // the first sample of the new tempo
    int64_t newPeriod;  // samples: (0.1 / Freq) × sample rate, × 60 in BPM mode
    friend void PrintTo(const TempoChangeCase& c, std::ostream* out) { *out << c.name; }
};

struct Outputs {
    std::vector<float> clock;
    std::vector<float> impulse;
};

// Renders from open on. Freq and Mode change by events at their exact sample (Freq's buffer
// switches there too); the sample rate changes between blocks, so only at a block's start.
Outputs render(const TempoChangeCase& c, int64_t samples) {
    TriggerRig rig(keshClock(), kBlockSize, c.before.sampleRate);
    rig.fill(pinIndex(ClockPin::Cycles), kFourVolts);
    if (c.before.mode != ClockMode::Hertz) {
        rig.sendStatusAt(pinIndex(ClockPin::Mode), PinStatus::OneShot, 0,
                         static_cast<int32_t>(c.before.mode));
    }
    Outputs outputs;
    for (int64_t done = 0; done < samples; done += kBlockSize) {
        const int64_t changeOffset = c.changeAt - done;
        if (changeOffset >= 0 && changeOffset < kBlockSize) {
            const auto offset = static_cast<uint32_t>(changeOffset);
            if (c.after.sampleRate != c.before.sampleRate) {
                EXPECT_EQ(offset, 0u) << "a sample rate changes only between blocks";
                rig.instance().setSampleRate(c.after.sampleRate);
            }
            if (c.after.freq != c.before.freq) {
                rig.sendStatusAt(pinIndex(ClockPin::Freq), PinStatus::Streaming, offset);
            }
            if (c.after.mode != c.before.mode) {
                rig.sendStatusAt(pinIndex(ClockPin::Mode), PinStatus::OneShot, offset,
                                 static_cast<int32_t>(c.after.mode));
            }
        }
        const std::span<float> freq = rig.instance().buffer(pinIndex(ClockPin::Freq));
        for (int64_t i = 0; i < kBlockSize; ++i) {
            freq[static_cast<std::size_t>(i)] =
                done + i < c.changeAt ? c.before.freq : c.after.freq;
        }
        rig.process(kBlockSize);
        for (auto [pin, out] : {std::pair{ClockPin::Clock, &outputs.clock},
                                std::pair{ClockPin::Impulse, &outputs.impulse}}) {
            const std::vector<float> block = rig.samples(pinIndex(pin), kBlockSize);
            out->insert(out->end(), block.begin(), block.end());
        }
    }
    return outputs;
}

// Samples where Clock goes high (the first sample counts when it is high).
std::vector<int64_t> clockRises(const std::vector<float>& clock) {
    std::vector<int64_t> rises;
    for (std::size_t i = 0; i < clock.size(); ++i) {
        if (clock[i] == kHigh && (i == 0 || clock[i - 1] != kHigh)) {
            rises.push_back(static_cast<int64_t>(i));
        }
    }
    return rises;
}

std::vector<int64_t> impulses(const std::vector<float>& impulse) {
    std::vector<int64_t> positions;
    for (std::size_t i = 0; i < impulse.size(); ++i) {
        if (impulse[i] == kHigh) positions.push_back(static_cast<int64_t>(i));
    }
    return positions;
}

class ClockTempoTest : public testing::TestWithParam<TempoChangeCase> {};

TEST_P(ClockTempoTest, ImpulseAndClockStayInStep) {
    const TempoChangeCase& c = GetParam();
    const Outputs outputs = render(c, c.changeAt + 10 * c.newPeriod);
    for (const std::vector<float>* samples : {&outputs.clock, &outputs.impulse}) {
        ASSERT_TRUE(std::all_of(samples->begin(), samples->end(),
                                [](float s) { return s == 0.0f || s == kHigh; }));
    }
    const std::vector<int64_t> rises = clockRises(outputs.clock);
    const std::vector<int64_t> fired = impulses(outputs.impulse);

    ASSERT_GE(std::count_if(fired.begin(), fired.end(), [&](int64_t i) { return i >= c.changeAt; }),
              2);
    for (std::size_t k = 0; k < fired.size(); ++k) {
        ASSERT_TRUE(std::binary_search(rises.begin(), rises.end(), fired[k]))
            << "Impulse at " << fired[k] << " where Clock does not rise";
        if (k + 1 < fired.size()) {
            const auto first = std::lower_bound(rises.begin(), rises.end(), fired[k]);
            const auto next = std::lower_bound(rises.begin(), rises.end(), fired[k + 1]);
            EXPECT_EQ(next - first, kCyclesPerImpulse)
                << "Clock rises from the Impulse at " << fired[k] << " to the one at "
                << fired[k + 1];
        }
    }
    ASSERT_GE(rises.size(), 3u);
    const std::size_t last = rises.size() - 1;
    EXPECT_EQ(rises[last] - rises[last - 1], c.newPeriod);
    EXPECT_EQ(rises[last - 1] - rises[last - 2], c.newPeriod);
}

// 2 V at 48 kHz is a period of 24000 samples: cycle k ≥ 1 starts at sample 24000 k + 1, high for
// its first 11999 samples. 120 V in BPM mode is also 24000 samples, 120 V in hertz 400.
INSTANTIATE_TEST_SUITE_P(
    Changes, ClockTempoTest,
    testing::Values(
        // 2 V to 200 V at 1.3 s: the phase counted (14400) is 60 new periods, once a burst.
        TempoChangeCase{"TwoTo200VoltsInTheLowHalf",
                        {0.2f, ClockMode::Hertz},
                        {20.0f, ClockMode::Hertz},
                        62400,
                        240},
        TempoChangeCase{"TwoTo200VoltsInTheHighHalf",
                        {0.2f, ClockMode::Hertz},
                        {20.0f, ClockMode::Hertz},
                        53001,
                        240},
        TempoChangeCase{"TwoVoltsToFourSamples",
                        {0.2f, ClockMode::Hertz},
                        {1200.0f, ClockMode::Hertz},
                        62400,
                        4},
        TempoChangeCase{"Bpm120To480InTheLowHalf",
                        {12.0f, ClockMode::BeatsPerMinute},
                        {48.0f, ClockMode::BeatsPerMinute},
                        61001,
                        6000},
        TempoChangeCase{"Bpm120To240InTheLowHalf",
                        {12.0f, ClockMode::BeatsPerMinute},
                        {24.0f, ClockMode::BeatsPerMinute},
                        63001,
                        12000},
        // Past the new period, but not past twice it: the next Impulse came after 3 rises.
        TempoChangeCase{"Bpm120To240LateInTheLowHalf",
                        {12.0f, ClockMode::BeatsPerMinute},
                        {24.0f, ClockMode::BeatsPerMinute},
                        68001,
                        12000},
        TempoChangeCase{"Bpm120To240InTheHighHalf",
                        {12.0f, ClockMode::BeatsPerMinute},
                        {24.0f, ClockMode::BeatsPerMinute},
                        56001,
                        12000},
        // At 240 BPM cycle k ≥ 1 starts at sample 12000 k + 1.
        TempoChangeCase{"Bpm240To120InTheLowHalf",
                        {24.0f, ClockMode::BeatsPerMinute},
                        {12.0f, ClockMode::BeatsPerMinute},
                        43001,
                        24000},
        TempoChangeCase{"Bpm240To120InTheHighHalf",
                        {24.0f, ClockMode::BeatsPerMinute},
                        {12.0f, ClockMode::BeatsPerMinute},
                        39001,
                        24000},
        TempoChangeCase{"SlightlySlowerInTheLowHalf",
                        {0.2f, ClockMode::Hertz},
                        {0.1875f, ClockMode::Hertz},
                        60501,
                        25600},
        TempoChangeCase{"SlightlyFasterInTheHighHalf",
                        {0.2f, ClockMode::Hertz},
                        {0.25f, ClockMode::Hertz},
                        58001,
                        19200},
        TempoChangeCase{"BpmToHzAt120Volts",
                        {12.0f, ClockMode::BeatsPerMinute},
                        {12.0f, ClockMode::Hertz},
                        62400,
                        400},
        // At 120 Hz cycle k ≥ 1 starts at sample 400 k + 1.
        TempoChangeCase{"HzToBpmAt120Volts",
                        {12.0f, ClockMode::Hertz},
                        {12.0f, ClockMode::BeatsPerMinute},
                        40301,
                        24000},
        // 62464 is the start of block 244.
        TempoChangeCase{"SampleRateDoubles",
                        {0.2f, ClockMode::Hertz},
                        {0.2f, ClockMode::Hertz, 96000.0f},
                        62464,
                        48000},
        TempoChangeCase{"SampleRateHalves",
                        {0.2f, ClockMode::Hertz},
                        {0.2f, ClockMode::Hertz, 24000.0f},
                        62464,
                        12000},
        // Freq 0 holds Clock high and completes no cycle: the stopped time is one cycle.
        TempoChangeCase{"StartsFromFreqZero",
                        {0.0f, ClockMode::Hertz},
                        {20.0f, ClockMode::Hertz},
                        100000,
                        240}),
    CaseName());

}  // namespace
}  // namespace trigger_test
