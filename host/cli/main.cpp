// module-host: loads the plug-ins through their real exports, patches them together and renders
// them, so that a patch can be tried and checked without the host application.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "command_line_messages.h"
#include "commands.h"
#include "expression_plugin/diagnostics/closest_names.h"
#include "expression_plugin/diagnostics/shown_text.h"
#include "plugin_search.h"

namespace {

using expression_diagnostics::inQuotes;

// Status 2 is for faults of the command line itself and 1 for faults raised while a command runs.
constexpr int kCommandLineFault = 2;
constexpr int kFault = 1;

// Every option writes into this one struct. pluginFolders and json are bound by several commands,
// and only the chosen command's options are filled.
struct Settings {
    std::vector<std::filesystem::path> pluginFolders;
    bool allowAnyPlugin = false;
    std::string plugin;
    bool json = false;
    cli::CheckOptions check;
    cli::RenderOptions render;
    cli::PlayOptions play;
};

// A validator returns an empty string to accept. Any other text becomes the detail of a
// ValidationError, which plainMessage shows as "OPTION: detail". The error_code overload keeps
// is_directory from throwing.
const CLI::Validator kExistingFolder(
    [](std::string& folder) -> std::string {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) return "no folder " + inQuotes(folder);
        return "";
    },
    "");

const CLI::Validator kOutFolder(
    [](std::string& folder) -> std::string {
        std::error_code error;
        // An out folder that does not exist yet passes; only an existing path that is not a folder
        // is refused.
        if (folder.empty()) return "needs a folder";
        if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error))
            return inQuotes(folder) + " is a file, not a folder";
        return "";
    },
    "");

const CLI::Validator kSeconds(
    [](std::string& seconds) -> std::string {
        char* end = nullptr;
        double value = std::strtod(seconds.c_str(), &end);
        // The value is refused when nothing was read, when text is left after the number (so
        // "2.5s" fails), or when it is not finite. !(value > 0.0) refuses zero, negatives and NaN
        // alike.
        if (end == seconds.c_str() || *end != '\0' || !(value > 0.0) || !std::isfinite(value))
            return "needs a number of seconds above 0, not " + inQuotes(seconds);
        return "";
    },
    "");

void addPluginFolders(CLI::App& command, Settings& settings) {
    // Each command that takes --plugins appends to the same settings vector.
    command
        .add_option("--plugins", settings.pluginFolders,
                    "Search DIR first for plug-ins named by deliverable name (repeatable); a "
                    "patch may also load plug-in files from DIR")
        ->type_name("DIR")
        ->check(kExistingFolder);
}

// `quiet` is the chosen command's own flag, so each run command keeps it in its own options.
void addPatchOptions(CLI::App& command, Settings& settings, bool& quiet) {
    addPluginFolders(command, settings);
    command.add_flag("--allow-any-plugin", settings.allowAnyPlugin,
                     "Let a patch load plug-in files from anywhere: loading a plug-in runs its "
                     "code, so by default a patch loads them only from its own folder and the "
                     "--plugins folders");
    command.add_flag("-q,--quiet", quiet, "Print nothing but failures");
}

// A command that runs one patch, named as its one positional argument.
CLI::App* addRunCommand(CLI::App& app, const std::string& name, const std::string& description,
                        std::string& patch) {
    CLI::App* command = app.add_subcommand(name, description);
    // An empty type name keeps the help from showing a type after PATCH.
    command->add_option("PATCH", patch, "The patch file; - reads it from stdin")
        ->type_name("")
        ->required();
    return command;
}

// Every argument the command line could not place, one line each. False when there was any.
bool reportLeftovers(const CLI::App& app, const CLI::App* command) {
    // Extras are allowed, so unplaced arguments are collected here rather than raised as parse
    // errors. The command's own leftovers are listed first.
    std::vector<std::string> leftovers = app.remaining();
    if (command != nullptr) {
        std::vector<std::string> own = command->remaining();
        leftovers.insert(leftovers.begin(), own.begin(), own.end());
    }
    std::string where = command != nullptr ? command->get_name() + ": " : "";
    for (const std::string& argument : leftovers) {
        // "--" only ends the options, so that a patch may be called "-odd.json".
        if (argument == "--") continue;
        // A lone "-" is not an option here, so it is reported as an unexpected argument. For
        // "--colour=red", only "--colour" is named.
        if (argument.size() > 1 && argument[0] == '-')
            std::fprintf(stderr, "module-host: %sunknown option %s\n", where.c_str(),
                         argument.substr(0, argument.find('=')).c_str());
        else
            std::fprintf(stderr, "module-host: %sunexpected argument \"%s\"\n", where.c_str(),
                         argument.c_str());
    }
    // True only when every leftover is "--", which includes the case of no leftovers at all.
    return std::all_of(leftovers.begin(), leftovers.end(),
                       [](const std::string& argument) { return argument == "--"; });
}

// The commands, each with its options set to fill `settings`, in the order the help lists them.
struct Commands {
    CLI::App* list;
    CLI::App* info;
    CLI::App* check;
    CLI::App* render;
    CLI::App* play;

    // This order is the help's order and the order chosen() scans.
    std::array<CLI::App*, 5> all() const { return {list, info, check, render, play}; }

    // The command the command line named, or null.
    CLI::App* chosen() const {
        CLI::App* chosen = nullptr;
        // If more than one command reports parsed, the last one in all() wins.
        for (CLI::App* command : all())
            if (command->parsed()) chosen = command;
        return chosen;
    }
};

CLI::App* addInfoCommand(CLI::App& app, Settings& settings) {
    CLI::App* info = app.add_subcommand("info", "Show a plug-in's name, id, about text and pins");
    info->add_option("PLUGIN", settings.plugin,
                     "A path, a deliverable name (\"Kesh Clock\"), a module name or a module id; "
                     "names in any case")
        ->type_name("")
        ->required();
    info->add_flag("--json", settings.json, "Print the same as JSON");
    addPluginFolders(*info, settings);
    return info;
}

CLI::App* addCheckCommand(CLI::App& app, Settings& settings) {
    CLI::App* check = app.add_subcommand(
        "check",
        "Check a patch's Function texts as the expression module reads them (exit "
        "status 1 when a problem was found)");
    check->add_option("PATCH", settings.check.patches, "Patch files; - reads one from stdin")
        ->type_name("");
    check->add_option("--text", settings.check.text, "Check this one Function text");
    addPatchOptions(*check, settings, settings.check.quiet);
    return check;
}

CLI::App* addRenderCommand(CLI::App& app, Settings& settings) {
    cli::RenderOptions& options = settings.render;
    CLI::App* render = addRunCommand(
        app, "render",
        "Run a patch into its audio files (PATCH-NAME.wav by default), a scope picture "
        "PATCH-NAME.svg (and .csv) and print a summary",
        options.patch);
    render->add_option("--out", options.outFolder, "Write into DIR (default: here)")
        ->type_name("DIR")
        ->check(kOutFolder);
    render->add_flag("--csv", options.writeCsv, "Also write PATCH-NAME.csv (volts)");
    render
        ->add_option("--audio", options.audio,
                     "Write an audio file of these pins, in place of the patch's outputs "
                     "(repeatable); FORMAT float32, pcm16 or pcm24, GAIN decibels or normalize")
        ->type_name("FILE:PIN,PIN[:FORMAT[:GAIN]]");
    // A choice name in any case, as everywhere; the help shows the choices once, in the type.
    render->add_option("--scope", options.scopeFormat, "The scope picture's format")
        ->type_name("svg|png|pdf")
        ->transform(CLI::IsMember({"svg", "png", "pdf"}, CLI::ignore_case).description(""));
    render->add_option("--from", options.from, "The scope shows from this second on")
        ->type_name("SECONDS");
    render->add_option("--to", options.to, "The scope shows up to this second")
        ->type_name("SECONDS");
    render
        ->add_option("--scope-pin", options.scopePins,
                     "Show this recorded pin in the scope (repeatable; default: every one)")
        ->type_name("INST.PIN");
    render->add_flag("--json-summary", options.jsonSummary,
                     "Print the summary as JSON instead of tables");
    render->add_flag("--strict", options.strict,
                     "Fail, writing nothing, when a sample is not finite or clips");
    render->add_flag("--force", options.force, "Replace output files that are read-only");
    addPatchOptions(*render, settings, options.quiet);
    return render;
}

CLI::App* addPlayCommand(CLI::App& app, Settings& settings) {
    CLI::App* play = addRunCommand(app, "play",
                                   "Play a patch live through JACK (or PipeWire's JACK layer), one "
                                   "port per recorded pin",
                                   settings.play.patch);
    play->add_option("--connect", settings.play.connect,
                     "Connect the play ports, in turn, to PORT (repeatable), e.g. "
                     "system:playback_1")
        ->type_name("PORT");
    play->add_option("--duration", settings.play.duration,
                     "Stop after S seconds (default: the patch's duration)")
        ->type_name("S")
        ->check(kSeconds);
    addPatchOptions(*play, settings, settings.play.quiet);
    return play;
}

Commands addCommands(CLI::App& app, Settings& settings) {
    CLI::App* list = app.add_subcommand("list", "List the plug-ins found");
    list->add_flag("--json", settings.json, "Print the same as JSON");
    addPluginFolders(*list, settings);
    Commands commands{list, addInfoCommand(app, settings), addCheckCommand(app, settings),
                      addRenderCommand(app, settings), addPlayCommand(app, settings)};
    // Unknown arguments of a command go to remaining() for reportLeftovers, which names the
    // command in its message, instead of failing the parse.
    for (CLI::App* command : commands.all()) command->allow_extras();
    // Set last, so that the commands' own help does not repeat it.
    app.footer("Run module-host COMMAND --help for a command's options.");
    return commands;
}

// Parses the command line. The exit status when that ends the run: help or the version shown,
// or a fault of the command line.
std::optional<int> parse(CLI::App& app, const Commands& commands, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        // app.exit prints the help or version, or the error, and returns the exit status for it.
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        // The command found so far, if any, names the command in the message.
        CLI::App* command = commands.chosen();
        std::string where = command != nullptr ? command->get_name() + ": " : "";
        std::fprintf(stderr, "module-host: %s%s\n", where.c_str(),
                     cli::plainMessage(error).c_str());
        return kCommandLineFault;
    }
    // No value means the parse succeeded and the run goes on.
    return std::nullopt;
}

// A command line that names no command: a word that is none, or options alone.
void reportMissingCommand(const CLI::App& app) {
    std::vector<std::string> words = app.remaining();
    // A first word not starting with '-' is taken as a mistyped command, and didYouMean adds the
    // closest command name to the message.
    if (!words.empty() && words.front()[0] != '-') {
        std::string word = words.front();
        std::fprintf(
            stderr,
            "module-host: unknown command \"%s\"%s; the commands are list, info, "
            "check, render and play\n",
            word.c_str(),
            expression_diagnostics::didYouMean(word, {"list", "info", "check", "render", "play"})
                .c_str());
    } else {
        // With options alone, each is reported first, then the missing command.
        reportLeftovers(app, nullptr);
        std::fprintf(stderr, "module-host: no command given; module-host --help lists them\n");
    }
}

// Runs the command; a fault it throws is reported as one line.
int run(const CLI::App* chosen, const Commands& commands, const Settings& settings) {
    try {
        // The search is built inside the try, so a fault in the plug-in folders is reported the
        // same way as a command's fault.
        cli::PluginSearch search(settings.pluginFolders, settings.allowAnyPlugin);
        if (chosen == commands.list) return cli::runList(search, settings.json);
        if (chosen == commands.info) return cli::runInfo(settings.plugin, settings.json, search);
        if (chosen == commands.check) return cli::runCheck(settings.check, search);
        if (chosen == commands.render) return cli::runRender(settings.render, search);
        // Play is the fallback: main calls run only once chosen() has found one of the five
        // commands.
        return cli::runPlay(settings.play, search);
    } catch (const std::filesystem::filesystem_error& error) {
        // A filesystem fault is shown as its first path and the system's message rather than its
        // what().
        std::fprintf(stderr, "module-host: %s: %s\n", error.path1().string().c_str(),
                     error.code().message().c_str());
        return kFault;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "module-host: %s\n", error.what());
        return kFault;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    CLI::App app(
        "Loads the Dalt/Kesh plug-ins through their real exports, shows them, checks "
        "patches and renders them to audio files, scope pictures and CSV files or plays them "
        "live.",
        "module-host");
    app.set_version_flag("-V,--version", "module-host " MODULE_HOST_VERSION);
    // Extras are also allowed at the top level, so an unknown first word reaches
    // reportMissingCommand through app.remaining() instead of failing the parse.
    app.allow_extras();
    const Commands commands = addCommands(app, settings);
    if (std::optional<int> status = parse(app, commands, argc, argv)) return *status;

    CLI::App* chosen = commands.chosen();
    if (chosen == nullptr) {
        reportMissingCommand(app);
        return kCommandLineFault;
    }
    // Leftovers are checked before the command runs, so a mistyped option stops the run with
    // status 2.
    if (!reportLeftovers(app, chosen)) return kCommandLineFault;
    // Check's PATCH is optional, so the need for at least one patch or a --text is enforced here,
    // after parsing.
    if (chosen == commands.check && settings.check.patches.empty() && !settings.check.text) {
        std::fprintf(stderr, "module-host: check: give a PATCH or --text TEXT\n");
        return kCommandLineFault;
    }
    return run(chosen, commands, settings);
}
