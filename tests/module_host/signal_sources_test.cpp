// The host's signal sources for unconnected stream inputs, recorded straight from the input
// buffers the host fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tool_run.h"

namespace module_host_test {
namespace {

// Volts as the host writes them into a stream.
float stream(double volts) {
    return float(volts / 10.0);
}

// One second at 1000 Hz of a Kesh-Rnd whose pins are `pins` (JSON members), recording `record`
// (a JSON list): the recorded channels, each 1000 samples, or none when the render failed.
std::vector<std::vector<float>> renderSignals(const std::string& pins, const std::string& record) {
    ScratchFolder folder;
    folder.write("patch.json", R"({ "sampleRate": 1000, "blockSize": 64, "duration": 1,
        "instances": { "rnd": { "plugin": "Kesh-Rnd", "pins": { )" +
                                   pins + R"( } } }, "record": )" + record + " }");
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out"}, folder.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    if (run.exitStatus != 0) return {};
    auto channels = readWavChannels(folder.path() / "out" / "patch.wav");
    for (const auto& channel : channels) EXPECT_EQ(channel.size(), 1000u);
    return channels;
}

TEST(SignalSources, WaveformsFollowTheirFormulasInVolts) {
    auto channels = renderSignals(
        R"("Gate": { "signal": "saw", "frequency": 4, "amplitude": 2, "offset": 1 },
           "Level": { "signal": "sine", "frequency": 5, "amplitude": 3 },
           "Seed": { "signal": "square", "frequency": 2, "amplitude": 4, "offset": 4 },
           "Plant": { "signal": "noise", "amplitude": 2, "seed": 7 })",
        R"(["rnd.Gate", "rnd.Level", "rnd.Seed", "rnd.Plant"])");
    ASSERT_EQ(channels.size(), 4u);
    const auto& saw = channels[0];
    const auto& sine = channels[1];
    const auto& square = channels[2];
    const auto& noise = channels[3];

    // Saw: from offset - amplitude up to just below offset + amplitude over each 250 samples.
    EXPECT_EQ(saw[0], stream(-1.0));
    EXPECT_EQ(saw[125], stream(1.0));
    EXPECT_EQ(saw[250], stream(-1.0));
    EXPECT_FLOAT_EQ(saw[249], stream(1.0 + 2.0 * (2.0 * 249.0 / 250.0 - 1.0)));
    for (size_t i : {0u, 50u, 77u, 199u, 999u})
        EXPECT_NEAR(sine[i],
                    stream(3.0 * std::sin(2.0 * std::numbers::pi * 5.0 * double(i) / 1000.0)), 1e-6)
            << "sample " << i;
    // Square: amplitude above the offset for the first half of each cycle, below for the second.
    EXPECT_EQ(square[0], stream(8.0));
    EXPECT_EQ(square[249], stream(8.0));
    EXPECT_EQ(square[250], stream(0.0));
    EXPECT_EQ(square[499], stream(0.0));
    EXPECT_EQ(square[500], stream(8.0));
    // Noise: within its amplitude, and not a constant.
    float low = noise[0], high = noise[0];
    for (float sample : noise) {
        EXPECT_GE(sample, stream(-2.0));
        EXPECT_LE(sample, stream(2.0));
        low = std::min(low, sample);
        high = std::max(high, sample);
    }
    EXPECT_LT(low, stream(-1.5));
    EXPECT_GT(high, stream(1.5));
}

// Triangle: as a sine goes, 0 V at the start of a cycle, the amplitude at a quarter, its
// negative at three quarters. Pulse: the amplitude for `width` of each cycle (half by default),
// its negative for the rest; names in any case.
TEST(SignalSources, TriangleAndPulseFollowTheirShapes) {
    auto channels = renderSignals(
        R"("Gate": { "signal": "triangle", "frequency": 5, "amplitude": 2, "offset": 1 },
           "Level": { "signal": "pulse", "frequency": 2, "amplitude": 3, "width": 0.25 },
           "Seed": { "signal": "Pulse", "frequency": 5, "amplitude": 1 })",
        R"(["rnd.Gate", "rnd.Level", "rnd.Seed"])");
    ASSERT_EQ(channels.size(), 3u);
    const auto& triangle = channels[0];
    const auto& narrow = channels[1];
    const auto& even = channels[2];

    // 200 samples a cycle: up 2 V in 50 samples, down 4 V in the next 100.
    for (size_t cycle : {0u, 200u, 800u}) {
        EXPECT_FLOAT_EQ(triangle[cycle], stream(1.0));
        EXPECT_FLOAT_EQ(triangle[cycle + 25], stream(2.0));
        EXPECT_FLOAT_EQ(triangle[cycle + 50], stream(3.0));
        EXPECT_FLOAT_EQ(triangle[cycle + 100], stream(1.0));
        EXPECT_FLOAT_EQ(triangle[cycle + 150], stream(-1.0));
        EXPECT_FLOAT_EQ(triangle[cycle + 175], stream(0.0));
    }
    EXPECT_FLOAT_EQ(*std::max_element(triangle.begin(), triangle.end()), stream(3.0));
    EXPECT_FLOAT_EQ(*std::min_element(triangle.begin(), triangle.end()), stream(-1.0));
    // 500 samples a cycle, 125 of them high.
    EXPECT_EQ(narrow[0], stream(3.0));
    EXPECT_EQ(narrow[124], stream(3.0));
    EXPECT_EQ(narrow[125], stream(-3.0));
    EXPECT_EQ(narrow[499], stream(-3.0));
    EXPECT_EQ(narrow[500], stream(3.0));
    // 200 samples a cycle, 100 high.
    EXPECT_EQ(even[99], stream(1.0));
    EXPECT_EQ(even[100], stream(-1.0));
    EXPECT_EQ(even[200], stream(1.0));
}

// A recording can feed a later patch: the WAV holds stream values, read back unchanged, and a
// render is the same every time (noise included).
TEST(SignalSources, WavFileReplaysARecording) {
    ScratchFolder folder;
    folder.write("first.json", R"({
        "sampleRate": 1000, "blockSize": 64, "duration": 0.5,
        "instances": { "rnd": { "plugin": "Kesh-Rnd", "pins": {
            "Level": { "signal": "noise", "amplitude": 5, "seed": 42 } } } },
        "record": ["rnd.Level"]
    })");
    folder.write("second.json", R"({
        "sampleRate": 1000, "blockSize": 100, "duration": 0.5,
        "instances": { "rnd": { "plugin": "Kesh-Rnd", "pins": {
            "Level": { "signal": "wav", "file": "out/first.wav" },
            "Seed": { "signal": "noise", "amplitude": 5, "seed": 42 } } } },
        "record": ["rnd.Level", "rnd.Seed"]
    })");
    ASSERT_EQ(runModuleHost({"render", "first.json", "--out", "out"}, folder.path()).exitStatus, 0);
    ToolRun second = runModuleHost({"render", "second.json", "--out", "out"}, folder.path());
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    auto first = readWavChannels(folder.path() / "out" / "first.wav");
    auto replay = readWavChannels(folder.path() / "out" / "second.wav");
    EXPECT_EQ(replay.at(0), first.at(0));
    EXPECT_EQ(replay.at(1), first.at(0));
}

}  // namespace
}  // namespace module_host_test
