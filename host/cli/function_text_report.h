// How check and render show the problems of Function texts: a line naming the place and the
// column, then the text with a caret under that column.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/patch/function_text_check.h"

namespace cli {

// Prints every problem of `checks` as "<heading><place>: column N: message" and the excerpt;
// `heading` goes first ("module-host: warning: demo.json: "). Returns the number of problems.
size_t printFunctionTextProblems(FILE* out, const std::string& heading,
                                 const std::vector<patch::FunctionTextCheck>& checks);

}  // namespace cli
