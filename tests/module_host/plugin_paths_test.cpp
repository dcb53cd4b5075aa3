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

}  // namespace
}  // namespace module_host_test
