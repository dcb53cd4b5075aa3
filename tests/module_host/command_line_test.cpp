// The command line as a user meets it: each mistake gets one line per fault and exit status 2
// (a fault of what the command names, such as a folder given as the patch, exit status 1);
// every command has its help; options take their value either way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tool_run.h"

namespace module_host_test {
namespace {

// One wrong invocation: its arguments, the expected exit status and the exact text of stderr.
struct BadCommandLine {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    const char* err;  // the whole of stderr
};

// Status 2 marks a fault in the command line itself. Status 1 marks a well-formed command line
// whose named file fails: a folder given as the patch, or a missing file. EveryUnknownOption shows
// that each unknown option gets its own line and that "--speed=2" is named without its value.
// OutIsAFile depends on the patch.json that the test writes into the scratch folder.
const BadCommandLine kBadCommandLines[] = {
    {"NoCommand", {}, 2, "module-host: no command given; module-host --help lists them\n"},
    {"UnknownCommand",
     {"stream", "patch.json"},
     2,
     "module-host: unknown command \"stream\"; the commands are list, info, check, render and "
     "play\n"},
    {"MisspeltCommand",
     {"rendr", "patch.json"},
     2,
     "module-host: unknown command \"rendr\" (did you mean \"render\"?); the commands are list, "
     "info, check, render and play\n"},
    {"EveryUnknownOption",
     {"render", "patch.json", "--frobnicate", "--speed=2"},
     2,
     "module-host: render: unknown option --frobnicate\n"
     "module-host: render: unknown option --speed\n"},
    {"PlayDurationNotAboveZero",
     {"play", "patch.json", "--duration", "0"},
     2,
     "module-host: play: --duration: needs a number of seconds above 0, not \"0\"\n"},
    {"UnexpectedArgument",
     {"render", "patch.json", "second.json"},
     2,
     "module-host: render: unexpected argument \"second.json\"\n"},
    {"MissingPlugin", {"info"}, 2, "module-host: info: PLUGIN is required\n"},
    {"CheckOfNothing", {"check"}, 2, "module-host: check: give a PATCH or --text TEXT\n"},
    {"OutWithoutFolder",
     {"render", "patch.json", "--out"},
     2,
     "module-host: render: --out needs a value (DIR)\n"},
    {"TextTwice",
     {"check", "--text", "y = a", "--text", "y = b"},
     2,
     "module-host: check: --text is given more than once; give it once\n"},
    {"ScopeFormatNotAChoice",
     {"render", "patch.json", "--scope", "gif"},
     2,
     "module-host: render: --scope takes svg, png or pdf, not \"gif\"\n"},
    {"EmptyOut",
     {"render", "patch.json", "--out", ""},
     2,
     "module-host: render: --out: needs a folder\n"},
    {"OutIsAFile",
     {"render", "patch.json", "--out", "patch.json"},
     2,
     "module-host: render: --out: \"patch.json\" is a file, not a folder\n"},
    {"MissingPluginsFolder",
     {"info", "Kesh Clock", "--plugins", "nowhere"},
     2,
     "module-host: info: --plugins: no folder \"nowhere\"\n"},
    {"FolderAsThePatch", {"render", "."}, 1, "module-host: .: a folder, not a patch file\n"},
    {"MissingPatchFile",
     {"check", "absent.json"},
     1,
     "module-host: absent.json: cannot open the patch file\n"},
};

class BadCommandLineTest : public ::testing::TestWithParam<BadCommandLine> {};

// A valid patch.json is written first, so each case fails only because of its arguments.
TEST_P(BadCommandLineTest, SaysWhatIsWrongOneLineEach) {
    ScratchFolder folder;
    folder.write("patch.json", R"({ "duration": 1,
        "instances": { "clk": { "plugin": "Kesh Clock" } }, "record": ["clk.Clock"] })");
    ToolRun run = runModuleHost(GetParam().arguments, folder.path());
    EXPECT_EQ(run.exitStatus, GetParam().exitStatus);
    // Unlike bad_patch_test.cpp, stderr is compared whole, so no extra line may follow.
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(run.out, "");
    // filesIn("") lists the scratch folder itself. Only patch.json may be there, so no out folder
    // or output file was created.
    EXPECT_EQ(folder.filesIn(""), std::vector<std::string>{"patch.json"}) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadCommandLineTest, ::testing::ValuesIn(kBadCommandLines),
                         test_support::CaseName());

// The overall help must list each command on its own line, indented by two spaces and followed by
// a space. A command named only inside another's description does not count.
TEST(CommandLine, EveryCommandHasItsHelp) {
    ScratchFolder folder;
    ToolRun overall = runModuleHost({"--help"}, folder.path());
    EXPECT_EQ(overall.exitStatus, 0);
    for (const char* command : {"list", "info", "check", "render", "play"})
        EXPECT_NE(overall.out.find(std::string("\n  ") + command + " "), std::string::npos)
            << overall.out;
    // Every command's own help must show its usage line and mention --plugins.
    for (const char* command : {"list", "info", "check", "render", "play"}) {
        ToolRun run = runModuleHost({command, "--help"}, folder.path());
        EXPECT_EQ(run.exitStatus, 0) << command;
        EXPECT_NE(run.out.find(std::string("Usage: module-host ") + command), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("--plugins"), std::string::npos) << run.out;
    }
}

TEST(CommandLine, VersionInOneLineEitherWay) {
    ScratchFolder folder;
    // out and err are joined, so the version line may come on either stream.
    for (const char* option : {"--version", "-V"}) {
        ToolRun run = runModuleHost({option}, folder.path());
        EXPECT_EQ(run.exitStatus, 0) << option;
        EXPECT_EQ(run.out + run.err, "module-host 1.0.0\n") << option;
    }
}

// The help names each choice once: in the value's type, not again after it.
TEST(CommandLine, RenderHelpShowsTheScopeFormatsOnce) {
    ScratchFolder folder;
    ToolRun run = runModuleHost({"render", "--help"}, folder.path());
    // The choices appear once, inside the option's value type, and not again as a braced list.
    EXPECT_NE(run.out.find("--scope svg|png|pdf "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("{svg,png,pdf}"), std::string::npos) << run.out;
}

// "--" ends the options: what follows is the patch, even when it begins with "-".
TEST(CommandLine, DoubleDashEndsTheOptions) {
    ScratchFolder folder;
    folder.write("-odd.json", R"({ "sampleRate": 1000, "duration": 0.1,
        "instances": { "clk": { "plugin": "Kesh Clock" } }, "record": ["clk.Clock"] })");
    // Options may come before the patch. After "--", "-odd.json" is read as the patch, and the
    // outputs take its stem, "-odd".
    ToolRun run = runModuleHost({"render", "--out", "out", "-q", "--", "-odd.json"}, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> files = folder.filesIn("out");
    // Sorted, so the check does not depend on the order filesIn returns.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"-odd.svg", "-odd.wav"}));
}

// Choice names are one rule everywhere: any case, as plug-in names are.
TEST(CommandLine, ChoiceNamesInAnyCase) {
    ScratchFolder folder;
    // The plug-in name and the Mode choice are written in lower case; --scope is given as "PNG"
    // and still produces patch.png.
    folder.write("patch.json", R"({ "sampleRate": 1000, "duration": 0.1,
        "instances": { "clk": { "plugin": "kesh clock", "pins": { "Mode": "bpm" } } },
        "record": ["clk.Clock"] })");
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out", "--scope", "PNG", "-q"},
                                folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> files = folder.filesIn("out");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"patch.png", "patch.wav"}));
}

// A folder that may not be written to is named by the file the user asked for, not by the
// hidden temporary one.
TEST(CommandLine, AnUnwritableFolderIsNamedByTheOutputFile) {
    // File permissions do not stop the superuser, so the error could not occur and the test is
    // skipped.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
    ScratchFolder folder;
    folder.write("patch.json", R"({ "sampleRate": 1000, "duration": 0.1,
        "instances": { "clk": { "plugin": "Kesh Clock" } }, "record": ["clk.Clock"] })");
    std::filesystem::create_directories(folder.path() / "out");
    // The owner can list and enter out but cannot create files in it.
    std::filesystem::permissions(folder.path() / "out", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out"}, folder.path());
    // Write permission is restored straight after the run, before any check, so the folder is
    // writable again whatever the checks find.
    std::filesystem::permissions(folder.path() / "out", std::filesystem::perms::owner_all);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "module-host: cannot write \"out/patch.wav\": Permission denied\n");
}

TEST(CommandLine, OutTakesItsFolderWithOrWithoutAnEqualsSign) {
    ScratchFolder folder;
    folder.write("patch.json", R"({ "sampleRate": 1000, "duration": 0.1,
        "instances": { "clk": { "plugin": "Kesh Clock" } }, "record": ["clk.Clock"] })");
    // The first form joins the option and its folder with "="; the second gives the folder as the
    // next argument and puts the patch after the options.
    ASSERT_EQ(runModuleHost({"render", "patch.json", "--out=first"}, folder.path()).exitStatus, 0);
    ASSERT_EQ(runModuleHost({"render", "--out", "second", "patch.json"}, folder.path()).exitStatus,
              0);
    // Without --scope, render still writes an .svg beside the .wav.
    for (const char* out : {"first", "second"}) {
        std::vector<std::string> files = folder.filesIn(out);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"patch.svg", "patch.wav"})) << out;
    }
}

TEST(CommandLine, RendersAPatchFromStandardInput) {
    ScratchFolder folder;
    // "-" makes render read the patch from standard input, and the outputs are then named
    // stdin.wav and stdin.svg.
    ToolRun run = runModuleHost({"render", "-", "--out", "out"}, folder.path(),
                                R"({ "sampleRate": 1000, "duration": 0.1,
        "instances": { "clk": { "plugin": "Kesh Clock" } }, "record": ["clk.Clock"] })");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> files = folder.filesIn("out");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"stdin.svg", "stdin.wav"}));
}

}  // namespace
}  // namespace module_host_test
