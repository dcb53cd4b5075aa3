// The loops that run a compiled program over a batch of evaluation steps, built once for each
// instruction set the plug-in can use and chosen when an instance is made: SSE2 on every target
// (the only set of the 32-bit builds), and on x86-64 also AVX2 (four steps per operation, floor
// and ceil as one rounding instruction). Every set gives the same bits: the operations are the
// evaluation rules' own, no set contracts a product and a sum, and the differential tests run on
// each in turn.
#pragma once

#include <cstdint>

#include "expression_plugin/evaluator/expression_program.h"

namespace expression {

enum class InstructionSet : int32_t { Sse2 = 0, Avx2 = 1 };

// What one run of a program reads and writes. The inputs come from registers 0 to 3, or, when
// `samples[0]` is not null, from the samples scaled in single precision and widened.
struct BatchFrame {
    const ExpressionProgram* program;
    double* registers;  // the register file: register r's column starts at r × columnCount
    int32_t columnCount;
    const float* samples[kProgramInputCount];
    float scale;
    // When not null, a batch that reaches the Finish also writes its results here, each times
    // `outputFactor` in double precision and narrowed to single.
    float* output;
    double outputFactor;
};

// Answered by `run` when a divisor check fails in any step of a batch of more than one.
inline constexpr int32_t kBatchAbandoned = -1;

struct BatchKernels {
    // Runs the program over steps [first, last) and answers the index of the instruction they
    // end at; with more than one step, kBatchAbandoned when a divisor check fails in any.
    int32_t (*run)(const BatchFrame& frame, int32_t first, int32_t last);
    // Whether `samples[k] × scale` (single precision) is a number that differs from the previous
    // one at each of `count` > 0 positions, the first against `kept`.
    bool (*changesAtEveryStep)(const float* samples, int32_t count, float kept, float scale);
};

// The kernels of one set; only those of a set that supportedInstructionSet() allows may run.
const BatchKernels& batchKernels(InstructionSet set);
// The widest set this processor runs (always Sse2 on 32-bit targets).
InstructionSet supportedInstructionSet();
// The set new instances use: the supported one, or SSE2 when the environment variable
// EXPRESSION_INSTRUCTION_SET is "sse2", so that the tests can run each path in turn. Read when an
// instance is made, never on the audio thread.
InstructionSet chosenInstructionSet();

}  // namespace expression
