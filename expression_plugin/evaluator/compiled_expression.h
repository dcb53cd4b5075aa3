// The parse-once way of evaluating an expression text: the text is compiled when it differs from
// the text compiled last, and each evaluation step then runs the compiled program, alone or as
// one column of a batch of steps, with a to d as the module hands them over. A step gives the
// result bits of the evaluation rules, the running value after an error included. All storage is
// fixed and inside the object, so the first step after a new text, which compiles, can run on
// the audio thread.
#pragma once

#include <cstdint>

#include "expression_plugin/evaluator/batch_kernels.h"
#include "expression_plugin/evaluator/eval_error.h"
#include "expression_plugin/evaluator/expression_program.h"
#include "expression_plugin/evaluator/token_scanner.h"

namespace expression {

// The inputs of one evaluation step, in the order a, b, c, d.
using StepInputs = double[kProgramInputCount];

class CompiledExpression {
  public:
    // Steps that one batch holds at most, and the doubles the register file holds: a program
    // with many registers runs shorter batches in the same storage. Measured with the
    // benchmark texts (6 to 10 registers): batches of 128 beat 64 by 3 to 7 % and 32 by 10 to
    // 20 %; 256 gains nothing more. 8 KB of registers keeps an instance within 16 KB.
    static constexpr int32_t kMaximumBatch = 128;
    static constexpr int32_t kRegisterFileSize = 1024;

    // Runs its batches with the kernels of chosenInstructionSet().
    CompiledExpression();
    CompiledExpression(const CompiledExpression&) = delete;
    CompiledExpression& operator=(const CompiledExpression&) = delete;

    // Called before evaluating with `text` (zero-terminated, only read; null counts as the empty
    // text). Compiles it when its first 299 characters differ from those of the text compiled
    // last; the contents are compared, since a host may reuse its buffer. Every such text
    // compiles; false would mean a program did not fit, and no step may then be made.
    bool prepare(const char* text);
    // Whether the latest prepare replaced the text prepared before it by a different one (the
    // first text prepared replaces none).
    bool replacedText() const { return replaced_; }
    // Steps one batch of this text holds.
    int32_t batchSize() const { return columnCount_; }
    // The loops this instance runs its batches with, for callers that test a batch's samples
    // with the same instruction set.
    const BatchKernels& kernels() const { return *kernels_; }

    // One evaluation step. `result` receives the running value the step ends with; true when
    // the evaluation completed, false when it met an error (latestError() tells which).
    bool evaluate(const StepInputs& inputs, double& result);

    // A batch of evaluation steps on inputs of any double value: write the inputs of step k at
    // index k of the four input columns (a, b, c, d: each batchSize() doubles), then evaluate
    // steps 0 to count - 1. The module's batches come from samples (evaluateSamples); these two
    // stay for the differential check that the tests and the fuzzers share, which holds the
    // batch loops against the literal evaluator on doubles no sample gives, in the instance's
    // own storage (so they cannot live on the test side).
    double* inputColumn(int32_t input) { return column(input); }
    // Answers the column of results, valid until the next evaluation. Answers null when a step
    // of the batch would end in a division by zero: the caller then evaluates the steps one at
    // a time with evaluateColumn, in order.
    const double* evaluateColumns(int32_t count);
    // The same for a batch whose inputs are single-precision samples: the input of step k is
    // samples[input][k] × scale in single precision, widened. Null as above, and the input
    // columns then hold the steps' inputs for evaluateColumn. Otherwise `output[k]` (count
    // floats) also gets result k × outputFactor in double precision, narrowed, in the same run.
    const double* evaluateSamples(const float* const (&samples)[kProgramInputCount], float scale,
                                  int32_t count, float* output, double outputFactor);
    // Evaluation step `column` of the batch, as evaluate does it.
    bool evaluateColumn(int32_t column, double& result);

    // For tools that show a text's faults, after a step: the error it ended with (code None
    // when it completed; zeroed before any step), the offset of the token at which it stopped
    // (the length of the text when it was read to its end), and the offset of the first token
    // taken as the ")" closing a call although it was something else (-1: none).
    ErrorRecord latestError() const;
    int32_t stopPosition() const;
    int32_t unclosedCallPosition() const { return program_.unclosedCall; }

  private:
    static constexpr int32_t kNoStep = -1;

    double* column(int32_t reg) { return registers_ + reg * columnCount_; }
    const double* column(int32_t reg) const { return registers_ + reg * columnCount_; }
    // What BatchKernels::run needs to run the program over the register file.
    BatchFrame registerFrame();

    const BatchKernels* kernels_;
    ExpressionProgram program_;
    char compiledText_[kWorkingTextSize] = {};
    bool compiled_ = false;
    bool fits_ = false;
    bool replaced_ = false;
    int32_t latestExit_ = kNoStep;
    int32_t columnCount_ = kMaximumBatch;

    alignas(64) double registers_[kRegisterFileSize] = {};
};

}  // namespace expression
