/*
 * Checks one text against the literal evaluator and the compiled program over a list of input
 * steps. check prepares the text once, then runs the leading steps one at a time through
 * referenceStep and the compiled evaluate, judging each pair with compareStep. The remaining steps
 * go through checkBatch in batches of the program's batch size. The first difference ends the
 * check and comes back as text built by describe, with values as hexadecimal floats and raw bits.
 */
#include "expression_plugin/reference/differential_check.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace expression_reference {

namespace {

using expression::ErrorRecord;
using expression::VariableTable;

const char* const kInputNames[] = {"a", "b", "c", "d"};

// snprintf cuts anything past 255 characters, so a very long token text or message comes back
// shortened rather than overflowing the buffer.
std::string formatted(const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Both the hex float and the 64 raw bits are printed because the comparisons are bitwise: two NaNs
// with different payloads, or 0 and -0, look alike as numbers but differ here.
std::string bitsOf(double value) {
    return formatted("%a (bits %016" PRIx64 ")", value, std::bit_cast<uint64_t>(value));
}

std::string recordText(const ErrorRecord& record) {
    return formatted("code %d position %d token \"%s\"", static_cast<int>(record.code),
                     static_cast<int>(record.position), record.tokenText);
}

}  // namespace

// Control bytes, bytes from 0x7f up, the quote and the backslash become \xNN, so a tab reads \x09
// and the printed text can be replayed exactly.
std::string describe(const std::string& text, const InputSet& inputs) {
    std::string out = "text \"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
            out += formatted("\\x%02x", byte);
        } else {
            out += c;
        }
    }
    out += "\" with";
    for (int i = 0; i < 4; ++i) {
        out += formatted(" %s = %a", kInputNames[i], inputs.values[i]);
    }
    return out;
}

DifferentialCheck::DifferentialCheck()
    : reference_(std::make_unique<expression::ExpressionEvaluator>()),
      compiled_(std::make_unique<expression::CompiledExpression>()) {}

CheckResult DifferentialCheck::check(const std::string& text, std::span<const InputSet> steps) {
    if (!compiled_->prepare(text.c_str())) {
        return {Verdict::DoesNotFit, {}};
    }
    // With more than two steps, the first half goes one at a time and the rest is batched: 7 steps
    // give 3 single and 4 batched. Two or fewer steps are all single and no batch runs.
    const size_t single = steps.size() > 2 ? steps.size() / 2 : steps.size();
    const auto differs = [&](size_t step, const char* mode, const std::string& what) {
        return CheckResult{Verdict::Differs, describe(text, steps[step]) + ", step " +
                                                 std::to_string(step) + " (" + mode + "): " + what};
    };

    for (size_t k = 0; k < single; ++k) {
        // The two sides start from different values, so a result one side never writes shows up as
        // a bit difference.
        double referenceResult = -123.0;
        const bool referenceCompleted = referenceStep(text, steps[k], referenceResult);
        double compiledResult = 456.0;
        const bool compiledCompleted = compiled_->evaluate(steps[k].values, compiledResult);
        const std::string what =
            compareStep(referenceCompleted, referenceResult, compiledCompleted, compiledResult);
        if (!what.empty()) return differs(k, "one step", what);
    }
    if (single == steps.size()) {
        return {Verdict::Same, {}};
    }

    // The rest in batches as long as the text's program allows.
    const size_t batchSize = static_cast<size_t>(compiled_->batchSize());
    // The last batch takes what is left: 9 remaining steps with a batch size of 4 run as 4, 4 and
    // 1.
    for (size_t first = single; first < steps.size(); first += batchSize) {
        const auto batch = steps.subspan(first, std::min(batchSize, steps.size() - first));
        const std::string what = checkBatch(text, batch);
        if (!what.empty()) return differs(first, "batch", what);
    }
    return {Verdict::Same, {}};
}

std::string DifferentialCheck::checkBatch(const std::string& text,
                                          std::span<const InputSet> batch) {
    // Step k's input i goes to row k of column i, the layout evaluateColumns reads.
    for (size_t k = 0; k < batch.size(); ++k) {
        for (int i = 0; i < 4; ++i) {
            compiled_->inputColumn(i)[k] = batch[k].values[i];
        }
    }
    const double* results = compiled_->evaluateColumns(static_cast<int32_t>(batch.size()));
    // A null answer means the batch gave no results. Each column is then evaluated on its own, so
    // errors and stop positions get compared as in the single steps.
    if (results == nullptr) {
        // A divisor check failed somewhere in the batch: the steps go one at a time.
        for (size_t k = 0; k < batch.size(); ++k) {
            double referenceResult = -123.0;
            const bool referenceCompleted = referenceStep(text, batch[k], referenceResult);
            double compiledResult = 456.0;
            const bool compiledCompleted =
                compiled_->evaluateColumn(static_cast<int32_t>(k), compiledResult);
            const std::string what =
                compareStep(referenceCompleted, referenceResult, compiledCompleted, compiledResult);
            if (!what.empty()) return formatted("column %zu: ", k) + what;
        }
        return {};
    }
    double batchResults[expression::CompiledExpression::kMaximumBatch];
    std::memcpy(batchResults, results, batch.size() * sizeof(double));
    // Only result bits are compared on this path. The reference's completion flag is ignored, and
    // stop positions and error records are not looked at.
    for (size_t k = 0; k < batch.size(); ++k) {
        double referenceResult = -123.0;
        referenceStep(text, batch[k], referenceResult);
        if (std::bit_cast<uint64_t>(referenceResult) != std::bit_cast<uint64_t>(batchResults[k])) {
            return formatted("column %zu: ", k) + "result " + bitsOf(referenceResult) +
                   " but compiled " + bitsOf(batchResults[k]);
        }
    }
    return {};
}

// As the expression module prepares each evaluation step.
bool DifferentialCheck::referenceStep(const std::string& text, const InputSet& inputs,
                                      double& result) {
    // Clearing first means an assignment made in an earlier step, such as "a=5", cannot carry into
    // this one. The four inputs are then set fresh.
    VariableTable& table = reference_->variables();
    table.clearAllVariables();
    for (int i = 0; i < 4; ++i) {
        table.setVariable(kInputNames[i], inputs.values[i]);
    }
    return reference_->evaluateExpression(text.c_str(), result);
}

// A step that ended in an error is compared with the record the literal evaluator raised in
// it; a completed one with where it stopped reading and the first call it found unclosed.
std::string DifferentialCheck::compareStep(bool referenceCompleted, double referenceResult,
                                           bool compiledCompleted, double compiledResult) {
    // The checks run in a fixed order and the first mismatch is reported: completion, result bits,
    // stop position, then the unclosed call for a completed step or the error record for a failed
    // one.
    if (referenceCompleted != compiledCompleted) {
        return formatted("completed %d but compiled %d", referenceCompleted, compiledCompleted);
    }
    if (std::bit_cast<uint64_t>(referenceResult) != std::bit_cast<uint64_t>(compiledResult)) {
        return "result " + bitsOf(referenceResult) + " but compiled " + bitsOf(compiledResult);
    }
    if (reference_->stopPosition() != compiled_->stopPosition()) {
        return formatted("stopped at %d but compiled at %d", reference_->stopPosition(),
                         compiled_->stopPosition());
    }
    // The unclosed call position is compared only when both sides completed, since an error can
    // cut the call short before it is noted.
    if (referenceCompleted &&
        reference_->unclosedCallPosition() != compiled_->unclosedCallPosition()) {
        return formatted("unclosed call at %d but compiled at %d",
                         reference_->unclosedCallPosition(), compiled_->unclosedCallPosition());
    }
    if (referenceCompleted) {
        return {};
    }
    const ErrorRecord& expected = reference_->errorRecord();
    const ErrorRecord actual = compiled_->latestError();
    // The token texts are compared with strcmp, so only the bytes up to each terminator count.
    if (expected.code != actual.code || expected.position != actual.position ||
        std::strcmp(expected.tokenText, actual.tokenText) != 0) {
        return "error record " + recordText(expected) + " but compiled " + recordText(actual);
    }
    return {};
}

}  // namespace expression_reference
