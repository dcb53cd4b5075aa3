#include "expression_plugin/evaluator/compiled_expression.h"

#include <algorithm>
#include <cstring>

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

CompiledExpression::CompiledExpression() : kernels_(&batchKernels(chosenInstructionSet())) {}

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
    latestExit_ = kernels_->run(registerFrame(), step, step + 1);
    const ProgramInstruction& exit = program_.instructions[latestExit_];
    result = column(exit.target)[step];
    return exit.opcode == ProgramOpcode::Finish && program_.finalRecord.code == EvalErrorCode::None;
}

const double* CompiledExpression::evaluateSamples(const float* const (&samples)[kProgramInputCount],
                                                  float scale, int32_t count, float* output,
                                                  double outputFactor) {
    BatchFrame frame = registerFrame();
    for (int32_t i = 0; i < kProgramInputCount; ++i) frame.samples[i] = samples[i];
    frame.scale = scale;
    frame.output = output;
    frame.outputFactor = outputFactor;
    const int32_t exit = kernels_->run(frame, 0, count);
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
    const int32_t exit = kernels_->run(registerFrame(), 0, count);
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

// Every batch and every single step runs through the kernels of the instance's instruction set,
// reading its inputs from registers 0 to 3 unless a batch on samples says otherwise.
BatchFrame CompiledExpression::registerFrame() {
    return BatchFrame{&program_, registers_, columnCount_, {}, 1.0f, nullptr, 0.0};
}

}  // namespace expression
