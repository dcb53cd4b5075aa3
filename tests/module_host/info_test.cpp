// module-host info shows each plug-in as the host application would, read through its exports.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_run.h"

namespace module_host_test {
namespace {

// One row of the parameterised table: the query given to info, the other queries that must give
// the same output, the Name, Id and first About line expected, and the pin table.
struct InfoCase {
    const char* plugin;
    // Other ways of naming it: module name and id, in any case.
    std::vector<std::string> aliases;
    const char* name;
    // Checked on a line of its own, apart from name, because a plug-in's id and module name need
    // not match, as the Dalt case shows.
    const char* id;
    const char* aboutFirstLine;
    // Pin rows: index, name, direction, type, default, choices or range.
    std::vector<std::vector<std::string>> pins;
};

// One case per plug-in; a pin row has five cells, or six where the pin lists choices or a volt
// range, and must match the table line cell for cell.
const InfoCase kInfoCases[] = {
    {"Kesh Clock",
     {"kesh clock", "CLOCK"},
     "Clock",
     "Kesh Clock",
     "Clock v1.2",
     {{"0", "Freq", "input", "Stream", "0 V"},
      {"1", "Reset", "input", "Stream", "0 V"},
      {"2", "Cycles", "input", "Stream", "16 V"},
      {"3", "Clock", "output", "Stream", "-"},
      {"4", "Impulse", "output", "Stream", "-"},
      {"5", "Mode", "input", "Enumeration", "Hz", "Hz (0), BPM (1)"}}},
    {"Kesh-Rnd",
     {"kesh-RND"},
     "Kesh-Rnd",
     "Kesh-Rnd",
     "Seeded Random Generator v1.2",
     {{"0", "Gate", "input", "Stream", "0 V"},
      {"1", "Level", "input", "Stream", "10 V"},
      {"2", "Output", "output", "Stream", "-"},
      {"3", "Seed", "input", "Stream", "0 V", "0 V to 10000 V"},
      {"4", "Plant", "input", "Stream", "0 V"}}},
    {"Dalt Quorval",
     {"dalt-f quorval", "DALT-F QUOVRAL"},
     "Dalt-F Quorval",
     "Dalt-F Quovral",
     "Dalt-F Quorval v1.0",
     {{"0", "Function", "input", "Text", "\"y = a + b + c + d\""},
      {"1", "Process", "input", "Enumeration", "Sample Rate", "Sample Rate (0), Sample Frames (1)"},
      {"2", "a", "input", "Stream", "0 V"},
      {"3", "b", "input", "Stream", "0 V"},
      {"4", "c", "input", "Stream", "0 V"},
      {"5", "d", "input", "Stream", "0 V"},
      {"6", "Y", "output", "Stream", "-"}}},
};

class InfoTest : public ::testing::TestWithParam<InfoCase> {};

// Each case runs info once by its file name, then once per alias, and checks the printed
// properties and pin table.
TEST_P(InfoTest, ShowsPropertiesAndPinTable) {
    const InfoCase& expected = GetParam();
    ScratchFolder folder;
    ToolRun run = runModuleHost({"info", expected.plugin}, folder.path());
    // Every alias must give byte-identical stdout, so lookup by module name or id, in any letter
    // case, has to reach the same plug-in as the file name.
    for (const std::string& alias : expected.aliases)
        EXPECT_EQ(runModuleHost({"info", alias}, folder.path()).out, run.out) << alias;
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The search takes the padded label and the trailing newline, so a longer value that starts
    // with the expected one does not pass.
    EXPECT_NE(run.out.find(std::string("Name:    ") + expected.name + "\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(std::string("Id:      ") + expected.id + "\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(std::string("About:\n  ") + expected.aboutFirstLine + "\n"),
              std::string::npos)
        << run.out;
    // summaryRow finds the row whose first cell is the pin index; the whole row is compared, so a
    // missing or extra cell fails.
    for (const auto& pin : expected.pins) EXPECT_EQ(summaryRow(run.out, pin[0]), pin) << run.out;
    // No row may follow the last expected pin: Kesh Clock has pins 0 to 5, so a row starting "6"
    // must be absent.
    EXPECT_TRUE(summaryRow(run.out, std::to_string(expected.pins.size())).empty()) << run.out;
}

// The case name keeps only letters and digits, since gtest names allow no spaces or dashes:
// "Dalt-F Quorval" becomes DaltFQuorval.
INSTANTIATE_TEST_SUITE_P(Plugins, InfoTest, ::testing::ValuesIn(kInfoCases), [](const auto& param) {
    std::string name = param.param.name;
    std::erase_if(name, [](char c) { return !std::isalnum(c); });
    return name;
});

// Unknown queries exit with status 1, print nothing on stdout and one line on stderr; near misses
// are named in the parenthesis, two of them joined by "or", and a query near nothing
// ("Oscillator") gets the line without it.
TEST(Info, UnknownNamesGetTheNearestKnownOnes) {
    struct Case {
        const char* query;
        const char* err;
    };
    const Case cases[] = {
        {"Kesh Clok",
         "module-host: unknown plug-in \"Kesh Clok\" (did you mean \"Kesh Clock\"?); "
         "module-host list shows the plug-ins it finds\n"},
        {"Dalt Quorvel",
         "module-host: unknown plug-in \"Dalt Quorvel\" (did you mean \"Dalt Quorval\" or "
         "\"Dalt-F Quorval\"?); module-host list shows the plug-ins it finds\n"},
        {"Oscillator",
         "module-host: unknown plug-in \"Oscillator\"; module-host list shows the plug-ins it "
         "finds\n"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        ToolRun run = runModuleHost({"info", c.query}, folder.path());
        EXPECT_EQ(run.exitStatus, 1) << c.query;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

// Every plug-in found, its module name, id and pin count; a --plugins folder comes first and
// hides a plug-in of the same file name further on.
TEST(List, ShowsThePluginsFound) {
    ScratchFolder folder;
    // The Kesh Clock library copied under the name Kesh-Rnd.so: the list must show the clock's
    // name, id and 6 pins for mine/Kesh-Rnd.so, and the bundled Kesh-Rnd.so must have no row.
    std::filesystem::create_directory(folder.path() / "mine");
    std::filesystem::copy_file(KESH_CLOCK_PATH, folder.path() / "mine" / "Kesh-Rnd.so");
    ToolRun run = runModuleHost({"list", "--plugins", "mine"}, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The bundled plug-ins sit beside Kesh Clock's library, and their rows show that full path,
    // while the --plugins row shows the path as given.
    std::filesystem::path plugins = std::filesystem::path(KESH_CLOCK_PATH).parent_path();
    EXPECT_EQ(summaryRow(run.out, "File"),
              (std::vector<std::string>{"File", "Module name", "Id", "Pins"}));
    EXPECT_EQ(summaryRow(run.out, "mine/Kesh-Rnd.so"),
              (std::vector<std::string>{"mine/Kesh-Rnd.so", "Clock", "Kesh Clock", "6"}))
        << run.out;
    EXPECT_EQ(summaryRow(run.out, (plugins / "Dalt Quorval.so").string()),
              (std::vector<std::string>{(plugins / "Dalt Quorval.so").string(), "Dalt-F Quorval",
                                        "Dalt-F Quovral", "7"}))
        << run.out;
    // Kesh Clock.so keeps its row because no file in mine has its name; only its cell count is
    // checked.
    EXPECT_EQ(summaryRow(run.out, (plugins / "Kesh Clock.so").string()).size(), 4u) << run.out;
    EXPECT_TRUE(summaryRow(run.out, (plugins / "Kesh-Rnd.so").string()).empty()) << run.out;
}

// The same list as JSON, as info has it: one object per plug-in, in the order of the table.
TEST(List, AsJson) {
    ScratchFolder folder;
    ToolRun run = runModuleHost({"list", "--json"}, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    nlohmann::json list = nlohmann::json::parse(run.out);
    ASSERT_TRUE(list.is_array());
    std::filesystem::path plugins = std::filesystem::path(KESH_CLOCK_PATH).parent_path();
    nlohmann::json clock;
    // Found by file, not position; if absent, clock stays null and the comparison below fails
    // rather than reading past the array.
    for (const auto& plugin : list)
        if (plugin["file"] == (plugins / "Kesh Clock.so").string()) clock = plugin;
    EXPECT_EQ(clock, (nlohmann::json{{"file", (plugins / "Kesh Clock.so").string()},
                                     {"name", "Clock"},
                                     {"id", "Kesh Clock"},
                                     {"pins", 6}}))
        << run.out;
}

// A file path in place of a name loads that library; the clock's module name on the Name line
// shows which plug-in was read.
TEST(Info, PluginGivenByPath) {
    ScratchFolder folder;
    ToolRun run = runModuleHost({"info", KESH_CLOCK_PATH}, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("Name:    Clock\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace module_host_test
