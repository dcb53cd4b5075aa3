/*
 * Checks Function texts, the one given with --text and then those of each patch in turn, and
 * prints their problems and notes on stdout under a heading naming the patch. A patch that fails
 * to load is reported on stderr and does not stop the others. The exit status is 1 when any text
 * had a problem or any patch failed, else 0.
 */
#include <cstdio>
#include <exception>

#include "commands.h"
#include "function_text_report.h"
#include "patch_loading.h"

namespace cli {
namespace {

std::string plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Reports the checks of one patch (or of the --text); true when they found a problem. Quiet,
// only the problems are printed.
bool report(const std::string& name, const std::vector<FunctionTextCheck>& checks, bool quiet) {
    // The --text check passes an empty name, so its lines carry no heading.
    std::string heading = name.empty() ? "" : name + ": ";
    size_t problems = printFunctionTextProblems(stdout, heading, checks);
    // Quiet returns before the notes and the summary line, leaving only the problems printed.
    if (quiet) return problems != 0;
    printFunctionTextNotes(stdout, heading, checks);
    std::string texts = plural(checks.size(), "Function text", "Function texts");
    if (checks.empty())
        std::printf("%sno problems (no Function text)\n", heading.c_str());
    else if (problems == 0)
        std::printf("%sno problems (%s checked)\n", heading.c_str(), texts.c_str());
    else
        std::printf("%s%s in %s\n", heading.c_str(),
                    plural(problems, "problem", "problems").c_str(), texts.c_str());
    return problems != 0;
}

}  // namespace

int runCheck(const CheckOptions& options, const PluginSearch& search) {
    bool found = false;
    if (options.text) {
        std::vector<FunctionTextCheck> checks = {
            {"text", *options.text, expression_diagnostics::checkFunctionText(*options.text),
             expression_diagnostics::notesOnFunctionText(*options.text)}};
        // The report is called before `|| found`, so it runs even when an earlier check already
        // found something; written the other way round it would be skipped.
        found = report("", checks, options.quiet) || found;
    }
    for (const std::string& argument : options.patches) {
        // A faulty patch is reported as render would, and the next one is checked.
        try {
            LoadedPatch loaded = loadPatch(argument, search);
            found = report(patchName(loaded.patch), checkFunctionTexts(loaded.patch, loaded.bound),
                           options.quiet) ||
                    found;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "module-host: %s\n", error.what());
            // A load failure counts as a problem for the exit status.
            found = true;
        }
    }
    return found ? 1 : 0;
}

}  // namespace cli
