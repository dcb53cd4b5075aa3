// A render puts its files in place only when all are complete: a failure or a signal leaves the
// previous files as they were and no temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tool_run.h"

namespace module_host_test {
namespace {

// Previous good files of a render into out/.
void writePreviousFiles(const ScratchFolder& folder) {
    std::filesystem::create_directories(folder.path() / "out");
    folder.write("out/patch.wav", "previous wav");
    folder.write("out/patch.svg", "previous svg");
}

void expectPreviousFilesOnly(const ScratchFolder& folder, std::vector<std::string> alsoThere) {
    EXPECT_EQ(readFile(folder.path() / "out" / "patch.wav"), "previous wav");
    EXPECT_EQ(readFile(folder.path() / "out" / "patch.svg"), "previous svg");
    std::vector<std::string> expected = {"patch.svg", "patch.wav"};
    expected.insert(expected.end(), alsoThere.begin(), alsoThere.end());
    std::vector<std::string> found = folder.filesIn("out");
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

struct Interruption {
    const char* name;
    int signalNumber;
    int exitStatus;
    const char* signalName;
};

constexpr Interruption kInterruptions[] = {{"Sigint", SIGINT, 130, "Ctrl-C (SIGINT)"},
                                           {"Sigterm", SIGTERM, 143, "SIGTERM"}};

class InterruptedRenderTest : public ::testing::TestWithParam<Interruption> {};

TEST_P(InterruptedRenderTest, LeavesThePreviousFilesAndNoTemporaryFile) {
    ScratchFolder folder;
    // About ten seconds of work, so that the signal comes while it runs.
    folder.write("patch.json", R"({ "sampleRate": 1000000, "blockSize": 4, "duration": 60,
        "instances": { "expr": { "plugin": "Dalt Quorval", "pins": {
            "a": { "signal": "sine", "frequency": 440 } } } },
        "record": ["expr.Y"] })");
    writePreviousFiles(folder);
    ToolRun run = runModuleHostInterrupted({"render", "patch.json", "--out", "out", "--csv", "-q"},
                                           folder.path(), GetParam().signalNumber,
                                           std::chrono::milliseconds(500));
    EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.err;
    // Said even with --quiet: the run did not do what it was asked.
    EXPECT_EQ(run.err, std::string("module-host: render of \"patch.json\" stopped by ") +
                           GetParam().signalName + "; the previous files are untouched\n");
    expectPreviousFilesOnly(folder, {});
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRenderTest, ::testing::ValuesIn(kInterruptions),
                         test_support::CaseName());

TEST(SafeWriting, AFailingWriteLeavesThePreviousFilesAndNoTemporaryFile) {
    ScratchFolder folder;
    folder.write("patch.json", R"({ "sampleRate": 1000, "duration": 1,
        "instances": { "clk": { "plugin": "Kesh Clock" } }, "record": ["clk.Clock"] })");
    writePreviousFiles(folder);
    // A folder where the CSV file should go: the last file cannot be put in place.
    std::filesystem::create_directories(folder.path() / "out" / "patch.csv" / "inside");
    ToolRun run =
        runModuleHost({"render", "patch.json", "--out", "out", "--csv", "-q"}, folder.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("patch.csv"), std::string::npos) << run.err;
    expectPreviousFilesOnly(folder, {"patch.csv"});
}

TEST(SafeWriting, ASuccessfulRenderReplacesThePreviousFiles) {
    ScratchFolder folder;
    folder.write("patch.json", R"({ "sampleRate": 1000, "duration": 1,
        "instances": { "clk": { "plugin": "Kesh Clock" } }, "record": ["clk.Clock"] })");
    writePreviousFiles(folder);
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out", "-q"}, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(readWavChannels(folder.path() / "out" / "patch.wav")[0].size(), 1000u);
    std::vector<std::string> found = folder.filesIn("out");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"patch.svg", "patch.wav"}));
}

}  // namespace
}  // namespace module_host_test
