// How check, render and play find the Function texts of a patch and show their problems: a line
// naming the place and the column, then the text with a caret under that column.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "expression_plugin/diagnostics/function_text_check.h"
#include "host/patch/bound_patch.h"
#include "host/patch/patch.h"
#include "patch_loading.h"

namespace cli {

struct FunctionTextCheck {
    std::string where;  // "instances.q.pins.Function", "changes[2].value"
    std::string text;
    std::vector<expression_diagnostics::TextProblem> problems;
    std::vector<expression_diagnostics::TextProblem> notes;  // how the module reads its quirks
};

// Every Function text the patch gives the expression module, in its pins and timed changes, in
// the order of the file.
std::vector<FunctionTextCheck> checkFunctionTexts(const patch::Patch& patch,
                                                  const patch::BoundPatch& bound);

// Prints every problem of `checks` as "<heading><place>: column N: message" and the excerpt;
// `heading` goes first ("module-host: warning: demo.json: "). Returns the number of problems.
size_t printFunctionTextProblems(FILE* out, const std::string& heading,
                                 const std::vector<FunctionTextCheck>& checks);

// Prints every note of `checks` as the problems are printed, the message after "note: ".
void printFunctionTextNotes(FILE* out, const std::string& heading,
                            const std::vector<FunctionTextCheck>& checks);

// Checks a loaded patch's Function texts and, unless `quiet`, prints their problems as warnings:
// a faulty text may be meant (a patch that shows what the module does with it), so the patch
// runs all the same.
std::vector<FunctionTextCheck> warnAboutFunctionTexts(const LoadedPatch& loaded, bool quiet);

}  // namespace cli
