// Kesh-Rnd's Output, sample for sample, against its rules carried out literally one sample at a
// time: seeding from the first call's Seed sample, then per sample the Plant re-seed, the Gate
// draw and held value × Level, each edge judged against the sample before it, in the call before
// for a call's first sample. The module scans eight samples at a time for edges, so the inputs
// put edges at every position of a group of eight, Gate and Plant rising together and apart, on
// and across call boundaries, with NaN samples and negative or NaN Level; calls have random
// lengths (rarely a multiple of eight) and start anywhere in the host's buffers.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/trigger_modules/trigger_rig.h"
#include "trigger_plugins/random/random_pins.h"

namespace trigger_test {
namespace {

using kesh_rnd::RandomPin;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kBufferSize = 64;
constexpr float kSeed1234 = 123.4f;  // 1234 V

// The generator's rules, from open on.
class LiteralRandom {
  public:
    float process(float gate, float plant, float seed, float level) {
        if (!seeded_) {
            state_ = seedState(seed);
            seeded_ = true;
        }
        if (plant > 0.0f && !(previousPlant_ > 0.0f) && (seed < 0.0f || seed > 0.0f)) {
            state_ = seedState(seed);
        }
        if (gate > 0.0f && !(previousGate_ > 0.0f)) {
            state_ = state_ * 1664525u + 1013904223u;
            held_ = std::bit_cast<float>((state_ & 0x007FFFFFu) | 0x3F800000u) - 1.5f;
        }
        previousGate_ = gate;
        previousPlant_ = plant;
        return held_ * level;
    }

  private:
    // Every seed here lies well inside the 64-bit range.
    static uint32_t seedState(float seed) {
        return static_cast<uint32_t>(static_cast<int64_t>(seed * 10.0f));
    }

    uint32_t state_ = 0;
    bool seeded_ = false;
    float held_ = 0.0f;
    float previousGate_ = 0.0f;
    float previousPlant_ = 0.0f;
};

// The inputs at sample n of the run.
struct Inputs {
    float gate;
    float plant;
    float seed;
    float level;
};

struct RunsCase {
    std::string name;
    std::function<Inputs(int32_t)> inputs;
    int32_t samples;
};

// Rises where n mod `every` is 0, for `width` samples.
float pulse(int32_t n, int32_t every, int32_t width) {
    return n % every < width ? 0.5f : 0.0f;
}

class RandomRunsTest : public testing::TestWithParam<RunsCase> {};

TEST_P(RandomRunsTest, OutputFollowsTheSampleBySampleRules) {
    const RunsCase& c = GetParam();
    TriggerRig rig(keshRnd(), kBufferSize);
    LiteralRandom literal;
    std::mt19937 random(1234);
    std::uniform_int_distribution<int32_t> lengths(1, kBufferSize);
    std::span<float> gate = rig.instance().buffer(pinIndex(RandomPin::Gate));
    std::span<float> plant = rig.instance().buffer(pinIndex(RandomPin::Plant));
    std::span<float> seed = rig.instance().buffer(pinIndex(RandomPin::Seed));
    std::span<float> level = rig.instance().buffer(pinIndex(RandomPin::Level));
    std::span<float> output = rig.instance().buffer(pinIndex(RandomPin::Output));
    for (int32_t done = 0; done < c.samples;) {
        const int32_t count = lengths(random);
        const int32_t start =
            std::uniform_int_distribution<int32_t>(0, kBufferSize - count)(random);
        for (int32_t i = 0; i < count; ++i) {
            const Inputs in = c.inputs(done + i);
            gate[start + i] = in.gate;
            plant[start + i] = in.plant;
            seed[start + i] = in.seed;
            level[start + i] = in.level;
        }
        rig.instance().process(start, count);
        for (int32_t i = 0; i < count; ++i) {
            const Inputs in = c.inputs(done + i);
            const float expected = literal.process(in.gate, in.plant, in.seed, in.level);
            const float got = output[start + i];
            if (std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(expected)) {
                FAIL() << "sample " << done + i << " (call of " << count << " from buffer element "
                       << start << "): Output " << got << ", the rules give " << expected;
            }
        }
        done += count;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, RandomRunsTest,
    testing::Values(
        // One-sample Gate pulses every 3 samples: rises at every position mod 8 in turn.
        RunsCase{"GateRisesAtEveryLane",
                 [](int32_t n) {
                     return Inputs{pulse(n, 3, 1), 0.0f, kSeed1234, 1.0f};
                 },
                 3000},
        // Gate high for 9 of every 17 samples: held high across groups and calls.
        RunsCase{"GateHeldHighAcrossGroups",
                 [](int32_t n) {
                     return Inputs{pulse(n, 17, 9), 0.0f, kSeed1234, 0.7f};
                 },
                 3000},
        // Rises at gaps of 1, 2, 3, ... samples, over and over.
        RunsCase{"GateGapsOfEveryLength",
                 [](int32_t n) {
                     int32_t gap = 1;
                     int32_t at = 0;
                     while (at + 2 * gap <= n % 300) at += 2 * gap++;
                     return Inputs{n % 300 - at < gap ? 0.5f : 0.0f, 0.0f, kSeed1234, 1.0f};
                 },
                 3000},
        // Plant with Gate on every second Gate pulse: re-seed, then the draw replays.
        RunsCase{"PlantAndGateRisingTogether",
                 [](int32_t n) {
                     return Inputs{pulse(n, 5, 2), pulse(n, 10, 2), kSeed1234, 1.0f};
                 },
                 3000},
        // Plant alone, at positions Gate never rises, with the seed changing sign.
        RunsCase{"PlantAloneWithChangingSeeds",
                 [](int32_t n) {
                     return Inputs{pulse(n, 6, 1), pulse(n + 3, 13, 1),
                                   n % 26 < 13 ? kSeed1234 : -kSeed1234, 1.0f};
                 },
                 3000},
        // Plant rising while Seed is 0 or NaN re-seeds nothing.
        RunsCase{"PlantWithoutSeed",
                 [](int32_t n) {
                     const float seeds[] = {kSeed1234, 0.0f, kNaN};
                     return Inputs{pulse(n, 4, 1), pulse(n, 7, 1), seeds[n / 7 % 3], 1.0f};
                 },
                 3000},
        // NaN samples in Gate and Plant are low, wherever they fall in a group.
        RunsCase{"NaNGateAndPlant",
                 [](int32_t n) {
                     const float gates[] = {0.5f, kNaN, 0.5f, 0.0f, kNaN, kNaN, 0.5f};
                     const float plants[] = {kNaN, 0.5f, 0.0f, kNaN, 0.5f};
                     return Inputs{gates[n % 7], plants[n % 5], kSeed1234, 1.0f};
                 },
                 3000},
        // Level negative, zero and NaN at every position.
        RunsCase{"LevelNegativeZeroAndNaN",
                 [](int32_t n) {
                     const float levels[] = {
                         1.0f,  -0.5f, kNaN,  0.0f,
                         -kNaN, 2.0f,  -1.0f, std::numeric_limits<float>::infinity(),
                         0.25f};
                     return Inputs{pulse(n, 11, 3), 0.0f, kSeed1234, levels[n % 9]};
                 },
                 3000},
        // Gate rising at every sample it can, every second one: a missed or extra rise moves
        // the sequence on.
        RunsCase{"GateRisingEverySecondSample",
                 [](int32_t n) {
                     return Inputs{pulse(n, 2, 1), 0.0f, -kSeed1234, 1.0f};
                 },
                 3000},
        // High for all but one sample in eight or nine: the rise after the single low sample
        // falls at every position of a group in turn.
        RunsCase{
            "GateLowForOneSample",
            [](int32_t n) {
                return Inputs{n % 17 < 9 ? pulse(n, 9, 8) : pulse(n, 8, 7), 0.0f, kSeed1234, 1.0f};
            },
            3000},
        // The same shape on Plant, with a Seed that differs at every sample and Gate rising
        // seldom: each draw shows which Plant rise came last.
        RunsCase{"PlantLowForOneSample",
                 [](int32_t n) {
                     return Inputs{pulse(n, 23, 1), n % 17 < 9 ? pulse(n, 9, 8) : pulse(n, 8, 7),
                                   static_cast<float>(1 + n % 97), 1.0f};
                 },
                 3000},
        // Plant rising between every two Gate rises: every draw replays the first value, and a
        // missed Plant rise draws the second.
        RunsCase{"PlantRisingEverySecondSample",
                 [](int32_t n) {
                     return Inputs{pulse(n, 2, 1), pulse(n + 1, 2, 1), kSeed1234, 1.0f};
                 },
                 3000}),
    CaseName());

}  // namespace
}  // namespace trigger_test
