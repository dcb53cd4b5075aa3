// Kesh-Rnd's properties, output statuses, sleep and fresh seed through the real export.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/trigger_modules/trigger_rig.h"
#include "trigger_plugins/random/random_pins.h"

namespace trigger_test {
namespace {

using host_protocol::PinStatus;
using kesh_rnd::RandomPin;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kBlock = 64;

host::HostCall statusReport(RandomPin pin, PinStatus status, uint32_t position) {
    return {0, pinIndex(pin), static_cast<int32_t>(status), static_cast<int32_t>(position)};
}

TEST(RandomProperties, NameIdAndAbout) {
    TriggerRig rig(keshRnd(), kBlock);
    host_protocol::ModuleProperties props{};
    ASSERT_TRUE(rig.instance().moduleProperties(props));

    EXPECT_STREQ(props.name, "Kesh-Rnd");
    EXPECT_STREQ(props.id, "Kesh-Rnd");
    const std::string about = props.about;
    EXPECT_TRUE(about.starts_with("Seeded Random Generator v1.2\n")) << about;
    EXPECT_EQ(std::count(about.begin(), about.end(), '\n'), 2) << about;
    EXPECT_FALSE(about.ends_with("\n"));
}

TEST(RandomStatus, OpenReportsOutputOneShotAtHostPosition) {
    TriggerRig rig(keshRnd(), kBlock);
    EXPECT_EQ(rig.reportedStatuses(),
              std::vector<host::HostCall>{statusReport(RandomPin::Output, PinStatus::OneShot, 0)});
}

// A Gate status change with the given Level: the Output status reported at the change, and
// whether the module asks to sleep once one block's worth of samples has passed.
struct StatusCase {
    std::string name;
    PinStatus gateStatus;
    float level;
    PinStatus expectedOutput;
};

class RandomStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(RandomStatusTest, ReportAndSleep) {
    const StatusCase& c = GetParam();
    TriggerRig rig(keshRnd(), kBlock, 44100.0f, 1000);
    rig.fill(pinIndex(RandomPin::Level), c.level);
    rig.sendStatusAt(pinIndex(RandomPin::Gate), c.gateStatus, 10);

    rig.process(kBlock / 2);
    EXPECT_EQ(rig.reportedStatuses().back(),
              statusReport(RandomPin::Output, c.expectedOutput, 1010));
    rig.process(kBlock / 2);
    EXPECT_EQ(rig.sleepRequests(), 0u) << "asked to sleep before a block's worth of samples";
    rig.process(kBlock / 2);

    const bool streams = c.expectedOutput == PinStatus::Streaming;
    EXPECT_EQ(rig.sleepRequests(), streams ? 0u : 1u);
    rig.process(kBlock);
    EXPECT_EQ(rig.sleepRequests(), streams ? 0u : 2u) << "asks again at every later call";
}

INSTANTIATE_TEST_SUITE_P(
    PinChanges, RandomStatusTest,
    testing::Values(
        StatusCase{"GateStreamingLevelPositive", PinStatus::Streaming, 1.0f, PinStatus::Streaming},
        StatusCase{"GateStreamingLevelZero", PinStatus::Streaming, 0.0f, PinStatus::OneShot},
        StatusCase{"GateStreamingLevelNegative", PinStatus::Streaming, -0.5f, PinStatus::OneShot},
        StatusCase{"GateStreamingLevelNaN", PinStatus::Streaming, kNaN, PinStatus::OneShot},
        StatusCase{"GateOneShot", PinStatus::OneShot, 1.0f, PinStatus::OneShot},
        StatusCase{"GateStatic", PinStatus::Static, 1.0f, PinStatus::Static}),
    CaseName());

// pinChanged reads Level at the sample of the change, not at the block's start.
TEST(RandomStatus, LevelIsReadAtTheChange) {
    TriggerRig rig(keshRnd(), kBlock);
    std::vector<float> level(kBlock, 1.0f);
    level[20] = 0.0f;
    rig.setSamples(pinIndex(RandomPin::Level), level);
    rig.sendStatusAt(pinIndex(RandomPin::Gate), PinStatus::Streaming, 5);
    rig.sendStatusAt(pinIndex(RandomPin::Gate), PinStatus::Streaming, 20);

    rig.process(kBlock);

    const auto reports = rig.reportedStatuses();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1], statusReport(RandomPin::Output, PinStatus::Streaming, 5));
    EXPECT_EQ(reports[2], statusReport(RandomPin::Output, PinStatus::OneShot, 20));
}

// The sleep request waits while an event is queued; the change it brings restarts the count.
TEST(RandomStatus, NoSleepWhileEventsAreQueued) {
    TriggerRig rig(keshRnd(), kBlock);
    rig.sendStatusAt(pinIndex(RandomPin::Gate), PinStatus::OneShot, 0);
    rig.sendStatusAt(pinIndex(RandomPin::Gate), PinStatus::OneShot, 1000);

    std::optional<int> firstSleepBlock;
    for (int block = 0; block < 20 && !firstSleepBlock; ++block) {
        rig.process(kBlock);
        if (rig.sleepRequests() > 0) firstSleepBlock = block;
    }
    // Block 15 holds sample 1000; 24 samples follow it there, the other 40 in block 16.
    EXPECT_EQ(firstSleepBlock, 16);
}

// A Seed of 0 (either sign) or NaN seeds from the system, mixed with a count and the instance,
// so instances opened together, and runs, draw differently; any other Seed replays exactly.
struct FreshSeedCase {
    std::string name;
    float seed;
    std::optional<std::vector<float>> expectedDraws;  // none: a fresh seed
};

const FreshSeedCase kFreshSeedCases[] = {
    {"ZeroSeed", 0.0f, std::nullopt},
    {"NegativeZeroSeed", -0.0f, std::nullopt},
    {"NaNSeed", kNaN, std::nullopt},
    // Seed 1234 V: states 3067928073 and 889114580.
    {"Seed1234V", 123.4f, std::vector<float>{0.22552597522735596f, 0.49071741104125977f}},
};

// The first two draws of a freshly opened instance with the given Seed.
std::vector<float> firstDraws(TriggerRig& rig, float seed) {
    rig.setSamples(pinIndex(RandomPin::Seed), {seed});
    rig.setSamples(pinIndex(RandomPin::Gate), {1, 0, 1});
    rig.fill(pinIndex(RandomPin::Level), 1.0f);
    const std::vector<float> output = rig.processBlock(pinIndex(RandomPin::Output), 3);
    return {output[0], output[2]};
}

class RandomFreshSeedTest : public testing::TestWithParam<FreshSeedCase> {};

TEST_P(RandomFreshSeedTest, InstancesOpenedTogether) {
    constexpr int kInstances = 4;
    const FreshSeedCase& c = GetParam();
    std::vector<std::unique_ptr<TriggerRig>> rigs;
    for (int i = 0; i < kInstances; ++i) {
        rigs.push_back(std::make_unique<TriggerRig>(keshRnd(), kBlock));
    }

    std::vector<float> firsts;
    for (const auto& rig : rigs) {
        const std::vector<float> draws = firstDraws(*rig, c.seed);
        if (c.expectedDraws) {
            EXPECT_EQ(draws, *c.expectedDraws);
        }
        firsts.push_back(draws[0]);
    }
    if (!c.expectedDraws) {
        std::sort(firsts.begin(), firsts.end());
        EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end())
            << testing::PrintToString(firsts);
    }
}

// Two processes that take the very same steps from the same state (a fork: the same count of
// seeds handed out, the same instance address) still draw differently from a fresh seed.
TEST_P(RandomFreshSeedTest, TwoProcesses) {
#if defined(_WIN32)
    GTEST_SKIP() << "no fork on Windows; there the performance counter and the process id differ";
#else
    const FreshSeedCase& c = GetParam();
    int channel[2] = {};
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    TriggerRig rig(keshRnd(), kBlock);
    const float draw = firstDraws(rig, c.seed)[0];
    if (child == 0) {
        _exit(write(channel[1], &draw, sizeof draw) == static_cast<ssize_t>(sizeof draw) ? 0 : 1);
    }
    float childDraw = 0.0f;
    ASSERT_EQ(read(channel[0], &childDraw, sizeof childDraw),
              static_cast<ssize_t>(sizeof childDraw));
    waitpid(child, nullptr, 0);
    close(channel[0]);
    close(channel[1]);

    if (c.expectedDraws) {
        EXPECT_EQ(draw, c.expectedDraws->front());
        EXPECT_EQ(childDraw, c.expectedDraws->front());
    } else {
        EXPECT_NE(draw, childDraw);
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomFreshSeedTest, testing::ValuesIn(kFreshSeedCases),
                         CaseName());

}  // namespace
}  // namespace trigger_test
