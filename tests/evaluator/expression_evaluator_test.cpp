/*
 * Tests the reference evaluator on fixed texts: the value it computes, the error record it leaves
 * (code, offset, token text and the running value written to the result), where it stopped, and
 * which call's argument list some other token closed. It also checks assignment and removal of
 * names, a full variable table, the cut at 299 characters, a null text, the caller's capitals, and
 * that each evaluator keeps its own state. The fixture prepares a to d as 1 to 4 before every
 * test. The table-driven tests prepare again before each row, so names assigned by one row are
 * gone before the next.
 */
#include "expression_plugin/reference/expression_evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace expression {
namespace {

// The value cases compare these with EXPECT_EQ, so "rad(180)" and "e" must give exactly these
// doubles.
constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;

// As the expression module prepares it: a to d in slots 0 to 3.
class Evaluator : public ::testing::Test {
  protected:
    void SetUp() override { prepare(); }

    // Clearing first drops every name an earlier case assigned, such as x, y or p, and leaves only
    // a=1, b=2, c=3, d=4. For example, "a + b * c - d" is 1 + 6 - 4 = 3.
    void prepare() {
        VariableTable& table = evaluator_.variables();
        table.clearAllVariables();
        table.setVariable("a", 1);
        table.setVariable("b", 2);
        table.setVariable("c", 3);
        table.setVariable("d", 4);
    }

    // True for any kind of name lookupName knows, not just variables; `value` is whatever
    // lookupName writes.
    bool has(const char* name, double& value) const {
        return evaluator_.variables().lookupName(name, value) != NameKind::Unknown;
    }

    ExpressionEvaluator evaluator_;
    // Seeded with a value no case expects, so a result the evaluator never wrote fails the
    // comparison.
    double result_ = -123.0;
};

struct ValueCase {
    const char* text;
    double value;
};

// Traced: "-2^2" is (-2)^2 = 4, and "2^3^2" reads one "^" and stops at 8. "x = b = 1" reads only
// "b" after the first "=", so it gives 2. "1e5" is 1. Both long names cut to "abcdefghijklmno", so
// the second reads back the 2 the first assigned, giving 2 * 2 = 4.
const ValueCase kValueCases[] = {
    // Precedence and grouping
    {"1 + 2 * 3", 7},
    {"(1 + 2) * 3", 9},
    {"10 - 2 - 3", 5},
    {"2 / 4 / 2", 0.25},
    {"2*3^2", 18},
    {"2^3*2", 16},
    {"a + b * c - d", 3},
    // Signs bind tighter than "^"; one "^" only, the rest is not examined
    {"-2^2", 4},
    {"2^-2", 0.25},
    {"2^3^2", 8},
    {"2 - -1", 3},
    {"+3", 3},
    {"-a", -1},
    // Remainder truncated toward zero with the sign of the dividend
    {"-7 % 3", -1},
    {"5 % -3", 2},
    {"7.5 % 2", 1.5},
    // Assignments yield the value assigned; the right side is one additive expression
    {"y = a + b + c + d", 10},
    {"Y = A * 2", 2},
    {"x =3", 3},
    {"b = b + 1", 3},
    {"(x = 3) * x", 9},
    {"hypot(x = 3, x + 1)", 5},
    {"x = b = 1", 2},
    // Variables hide constants and functions' names; a call still calls the function
    {"(pi = 3) + pi", 6},
    {"(sin = 2) + sin(0) + sin", 4},
    {"e", kE},
    // Calls
    {"sin(0", 0},
    {"sin (0)", 0},
    {"SIN(PI/2)", 1},
    {"hypot(3, 4 5", 5},
    {"floor(-2.5) + ceil(2.5)", 0},
    {"abs(-2.5)", 2.5},
    {"deg(pi)", 180},
    {"rad(180)", kPi},
    {"sin(rad(90))", 1},
    {"sgn(-0)", 1},
    {"sgn(0 - 2)", -1},
    // Numbers: digits[.digits], no sign, no exponent
    {"1e5", 1},
    {"1.2.3", 1.2},
    {".", 0},
    {"..", 0},
    {"5.", 5},
    {".5", 0.5},
    {"007", 7},
    {"1234567890123456789012345678901234567890", 1234567890123456789012345678901234567890.0},
    // Text after a complete expression is not examined
    {"2 3", 2},
    {"2 3 #", 2},
    {"a b", 1},
    {"\t 1 \t", 1},
    // Names are cut to 15 characters
    {"(abcdefghijklmnopq = 2) * abcdefghijklmnoz", 4},
};

// Each row starts over: the table is prepared again and the result seeded, so a failed row cannot
// feed the next.
TEST_F(Evaluator, ComputesTheValueOfValidTexts) {
    for (const ValueCase& c : kValueCases) {
        prepare();
        result_ = -123.0;
        EXPECT_TRUE(evaluator_.evaluateExpression(c.text, result_)) << c.text;
        EXPECT_EQ(result_, c.value) << c.text;
    }
}

// A not-a-number result still returns true, and sgn of that not-a-number gives -1.
TEST_F(Evaluator, OutOfDomainResultsAreNoError) {
    EXPECT_TRUE(evaluator_.evaluateExpression("sqrt(-1)", result_));
    EXPECT_TRUE(std::isnan(result_));
    EXPECT_TRUE(evaluator_.evaluateExpression("sgn(sqrt(-1))", result_));
    EXPECT_EQ(result_, -1);
    EXPECT_TRUE(evaluator_.evaluateExpression("(0-2)^0.5", result_));
    EXPECT_TRUE(std::isnan(result_));
}

// position is a character offset into the text, -1 when there is no character at all; runningValue
// is what the result holds after the failure.
struct ErrorCase {
    const char* text;
    EvalErrorCode code;
    int32_t position;
    const char* tokenText;
    double runningValue;
};

// Traced: in "1 + 2 #" the '#' sits at offset 6 and the running value is the first operand, 1. In
// "(2^3^2)" the group expects ")" at offset 4, finds the second "^", and the running value is 8.
// "abcdefghijklmnopqrst" fails at its last character, offset 19, with the token cut to 15
// characters.
const ErrorCase kErrorCases[] = {
    {"", EvalErrorCode::EmptyExpression, -1, "", 0},
    {" \t ", EvalErrorCode::EmptyExpression, 2, "", 0},
    // Invalid characters are reported at their own offset
    {"#", EvalErrorCode::SyntaxError, 0, "#", 0},
    {"_x", EvalErrorCode::SyntaxError, 0, "_", 0},
    {"\xC8", EvalErrorCode::SyntaxError, 0, "\xC8", 0},
    {"1 + 2 #", EvalErrorCode::SyntaxError, 6, "#", 1},
    {"1\n", EvalErrorCode::SyntaxError, 1, "\n", 1},
    // A missing operand
    {"--1", EvalErrorCode::SyntaxError, 1, "-", 0},
    {"+-1", EvalErrorCode::SyntaxError, 1, "-", 0},
    {"1 +", EvalErrorCode::SyntaxError, 2, "", 1},
    {"2 * )", EvalErrorCode::SyntaxError, 4, ")", 2},
    {"(x =)", EvalErrorCode::SyntaxError, 4, ")", 0},
    // Parentheses
    {"(2^3^2)", EvalErrorCode::UnbalancedParenthesis, 4, "^", 8},
    {"(1", EvalErrorCode::UnbalancedParenthesis, 1, "", 1},
    {"(x =", EvalErrorCode::UnbalancedParenthesis, 3, "", 0},
    {"(1 1234567890123456789012345678901234567890)", EvalErrorCode::UnbalancedParenthesis, 42,
     "1234567890123456789012345678901", 1},
    // Divisors that are neither below nor above zero
    {"1 / 0", EvalErrorCode::DivisionByZero, 4, "", 1},
    {"1 % 0", EvalErrorCode::DivisionByZero, 4, "", 1},
    {"1 / -0", EvalErrorCode::DivisionByZero, 5, "", 1},
    {"1 / (0 * -1)", EvalErrorCode::DivisionByZero, 11, "", 1},
    {"1 / sqrt(-1)", EvalErrorCode::DivisionByZero, 11, "", 1},
    {"1 % sqrt(-1)", EvalErrorCode::DivisionByZero, 11, "", 1},
    // The running value is what the chain of first operands had reached
    {"a + b / 0", EvalErrorCode::DivisionByZero, 8, "", 1},
    {"-(a + b / 0)", EvalErrorCode::DivisionByZero, 11, ")", 1},
    {"2 * (3 + 1 / 0)", EvalErrorCode::DivisionByZero, 14, ")", 2},
    {"sin(a / 0)", EvalErrorCode::DivisionByZero, 9, ")", 0},
    {"y = a / 0", EvalErrorCode::DivisionByZero, 8, "", 1},
    // Names
    {"foo", EvalErrorCode::UnknownVariable, 2, "foo", 0},
    {"sin", EvalErrorCode::UnknownVariable, 2, "sin", 0},
    {"y = a + q", EvalErrorCode::UnknownVariable, 8, "q", 1},
    {"x = y = 1", EvalErrorCode::UnknownVariable, 5, "y", 0},
    {"abcdefghijklmnopqrst", EvalErrorCode::UnknownVariable, 19, "abcdefghijklmno", 0},
    {"foo(1)", EvalErrorCode::UnrecognisedFunction, 2, "foo", 0},
    // Argument lists
    {"hypot(3)", EvalErrorCode::WrongNumberOfArguments, 7, "hypot", 0},
    {"sin(1,2,3,4,5)", EvalErrorCode::WrongNumberOfArguments, 12, "sin", 0},
    {"sin()", EvalErrorCode::MissingArgument, 4, ")", 0},
    {"hypot(3,)", EvalErrorCode::MissingArgument, 8, ")", 0},
    {"hypot(,3)", EvalErrorCode::MissingArgument, 6, ",", 0},
    {"()", EvalErrorCode::MissingArgument, 1, ")", 0},
};

// Every row must fail and record the code, offset and token listed; result_ must then hold the
// running value instead of the seed.
TEST_F(Evaluator, ErrorsRecordCodePositionTokenAndLeaveTheRunningValue) {
    for (const ErrorCase& c : kErrorCases) {
        prepare();
        result_ = -123.0;
        EXPECT_FALSE(evaluator_.evaluateExpression(c.text, result_)) << c.text;
        const ErrorRecord& record = evaluator_.errorRecord();
        EXPECT_EQ(record.code, c.code) << c.text;
        EXPECT_EQ(record.position, c.position) << c.text;
        EXPECT_STREQ(record.tokenText, c.tokenText) << c.text;
        EXPECT_EQ(result_, c.runningValue) << c.text;
    }
}

// Where an evaluation stopped and which call it closed with something else than ")": what a
// tool needs to point at a text's faults.
struct StopCase {
    // Offset where evaluation stopped; for a text read to its end this is its length, as with "y =
    // a + b" at 9.
    const char* text;
    int32_t stopPosition;
    // Offset of the token that ended a call's argument list instead of ")", or -1. In "hypot(3, 4
    // 5" it is the "5" at 11. "hypot(3)" gives -1: its ")" closes it even though the call fails.
    int32_t unclosedCallPosition;
};

// Traced: in "y = 1e3" the number ends at the 'e', offset 5, and nothing after it is read. In
// "2^3^2" evaluation stops at the second "^", offset 3.
const StopCase kStopCases[] = {
    {"y = a + b", 9, -1},
    {"1 + 2   ", 8, -1},
    {"", 0, -1},
    {"2^3^2", 3, -1},
    {"y = 1e3", 5, -1},
    {"2 3 #", 2, -1},
    // Errors stop at the token they were raised at; an invalid character at itself
    {"y = - - a", 6, -1},
    {"1 + 2 #", 6, -1},
    {"sin a", 0, -1},
    {"y = a / 0 + 5", 10, -1},
    // Argument lists closed by another token than ")"
    {"y = sin(a", 9, 9},
    {"hypot(3, 4 5", 12, 11},
    {"sin(1,2,3,4,5)", 12, 11},
    {"sin(cos(0) + sin(1", 18, 18},
    {"sin(0) + cos(0", 14, 14},
    {"hypot(3)", 8, -1},
};

// The return value is ignored; only the two offsets are compared, for successes and failures
// alike.
TEST_F(Evaluator, TellsWhereItStoppedAndWhichCallWasNotClosed) {
    for (const StopCase& c : kStopCases) {
        prepare();
        evaluator_.evaluateExpression(c.text, result_);
        EXPECT_EQ(evaluator_.stopPosition(), c.stopPosition) << c.text;
        EXPECT_EQ(evaluator_.unclosedCallPosition(), c.unclosedCallPosition) << c.text;
    }
}

// "x =" with nothing after it removes x and yields 0; a second removal inside a call shows the
// argument taking 0, so cos gives 1.
TEST_F(Evaluator, AssignmentWithNothingAfterTheEqualsSignRemovesTheVariable) {
    double value = 0;
    evaluator_.variables().setVariable("x", 7);
    EXPECT_TRUE(evaluator_.evaluateExpression("x =", result_));
    EXPECT_EQ(result_, 0);
    EXPECT_FALSE(has("x", value));

    // As an argument the removed variable's argument is 0.
    evaluator_.variables().setVariable("x", 7);
    EXPECT_TRUE(evaluator_.evaluateExpression("cos(x =", result_));
    EXPECT_EQ(result_, 1);
    EXPECT_FALSE(has("x", value));
}

// x = 2 is stored before the division fails. The assignment to y never happens, because its right
// side fails first. The result holds 2, the running value of the first group.
TEST_F(Evaluator, AssignmentsBeforeAnErrorStayMade) {
    double value = 0;
    EXPECT_FALSE(evaluator_.evaluateExpression("(x = 2) + (y = 1 / 0)", result_));
    EXPECT_EQ(evaluator_.errorRecord().code, EvalErrorCode::DivisionByZero);
    EXPECT_EQ(result_, 2);
    ASSERT_TRUE(has("x", value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(has("y", value));

    // Only the error code of the second text and z's absence afterward are checked; whether the
    // first text already removed z is not.
    evaluator_.variables().setVariable("z", 5);
    EXPECT_FALSE(evaluator_.evaluateExpression("hypot(z =, q)", result_));
    EXPECT_FALSE(evaluator_.evaluateExpression("hypot(z =", result_));
    EXPECT_EQ(evaluator_.errorRecord().code, EvalErrorCode::WrongNumberOfArguments);
    EXPECT_FALSE(has("z", value));
}

TEST_F(Evaluator, AssignmentToAFullTableFailsAfterComputingItsValue) {
    // a to d plus 45 more leave one free slot: "p" takes it and "q" finds none.
    for (int i = 0; i < kVariableSlotCount - 5; ++i) {
        // With a to d this makes the slot count less one, so exactly one name still fits.
        evaluator_.variables().setVariable(("v" + std::to_string(i)).c_str(), i);
    }
    EXPECT_FALSE(evaluator_.evaluateExpression("(p = 1) + (q = 2)", result_));
    const ErrorRecord& record = evaluator_.errorRecord();
    EXPECT_EQ(record.code, EvalErrorCode::MaximumVariablesExceeded);
    // Offset 16 is the ")" closing q's group, where storing q fails after 2 was computed; the
    // running value 1 is p's group.
    EXPECT_EQ(record.position, 16);
    EXPECT_STREQ(record.tokenText, ")");
    EXPECT_EQ(result_, 1);

    double value = 0;
    EXPECT_TRUE(has("p", value));
    EXPECT_FALSE(has("q", value));

    // Replacing an existing name still works in the full table.
    EXPECT_TRUE(evaluator_.evaluateExpression("v7 = 70", result_));
    ASSERT_TRUE(has("v7", value));
    EXPECT_EQ(value, 70);
}

TEST_F(Evaluator, TextIsCutToItsFirst299Characters) {
    std::string sum = "1";
    for (int i = 1; i < 150; ++i) {
        sum += "+1";
    }
    // One leading "1" and 149 "+1" make 150 ones; the 300th character, the extra "+1", is cut, so
    // the sum is 150.
    ASSERT_EQ(sum.size(), 299u);
    EXPECT_TRUE(evaluator_.evaluateExpression((sum + "+1").c_str(), result_));
    EXPECT_EQ(result_, 150);

    const std::string blanks(298, ' ');
    // 298 blanks plus "12" is cut after the "1", so the number read is 1.
    EXPECT_TRUE(evaluator_.evaluateExpression((blanks + "12").c_str(), result_));
    EXPECT_EQ(result_, 1);

    // 299 blanks leave nothing to read once the "1" is cut; the empty text is reported at the last
    // blank, offset 298.
    EXPECT_FALSE(evaluator_.evaluateExpression((std::string(299, ' ') + "1").c_str(), result_));
    EXPECT_EQ(evaluator_.errorRecord().code, EvalErrorCode::EmptyExpression);
    EXPECT_EQ(evaluator_.errorRecord().position, 298);
}

// A null text counts as the empty text: result 0 and offset -1, as for "".
TEST_F(Evaluator, NullTextIsTheEmptyText) {
    EXPECT_FALSE(evaluator_.evaluateExpression(nullptr, result_));
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(evaluator_.errorRecord().code, EvalErrorCode::EmptyExpression);
    EXPECT_EQ(evaluator_.errorRecord().position, -1);
}

// The text is a const array compared after the call, so the evaluator must lower-case a copy; the
// name is then found as "y".
TEST_F(Evaluator, TheCallersTextKeepsItsCapitals) {
    const char text[] = "Y = A * 2";
    EXPECT_TRUE(evaluator_.evaluateExpression(text, result_));
    EXPECT_STREQ(text, "Y = A * 2");
    double value = 0;
    ASSERT_TRUE(has("y", value));
    EXPECT_EQ(value, 2);
}

// A success does not reset the record; the last failure's code and offset 4 stay readable.
TEST_F(Evaluator, SuccessLeavesTheLastErrorInPlace) {
    EXPECT_EQ(evaluator_.errorRecord().code, EvalErrorCode::None);
    EXPECT_FALSE(evaluator_.evaluateExpression("1 / 0", result_));
    EXPECT_TRUE(evaluator_.evaluateExpression("1 + 1", result_));
    EXPECT_EQ(evaluator_.errorRecord().code, EvalErrorCode::DivisionByZero);
    EXPECT_EQ(evaluator_.errorRecord().position, 4);
}

// The first evaluator fails at q before storing x, so only the second holds x = 5 * 2. Its record
// is still None because it never failed.
TEST(EvaluatorInstances, EachEvaluatorHasItsOwnVariablesAndErrorRecord) {
    ExpressionEvaluator first;
    ExpressionEvaluator second;
    double result = 0;
    first.variables().setVariable("a", 1);
    second.variables().setVariable("a", 5);
    EXPECT_FALSE(first.evaluateExpression("x = a + q", result));
    EXPECT_TRUE(second.evaluateExpression("x = a * 2", result));
    EXPECT_EQ(result, 10);

    double value = 0;
    EXPECT_EQ(first.variables().lookupName("x", value), NameKind::Unknown);
    ASSERT_EQ(second.variables().lookupName("x", value), NameKind::Variable);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(first.errorRecord().code, EvalErrorCode::UnknownVariable);
    EXPECT_EQ(second.errorRecord().code, EvalErrorCode::None);
}

}  // namespace
}  // namespace expression
