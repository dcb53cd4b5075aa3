// Samples that are not finite or lie beyond full scale are counted, said after the render and
// in the JSON summary, never written into an audio file as such, kept as they are in the CSV,
// and refused with --strict.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tool_run.h"

namespace module_host_test {
namespace {

// One row per kind of unusual sample: the Function text that yields it, the counts the tool must
// report, what the audio file and the CSV must then hold, and the warning line it must print.
struct UnusualCase {
    const char* name;
    const char* function;   // the expression module's Function text
    const char* format;     // of the audio file
    const char* csvValue;   // every row's value in the CSV
    float fileSample;       // every sample of the audio file
    // Counts over all 100 samples of the patch (1000 samples per second for 0.1 seconds); the
    // first two go to the summary's entry for pin e.Y, clipped to its entry for a.wav.
    uint64_t notANumber, infinite, clipped;  // of the 100 samples
    const char* warning;    // the start of the one warning line
};

// Traced: 10^400 is beyond a double's range, so every sample is inf and a pcm16 file holds
// 32767/32768, its largest positive sample read back as float; 20 is finite, so it counts only as
// clipped, while the CSV keeps 20.
const UnusualCase kCases[] = {
    {"LogOfZero", "y = log(0)", "float32", "-inf", -1.0f, 0, 100, 0,
     "module-host: warning: e.Y: 100 samples are infinite (audio files hold full scale there, "
     "with the sign)"},
    {"PowerBeyondADouble", "y = 10^400", "pcm16", "inf", 32767.0f / 32768.0f, 0, 100, 0,
     "module-host: warning: e.Y: 100 samples are infinite"},
    {"SquareRootOfMinusOne", "y = sqrt(-1)", "float32", "nan", 0.0f, 100, 0, 0,
     "module-host: warning: e.Y: 100 samples are not a number (audio files hold 0 there)"},
    {"TwentyVoltsInPcm16", "y = 20", "pcm16", "20", 32767.0f / 32768.0f, 0, 0, 100,
     "module-host: warning: a.wav: 100 samples lie beyond full scale and were clipped"},
};

// The Function text and format go into the JSON as they are, unescaped, so a case's text must hold
// no double quote.
std::string patchOf(const UnusualCase& c) {
    return std::string(R"({ "sampleRate": 1000, "duration": 0.1,
        "instances": { "e": { "plugin": "Dalt Quorval", "pins": { "Function": ")") +
           c.function + R"(" } } },
        "record": ["e.Y"],
        "outputs": [ { "file": "a.wav", "pins": ["e.Y"], "format": ")" +
           c.format + R"(" } ] })";
}

class UnusualSamplesTest : public ::testing::TestWithParam<UnusualCase> {};

TEST_P(UnusualSamplesTest, AreCountedSaidAndNeverWrittenAsSuch) {
    const UnusualCase& c = GetParam();
    ScratchFolder folder;
    folder.write("patch.json", patchOf(c));
    // The JSON summary is expected alone on standard output, because the whole of run.out is
    // parsed below.
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out", "--csv", "--json-summary"},
                                folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err.substr(0, std::string(c.warning).size()), c.warning);
    // Together with the prefix check above, this requires standard error to be exactly one line
    // ending in its only newline.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;

    nlohmann::json summary = nlohmann::json::parse(run.out);
    // JSON has no literal for NaN or infinity, so a "null" anywhere shows such a value reached the
    // summary.
    EXPECT_EQ(run.out.find("null"), std::string::npos) << run.out;
    EXPECT_EQ(summary["pins"][0]["notANumber"], c.notANumber);
    EXPECT_EQ(summary["pins"][0]["infinite"], c.infinite);
    EXPECT_EQ(summary["audioFiles"][0]["clipped"], c.clipped);

    std::vector<std::vector<float>> channels = readWavChannels(folder.path() / "out" / "a.wav");
    ASSERT_EQ(channels.size(), 1u);
    ASSERT_EQ(channels[0].size(), 100u);
    // Exact equality: for LogOfZero each -inf sample must read back as exactly -1.0, and for
    // SquareRootOfMinusOne each NaN as 0.
    for (float sample : channels[0]) EXPECT_EQ(sample, c.fileSample);

    std::string csv = readFile(folder.path() / "out" / "patch.csv");
    // A whole row ending in the case's value shows the CSV keeps the computed value, "-inf" for
    // LogOfZero rather than the file's -1.
    EXPECT_NE(csv.find(std::string("\n0,0,") + c.csvValue + "\n"), std::string::npos) << csv;
}

TEST_P(UnusualSamplesTest, StrictRefusesAndKeepsThePreviousFiles) {
    const UnusualCase& c = GetParam();
    ScratchFolder folder;
    folder.write("patch.json", patchOf(c));
    std::filesystem::create_directory(folder.path() / "out");
    // A file left by an earlier run, which the refused render must neither overwrite nor join with
    // any other file in out.
    folder.write("out/a.wav", "previous");
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out", "--strict"}, folder.path());
    EXPECT_EQ(run.exitStatus, 1);
    // For LogOfZero, expected is ": e.Y: 100 samples are infinite (...)", and it is read from
    // run.err just after "module-host", so the strict line must drop the word "warning".
    std::string expected = std::string(c.warning).substr(std::string("module-host: warning").size());
    EXPECT_EQ(run.err.substr(std::string("module-host").size(), expected.size()), expected)
        << run.err;
    EXPECT_NE(run.err.find("; --strict writes nothing\n"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(folder.path() / "out" / "a.wav"), "previous");
    EXPECT_EQ(folder.filesIn("out"), std::vector<std::string>{"a.wav"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusualSamplesTest, ::testing::ValuesIn(kCases),
                         test_support::CaseName());

TEST(UnusualSamples, FiniteSamplesWithinFullScalePassStrict) {
    ScratchFolder folder;
    // Only the Function text and format are read by patchOf, so the remaining fields stay empty.
    folder.write("patch.json", patchOf({"Half", "y = 0.5", "pcm16", "", 0, 0, 0, 0, ""}));
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out", "--strict", "-q"},
                                folder.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // With -q and only finite samples within full scale, standard error must stay wholly empty.
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace module_host_test
