// Runs texts through the literal evaluator and the compiled program side by side and compares
// everything an evaluation step shows, bit for bit: completion, the result (the running value
// after an error included), where the text stopped being read, and for an error the record's
// code, position and token text.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "expression_plugin/evaluator/compiled_expression.h"
#include "expression_plugin/reference/expression_evaluator.h"
#include "expression_plugin/reference/expression_generator.h"

namespace expression_reference {

enum class Verdict { Same, DoesNotFit, Differs };

struct CheckResult {
    Verdict verdict;
    std::string difference;  // for Differs: the text, the inputs and what differed
};

class DifferentialCheck {
  public:
    DifferentialCheck();

    // Steps through `steps` with `text`: the first ones one at a time, the rest (when more than
    // one is left) as one batch. Nothing is evaluated when the text does not fit a program,
    // which no text of up to 299 characters should do.
    CheckResult check(const std::string& text, std::span<const InputSet> steps);

  private:
    // Empty when the batch gives what the literal evaluator gives step by step.
    std::string checkBatch(const std::string& text, std::span<const InputSet> batch);
    bool referenceStep(const std::string& text, const InputSet& inputs, double& result);
    std::string compareStep(bool referenceCompleted, double referenceResult, bool compiledCompleted,
                            double compiledResult);

    std::unique_ptr<expression::ExpressionEvaluator> reference_;
    std::unique_ptr<expression::CompiledExpression> compiled_;
};

// The text with its bytes outside printable ASCII escaped, quoted, and the inputs in hexadecimal
// floating point: enough to replay a difference.
std::string describe(const std::string& text, const InputSet& inputs);

}  // namespace expression_reference
