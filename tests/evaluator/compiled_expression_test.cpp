// The compiled program against the literal evaluator: named texts that exercise each way an
// evaluation can go, texts at the capacity limits, then a few hundred thousand generated ones,
// every one compared bit for bit, with the batch loops of each instruction set in turn.
#include "expression_plugin/evaluator/compiled_expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "expression_plugin/reference/differential_check.h"
#include "expression_plugin/reference/expression_generator.h"
#include "expression_plugin/reference/instruction_set_paths.h"
#include "tests/support/case_name.h"

namespace expression_reference {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
constexpr double kSignallingNan = std::numeric_limits<double>::signaling_NaN();

// Enough to take every divisor check both ways and to reach signed zeros, infinities and
// not-a-numbers in every operand position; signalling ones too, which floor and ceil hand on
// unchanged, in a step taken alone (the sixth) and in a batch (the tenth).
const std::vector<InputSet> kEdgeSteps = {
    {{1, 2, 3, 4}},          {{0, 0, 0, 0}},
    {{-0.0, 0, -0.0, 0}},    {{kNan, 1, -kNan, 0}},
    {{kInf, -kInf, 0, 1}},   {{kSignallingNan, -kSignallingNan, 0.5, -kTiny}},
    {{kTiny, -kTiny, 2, 0}}, {{0.5, 0, -1, 1e308}},
    {{-3, 4, 0, kNan}},      {{-kSignallingNan, kSignallingNan, 1e300, -1e300}},
    {{2.5, -2.5, -0.0, 7}},  {{1, 0, 1, 0}},
    {{0, 1, 0, 1}},          {{-1, -2, -3, -4}},
};

const char* const kNamedTexts[] = {
    // The benchmark texts and the default
    "y = a + b + c + d",
    "a + b + c + d",
    "sin(a * pi) * b",
    "hypot(a, b) / (abs(c) + 1) + floor(d * 3) % 2",
    "sqrt(abs(a*b)) + exp(-c*c) - log10(abs(d)+1)",
    // Precedence, grouping, signs and the single "^"
    "1 + 2 * 3",
    "(1 + 2) * 3",
    "10 - 2 - 3",
    "2 / 4 / 2",
    "-2^2",
    "2^-2",
    "2^3^2",
    "(2^3^2)",
    "2 - -1",
    "--1",
    "+-1",
    "-a^b",
    "a^-b",
    "-(a + b)",
    "+a",
    "a b",
    "2 3 #",
    "1 + 2 #",
    // Two not-a-numbers of opposite signs meeting in each operation (a and c in one step)
    "a + c",
    "c + a",
    "a * c",
    "c * a",
    "a - c",
    "c / a",
    "(a + c) * (c * a) - (c + a)",
    // Run-time division by zero, and the running value it leaves
    "a / b",
    "a % b",
    "a + b / c",
    "(a + b / c)",
    "-(a + b / c)",
    "2 * (3 + 1 / a)",
    "sin(a / b)",
    "a / 0",
    "a % 0",
    "1 / (0 * -1)",
    "1 / sqrt(-1)",
    "a / b / c / d",
    "a / (b - b)",
    "a + b / c + q",
    "a / b + (x = 1) / c",
    "hypot(1 / a, 2 / b)",
    "sin(1 / a, 2)",
    "a / b ^ c",
    // Assignments, removals and hidden constants
    "x = 3",
    "x =",
    "(x = 3) * x",
    "hypot(x = 3, x + 1)",
    "x = y = 1",
    "(pi = 3) + pi",
    "(pi = a) / pi",
    "(a = 2) + a",
    "a = a * 2",
    "(a =) + 1",
    "sin(a =)",
    "(x = a / b) + x",
    "(e = b) + (e =",
    "y = a + q",
    "y = q",
    "y =",
    "(x = 1) + (x =) + x",
    "(abcdefghijklmnopq = 2) * abcdefghijklmnoz",
    "B = b + 1",
    "Y = A * 2",
    // Functions: right and wrong counts, missing arguments, unknown names
    "sin()",
    "hypot(3,)",
    "hypot(,3)",
    "hypot(3)",
    "sin(1,2,3,4,5)",
    "foo(1)",
    "foo",
    "sin",
    "sin(0",
    "sin (0)",
    "SIN(PI/2)",
    "hypot(a, b",
    "sgn(a) + sgn(-0) + sgn(b)",
    "deg(a) + rad(b)",
    "log(a) + log10(b) + exp(c) + sqrt(d)",
    "floor(a) + ceil(b) + abs(c)",
    "floor(a)",
    "ceil(-b)",
    "floor(c * d) - ceil(d / c)",
    "asin(a) + acos(b) + atan(c) + sinh(d) + cosh(a) + tanh(b) + tan(c) + cos(d)",
    // Scanner: numbers, names, blanks, invalid characters, empty texts
    "1e5",
    "1.2.3",
    ".",
    "..",
    "5. + .5",
    "#",
    "_x",
    "a\n",
    "\x80",
    "",
    "   ",
    "\t \t",
    "123456789012345678901234567890123456789 + a",
    "a+b*c-d/a%b^c",
    "( a )",
    "(a",
    "a)",
    "()",
};

// Each test runs on every instruction set's batch loops; a set this processor lacks is skipped.
class CompiledExpressionOnEachPath : public testing::TestWithParam<InstructionSetPath> {
  protected:
    void SetUp() override { SKIP_WITHOUT_INSTRUCTION_SET(GetParam()); }
    // The instance the comparisons run, with the path's loops.
    DifferentialCheck makeCheck() const {
        const ForcedInstructionSet forced(GetParam());
        return DifferentialCheck();
    }
};

INSTANTIATE_TEST_SUITE_P(InstructionSets, CompiledExpressionOnEachPath,
                         testing::ValuesIn(kInstructionSetPaths), test_support::CaseName());

TEST_P(CompiledExpressionOnEachPath, NamedTextsGiveWhatTheEvaluatorGives) {
    DifferentialCheck check = makeCheck();
    for (const char* text : kNamedTexts) {
        const CheckResult result = check.check(text, kEdgeSteps);
        EXPECT_EQ(result.verdict, Verdict::Same) << text << ": " << result.difference;
    }
}

// 46 names besides a to d fit in one evaluation; the 47th ends it with code 5, after its value
// was computed. Removals in between make room again.
TEST_P(CompiledExpressionOnEachPath, FilledVariableTablesGiveWhatTheEvaluatorGives) {
    DifferentialCheck check = makeCheck();
    for (const int32_t names : {45, 46, 47, 48}) {
        for (const bool removal : {false, true}) {
            std::string text;
            for (int32_t n = 0; n < names; ++n) {
                text += '(';
                text += static_cast<char>('e' + n / 20);
                text += static_cast<char>('a' + n % 20);
                text += '=';
            }
            text += removal ? "(ea =) + a / b" : "a / b";
            text.append(static_cast<size_t>(names), ')');
            const CheckResult result = check.check(text, kEdgeSteps);
            EXPECT_EQ(result.verdict, Verdict::Same) << result.difference;
        }
    }
}

TEST_P(CompiledExpressionOnEachPath, GeneratedTextsGiveWhatTheEvaluatorGives) {
    constexpr int32_t kTextCount = 200000;
    ExpressionGenerator generator(0x5eed'0f'd1ffULL);
    DifferentialCheck check = makeCheck();
    std::vector<InputSet> steps(6);
    int32_t notFitting = 0;
    int32_t differing = 0;
    for (int32_t n = 0; n < kTextCount && differing < 5; ++n) {
        const std::string text = generator.text();
        for (InputSet& step : steps) {
            step = generator.inputs();
        }
        const CheckResult result = check.check(text, steps);
        if (result.verdict == Verdict::DoesNotFit) {
            ++notFitting;
        } else if (result.verdict == Verdict::Differs) {
            ++differing;
            ADD_FAILURE() << result.difference;
        }
    }
    EXPECT_EQ(notFitting, 0);
}

// The longest text of a repeated shape that the module reads whole: `opening` repeated, the
// `middle`, then `closing` as often, with as many repetitions as fit in 299 characters.
std::string longestNesting(const std::string& opening, const std::string& middle,
                           const std::string& closing) {
    std::string text = middle;
    for (int32_t n = 1;; ++n) {
        std::string longer;
        for (int32_t k = 0; k < n; ++k) longer += opening;
        longer += middle;
        for (int32_t k = 0; k < n; ++k) longer += closing;
        if (longer.size() > 299) return text;
        text = longer;
    }
}

// `first`, then piece(1), piece(2), ... as long as the text stays within 299 characters.
std::string longestChain(const std::string& first, std::string (*piece)(int32_t)) {
    std::string text = first;
    for (int32_t n = 1; text.size() + piece(n).size() <= 299; ++n) text += piece(n);
    return text;
}

// Texts of 299 characters (or nearly) that need the most of each kind of storage: distinct
// constants, live values at depth, names assigned and read back, divisor checks, instructions.
TEST_P(CompiledExpressionOnEachPath, TextsAtTheCapacityLimitsCompileAndGiveWhatTheEvaluatorGives) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"distinct constants",
         longestChain("a", [](int32_t n) { return "+" + std::to_string(n); })},
        {"distinct constants, one character each",
         longestChain("a",
                      [](int32_t n) {
                          return "+" + std::to_string(n % 10) + "." + std::to_string(n / 10);
                      })},
        {"parentheses only", longestNesting("(", "a", ")")},
        {"live values at depth", longestNesting("-a+(", "a", ")")},
        {"live products at depth", longestNesting("a*b-(", "c", ")")},
        {"calls at depth", longestNesting("hypot(-a,", "b", ")")},
        {"names assigned at depth", longestNesting("(x=-a)*(", "x", ")")},
        {"names assigned and read back", longestChain("(v0=-a)",
                                                      [](int32_t n) {
                                                          return "+(v" + std::to_string(n) + "=v" +
                                                                 std::to_string(n - 1) + "*b)";
                                                      })},
        {"divisor checks",
         longestChain("a", [](int32_t n) { return std::string(n % 2 ? "/b" : "/a"); })},
        {"signs and divisor checks",
         longestChain("-a", [](int32_t) { return std::string("/-a"); })},
        {"the running value at every check",
         longestChain("a", [](int32_t n) { return std::string(n % 2 ? "*c" : "%d"); })},
    };
    DifferentialCheck check = makeCheck();
    for (const auto& c : cases) {
        EXPECT_GE(c.text.size(), 285u) << c.name;
        const CheckResult result = check.check(c.text, kEdgeSteps);
        EXPECT_EQ(result.verdict, Verdict::Same) << c.name << ": " << result.difference;
    }
}

// The host may write a new text into the same buffer: the contents decide, not the address.
TEST(CompiledExpression, ANewTextInTheSameBufferIsCompiledAnew) {
    const auto compiled = std::make_unique<expression::CompiledExpression>();
    char buffer[32] = "a * 2";
    const double inputs[4] = {3, 5, 7, 11};
    double result = 0;
    ASSERT_TRUE(compiled->prepare(buffer));
    compiled->evaluate(inputs, result);
    EXPECT_EQ(result, 6);
    std::strcpy(buffer, "b * 2");
    ASSERT_TRUE(compiled->prepare(buffer));
    compiled->evaluate(inputs, result);
    EXPECT_EQ(result, 10);
}

}  // namespace
}  // namespace expression_reference
