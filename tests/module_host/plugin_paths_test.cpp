// Loading a plug-in runs its code: a patch loads plug-in files only from its own folder and the
// --plugins folders, unless --allow-any-plugin is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tool_run.h"

namespace module_host_test {
namespace {

// The scratch folder holds lib/Clock.so and patches/, with patches/own/Clock.so and a link
// patches/link.so to lib/Clock.so; the patch is patches/patch.json. "ROOT" in a case stands for
// the scratch folder.
struct PathCase {
    const char* name;
    const char* plugin;
    std::vector<std::string> options;
    const char* err;  // the whole of stderr: empty when the plug-in is loaded
};

const PathCase kPathCases[] = {
    {"InsideThePatchFolder", "own/Clock.so", {}, ""},
    {"OutOfThePatchFolder",
     "../lib/Clock.so",
     {},
     "module-host: patch.json: instances.clk.plugin: the plug-in path \"../lib/Clock.so\" leads "
     "out of the patch's folder and the --plugins folders (to \"ROOT/lib/Clock.so\"); loading a "
     "plug-in runs its code, so that takes --allow-any-plugin\n"},
    {"LinkOutOfThePatchFolder",
     "link.so",
     {},
     "module-host: patch.json: instances.clk.plugin: the plug-in path \"link.so\" leads out of "
     "the patch's folder and the --plugins folders (to \"ROOT/lib/Clock.so\"); loading a "
     "plug-in runs its code, so that takes --allow-any-plugin\n"},
    {"AbsolutePath",
     "ROOT/patches/own/Clock.so",
     {},
     "module-host: patch.json: instances.clk.plugin: the plug-in path "
     "\"ROOT/patches/own/Clock.so\" is absolute; loading a plug-in runs its code, so a patch "
     "loads plug-ins only from its own folder and the --plugins folders, unless "
     "--allow-any-plugin is given\n"},
    {"InsideAPluginsFolder", "../lib/Clock.so", {"--plugins", "lib"}, ""},
    {"AnyPathAllowed", "ROOT/lib/Clock.so", {"--allow-any-plugin"}, ""},
    {"AnyLinkAllowed", "link.so", {"--allow-any-plugin"}, ""},
};

std::string withRoot(std::string text, const std::string& root) {
    for (size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at))
        text.replace(at, 4, root);
    return text;
}

class PluginPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PluginPathTest, APatchLoadsPluginFilesOnlyWhereItMay) {
    const PathCase& c = GetParam();
    ScratchFolder folder;
    std::filesystem::path root = std::filesystem::canonical(folder.path());
    std::filesystem::create_directories(root / "lib");
    std::filesystem::create_directories(root / "patches" / "own");
    std::filesystem::copy_file(KESH_CLOCK_PATH, root / "lib" / "Clock.so");
    std::filesystem::copy_file(KESH_CLOCK_PATH, root / "patches" / "own" / "Clock.so");
    std::filesystem::create_symlink(root / "lib" / "Clock.so", root / "patches" / "link.so");
    folder.write("patches/patch.json",
                 R"({ "duration": 0.01, "instances": { "clk": { "plugin": ")" +
                     withRoot(c.plugin, root.string()) + R"(" } }, "record": ["clk.Clock"] })");
    std::vector<std::string> arguments = {"check", "patches/patch.json"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ToolRun run = runModuleHost(arguments, root);
    std::string err = withRoot(c.err, root.string());
    EXPECT_EQ(run.exitStatus, err.empty() ? 0 : 1);
    EXPECT_EQ(run.err, err);
}

INSTANTIATE_TEST_SUITE_P(Cases, PluginPathTest, ::testing::ValuesIn(kPathCases),
                         test_support::CaseName());

// A copy of module-host moved out of the build tree finds plug-ins only where it is told, or
// beside itself: never in the folder of the build that made it.
struct PlacementCase {
    const char* name;
    const char* clockFolder;  // where Kesh Clock is put, in the copy's folder; null for nowhere
    std::vector<std::string> options;
    std::vector<std::string> environment;  // "PLUGINS" stands for the folder "elsewhere"
    bool found;
};

const PlacementCase kPlacementCases[] = {
    {"NothingBesideTheCopy", nullptr, {}, {}, false},
    {"BesideTheCopy", "", {}, {}, true},
    {"InPluginsBesideTheCopy", "plugins", {}, {}, true},
    {"InAPluginsOption", "elsewhere", {"--plugins", "elsewhere"}, {}, true},
    {"InTheEnvironment", "elsewhere", {}, {"MODULE_HOST_PLUGIN_PATH=/none:PLUGINS"}, true},
    {"OnlyWhereTheEnvironmentSays", "elsewhere", {}, {"MODULE_HOST_PLUGIN_PATH=/none"}, false},
};

class PluginPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PluginPlacementTest, ACopyOfTheProgramLooksBesideItselfAndWhereItIsTold) {
    const PlacementCase& c = GetParam();
    ScratchFolder folder;
    std::filesystem::path root = std::filesystem::canonical(folder.path());
    std::filesystem::path program = root / "module-host";
    std::filesystem::copy_file(MODULE_HOST_CLI_PATH, program);
    if (c.clockFolder != nullptr) {
        std::filesystem::create_directories(root / c.clockFolder);
        std::filesystem::copy_file(KESH_CLOCK_PATH, root / c.clockFolder / "Kesh Clock.so");
    }
    std::vector<std::string> arguments = {"info", "Kesh Clock"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    std::vector<std::string> environment;
    for (const std::string& variable : c.environment) {
        std::string value = variable;
        if (size_t at = value.find("PLUGINS"); at != std::string::npos)
            value.replace(at, 7, (root / "elsewhere").string());
        environment.push_back(value);
    }
    ToolRun run = runProgram(program, arguments, root, environment);
    EXPECT_EQ(run.exitStatus, c.found ? 0 : 1) << run.err;
    if (c.found) {
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(run.err.find("build"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, PluginPlacementTest, ::testing::ValuesIn(kPlacementCases),
                         test_support::CaseName());

}  // namespace
}  // namespace module_host_test
