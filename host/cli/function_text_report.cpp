/*
 * Finds the patch's Function texts and prints their problems and notes. A pin counts as a Function
 * text when the module bound to its instance says so for that pin's index. Pin settings are
 * gathered before timed changes, and only values that hold a string are checked. The checks are
 * first built with checkFunctionTexts, then printed by the two print functions, with stdout used
 * for check and stderr for the warnings.
 */
#include "function_text_report.h"

#include <variant>

#include "expression_plugin/diagnostics/shown_text.h"

namespace cli {
namespace {

// Whether the pin the patch names is a Function text, by the id of its instance's module.
bool isFunctionText(const patch::BoundPatch& bound, const std::string& instance,
                    const std::string& pin) {
    for (const patch::BoundInstance& candidate : bound.instances) {
        // Only the first bound instance with the name decides; a pin its module does not describe
        // is no Function text.
        if (candidate.name != instance) continue;
        const patch::ModuleDescription& module = candidate.plugin->description();
        const patch::PinDescription* described = module.findPin(pin);
        return described != nullptr &&
               expression_diagnostics::isFunctionText(module.id, described->index);
    }
    // An instance name with no bound instance gives false.
    return false;
}

void printPlace(FILE* out, const std::string& heading, const FunctionTextCheck& check,
                const expression_diagnostics::TextProblem& place, const char* kind) {
    // Prints one line, "<heading><where>: column N: <kind><message>", followed by the excerpt with
    // its caret, indented four spaces. The column is worked out from the problem's offset in the
    // text.
    std::fprintf(
        out, "%s%s: column %zu: %s%s\n%s", heading.c_str(), check.where.c_str(),
        expression_diagnostics::columnOf(check.text, place.offset), kind, place.message.c_str(),
        expression_diagnostics::excerptWithCaret(check.text, place.offset, "    ").c_str());
}

}  // namespace

std::vector<FunctionTextCheck> checkFunctionTexts(const patch::Patch& patch,
                                                  const patch::BoundPatch& bound) {
    std::vector<FunctionTextCheck> checks;
    // A value that holds no string, such as a number, is skipped without any check.
    auto check = [&](const std::string& where, const patch::PinValue& value) {
        if (const auto* text = std::get_if<std::string>(&value))
            checks.push_back({where, *text, expression_diagnostics::checkFunctionText(*text),
                              expression_diagnostics::notesOnFunctionText(*text)});
    };
    for (const patch::InstanceSpec& instance : patch.instances)
        for (const patch::PinSetting& setting : instance.settings)
            if (isFunctionText(bound, instance.name, setting.pin))
                check(setting.where, setting.value);
    for (const patch::ChangeSpec& change : patch.changes)
        if (isFunctionText(bound, change.pin.instance, change.pin.pin))
            check(change.where + ".value", change.value);
    return checks;
}

size_t printFunctionTextProblems(FILE* out, const std::string& heading,
                                 const std::vector<FunctionTextCheck>& checks) {
    size_t count = 0;
    for (const FunctionTextCheck& check : checks) {
        for (const expression_diagnostics::TextProblem& problem : check.problems) {
            printPlace(out, heading, check, problem, "");
            ++count;
        }
    }
    return count;
}

void printFunctionTextNotes(FILE* out, const std::string& heading,
                            const std::vector<FunctionTextCheck>& checks) {
    for (const FunctionTextCheck& check : checks)
        for (const expression_diagnostics::TextProblem& note : check.notes)
            printPlace(out, heading, check, note, "note: ");
}

std::vector<FunctionTextCheck> warnAboutFunctionTexts(const LoadedPatch& loaded, bool quiet) {
    std::vector<FunctionTextCheck> checks = checkFunctionTexts(loaded.patch, loaded.bound);
    // The count of problems is not used here; the checks are returned either way, so the caller
    // still gets them when quiet.
    if (!quiet)
        printFunctionTextProblems(stderr, "module-host: warning: " + patchName(loaded.patch) + ": ",
                                  checks);
    return checks;
}

}  // namespace cli
