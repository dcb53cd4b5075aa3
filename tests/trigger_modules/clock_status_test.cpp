// Kesh Clock's properties, output statuses and sleep through the real export.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/trigger_modules/trigger_rig.h"
#include "trigger_plugins/clock/clock_pins.h"

namespace trigger_test {
namespace {

using host_protocol::PinStatus;
using kesh_clock::ClockPin;

// kBlock / 2 = 32 lets the status test split one block's worth of samples over two calls.
constexpr int32_t kBlock = 64;

// The record a status report leaves among the rig's reported statuses: a leading 0, the pin's
// index, the status and the sample position, each as int32_t.
host::HostCall statusReport(ClockPin pin, PinStatus status, uint32_t position) {
    return {0, pinIndex(pin), static_cast<int32_t>(status), static_cast<int32_t>(position)};
}

// Clock comes before Impulse because the whole vector is compared, order included.
std::vector<host::HostCall> bothOutputs(PinStatus status, uint32_t position) {
    return {statusReport(ClockPin::Clock, status, position),
            statusReport(ClockPin::Impulse, status, position)};
}

// getline yields no empty last line for a trailing newline, so that case is checked on the raw
// text instead.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

TEST(ClockProperties, NameIdAndAbout) {
    TriggerRig rig(keshClock(), kBlock);
    host_protocol::ModuleProperties props{};
    ASSERT_TRUE(rig.instance().moduleProperties(props));

    EXPECT_STREQ(props.name, "Clock");
    EXPECT_STREQ(props.id, "Kesh Clock");
    const std::string about = props.about;
    EXPECT_FALSE(about.ends_with("\n"));
    const std::vector<std::string> text = lines(about);
    // Ten lines: the title, two non-empty lines, a blank, the Quick Help heading and one line per
    // pin.
    ASSERT_EQ(text.size(), 10u) << about;
    EXPECT_EQ(text[0], "Clock v1.2");
    EXPECT_FALSE(text[1].empty());
    EXPECT_FALSE(text[2].empty());
    const std::vector<std::string> help(text.begin() + 3, text.end());
    EXPECT_EQ(help, (std::vector<std::string>{
                        "",
                        "Quick Help:",
                        "Freq - Frequency of the clock cycle",
                        "Reset - Resets clock cycle and sends 'Impulse'",
                        "Cycles - Number of clock cycles between an 'Impulse'",
                        "Clock - Connect to clock input on a sequencer (0V/5V)",
                        "Impulse - Single-sample 5V impulse every 'Cycles' cycles",
                    }));
}

// All defaults (Freq 0, Cycles 16 V, Hz) once the host has announced its inputs: an Impulse on
// the first sample, Clock high throughout, both outputs OneShot, and sleep after one block.
TEST(ClockStatus, DefaultsSleepAfterOneBlock) {
    // The 500 given here reappears as the position of both reports expected below.
    TriggerRig rig(keshClock(), kBlock, 44100.0f, 500);
    // Drops the calls made at open, so only this block's reports are compared.
    rig.instance().calls().clear();
    rig.fill(pinIndex(ClockPin::Cycles), 1.6f);
    // A Static status on Freq at sample 0 is the pin change that makes the module report.
    rig.sendStatusAt(pinIndex(ClockPin::Freq), PinStatus::Static, 0);

    rig.process(kBlock);

    EXPECT_EQ(rig.samples(pinIndex(ClockPin::Clock), kBlock), std::vector<float>(kBlock, 0.5f));
    std::vector<float> expectedImpulse(kBlock, 0.0f);
    expectedImpulse[0] = 0.5f;
    EXPECT_EQ(rig.samples(pinIndex(ClockPin::Impulse), kBlock), expectedImpulse);
    EXPECT_EQ(rig.reportedStatuses(), bothOutputs(PinStatus::OneShot, 500));
    // One block after the change passes with no change pending, so exactly one sleep request is
    // made.
    EXPECT_EQ(rig.sleepRequests(), 1u);
}

TEST(ClockStatus, OpenReportsBothOutputsOneShotAndStreamsUntilAChange) {
    TriggerRig rig(keshClock(), kBlock);
    // Both reports arrive at open, at position 0, before any process call.
    EXPECT_EQ(rig.reportedStatuses(), bothOutputs(PinStatus::OneShot, 0));

    for (int block = 0; block < 4; ++block) rig.process(kBlock);
    // With no pin change after open, the module keeps streaming and never asks to sleep.
    EXPECT_EQ(rig.sleepRequests(), 0u);
}

// A pin change with the given Freq at the change's sample: what both outputs report there,
// and whether the module asks to sleep after one block's worth of samples.
struct FreqStatusCase {
    std::string name;
    float freq;
    PinStatus expected;
};

class ClockStatusTest : public testing::TestWithParam<FreqStatusCase> {};

TEST_P(ClockStatusTest, ReportAndSleep) {
    const FreqStatusCase& c = GetParam();
    TriggerRig rig(keshClock(), kBlock);
    rig.instance().calls().clear();
    std::vector<float> freq(kBlock, 0.1f);
    // Only the change's sample carries the Freq under test; every other sample holds 0.1.
    freq[10] = c.freq;
    rig.setSamples(pinIndex(ClockPin::Freq), freq);
    // The status on Mode serves only as the pin change at sample 10.
    rig.sendStatusAt(pinIndex(ClockPin::Mode), PinStatus::OneShot, 10);

    rig.process(kBlock / 2);
    // After 32 samples the reports sit at the change's sample, 10.
    EXPECT_EQ(rig.reportedStatuses(), bothOutputs(c.expected, 10));
    rig.process(kBlock / 2);
    // After 64 samples only 54 have passed since the change at 10, less than a block of 64.
    EXPECT_EQ(rig.sleepRequests(), 0u) << "asked to sleep before a block's worth of samples";
    rig.process(kBlock / 2);

    const bool streams = c.expected == PinStatus::Streaming;
    // After 96 samples 86 have passed since the change, so a non-streaming module has asked once.
    EXPECT_EQ(rig.sleepRequests(), streams ? 0u : 1u);
    rig.process(kBlock);
    // A streaming module never asks to sleep, however long it runs.
    EXPECT_EQ(rig.sleepRequests(), streams ? 0u : 2u) << "asks again at every later call";
}

// Only a positive Freq streams; zero, negative and NaN all give OneShot, as a NaN fails a
// greater-than-zero test.
INSTANTIATE_TEST_SUITE_P(PinChanges, ClockStatusTest,
                         testing::Values(FreqStatusCase{"FreqPositive", 0.1f, PinStatus::Streaming},
                                         FreqStatusCase{"FreqZero", 0.0f, PinStatus::OneShot},
                                         FreqStatusCase{"FreqNegative", -0.1f, PinStatus::OneShot},
                                         FreqStatusCase{"FreqNaN",
                                                        std::numeric_limits<float>::quiet_NaN(),
                                                        PinStatus::OneShot}),
                         CaseName());

}  // namespace
}  // namespace trigger_test
