#include "function_text_report.h"

#include "host/patch/text_excerpt.h"

namespace cli {

size_t printFunctionTextProblems(FILE* out, const std::string& heading,
                                 const std::vector<patch::FunctionTextCheck>& checks) {
    size_t count = 0;
    for (const patch::FunctionTextCheck& check : checks) {
        for (const patch::TextProblem& problem : check.problems) {
            std::fprintf(out, "%s%s: column %zu: %s\n%s", heading.c_str(), check.where.c_str(),
                         patch::columnOf(check.text, problem.offset), problem.message.c_str(),
                         patch::excerptWithCaret(check.text, problem.offset, "    ").c_str());
            ++count;
        }
    }
    return count;
}

std::vector<patch::FunctionTextCheck> warnAboutFunctionTexts(const LoadedPatch& loaded,
                                                             bool quiet) {
    std::vector<patch::FunctionTextCheck> checks =
        patch::checkFunctionTexts(loaded.patch, loaded.bound);
    if (!quiet)
        printFunctionTextProblems(stderr, "module-host: warning: " + patchName(loaded.patch) + ": ",
                                  checks);
    return checks;
}

}  // namespace cli
