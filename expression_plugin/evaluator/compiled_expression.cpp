#include "expression_plugin/evaluator/compiled_expression.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "expression_plugin/evaluator/function_table.h"
#include "expression_plugin/evaluator/operations.h"
#include "expression_plugin/evaluator/program_compiler.h"

namespace expression {

namespace {

// Equal in the characters an evaluation reads: the first 299, up to the terminator.
bool sameWorkingText(const char* kept, const char* text) {
    for (int32_t i = 0; i < kWorkingTextSize - 1; ++i) {
        if (kept[i] != text[i]) {
            return false;
        }
        if (text[i] == '\0') {
            return true;
        }
    }
    return true;
}

}  // namespace

bool CompiledExpression::prepare(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    replaced_ = compiled_ && !sameWorkingText(compiledText_, text);
    if (compiled_ && !replaced_) {
        return fits_;
    }
    int32_t length = 0;
    for (; length < kWorkingTextSize - 1 && text[length] != '\0'; ++length) {
        compiledText_[length] = text[length];
    }
    compiledText_[length] = '\0';
    compiled_ = true;
    latestExit_ = kNoStep;
    fits_ = compileProgram(compiledText_, program_);
    if (!fits_) {
        return false;
    }
    columnCount_ = std::min(kMaximumBatch, kRegisterFileSize / program_.registerCount);
    // Constants stay in their registers for good, in every column.
    for (int32_t c = 0; c < program_.constantCount; ++c) {
        std::fill_n(column(program_.constantRegisters[c]), columnCount_, program_.constants[c]);
    }
    return true;
}

bool CompiledExpression::evaluate(const StepInputs& inputs, double& result) {
    for (int32_t i = 0; i < kProgramInputCount; ++i) {
        column(i)[0] = inputs[i];
    }
    return evaluateColumn(0, result);
}

bool CompiledExpression::evaluateColumn(int32_t step, double& result) {
    latestExit_ = run(step, step + 1);
    const ProgramInstruction& exit = program_.instructions[latestExit_];
    result = column(exit.target)[step];
    return exit.opcode == ProgramOpcode::Finish && program_.finalRecord.code == EvalErrorCode::None;
}

const double* CompiledExpression::evaluateSamples(const float* const (&samples)[kProgramInputCount],
                                                  float scale, int32_t count) {
    for (int32_t i = 0; i < kProgramInputCount; ++i) samples_[i] = samples[i];
    scale_ = scale;
    const int32_t exit = run(0, count);
    for (int32_t i = 0; i < kProgramInputCount; ++i) samples_[i] = nullptr;
    // The input columns are filled only now, and only where something reads them afterwards:
    // the steps one at a time, or a result that is an input.
    if (exit == kBatchAbandoned) {
        for (int32_t i = 0; i < kProgramInputCount; ++i) {
            for (int32_t k = 0; k < count; ++k) column(i)[k] = samples[i][k] * scale;
        }
        return nullptr;
    }
    latestExit_ = exit;
    const uint8_t resultRegister = program_.instructions[exit].target;
    if (resultRegister < kProgramInputCount) {
        for (int32_t k = 0; k < count; ++k) {
            column(resultRegister)[k] = samples[resultRegister][k] * scale;
        }
    }
    return column(resultRegister);
}

const double* CompiledExpression::evaluateColumns(int32_t count) {
    const int32_t exit = run(0, count);
    if (exit == kBatchAbandoned) {
        return nullptr;
    }
    // Without a divisor check failing, every step of the batch ends at the Finish.
    latestExit_ = exit;
    return column(program_.instructions[exit].target);
}

// A step that ended at a divisor check: the scanner is taken again through the text to the
// token that was current there, which restores the record the text met at that point.
ErrorRecord CompiledExpression::latestError() const {
    ErrorRecord record{};
    if (latestExit_ == kNoStep) return record;
    const ProgramInstruction& exit = program_.instructions[latestExit_];
    if (exit.opcode == ProgramOpcode::Finish) return program_.finalRecord;
    TokenScanner scanner;
    scanner.start(compiledText_);
    while (scanner.next() && scanner.tokenStart() != exit.stop) {
    }
    record.code = EvalErrorCode::DivisionByZero;
    record.position = scanner.lastConsumed();
    std::memcpy(record.tokenText, scanner.tokenText(), sizeof record.tokenText);
    return record;
}

int32_t CompiledExpression::stopPosition() const {
    if (latestExit_ == kNoStep) return 0;
    const ProgramInstruction& exit = program_.instructions[latestExit_];
    return exit.opcode == ProgramOpcode::Finish ? program_.finalStop : exit.stop;
}

namespace {

// Where an instruction reads its operands from: a register's column, or, while a batch runs
// on scaled samples, an input's samples scaled in single precision and widened. `pair` reads
// steps k and k + 1 at once (all three targets have SSE2).
struct RegisterColumn {
    const double* values;
    double operator()(int32_t k) const { return values[k]; }
    __m128d pair(int32_t k) const { return _mm_loadu_pd(values + k); }
};
struct ScaledSamples {
    const float* samples;
    float scale;
    double operator()(int32_t k) const { return samples[k] * scale; }
    __m128d pair(int32_t k) const {
        const __m128 two =
            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + k)));
        return _mm_cvtps_pd(_mm_mul_ps(two, _mm_set1_ps(scale)));
    }
};

}  // namespace

// Calls `loop` with the two operand readers of `instruction`.
template <class Loop>
void CompiledExpression::withOperands(const ProgramInstruction& instruction, Loop loop) const {
    const auto registerColumn = [this](uint8_t reg) { return RegisterColumn{column(reg)}; };
    const auto scaled = [this](uint8_t reg) { return ScaledSamples{samples_[reg], scale_}; };
    const bool leftScaled = samples_[0] != nullptr && instruction.left < kProgramInputCount;
    const bool rightScaled = samples_[0] != nullptr && instruction.right < kProgramInputCount;
    if (leftScaled && rightScaled) {
        loop(scaled(instruction.left), scaled(instruction.right));
    } else if (leftScaled) {
        loop(scaled(instruction.left), registerColumn(instruction.right));
    } else if (rightScaled) {
        loop(registerColumn(instruction.left), scaled(instruction.right));
    } else {
        loop(registerColumn(instruction.left), registerColumn(instruction.right));
    }
}

// Each instruction runs over the whole batch before the next one starts, so the dispatch is paid
// once per batch and the loops are plain array arithmetic. Every operation is the evaluator's own.
int32_t CompiledExpression::run(int32_t first, int32_t last) {
    for (const ProgramInstruction* instruction = program_.instructions;; ++instruction) {
        double* const target = column(instruction->target);
        const auto apply = [&](auto operation) {
            withOperands(*instruction, [&](auto left, auto right) {
                for (int32_t k = first; k < last; ++k) target[k] = operation(left(k), right(k));
            });
        };
        // Sums and products take the left of two not-a-numbers, which costs a compare and a
        // blend per step. The plain operation, which a compiler may commute, gives the same bits
        // wherever the left operand is a number, so it runs two steps at a time, and a batch
        // with a left not-a-number is done again by the rule.
        const auto applyLeftWins = [&](auto operation, auto pairOperation) {
            withOperands(*instruction, [&](auto left, auto right) {
                int32_t k = first;
                __m128d leftNotANumber = _mm_setzero_pd();
                for (; k + 2 <= last; k += 2) {
                    const __m128d leftPair = left.pair(k);
                    leftNotANumber = _mm_or_pd(leftNotANumber, _mm_cmpunord_pd(leftPair, leftPair));
                    _mm_storeu_pd(target + k, pairOperation(leftPair, right.pair(k)));
                }
                if (_mm_movemask_pd(leftNotANumber) != 0) k = first;
                for (; k < last; ++k) target[k] = operation(left(k), right(k));
            });
        };
        switch (instruction->opcode) {
            case ProgramOpcode::Add:
                applyLeftWins([](double left, double right) { return add(left, right); },
                              [](auto left, auto right) { return _mm_add_pd(left, right); });
                break;
            case ProgramOpcode::Subtract:
                apply([](double left, double right) { return subtract(left, right); });
                break;
            case ProgramOpcode::Multiply:
                applyLeftWins([](double left, double right) { return multiply(left, right); },
                              [](auto left, auto right) { return _mm_mul_pd(left, right); });
                break;
            case ProgramOpcode::Divide:
                apply([](double left, double right) { return divide(left, right); });
                break;
            case ProgramOpcode::Modulo:
                apply([](double left, double right) { return modulo(left, right); });
                break;
            case ProgramOpcode::Power:
                apply([](double left, double right) { return power(left, right); });
                break;
            case ProgramOpcode::Negate:
                apply([](double operand, double) { return negate(operand); });
                break;
            case ProgramOpcode::Call:
                switch (instruction->kernel) {
                    case CallKernel::Absolute:
                        apply([](double argument, double) { return std::fabs(argument); });
                        break;
                    case CallKernel::SquareRoot:
                        apply([](double argument, double) { return std::sqrt(argument); });
                        break;
                    case CallKernel::TableEntry:
                        apply([function = kFunctionTable[instruction->function].function](
                                  double left, double right) {
                            const double arguments[2] = {left, right};
                            return function(arguments);
                        });
                        break;
                }
                break;
            case ProgramOpcode::CheckDivisor: {
                bool zero = false;
                withOperands(*instruction, [&](auto divisor, auto) {
                    for (int32_t k = first; k < last; ++k) zero |= isZeroDivisor(divisor(k));
                });
                if (zero) {
                    return last - first == 1
                               ? static_cast<int32_t>(instruction - program_.instructions)
                               : kBatchAbandoned;
                }
                break;
            }
            case ProgramOpcode::Finish:
                return static_cast<int32_t>(instruction - program_.instructions);
        }
    }
}

}  // namespace expression
