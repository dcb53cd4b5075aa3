// Evaluates the text of an expression to one double by recursive descent, computing while it
// parses, step by step as the evaluation rules say: the oracle that the compiled programs of the
// plug-in are compared with, and the interpreting column of the benchmark. Each evaluator has its
// own variable table and error record. An evaluator is used by one thread at a time.
#pragma once

#include <cstdint>

#include "expression_plugin/evaluator/eval_error.h"
#include "expression_plugin/evaluator/resume_point.h"
#include "expression_plugin/evaluator/token_scanner.h"
#include "expression_plugin/evaluator/variable_table.h"

namespace expression {

class ExpressionEvaluator {
  public:
    ExpressionEvaluator() = default;
    ExpressionEvaluator(const ExpressionEvaluator&) = delete;
    ExpressionEvaluator& operator=(const ExpressionEvaluator&) = delete;

    // One evaluation step of the module's rules, once the caller has prepared the variable
    // table. `text` is zero-terminated and only read (null counts as the empty text);
    // only its first 299 characters are evaluated, case-insensitively. `result` is set to 0 and
    // then receives the running value as the evaluation goes. True when the evaluation completed;
    // false when an error ended it: errorRecord() then holds the reason and `result` the value
    // the evaluation had reached. Assignments made before an error stay made. Allocates nothing.
    bool evaluateExpression(const char* text, double& result);

    VariableTable& variables() { return variables_; }
    const VariableTable& variables() const { return variables_; }

    // The last error raised by this evaluator; zeroed (code None) until the first one.
    const ErrorRecord& errorRecord() const { return errorRecord_; }

    // Where the latest evaluation stopped, for tools that show a text's faults: the offset of
    // the first character of the token at which an error was raised, or of the token that ended
    // the expression (the length of the evaluated text when it was read to its end).
    int32_t stopPosition() const { return scanner_.tokenStart(); }
    // The offset of the first token that the latest evaluation took as the ")" closing a
    // function's argument list although it was something else (the end of the text included),
    // or -1 when every list it read was closed by ")".
    int32_t unclosedCallPosition() const { return unclosedCall_; }

  private:
    bool runFromResumePoint(double& result);
    [[noreturn]] void leaveForResumePoint();
    [[noreturn]] void raiseError(EvalErrorCode code);

    // The next token; a character that begins none raises a syntax error.
    void getToken();

    void evaluateText(double& result);
    void evalAssignment(double& location);
    void evalAdditive(double& location);
    void evalTerm(double& location);
    void evalPower(double& location);
    void evalUnary(double& location);
    void evalPrimary(double& location);
    void evalFunctionCall(double& location);

    TokenScanner scanner_;
    ErrorRecord errorRecord_{};
    int32_t unclosedCall_ = -1;
    ResumePoint resumePoint_{};
    VariableTable variables_;
};

}  // namespace expression
