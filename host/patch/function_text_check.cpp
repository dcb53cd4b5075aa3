#include "function_text_check.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "closest_names.h"
#include "expression_plugin/evaluator/compiled_expression.h"
#include "expression_plugin/evaluator/constant_table.h"
#include "expression_plugin/evaluator/function_table.h"
#include "text_excerpt.h"

namespace patch {
namespace {

using expression::EvalErrorCode;
using expression::TokenScanner;
using expression::TokenType;

constexpr size_t kReadLength = expression::kWorkingTextSize - 1;
constexpr const char* kInputNames[] = {"a", "b", "c", "d"};

// A token of the text the module reads, as the evaluator's scanner cuts it.
struct Token {
    size_t start;
    size_t length;
    TokenType type;
    std::string name;  // a Name's text as the evaluator holds it: lowered, cut to 15 characters
    char lookAhead;    // the character after the token and its blanks
};

std::vector<Token> scanTokens(const std::string& read) {
    TokenScanner scanner;
    scanner.start(read.c_str());
    std::vector<Token> tokens;
    for (;;) {
        bool valid = scanner.next();
        if (valid && scanner.type() == TokenType::End) return tokens;
        Token token{size_t(scanner.tokenStart()), 1, scanner.type(), "", scanner.lookAhead()};
        if (valid && (token.type == TokenType::Name || token.type == TokenType::Number))
            token.length = size_t(scanner.runEnd() - scanner.runBegin());
        if (valid && token.type == TokenType::Name) token.name = scanner.tokenText();
        if (!valid) token.length = utf8SequenceLength(read, token.start);
        tokens.push_back(token);
    }
}

const Token* tokenAt(const std::vector<Token>& tokens, size_t offset) {
    for (const Token& token : tokens)
        if (token.start == offset) return &token;
    return nullptr;
}

std::string quoted(const std::string& text) {
    return "\"" + printable(text) + "\"";
}

// The token as the user typed it, or the end of the text.
std::string describe(const std::string& text, const Token* token) {
    return token ? quoted(text.substr(token->start, token->length)) : "the end of the text";
}

std::vector<std::string> functionNames() {
    std::vector<std::string> names;
    for (const auto* entry = expression::kFunctionTable; entry->name[0] != '\0'; ++entry)
        names.emplace_back(entry->name);
    return names;
}

// The names a text can read without calling: the inputs, the constants and what it assigns.
std::vector<std::string> readableNames(const std::set<std::string>& assigned) {
    std::vector<std::string> names(std::begin(kInputNames), std::end(kInputNames));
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

std::string unknownName(const std::string& text, const Token& token,
                        const std::set<std::string>& assigned) {
    bool called = token.lookAhead == '(';
    EvalErrorCode code =
        called ? EvalErrorCode::UnrecognisedFunction : EvalErrorCode::UnknownVariable;
    return std::string(expression::errorMessage(code)) + " " + describe(text, &token) +
           nameHint(token.name, called, assigned);
}

// The last character before `offset` that is not a blank: the end of the last token an
// operation used, where an error raised after that operation is shown.
size_t lastUsedCharacter(const std::string& read, size_t offset) {
    while (offset > 0 && (read[offset - 1] == ' ' || read[offset - 1] == '\t')) --offset;
    return offset == 0 ? 0 : offset - 1;
}

TextProblem evaluationError(const std::string& text, const std::string& read,
                            const expression::CompiledExpression& compiled,
                            const std::vector<Token>& tokens,
                            const std::set<std::string>& assigned) {
    const expression::ErrorRecord record = compiled.latestError();
    size_t stop = size_t(compiled.stopPosition());
    const Token* token = tokenAt(tokens, stop);
    std::string message = expression::errorMessage(record.code);
    switch (record.code) {
        case EvalErrorCode::SyntaxError: {
            // An operand takes one sign: "- -a" stops at the second.
            bool secondSign = token && token->type == TokenType::Delimiter &&
                              (read[stop] == '-' || read[stop] == '+');
            return {stop, message + " at " + describe(text, token) +
                              (secondSign ? " (an operand takes one sign: write -(-a))" : "")};
        }
        case EvalErrorCode::MissingArgument:
            return {stop, message + " at " + describe(text, token)};
        case EvalErrorCode::UnbalancedParenthesis:
            return {stop, message + ": \")\" expected at " + describe(text, token)};
        case EvalErrorCode::UnknownVariable:
        case EvalErrorCode::UnrecognisedFunction:
            if (token != nullptr) return {stop, unknownName(text, *token, assigned)};
            break;
        case EvalErrorCode::WrongNumberOfArguments: {
            const auto* function = expression::findFunction(record.tokenText);
            int32_t takes = function ? function->argumentCount : 0;
            return {lastUsedCharacter(read, stop), message + " \"" + record.tokenText +
                                                       "\" (it takes " + std::to_string(takes) +
                                                       (takes == 1 ? " argument)" : " arguments)")};
        }
        case EvalErrorCode::DivisionByZero:
        case EvalErrorCode::MaximumVariablesExceeded:
            return {lastUsedCharacter(read, stop), message};
        case EvalErrorCode::EmptyExpression:
        case EvalErrorCode::None:
            break;
    }
    return {stop, message};
}

// How to write what a text that stops early most likely meant, for the ways of writing that
// the module's language reads differently from others: "1e3" is 1 followed by the name e3, and
// "2^3^2" stops after the first power.
std::string stopHint(const std::string& read, const std::vector<Token>& tokens, const Token* stop) {
    if (stop == nullptr) return "";
    if (stop->type == TokenType::Delimiter && read[stop->start] == '^')
        return " (a power takes one \"^\": write 2^(3^2) for a chain)";
    const std::string& name = stop->name;
    bool exponent =
        stop->type == TokenType::Name && name.size() > 1 && name[0] == 'e' &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    for (const Token& token : tokens)
        if (exponent && token.type == TokenType::Number &&
            token.start + token.length == stop->start)
            return " (a number has no exponent part: write " +
                   read.substr(token.start, token.length) + " * 10^" + name.substr(1) + ")";
    return "";
}

// The Function pin of the expression module, the one text pin whose language we know.
bool isFunctionPin(const BoundPatch& bound, const std::string& instance, const std::string& pin) {
    for (const BoundInstance& candidate : bound.instances) {
        if (candidate.name != instance) continue;
        const ModuleDescription& module = candidate.plugin->description();
        const PinDescription* described = module.findPin(pin);
        return module.name == "Dalt-F Quorval" && described != nullptr &&
               described->name == "Function" &&
               described->dataType == host_protocol::PinDataType::Text;
    }
    return false;
}

}  // namespace

std::vector<TextProblem> checkFunctionText(const std::string& text) {
    // The module reads a zero-terminated text, at most 299 characters of it.
    size_t end = std::min(text.find('\0'), text.size());
    std::string read = text.substr(0, std::min(end, kReadLength));

    // The module's own parser and program, one step with inputs that no text divides by zero
    // by chance.
    auto compiled = std::make_unique<expression::CompiledExpression>();
    compiled->prepare(read.c_str());
    const expression::StepInputs inputs = {std::sqrt(2.0), std::sqrt(3.0), std::sqrt(5.0),
                                           std::sqrt(7.0)};
    double result = 0.0;
    bool completed = compiled->evaluate(inputs, result);

    std::vector<Token> tokens = scanTokens(read);
    std::set<std::string> assigned;
    for (const Token& token : tokens)
        if (token.type == TokenType::Name && token.lookAhead == '=') assigned.insert(token.name);

    std::vector<TextProblem> problems;
    std::set<std::string> namesReported;
    size_t stop = size_t(compiled->stopPosition());
    if (!completed) {
        problems.push_back(evaluationError(text, read, *compiled, tokens, assigned));
        const expression::ErrorRecord record = compiled->latestError();
        if (record.code == EvalErrorCode::UnknownVariable ||
            record.code == EvalErrorCode::UnrecognisedFunction)
            namesReported.insert(record.tokenText);
    } else if (stop < read.size()) {
        problems.push_back({stop, "the expression ends before this; the rest is not read" +
                                      stopHint(read, tokens, tokenAt(tokens, stop))});
    }
    if (int32_t unclosed = compiled->unclosedCallPosition(); unclosed >= 0) {
        const Token* token = tokenAt(tokens, size_t(unclosed));
        problems.push_back(
            {size_t(unclosed),
             token ? describe(text, token) + " is taken as the \")\" that closes a function call"
                   : "\")\" missing at the end of a function call"});
    }
    for (const Token& token : tokens) {
        if (token.type != TokenType::Name || token.lookAhead == '=' || isKnown(token, assigned))
            continue;
        if (namesReported.insert(token.name).second)
            problems.push_back({token.start, unknownName(text, token, assigned)});
    }
    if (end < text.size() && end < kReadLength)
        problems.push_back({end,
                            "the text ends at this zero character; the module reads nothing "
                            "after it"});
    if (end > kReadLength)
        problems.push_back({kReadLength, "the module reads only the first 299 characters; the " +
                                             std::to_string(end - kReadLength) +
                                             " from here on are ignored"});

    // One problem per place, the evaluator's first; then in the order of the text.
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

std::vector<FunctionTextCheck> checkFunctionTexts(const Patch& patch, const BoundPatch& bound) {
    std::vector<FunctionTextCheck> checks;
    auto check = [&](const std::string& where, const PinValue& value) {
        if (const auto* text = std::get_if<std::string>(&value))
            checks.push_back({where, *text, checkFunctionText(*text)});
    };
    for (const InstanceSpec& instance : patch.instances)
        for (const PinSetting& setting : instance.settings)
            if (isFunctionPin(bound, instance.name, setting.pin))
                check(setting.where, setting.value);
    for (const ChangeSpec& change : patch.changes)
        if (isFunctionPin(bound, change.pin.instance, change.pin.pin))
            check(change.where + ".value", change.value);
    return checks;
}

}  // namespace patch
