// A faulty patch stops with one message naming its place, a non-zero exit status and no output.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"
#include "tool_run.h"

namespace module_host_test {
namespace {

// One faulty patch and its expected report: the test writes `patch` to patch.json, renders it, and
// compares stderr with "module-host: " followed by `message`.
struct BadPatch {
    // A short label for the case, written in the form of a gtest test name.
    const char* name;
    // Raw JSON text, written byte for byte. Some rows are malformed on purpose (a trailing comma,
    // a repeated key, a number beyond double range), so the parser's own errors are covered as
    // well as the patch checks.
    const char* patch;
    const char* message;  // the message after "module-host: ", up to any list of folders searched
};

// Each message is checked only as a prefix, so the tool may add text after it. A message that ends
// in "\n" instead fixes the whole line, because the newline must match too. Worked case,
// ChangeRoundedToTheEnd: 0.9996 s × 1000 Hz is 999.6, which rounds to sample 1000. That equals the
// 1 s × 1000 = 1000 samples of the patch, whose last index is 999. The two output-file rows carry
// no "patch.json: " heading, because they are reported against the path under out/.
constexpr BadPatch kBadPatches[] = {
    {"UnknownPlugin",
     R"({ "duration": 1, "instances": { "x": { "plugin": "Kesh Clok" } }, "record": ["x.Clock"] })",
     "patch.json: instances.x.plugin: unknown plug-in \"Kesh Clok\""},
    {"UnknownPin",
     R"({ "duration": 1,
          "instances": { "clk": { "plugin": "Kesh Clock", "pins": { "Frequency": 4 } } },
          "record": ["clk.Clock"] })",
     "patch.json: instances.clk.pins.Frequency: the module \"Clock\" has no pin \"Frequency\" "
     "(did you mean \"Freq\"?); its pins are Freq, Reset, Cycles, Clock, Impulse, Mode"},
    {"UnknownInstance",
     R"({ "duration": 1, "instances": { "clock": { "plugin": "Kesh Clock" } },
          "record": ["clok.Clock"] })",
     "patch.json: record[0]: no instance named \"clok\" (did you mean \"clock\"?)"},
    {"ConnectionIntoAnOutput",
     R"({ "duration": 1,
          "instances": { "clk": { "plugin": "Kesh Clock" }, "rnd": { "plugin": "Kesh-Rnd" } },
          "connections": [ { "from": "rnd.Output", "to": "clk.Clock" } ],
          "record": ["clk.Clock"] })",
     "patch.json: connections[0].to: clk.Clock is an output; a connection must end at an input"},
    {"CycleOfConnections",
     R"({ "duration": 1,
          "instances": { "a": { "plugin": "Kesh-Rnd" }, "b": { "plugin": "Kesh-Rnd" } },
          "connections": [ { "from": "a.Output", "to": "b.Gate" },
                           { "from": "b.Output", "to": "a.Level" } ],
          "record": ["a.Output"] })",
     "patch.json: connections[1]: this connection closes a cycle: a.Output -> b.Gate, "
     "b.Output -> a.Level"},
    {"MalformedJson",
     "{\n  \"duration\": 1,\n  \"instances\": { \"clk\": { \"plugin\": \"Kesh Clock\" } },\n"
     "  \"record\": [\"clk.Clock\",]\n}\n",
     "patch.json: line 4, column 26: malformed JSON: syntax error while parsing value - "
     "unexpected ']'; expected '[', '{', or a literal"},
    {"NegativeDuration",
     R"({ "duration": -1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "record": ["clk.Clock"] })",
     "patch.json: duration: must be greater than 0"},
    {"SampleRateAboveTheLimit",
     R"({ "sampleRate": 1000001, "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "record": ["clk.Clock"] })",
     "patch.json: sampleRate: must not exceed 1000000"},
    {"MoreSamplesThanCountExactly",
     R"({ "sampleRate": 1000000, "duration": 1e10,
          "instances": { "clk": { "plugin": "Kesh Clock" } }, "record": ["clk.Clock"] })",
     "patch.json: duration: too long: at most 9007199254 s at this sample rate"},
    {"SampleRateNotWholeHertz",
     R"({ "sampleRate": 44100.5, "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "record": ["clk.Clock"] })",
     "patch.json: sampleRate: must be a whole number of hertz"},
    {"PinRecordedTwice",
     R"({ "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "record": ["clk.Clock", "clk.Clock"] })",
     "patch.json: record[1]: \"clk.Clock\" is named twice"},
    {"PinShownTwice",
     R"({ "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "record": ["clk.Clock"], "scope": { "pins": ["clk.Clock", "clk.Clock"] } })",
     "patch.json: scope.pins[1]: \"clk.Clock\" is named twice"},
    {"AudioExtensionUnknown",
     R"({ "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "outputs": [ { "file": "a.mp4", "pins": ["clk.Clock"] } ] })",
     "cannot write \"out/a.mp4\": unknown audio file extension \".mp4\" (.wav, .w64, .rf64, "
     ".aif, .aiff, .flac, .ogg or .mp3)"},
    {"FlacOfFloats",
     R"({ "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "outputs": [ { "file": "a.flac", "pins": ["clk.Clock"] } ] })",
     "cannot write \"out/a.flac\": FLAC holds integer samples: give the format pcm16 or pcm24"},
    {"BlockSizeAboveTheLimit",
     R"({ "blockSize": 65537, "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "record": ["clk.Clock"] })",
     "patch.json: blockSize: must lie between 1 and 65536"},
    {"UnknownSignal",
     R"({ "duration": 1, "instances": { "rnd": { "plugin": "Kesh-Rnd", "pins": {
            "Gate": { "signal": "sin", "frequency": 3 } } } }, "record": ["rnd.Output"] })",
     "patch.json: instances.rnd.pins.Gate.signal: unknown signal \"sin\" (constant, sine, "
     "square, saw, triangle, pulse, noise or wav)"},
    {"PulseWidthAboveOne",
     R"({ "duration": 1, "instances": { "rnd": { "plugin": "Kesh-Rnd", "pins": {
            "Gate": { "signal": "pulse", "frequency": 3, "width": 1.5 } } } },
          "record": ["rnd.Output"] })",
     "patch.json: instances.rnd.pins.Gate.width: must lie between 0 and 1\n"},
    {"WidthOnASaw",
     R"({ "duration": 1, "instances": { "rnd": { "plugin": "Kesh-Rnd", "pins": {
            "Gate": { "signal": "saw", "frequency": 3, "width": 0.2 } } } },
          "record": ["rnd.Output"] })",
     "patch.json: instances.rnd.pins.Gate.width: unknown key\n"},
    {"ChangeRoundedToTheEnd",
     R"({ "sampleRate": 1000, "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "changes": [ { "at": 0.9996, "pin": "clk.Reset", "value": 5 } ],
          "record": ["clk.Clock"] })",
     "patch.json: changes[0].at: at 0.9996 s rounds to sample 1000, the end of the patch (its "
     "last sample is 999)"},
    {"NumberTooLargeForADouble",
     R"({ "duration": 1e400, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "record": ["clk.Clock"] })",
     "patch.json: duration: a number too large for a double (beyond ±1.8e308)"},
    {"NumberTooLargeInAList",
     R"({ "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "changes": [ { "at": 0.5, "pin": "clk.Reset", "value": 5 },
                       { "at": 0.5, "pin": "clk.Reset", "value": -2e308 } ],
          "record": ["clk.Clock"] })",
     "patch.json: changes[1].value: a number too large for a double (beyond ±1.8e308)"},
    {"ChangeAfterTheEnd",
     R"({ "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "changes": [ { "at": 1.5, "pin": "clk.Reset", "value": 5 } ],
          "record": ["clk.Clock"] })",
     "patch.json: changes[0].at: lies at or after the end of the patch (1 s)"},
    {"UnknownChoice",
     R"({ "duration": 1,
          "instances": { "clk": { "plugin": "Kesh Clock", "pins": { "Mode": "Hertz" } } },
          "record": ["clk.Clock"] })",
     "patch.json: instances.clk.pins.Mode: \"Hertz\" is not a choice of \"Mode\"; its choices "
     "are \"Hz\" (0), \"BPM\" (1)"},
    {"ChangeOfAConnectedInput",
     R"({ "duration": 1,
          "instances": { "clk": { "plugin": "Kesh Clock" }, "rnd": { "plugin": "Kesh-Rnd" } },
          "connections": [ { "from": "clk.Clock", "to": "rnd.Gate" } ],
          "changes": [ { "at": 0.5, "pin": "rnd.Gate", "value": 5 } ],
          "record": ["rnd.Output"] })",
     "patch.json: changes[0].pin: rnd.Gate is driven by a connection and cannot be changed"},
    {"MisspeltKey",
     R"({ "duration": 1, "sampelRate": 48000,
          "instances": { "clk": { "plugin": "Kesh Clock" } }, "record": ["clk.Clock"] })",
     "patch.json: sampelRate: unknown key (did you mean \"sampleRate\"?)\n"},
    {"MisspeltDuration",
     R"({ "durtion": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "record": ["clk.Clock"] })",
     "patch.json: durtion: unknown key (did you mean \"duration\"?)\n"},
    {"KeyTheSignalDoesNotTake",
     R"({ "duration": 1, "instances": { "rnd": { "plugin": "Kesh-Rnd", "pins": {
            "Gate": { "signal": "wav", "file": "in.wav", "amplitude": 3 } } } },
          "record": ["rnd.Output"] })",
     "patch.json: instances.rnd.pins.Gate.amplitude: unknown key"},
    {"FrequencyOnNoise",
     R"({ "duration": 1, "instances": { "rnd": { "plugin": "Kesh-Rnd", "pins": {
            "Gate": { "signal": "noise", "frequency": 3 } } } }, "record": ["rnd.Output"] })",
     "patch.json: instances.rnd.pins.Gate.frequency: unknown key"},
    {"DuplicateKeyInAPinObject",
     R"({ "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock",
            "pins": { "Freq": 4, "Freq": 8 } } }, "record": ["clk.Clock"] })",
     "patch.json: instances.clk.pins.Freq: the key appears twice in this object"},
    {"DuplicateTopLevelKey",
     R"({ "duration": 1, "duration": 2, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "record": ["clk.Clock"] })",
     "patch.json: duration: the key appears twice in this object"},
    {"UnknownSampleFormat",
     R"({ "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "outputs": [ { "file": "a.wav", "pins": ["clk.Clock"], "format": "pcm8" } ] })",
     "patch.json: outputs[0].format: unknown sample format \"pcm8\" (float32, pcm16 or pcm24)"},
    {"OutputFileInAnotherFolder",
     R"({ "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "outputs": [ { "file": "../a.wav", "pins": ["clk.Clock"] } ] })",
     "patch.json: outputs[0].file: expected a file name without a folder, found \"../a.wav\""},
    {"OutputOfAnUnknownPin",
     R"({ "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "outputs": [ { "file": "a.wav", "pins": ["clk.Clok"] } ] })",
     "patch.json: outputs[0].pins[0]: the module \"Clock\" has no pin \"Clok\""},
    {"ScopeWindowPastTheEnd",
     R"({ "duration": 1, "instances": { "clk": { "plugin": "Kesh Clock" } },
          "record": ["clk.Clock"], "scope": { "from": 0.5, "to": 1.5 } })",
     "patch.json: scope.to: must lie after scope.from and within the duration"},
};

// A fixture with no state; each parameter is one BadPatch row.
class BadPatchTest : public ::testing::TestWithParam<BadPatch> {};

// Every case runs the same render with both --out and --csv, so the fault must be caught before
// any audio, scope or CSV file is made.
TEST_P(BadPatchTest, StopsWithOneMessageAndWritesNothing) {
    // Each case gets its own ScratchFolder, passed to runModuleHost as the working folder, so the
    // relative names patch.json and out resolve inside it.
    ScratchFolder folder;
    folder.write("patch.json", GetParam().patch);
    // The tool's exit status, stdout and stderr come back in the ToolRun.
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out", "--csv"}, folder.path());
    // Status 1 marks a fault in what the command names. A mistake in the command line itself gets
    // status 2 (see command_line_test.cpp).
    EXPECT_EQ(run.exitStatus, 1);
    std::string expected = std::string("module-host: ") + GetParam().message;
    // substr clamps to the length of stderr, so a stderr shorter than the message fails the
    // comparison rather than throwing.
    EXPECT_EQ(run.err.substr(0, expected.size()), expected);
    // The first newline must be the last character, so stderr holds exactly one line. A second
    // message, or a message without its newline, fails here.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    // Nothing on stdout, not even the "Rendered ..." line that a successful render prints.
    EXPECT_EQ(run.out, "");
    // The out folder must hold no files: no partial or empty WAV, SVG or CSV may be left behind.
    EXPECT_TRUE(folder.filesIn("out").empty());
}

// CaseName() is passed as gtest's name generator, so each instance gets a readable name instead of
// its index.
INSTANTIATE_TEST_SUITE_P(Cases, BadPatchTest, ::testing::ValuesIn(kBadPatches),
                         test_support::CaseName());

}  // namespace
}  // namespace module_host_test
