#include "expression_plugin/diagnostics/function_text_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>

#include "expression_plugin/diagnostics/closest_names.h"
#include "expression_plugin/diagnostics/shown_text.h"
#include "expression_plugin/evaluator/compiled_expression.h"
#include "expression_plugin/evaluator/constant_table.h"
#include "expression_plugin/evaluator/function_table.h"
#include "expression_plugin/evaluator/operations.h"
#include "expression_plugin/module/expression_identity.h"
#include "expression_plugin/module/expression_pins.h"

namespace expression_diagnostics {
namespace {

using expression::EvalErrorCode;
using expression::TokenScanner;
using expression::TokenType;

// The characters of a text the module reads: its working text without the terminating zero.
constexpr size_t kReadLength = expression::kWorkingTextSize - 1;

// A token of the text the module reads, as the evaluator's scanner cuts it.
struct Token {
    size_t start;
    size_t length;
    TokenType type;
    std::string name;  // a Name's text as the evaluator holds it: lowered, cut to 15 characters
    char lookAhead;    // the character after the token and its blanks
    bool assigns;      // a Name the evaluator assigns: "=" follows it where an assignment starts
};

bool isDelimiter(const Token* token, char delimiter, const std::string& read) {
    return token != nullptr && token->type == TokenType::Delimiter &&
           read[token->start] == delimiter;
}

// Where the evaluator's grammar takes an operand with its sign: at the start, after "(", ","
// "=" or an operator; not after ")", a number or a name.
bool startsOperand(const Token* previous, const std::string& read) {
    return previous == nullptr ||
           (previous->type == TokenType::Delimiter && read[previous->start] != ')');
}

// A text as the module reads it: the text given, the part of it the module reads, that part's
// tokens and the names it assigns.
struct ReadText {
    const std::string& text;
    std::string read;
    std::vector<Token> tokens;
    std::set<std::string> assigned;
};

std::vector<Token> scanTokens(const std::string& read) {
    TokenScanner scanner;
    scanner.start(read.c_str());
    std::vector<Token> tokens;
    for (;;) {
        bool valid = scanner.next();
        if (valid && scanner.type() == TokenType::End) return tokens;
        Token token{size_t(scanner.tokenStart()), 1,    scanner.type(), "",
                    scanner.lookAhead(),          false};
        if (valid && (token.type == TokenType::Name || token.type == TokenType::Number))
            token.length = size_t(scanner.runEnd() - scanner.runBegin());
        if (valid && token.type == TokenType::Name) token.name = scanner.tokenText();
        // An assignment stands at the start of the text, of a parenthesis or of an argument.
        const Token* previous = tokens.empty() ? nullptr : &tokens.back();
        token.assigns = token.type == TokenType::Name && token.lookAhead == '=' &&
                        (previous == nullptr || isDelimiter(previous, '(', read) ||
                         isDelimiter(previous, ',', read));
        if (!valid) token.length = utf8SequenceLength(read, token.start);
        tokens.push_back(token);
    }
}

ReadText readText(const std::string& text, size_t end) {
    ReadText reading{text, text.substr(0, std::min(end, kReadLength)), {}, {}};
    reading.tokens = scanTokens(reading.read);
    for (const Token& token : reading.tokens)
        if (token.assigns) reading.assigned.insert(token.name);
    return reading;
}

const Token* tokenAt(const ReadText& reading, size_t offset) {
    for (const Token& token : reading.tokens)
        if (token.start == offset) return &token;
    return nullptr;
}

// The token as the user typed it, or the end of the text.
std::string describe(const ReadText& reading, const Token* token) {
    return token ? inQuotes(printable(reading.text.substr(token->start, token->length)))
                 : "the end of the text";
}

std::vector<std::string> functionNames() {
    std::vector<std::string> names;
    for (const auto* entry = expression::kFunctionTable; entry->name[0] != '\0'; ++entry)
        names.emplace_back(entry->name);
    return names;
}

// The names a text can read without calling: the inputs, the constants and what it assigns.
std::vector<std::string> readableNames(const std::set<std::string>& assigned) {
    std::vector<std::string> names(std::begin(expression_module::kInputNames),
                                   std::end(expression_module::kInputNames));
    for (const auto* constant = expression::kConstantTable; constant->name[0] != '\0'; ++constant)
        names.emplace_back(constant->name);
    names.insert(names.end(), assigned.begin(), assigned.end());
    return names;
}

// Whether a name (not an assignment's target) stands for something: a function when called,
// otherwise a readable name.
bool isKnown(const Token& token, const std::set<std::string>& assigned) {
    if (token.lookAhead == '(') return expression::findFunction(token.name.c_str()) != nullptr;
    std::vector<std::string> names = readableNames(assigned);
    return std::find(names.begin(), names.end(), token.name) != names.end();
}

// What a name that stands for nothing might have been meant as.
std::string nameHint(const std::string& name, bool called, const std::set<std::string>& assigned) {
    if (called) return didYouMean(name, functionNames());
    if (expression::findFunction(name.c_str()) != nullptr)
        return ": a function takes its arguments in parentheses, " + name + "(...)";
    return didYouMean(name, readableNames(assigned));
}

std::string unknownName(const ReadText& reading, const Token& token) {
    bool called = token.lookAhead == '(';
    EvalErrorCode code =
        called ? EvalErrorCode::UnrecognisedFunction : EvalErrorCode::UnknownVariable;
    std::string message =
        std::string(expression::errorMessage(code)) + " " + describe(reading, &token);
    // "y = n = 5": the second "=" is no assignment, so n is read as a variable.
    if (token.lookAhead == '=' && !token.assigns)
        return message +
               " (a name takes \"=\" only at the start of the text, of a parenthesis "
               "or of an argument: write (" +
               token.name + " = ...))";
    return message + nameHint(token.name, called, reading.assigned);
}

// The last character before `offset` that is not a blank: the end of the last token an
// operation used, where an error raised after that operation is shown.
size_t lastUsedCharacter(const std::string& read, size_t offset) {
    while (offset > 0 && (read[offset - 1] == ' ' || read[offset - 1] == '\t')) --offset;
    return offset == 0 ? 0 : offset - 1;
}

std::string argumentCountMessage(const std::string& message, const char* functionName) {
    const auto* function = expression::findFunction(functionName);
    int32_t takes = function ? function->argumentCount : 0;
    return message + " " + inQuotes(functionName) + " (it takes " + std::to_string(takes) +
           (takes == 1 ? " argument)" : " arguments)");
}

TextProblem evaluationError(const ReadText& reading,
                            const expression::CompiledExpression& compiled) {
    const expression::ErrorRecord record = compiled.latestError();
    size_t stop = size_t(compiled.stopPosition());
    const Token* token = tokenAt(reading, stop);
    std::string message = expression::errorMessage(record.code);
    switch (record.code) {
        case EvalErrorCode::SyntaxError: {
            // An operand takes one sign: "- -a" stops at the second.
            bool secondSign = token && token->type == TokenType::Delimiter &&
                              (reading.read[stop] == '-' || reading.read[stop] == '+');
            return {stop, message + " at " + describe(reading, token) +
                              (secondSign ? " (an operand takes one sign: write -(-a))" : "")};
        }
        case EvalErrorCode::MissingArgument:
            return {stop, message + " at " + describe(reading, token)};
        case EvalErrorCode::UnbalancedParenthesis:
            return {stop, message + ": \")\" expected at " + describe(reading, token)};
        case EvalErrorCode::UnknownVariable:
        case EvalErrorCode::UnrecognisedFunction:
            if (token != nullptr) return {stop, unknownName(reading, *token)};
            break;
        case EvalErrorCode::WrongNumberOfArguments:
            return {lastUsedCharacter(reading.read, stop),
                    argumentCountMessage(message, record.tokenText)};
        case EvalErrorCode::DivisionByZero:
        case EvalErrorCode::MaximumVariablesExceeded:
            return {lastUsedCharacter(reading.read, stop), message};
        case EvalErrorCode::EmptyExpression:
        case EvalErrorCode::None:
            break;
    }
    return {stop, message};
}

// How to write what a text that stops early most likely meant, for the ways of writing that
// the module's language reads differently from others: "1e3" is 1 followed by the name e3, and
// "2^3^2" stops after the first power.
std::string stopHint(const ReadText& reading, const Token* stop) {
    if (stop == nullptr) return "";
    if (stop->type == TokenType::Delimiter && reading.read[stop->start] == '^')
        return " (a power takes one \"^\": write 2^(3^2) for a chain)";
    const std::string& name = stop->name;
    bool exponent =
        stop->type == TokenType::Name && name.size() > 1 && name[0] == 'e' &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    for (const Token& token : reading.tokens)
        if (exponent && token.type == TokenType::Number &&
            token.start + token.length == stop->start)
            return " (a number has no exponent part: write " +
                   reading.read.substr(token.start, token.length) + " * 10^" + name.substr(1) + ")";
    return "";
}

// Where the module stopped reading the text: at an error, or at what follows a whole expression.
void addStop(const ReadText& reading, const expression::CompiledExpression& compiled,
             bool completed, std::vector<TextProblem>& problems) {
    size_t stop = size_t(compiled.stopPosition());
    if (!completed)
        problems.push_back(evaluationError(reading, compiled));
    else if (stop < reading.read.size())
        problems.push_back({stop, "the expression ends before this; the rest is not read" +
                                      stopHint(reading, tokenAt(reading, stop))});
}

void addUnclosedCall(const ReadText& reading, const expression::CompiledExpression& compiled,
                     std::vector<TextProblem>& problems) {
    int32_t unclosed = compiled.unclosedCallPosition();
    if (unclosed < 0) return;
    const Token* token = tokenAt(reading, size_t(unclosed));
    problems.push_back(
        {size_t(unclosed),
         token ? describe(reading, token) + " is taken as the \")\" that closes a function call"
               : "\")\" missing at the end of a function call"});
}

// Each name that stands for nothing, once, unless the evaluator's error already named it.
void addUnknownNames(const ReadText& reading, const expression::CompiledExpression& compiled,
                     std::vector<TextProblem>& problems) {
    std::set<std::string> namesReported;
    const expression::ErrorRecord record = compiled.latestError();
    if (record.code == EvalErrorCode::UnknownVariable ||
        record.code == EvalErrorCode::UnrecognisedFunction)
        namesReported.insert(record.tokenText);
    for (const Token& token : reading.tokens) {
        if (token.type != TokenType::Name || token.assigns || isKnown(token, reading.assigned))
            continue;
        if (namesReported.insert(token.name).second)
            problems.push_back({token.start, unknownName(reading, token)});
    }
}

// `end` is where the module's reading of the text stops: its first zero character, or its end.
void addUnreadRest(const std::string& text, size_t end, std::vector<TextProblem>& problems) {
    if (end < text.size() && end < kReadLength)
        problems.push_back({end,
                            "the text ends at this zero character; the module reads nothing "
                            "after it"});
    if (end > kReadLength)
        problems.push_back({kReadLength, "the module reads only the first " +
                                             std::to_string(kReadLength) + " characters; the " +
                                             std::to_string(end - kReadLength) +
                                             " from here on are ignored"});
}

// One problem per place, the first found there; then in the order of the text.
std::vector<TextProblem> onePerPlace(const std::vector<TextProblem>& problems) {
    std::vector<TextProblem> unique;
    for (const TextProblem& problem : problems)
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const TextProblem& kept) { return kept.offset == problem.offset; }))
            unique.push_back(problem);
    std::stable_sort(unique.begin(), unique.end(), [](const TextProblem& a, const TextProblem& b) {
        return a.offset < b.offset;
    });
    return unique;
}

// A value as the module's numbers are written: the shortest text that reads back the same.
std::string shownNumber(double value) {
    char buffer[32];
#if defined(__wasm__)
    // The browser build's C++ library has no floating-point to_chars: the fewest significant
    // digits that read back the same value.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return buffer;
#else
    auto written = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return std::string(buffer, written.ptr);
#endif
}

// A number run the evaluator reads only in part: its value is that of its digits up to a second
// point, or 0 without a digit.
void addNumberNotes(const ReadText& reading, std::vector<TextProblem>& notes) {
    for (const Token& token : reading.tokens) {
        if (token.type != TokenType::Number) continue;
        std::string run = reading.read.substr(token.start, token.length);
        if (std::count(run.begin(), run.end(), '.') < 2 && run != ".") continue;
        double value = expression::numberValue(run.data(), run.data() + run.size());
        notes.push_back({token.start, inQuotes(run) + " is read as the number " +
                                          shownNumber(value) +
                                          (run.find_first_of("0123456789") == std::string::npos
                                               ? " (a number needs a digit)"
                                               : " (a number ends at its second point)")});
    }
}

// "y =" and nothing more: the evaluator forgets y and gives the value it started with.
void addEmptyAssignmentNote(const ReadText& reading, double result,
                            std::vector<TextProblem>& notes) {
    const std::vector<Token>& tokens = reading.tokens;
    if (tokens.size() == 2 && tokens[0].assigns && isDelimiter(&tokens[1], '=', reading.read))
        notes.push_back({reading.read.size(),
                         "nothing follows \"=\", so the text gives " + shownNumber(result) + " V"});
}

// "-2^2": the evaluator takes the sign with its operand before the power, so that is (-2)^2.
void addSignedPowerNotes(const ReadText& reading, std::vector<TextProblem>& notes) {
    const std::vector<Token>& tokens = reading.tokens;
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        const Token* previous = i == 0 ? nullptr : &tokens[i - 1];
        const Token& base = tokens[i + 1];
        bool simpleBase = (base.type == TokenType::Number || base.type == TokenType::Name) &&
                          base.lookAhead != '(';
        if (!isDelimiter(&tokens[i], '-', reading.read) || !startsOperand(previous, reading.read) ||
            !simpleBase || !isDelimiter(&tokens[i + 2], '^', reading.read))
            continue;
        std::string shownBase = reading.text.substr(base.start, base.length);
        std::string exponent = i + 3 < tokens.size() && tokens[i + 3].type != TokenType::Delimiter
                                   ? reading.text.substr(tokens[i + 3].start, tokens[i + 3].length)
                                   : "...";
        notes.push_back({tokens[i].start,
                         "the sign goes with its operand before the power: -" + shownBase + "^" +
                             exponent + " is read as (-" + shownBase + ")^" + exponent +
                             "; write -(" + shownBase + "^" + exponent + ") for the power first"});
    }
}

// sgn's value at zero, from the module's own function.
void addSignNotes(const ReadText& reading, std::vector<TextProblem>& notes) {
    const auto* sign = expression::findFunction("sgn");
    const double zero[4] = {0.0, 0.0, 0.0, 0.0};
    for (const Token& token : reading.tokens)
        if (token.type == TokenType::Name && token.name == "sgn" && token.lookAhead == '(')
            notes.push_back({token.start, "sgn(0) is " + shownNumber(sign->function(zero)) +
                                              ": zero counts as positive"});
}

}  // namespace

bool isFunctionText(const std::string& moduleId, int32_t pinIndex) {
    return moduleId == expression_module::kModuleId &&
           pinIndex == int32_t(expression_module::ExpressionPin::Function);
}

std::vector<TextProblem> checkFunctionText(const std::string& text) {
    // The module reads a zero-terminated text, at most kReadLength characters of it.
    size_t end = std::min(text.find('\0'), text.size());
    const ReadText reading = readText(text, end);

    // The module's own parser and program, one step with inputs that no text divides by zero
    // by chance.
    auto compiled = std::make_unique<expression::CompiledExpression>();
    compiled->prepare(reading.read.c_str());
    const expression::StepInputs inputs = {std::sqrt(2.0), std::sqrt(3.0), std::sqrt(5.0),
                                           std::sqrt(7.0)};
    double result = 0.0;
    bool completed = compiled->evaluate(inputs, result);

    // The evaluator's own problem first, so that it is the one kept at its place.
    std::vector<TextProblem> problems;
    addStop(reading, *compiled, completed, problems);
    addUnclosedCall(reading, *compiled, problems);
    addUnknownNames(reading, *compiled, problems);
    addUnreadRest(text, end, problems);
    return onePerPlace(problems);
}

std::vector<TextProblem> notesOnFunctionText(const std::string& text) {
    size_t end = std::min(text.find('\0'), text.size());
    const ReadText reading = readText(text, end);
    auto compiled = std::make_unique<expression::CompiledExpression>();
    compiled->prepare(reading.read.c_str());
    const expression::StepInputs inputs = {0.0, 0.0, 0.0, 0.0};
    double result = 0.0;
    bool completed = compiled->evaluate(inputs, result);
    std::vector<TextProblem> notes;
    addNumberNotes(reading, notes);
    if (completed) addEmptyAssignmentNote(reading, result, notes);
    addSignedPowerNotes(reading, notes);
    addSignNotes(reading, notes);
    return onePerPlace(notes);
}

}  // namespace expression_diagnostics
