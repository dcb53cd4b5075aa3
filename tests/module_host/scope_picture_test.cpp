// The scope picture in each format, its time window and its choice of pins.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/case_name.h"
#include "tool_run.h"

namespace module_host_test {
namespace {

uint32_t bigEndian(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

constexpr const char* kPatch = R"({ "sampleRate": 1000, "duration": 2,
    "instances": { "a_long_instance_name_for_the_label_column": { "plugin": "Kesh Clock",
        "pins": { "Freq": 4 } } },
    "record": ["a_long_instance_name_for_the_label_column.Clock",
               "a_long_instance_name_for_the_label_column.Impulse"] })";

struct FormatCase {
    const char* name;
    const char* format;
    const char* signature;  // the file's first bytes
};

constexpr FormatCase kFormats[] = {
    {"Svg", "svg", "<?xml"}, {"Png", "png", "\x89PNG\r\n\x1a\n"}, {"Pdf", "pdf", "%PDF-"}};

class ScopeFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ScopeFormatTest, WritesAFileOfThatFormat) {
    ScratchFolder folder;
    folder.write("patch.json", kPatch);
    ToolRun run =
        runModuleHost({"render", "patch.json", "--out", "out", "-q", "--scope", GetParam().format},
                      folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::string picture =
        readFile(folder.path() / "out" / (std::string("patch.") + GetParam().format));
    EXPECT_EQ(picture.substr(0, std::string(GetParam().signature).size()), GetParam().signature);
    if (std::string(GetParam().format) == "png") {
        // IHDR: width and height; two lanes of 110 px, a 16 px gap, 40 px above, 50 px below.
        EXPECT_EQ(bigEndian(picture, 16), 1200u);
        EXPECT_EQ(bigEndian(picture, 20), 40u + 110u + 16u + 110u + 50u);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out" / "patch.svg") &&
                 std::string(GetParam().format) != "svg");
}

INSTANTIATE_TEST_SUITE_P(Cases, ScopeFormatTest, ::testing::ValuesIn(kFormats),
                         test_support::CaseName());

// The row where the first lane's trace (drawn in blue) crosses the middle of the plot.
int traceRow(const std::filesystem::path& png) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    int row = -1;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        int stride = cairo_image_surface_get_stride(image);
        for (int y = 40; y < 150 && row < 0; ++y) {
            const unsigned char* pixel = data + y * stride + 700 * 4;  // B, G, R, A
            if (pixel[0] > 150 && pixel[2] < 100) row = y;
        }
    }
    cairo_surface_destroy(image);
    return row;
}

struct WindowCase {
    const char* name;
    std::vector<std::string> options;
    int lanes;
    int lowestRow, highestRow;  // where the clock's trace may lie in the middle of the window
};

// The clock at 1 Hz is high (5 V) for the first half of each second and low (0 V) for the
// second. A lane spans rows 40 to 150; its range holds 0 V and the window's extremes, padded by
// 8 %: all 5 V lies near the top (row 47.6), all 0 V in the middle (row 95).
const WindowCase kWindows[] = {
    {"HighHalfOfTheFirstCycle", {"--from", "0.1", "--to", "0.4"}, 2, 45, 50},
    {"LowHalfOfTheFirstCycle", {"--from", "0.6", "--to", "0.9"}, 2, 93, 97},
    {"OnePin", {"--from", "1.6", "--to", "1.9", "--scope-pin", "clock.Clock"}, 1, 93, 97},
    // The first lane is the first pin named: the impulse, low between its pulses.
    {"LanesInTheOrderNamed",
     {"--from", "0.1", "--to", "0.4", "--scope-pin", "clock.Impulse", "--scope-pin",
      "clock.Clock"},
     2, 93, 97},
};

class ScopeWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ScopeWindowTest, ShowsTheSamplesAndLanesChosen) {
    ScratchFolder folder;
    folder.write("patch.json", R"({ "sampleRate": 1000, "duration": 2,
        "instances": { "clock": { "plugin": "Kesh Clock", "pins": { "Freq": 1 } } },
        "record": ["clock.Clock", "clock.Impulse"] })");
    std::vector<std::string> arguments = {"render", "patch.json", "--out", "out",
                                          "-q",     "--scope",    "png"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    ToolRun run = runModuleHost(arguments, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::string picture = readFile(folder.path() / "out" / "patch.png");
    uint32_t lanes = uint32_t(GetParam().lanes);
    EXPECT_EQ(bigEndian(picture, 20), 40u + lanes * 110u + (lanes - 1) * 16u + 50u);
    int row = traceRow(folder.path() / "out" / "patch.png");
    EXPECT_GE(row, GetParam().lowestRow);
    EXPECT_LE(row, GetParam().highestRow);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScopeWindowTest, ::testing::ValuesIn(kWindows),
                         test_support::CaseName());

TEST(ScopePicture, WindowOutsideTheRenderIsRefused) {
    ScratchFolder folder;
    folder.write("patch.json", kPatch);
    ToolRun run =
        runModuleHost({"render", "patch.json", "--out", "out", "--from", "3"}, folder.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("scope.from: must lie from 0 up to the duration"), std::string::npos)
        << run.err;
    EXPECT_TRUE(folder.filesIn("out").empty());
}

}  // namespace
}  // namespace module_host_test
