// How check and render show the problems of Function texts: a line naming the place and the
// column, then the text with a caret under that column.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/patch/function_text_check.h"
#include "patch_loading.h"

namespace cli {

// Prints every problem of `checks` as "<heading><place>: column N: message" and the excerpt;
// `heading` goes first ("module-host: warning: demo.json: "). Returns the number of problems.
size_t printFunctionTextProblems(FILE* out, const std::string& heading,
                                 const std::vector<patch::FunctionTextCheck>& checks);

// Checks a loaded patch's Function texts and, unless `quiet`, prints their problems as warnings:
// a faulty text may be meant (a patch that shows what the module does with it), so the patch
// runs all the same.
std::vector<patch::FunctionTextCheck> warnAboutFunctionTexts(const LoadedPatch& loaded, bool quiet);

}  // namespace cli
