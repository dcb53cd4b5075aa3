// What a person is told about a Function text of Dalt-F Quorval, which the module itself never
// reports: its evaluator's errors, text it does not read, and names that stand for nothing. The
// texts are evaluated by the module's own evaluator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace expression_diagnostics {

struct TextProblem {
    size_t offset;  // byte offset in the text where the problem lies
    std::string message;
};

// Whether pin `pinIndex` of the module whose properties give the id `moduleId` is the Function
// text that checkFunctionText reads: the one text pin whose language is known here.
bool isFunctionText(const std::string& moduleId, int32_t pinIndex);

// Evaluates `text` as the expression module does, with a, b, c and d set to the square roots
// of 2, 3, 5 and 7 volts (no sum of whole multiples of them is 0, so a division by zero is
// reported only when its divisor is 0 whatever the inputs), and lists its problems in the order
// of the text, one per place.
std::vector<TextProblem> checkFunctionText(const std::string& text);

// What the module does with `text` that a person might not expect although it is no fault: a
// number with a second point, an assignment with nothing after it, a sign taken before a power,
// sgn at zero. Each note says how the module reads that place, in the order of the text.
std::vector<TextProblem> notesOnFunctionText(const std::string& text);

}  // namespace expression_diagnostics
