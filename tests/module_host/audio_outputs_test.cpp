// The audio files of a render: their pins, sample format and gain, read back with libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tool_run.h"

namespace module_host_test {
namespace {

// A constant of 2 V (0.2 in the stream, -13.98 dBFS) and a square of ±5 V at 0 V offset.
constexpr const char* kPatch = R"({
    "sampleRate": 1000, "blockSize": 64, "duration": 1,
    "instances": { "expr": { "plugin": "Dalt Quorval", "pins": {
        "Function": "y = a",
        "a": { "signal": "constant", "amplitude": 2 },
        "b": { "signal": "square", "frequency": 10 } } } },
    "record": ["expr.a", "expr.b"] OUTPUTS })";

// One parametrised render. The output text decides whether the case goes into the patch's outputs
// array or is passed as --audio.
struct OutputCase {
    const char* name;
    const char* output;  // the "outputs" entry, or a --audio argument when it has no "{"
    int format;          // libsndfile's subtype
    double level;        // the expected peak of channel 0 (expr.a at 2 V) after the gain
    double tolerance;
};

// A gain of g dB scales by 10^(g/20), and 2 V reads 0.2. So -6 dB gives 0.2 × 0.50119 ≈ 0.1002,
// and +20 dB gives 2.0, which clips to 1.0 in pcm16. Each tolerance is one step of the format:
// 2^-15 for pcm16, 2^-23 for pcm24, and 0 for float32 at unity.
constexpr OutputCase kCases[] = {
    {"Float32AtUnityKeepsStreamValues",
     R"({ "file": "a.wav", "pins": ["expr.a"], "format": "float32" })", SF_FORMAT_FLOAT, 0.2, 0.0},
    {"Pcm16", R"({ "file": "a.wav", "pins": ["expr.a"], "format": "pcm16" })", SF_FORMAT_PCM_16,
     0.2, 1.0 / 32768},
    {"Pcm24MinusSixDecibels", R"({ "file": "a.wav", "pins": ["expr.a"], "format": "pcm24",
       "gain": -6 })",
     SF_FORMAT_PCM_24, 0.2 * 0.50118723362727224, 1.0 / 8388608},
    {"Pcm16TwentyDecibelsClipsAtFullScale",
     R"({ "file": "a.wav", "pins": ["expr.a"], "format": "pcm16", "gain": 20 })", SF_FORMAT_PCM_16,
     1.0, 1.0 / 32768},
    {"NormalizeBringsThePeakToFullScale",
     R"({ "file": "a.wav", "pins": ["expr.a"], "gain": "normalize" })", SF_FORMAT_FLOAT, 1.0, 1e-7},
    {"CommandLineOption", "a.wav:expr.a:pcm24:-6", SF_FORMAT_PCM_24, 0.2 * 0.50118723362727224,
     1.0 / 8388608},
};

class AudioOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(AudioOutputTest, FileHoldsThePinInItsFormatAndGain) {
    const OutputCase& c = GetParam();
    ScratchFolder folder;
    std::string patch = kPatch;
    // Every JSON case contains a "{". A text without one, such as "a.wav:expr.a:pcm24:-6", is a
    // command-line option.
    bool onCommandLine = std::string(c.output).find('{') == std::string::npos;
    // 7 is the length of "OUTPUTS". The placeholder follows the record array, so the JSON entry is
    // added as a further top-level key with its leading comma. Removing the placeholder leaves
    // valid JSON.
    patch.replace(patch.find("OUTPUTS"), 7,
                  onCommandLine ? "" : std::string(", \"outputs\": [") + c.output + "]");
    folder.write("patch.json", patch);
    std::vector<std::string> arguments = {"render", "patch.json", "--out", "out", "-q"};
    if (onCommandLine) arguments.insert(arguments.end(), {"--audio", c.output});
    ToolRun run = runModuleHost(arguments, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    // Zeroed because libsndfile fills info on a read open and expects format 0 for any non-raw
    // file.
    SF_INFO info{};
    SNDFILE* file = sf_open((folder.path() / "out" / "a.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    // Only the header fields in info are needed here, so the file closes at once; readWavChannels
    // reads the samples.
    sf_close(file);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, c.format);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    if (c.format == SF_FORMAT_FLOAT) {
        // A float format's fmt chunk ends with its extension size (18 bytes), as readers want.
        std::string bytes = readFile(folder.path() / "out" / "a.wav");
        // After the 12-byte RIFF header, bytes 12 to 19 are the first chunk's id and size: "fmt "
        // and 18, little-endian. Bytes 36 and 37, right after the 16 standard fmt bytes, hold the
        // extension size, 0.
        EXPECT_EQ(bytes.substr(12, 8), std::string("fmt \x12\0\0\0", 8));
        EXPECT_EQ(bytes.substr(36, 2), std::string("\0\0", 2));
    }
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, 1000);
    auto channels = readWavChannels(folder.path() / "out" / "a.wav");
    // One second at 1000 Hz gives 1000 frames.
    ASSERT_EQ(channels[0].size(), 1000u);
    // The constant is checked at the first, middle and last frame, so the gain or normalisation
    // must hold over the whole file.
    for (size_t i : {0u, 500u, 999u}) EXPECT_NEAR(channels[0][i], float(c.level), c.tolerance);
    // The default file of every recorded pin is not written when outputs are named.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out" / "patch.wav"));
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioOutputTest, ::testing::ValuesIn(kCases),
                         test_support::CaseName());

struct AudioOptionFault {
    const char* name;
    const char* option;   // the --audio argument
    const char* message;  // after "module-host: patch.json: --audio <option>"
};

// Each message places the fault inside the outputs entry the option would make. A wrong number of
// ':' parts names the whole option; otherwise the message names .file, .pins[i], .format or .gain.
// For example, "x.wav:expr.a," splits at the comma into "expr.a" and an empty pin at index 1.
constexpr AudioOptionFault kAudioOptionFaults[] = {
    {"NoPins", "x.wav", ": expected FILE:PIN,PIN[:FORMAT[:GAIN]]"},
    {"PartBeyondTheGain", "x.wav:expr.a:float32:1:2", ": expected FILE:PIN,PIN[:FORMAT[:GAIN]]"},
    {"FileInAFolder", "a/x.wav:expr.a",
     ".file: expected a file name without a folder, found \"a/x.wav\""},
    {"EmptyPinAfterAComma", "x.wav:expr.a,", ".pins[1]: expected \"instance.pin\", found \"\""},
    {"UnknownFormat", "x.wav:expr.a:pcm8",
     ".format: unknown sample format \"pcm8\" (float32, pcm16 or pcm24)"},
    {"GainOfNeitherKind", "x.wav:expr.a:pcm16:loud", ".gain: expected decibels or \"normalize\""},
    {"InfiniteGain", "x.wav:expr.a:pcm16:inf", ".gain: expected a finite number"},
};

class AudioOptionFaultTest : public ::testing::TestWithParam<AudioOptionFault> {};

// The option is read as the "outputs" entry of the same parts would be, and named as its place.
TEST_P(AudioOptionFaultTest, IsRefusedAsTheOutputsEntryWouldBe) {
    const AudioOptionFault& c = GetParam();
    ScratchFolder folder;
    std::string patch = kPatch;
    // No outputs entry in the patch, so the option alone names the file.
    patch.replace(patch.find("OUTPUTS"), 7, "");
    folder.write("patch.json", patch);
    ToolRun run =
        runModuleHost({"render", "patch.json", "--out", "out", "--audio", c.option}, folder.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err,
              std::string("module-host: patch.json: --audio ") + c.option + c.message + "\n");
    EXPECT_EQ(run.out, "");
    // The out folder holding no files shows the option is refused before anything is written.
    EXPECT_TRUE(folder.filesIn("out").empty());
}

// Each case's own name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(Cases, AudioOptionFaultTest, ::testing::ValuesIn(kAudioOptionFaults),
                         [](const auto& param) { return std::string(param.param.name); });

// b.wav gets only expr.b. all.wav lists four pins, one of them twice, and more than two channels
// make libsndfile report the extensible WAVEX header.
TEST(AudioOutputs, SeveralFilesTheirOwnPinsAndExtensibleHeaderBeyondStereo) {
    ScratchFolder folder;
    std::string patch = kPatch;
    patch.replace(patch.find("OUTPUTS"), 7, R"(, "outputs": [
        { "file": "b.wav", "pins": ["expr.b"], "format": "pcm16" },
        { "file": "all.wav", "pins": ["expr.a", "expr.b", "expr.Y", "expr.a"] } ])");
    folder.write("patch.json", patch);
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out", "-q"}, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    auto b = readWavChannels(folder.path() / "out" / "b.wav");
    ASSERT_EQ(b.size(), 1u);
    // A 10 Hz square at 1000 Hz has a 100-frame period, so frame 0 lies in the first half and
    // frame 50 in the second. ±5 V reads ±0.5.
    EXPECT_NEAR(b[0][0], 0.5, 1.0 / 32768);    // +5 V in the first half cycle
    EXPECT_NEAR(b[0][50], -0.5, 1.0 / 32768);  // -5 V in the second
    SF_INFO info{};
    SNDFILE* file = sf_open((folder.path() / "out" / "all.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    EXPECT_EQ(info.channels, 4);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAVEX);
    auto all = readWavChannels(folder.path() / "out" / "all.wav");
    // all.wav names no format, and the normalize case shows that this default is float, so the
    // stream values compare exactly. The channels follow the order of the pins: a, b, Y, then a
    // again.
    EXPECT_EQ(all[0][10], 0.2f);
    EXPECT_EQ(all[1][10], 0.5f);
    EXPECT_EQ(all[2][10], 0.2f);  // Y = a, a pin the outputs record without a record entry
    EXPECT_EQ(all[3][10], 0.2f);
}

// The container follows the file's extension, whatever its case.
struct ContainerCase {
    const char* name;
    const char* option;  // --audio
    int container;       // libsndfile's major format
};

// Only the container is checked, not the subtype. The upper-case ".AIF" still maps to AIFF.
const ContainerCase kContainers[] = {
    {"Flac", "a.flac:expr.b:pcm16", SF_FORMAT_FLAC},
    {"Aiff", "a.aiff:expr.b", SF_FORMAT_AIFF},
    {"AifInCapitals", "a.AIF:expr.b:pcm24", SF_FORMAT_AIFF},
    {"Wave64", "a.w64:expr.b", SF_FORMAT_W64},
    {"Rf64", "a.rf64:expr.b", SF_FORMAT_RF64},
    {"OggVorbis", "a.ogg:expr.b", SF_FORMAT_OGG},
};

class ContainerTest : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(ContainerTest, FollowsTheExtension) {
    ScratchFolder folder;
    std::string patch = kPatch;
    patch.replace(patch.find("OUTPUTS"), 7, "");
    folder.write("patch.json", patch);
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out", "-q", "--audio",
                                 GetParam().option},
                                folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The file name is the option's text before its first ':'.
    std::string file = std::string(GetParam().option).substr(0, std::string(GetParam().option).find(':'));
    SF_INFO info{};
    SNDFILE* audio = sf_open((folder.path() / "out" / file).c_str(), SFM_READ, &info);
    // With a null handle, sf_strerror reports why the last sf_open failed.
    ASSERT_NE(audio, nullptr) << sf_strerror(nullptr);
    sf_close(audio);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, GetParam().container);
    // Every container must hold the full 1000 frames, lossy Ogg Vorbis included.
    EXPECT_EQ(info.frames, 1000);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContainerTest, ::testing::ValuesIn(kContainers),
                         test_support::CaseName());

// A read-only file is kept, whoever runs the render, unless --force replaces it.
TEST(AudioOutputs, ReadOnlyFileIsKeptUnlessForced) {
    ScratchFolder folder;
    std::string patch = kPatch;
    patch.replace(patch.find("OUTPUTS"), 7, "");
    folder.write("patch.json", patch);
    // The folder is made first so that patch.wav can sit where the render writes its default file.
    std::filesystem::create_directory(folder.path() / "out");
    std::filesystem::path kept = folder.write("out/patch.wav", "previous");
    // With the default replace option, owner_read alone clears every write bit.
    std::filesystem::permissions(kept, std::filesystem::perms::owner_read);

    ToolRun refused = runModuleHost({"render", "patch.json", "--out", "out"}, folder.path());
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.err,
              "module-host: cannot write \"out/patch.wav\": the file is read-only (--force "
              "replaces it)\n");
    EXPECT_EQ(readFile(kept), "previous");
    // No other file appears, so the refused render wrote nothing beside the kept one.
    EXPECT_EQ(folder.filesIn("out"), std::vector<std::string>{"patch.wav"});

    ToolRun forced = runModuleHost({"render", "patch.json", "--out", "out", "-q", "--force"},
                                   folder.path());
    EXPECT_EQ(forced.exitStatus, 0) << forced.err;
    // kPatch records expr.a and expr.b, so the replacing default file has two channels.
    EXPECT_EQ(readWavChannels(kept).size(), 2u);
}

// The sine is given only a frequency, so its amplitude falls back to the default. At 1 Hz and 1000
// frames a second, one period spans the whole 1000-frame render.
TEST(AudioOutputs, SineHasAFiveVoltAmplitudeByDefault) {
    ScratchFolder folder;
    folder.write("patch.json", R"({ "sampleRate": 1000, "duration": 1,
        "instances": { "rnd": { "plugin": "Kesh-Rnd", "pins": {
            "Level": { "signal": "sine", "frequency": 1 } } } },
        "record": ["rnd.Level"] })");
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out", "-q"}, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // With no outputs named, the single recorded pin goes to the default file, named after the
    // patch.
    auto channels = readWavChannels(folder.path() / "out" / "patch.wav");
    EXPECT_FLOAT_EQ(channels[0][250], 0.5f);   // a quarter cycle: +5 V
    EXPECT_FLOAT_EQ(channels[0][750], -0.5f);  // three quarters: -5 V
}

}  // namespace
}  // namespace module_host_test
