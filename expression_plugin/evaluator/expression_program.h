// An expression text compiled once into straight-line code over a small register file, so that
// each evaluation step runs the arithmetic without scanning or parsing: the operations of the
// evaluation rules in their order, a divisor check at every point where the text can fail at run
// time, and for every way the evaluation can end the register that holds its running value
// there. Fixed storage only: a program is compiled on the audio thread.
#pragma once

#include <cstdint>

#include "expression_plugin/evaluator/eval_error.h"

namespace expression {

// Registers 0 to 3 hold the inputs a to d; constants and computed values take the others. A
// text of 299 characters holds fewer than 150 distinct constants and live values together.
inline constexpr int32_t kProgramRegisterCapacity = 256;
inline constexpr int32_t kProgramInputCount = 4;
inline constexpr const char* kProgramInputNames[kProgramInputCount] = {"a", "b", "c", "d"};
// At most one instruction per character of the text and the final Finish.
inline constexpr int32_t kProgramInstructionCapacity = 304;
inline constexpr int32_t kProgramConstantCapacity = 160;

enum class ProgramOpcode : uint8_t {
    Add = 0,
    Subtract = 1,
    Multiply = 2,
    Divide = 3,
    Modulo = 4,
    Power = 5,
    Negate = 6,        // target = -left
    Call = 7,          // target = function(left[, right])
    CheckDivisor = 8,  // ends with the running value in `target` when left is a zero divisor
    Finish = 9,        // ends with the running value in `target`
};

struct ProgramInstruction {
    ProgramOpcode opcode;
    uint8_t target;
    uint8_t left;
    uint8_t right;
    uint8_t function;  // Call: index into the function table
    // CheckDivisor: offset of the token current when the divisor is tested, from which the
    // error record is rebuilt on request.
    int16_t stop;
};
static_assert(sizeof(ProgramInstruction) == 8);

struct ExpressionProgram {
    int32_t instructionCount = 0;
    int32_t constantCount = 0;
    int32_t registerCount = 0;
    // What the parse ended with: completion (code None) or the error it met, where the scanner
    // stood then, and the first token taken as a call's ")" although it was not one (-1: none).
    ErrorRecord finalRecord{};
    int16_t finalStop = 0;
    int16_t unclosedCall = -1;
    ProgramInstruction instructions[kProgramInstructionCapacity];
    uint8_t constantRegisters[kProgramConstantCapacity];
    double constants[kProgramConstantCapacity];
};

}  // namespace expression
