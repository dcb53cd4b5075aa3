// What the patch builder is told about the Function texts of the expression module, which the
// module itself never reports: its evaluator's errors, text it does not read, and names that
// stand for nothing. The texts are evaluated by the module's own evaluator.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bound_patch.h"
#include "patch.h"

namespace patch {

struct TextProblem {
    size_t offset;  // byte offset in the text where the problem lies
    std::string message;
};

// Evaluates `text` as the expression module does, with a, b, c and d set to the square roots
// of 2, 3, 5 and 7 volts (no sum of whole multiples of them is 0, so a division by zero is
// reported only when its divisor is 0 whatever the inputs), and lists its problems in the order
// of the text.
std::vector<TextProblem> checkFunctionText(const std::string& text);

struct FunctionTextCheck {
    std::string where;  // "instances.q.pins.Function", "changes[2].value"
    std::string text;
    std::vector<TextProblem> problems;
};

// Every Function text the patch gives the expression module, in its pins and timed changes, in
// the order of the file.
std::vector<FunctionTextCheck> checkFunctionTexts(const Patch& patch, const BoundPatch& bound);

}  // namespace patch
