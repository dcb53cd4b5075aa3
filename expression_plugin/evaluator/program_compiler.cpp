#include "expression_plugin/evaluator/program_compiler.h"

#include <bit>
#include <cstring>

#include "expression_plugin/evaluator/function_table.h"
#include "expression_plugin/evaluator/operations.h"
#include "expression_plugin/evaluator/resume_point.h"
#include "expression_plugin/evaluator/token_scanner.h"
#include "expression_plugin/evaluator/variable_table.h"

namespace expression {

namespace {

constexpr int32_t kMaximumArguments = 4;  // collected per call; no function takes more than two

// What a parsed operand is: a value known now, or a register that holds it at run time.
struct Operand {
    bool known;
    uint8_t reg;
    double value;
};

constexpr Operand knownValue(double value) {
    return {true, 0, value};
}

enum class RegisterRole : uint8_t { Free, Input, Constant, Temporary, Named };

struct BinaryOperator {
    char symbol;
    int32_t priority;  // a higher one binds tighter
    ProgramOpcode opcode;
};

constexpr BinaryOperator kBinaryOperators[] = {
    {'+', 1, ProgramOpcode::Add},      {'-', 1, ProgramOpcode::Subtract},
    {'*', 2, ProgramOpcode::Multiply}, {'/', 2, ProgramOpcode::Divide},
    {'%', 2, ProgramOpcode::Modulo},
};

// The operation itself, for two operands known now: the same bits as at every evaluation.
double fold(ProgramOpcode opcode, double left, double right) {
    switch (opcode) {
        case ProgramOpcode::Add:
            return add(left, right);
        case ProgramOpcode::Subtract:
            return subtract(left, right);
        case ProgramOpcode::Multiply:
            return multiply(left, right);
        case ProgramOpcode::Divide:
            return divide(left, right);
        case ProgramOpcode::Modulo:
            return modulo(left, right);
        case ProgramOpcode::Power:
            return power(left, right);
        default:
            return negate(left);
    }
}

class Parser {
  public:
    explicit Parser(ExpressionProgram& program) : program_(program) {}
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    bool compile(const char* text);

  private:
    [[noreturn]] void finish(EvalErrorCode code);
    [[noreturn]] void doesNotFit();
    void next();

    void wholeText();
    void assignment(Operand& location);
    bool assignmentTarget(char (&target)[kVariableNameSize]);
    void bind(const char* name, Operand& operand);
    void subexpression(Operand& location, int32_t limit);
    void power(Operand& location);
    void unary(Operand& location);
    void primary(Operand& location);
    void call(Operand& location);

    const BinaryOperator* binaryOperator() const;
    bool lookUp(const char* name, Operand& operand) const;
    uint8_t registerOf(const Operand& operand);
    uint8_t takeRegister(RegisterRole role);
    void release(const Operand& operand);
    ProgramInstruction& emit(ProgramOpcode opcode, uint8_t target, uint8_t left, uint8_t right);
    Operand operation(ProgramOpcode opcode, Operand& left, Operand& right);
    void checkDivisor(const Operand& divisor);

    ExpressionProgram& program_;
    TokenScanner scanner_;
    // The names as an evaluation step would hold them; each slot's value is a register number.
    VariableTable names_;
    RegisterRole roles_[kProgramRegisterCapacity] = {};
    int32_t registerCount_ = kProgramInputCount;  // one past the highest register taken
    Operand result_ = knownValue(0.0);
    ResumePoint parseEnd_{};
    bool finished_ = false;  // how the parse came back to parseEnd_: finished or out of room
};

// --- Entry and the two ways out of a parse ---------------------------------------------------

bool Parser::compile(const char* text) {
    scanner_.start(text);
    program_.instructionCount = 0;
    program_.constantCount = 0;
    program_.unclosedCall = -1;
    // As every evaluation step starts: a to d in slots 0 to 3, and nothing else.
    names_.clearAllVariables();
    for (int32_t i = 0; i < kProgramInputCount; ++i) {
        names_.setVariable(kProgramInputNames[i], i);
        roles_[i] = RegisterRole::Input;
    }
    // The jump back is sound: no frame of the parse owns anything with a destructor.
    if (RESUME_POINT_SET(parseEnd_) != 0) {
        return finished_;
    }
    wholeText();
    finish(EvalErrorCode::None);
}

// Ends the program where the parse stands: with completion or with the error the text meets.
void Parser::finish(EvalErrorCode code) {
    ErrorRecord& record = program_.finalRecord;
    record = {};
    if (code != EvalErrorCode::None) {
        record.code = code;
        record.position = scanner_.lastConsumed();
        std::memcpy(record.tokenText, scanner_.tokenText(), sizeof record.tokenText);
    }
    program_.finalStop = static_cast<int16_t>(scanner_.tokenStart());
    emit(ProgramOpcode::Finish, registerOf(result_), 0, 0);
    program_.registerCount = registerCount_;
    finished_ = true;
    RESUME_POINT_JUMP(parseEnd_);
}

void Parser::doesNotFit() {
    finished_ = false;
    RESUME_POINT_JUMP(parseEnd_);
}

// The next token; a character that begins none ends the text with a syntax error.
void Parser::next() {
    if (!scanner_.next()) finish(EvalErrorCode::SyntaxError);
}

// --- Grammar ---------------------------------------------------------------------------------
// Each function is entered with the first token of what it parses current and leaves with the
// token after it current. `location` receives the operand the way an evaluation's result
// location receives values: the first operand, then each operation's result as it completes,
// so that the outermost one is the running value at every check.

// text := assignment, with at least one token; what follows the expression is not read
void Parser::wholeText() {
    next();
    if (scanner_.type() == TokenType::End) finish(EvalErrorCode::EmptyExpression);
    assignment(result_);
}

// assignment := name "=" [ expression ] | expression
void Parser::assignment(Operand& location) {
    char target[kVariableNameSize] = {};
    const bool assigns = assignmentTarget(target);
    if (assigns && scanner_.type() == TokenType::End) {
        names_.clearVariable(target);  // "name =" removes the name and yields nothing
        return;
    }
    subexpression(location, 0);
    if (assigns) bind(target, location);
}

// Reads `name "="` when the text has it there, keeping the name.
bool Parser::assignmentTarget(char (&target)[kVariableNameSize]) {
    if (scanner_.type() != TokenType::Name || scanner_.lookAhead() != '=') return false;
    std::memcpy(target, scanner_.tokenText(), sizeof target);
    next();
    next();
    return true;
}

// The name stands for the operand's register from here on; a temporary's register then
// outlives the expression that computed it.
void Parser::bind(const char* name, Operand& operand) {
    const uint8_t reg = registerOf(operand);
    if (!names_.setVariable(name, reg)) finish(EvalErrorCode::MaximumVariablesExceeded);
    if (roles_[reg] == RegisterRole::Temporary) roles_[reg] = RegisterRole::Named;
    operand = {false, reg, 0.0};
}

// subexpression := power { binary-operator subexpression-of-its-priority }, left to right;
// "+" and "-" bind less tightly than "*", "/" and "%"
void Parser::subexpression(Operand& location, int32_t limit) {
    power(location);
    for (const BinaryOperator* op = binaryOperator(); op != nullptr && op->priority > limit;
         op = binaryOperator()) {
        next();
        Operand operand = knownValue(0.0);
        subexpression(operand, op->priority);
        if (op->opcode == ProgramOpcode::Divide || op->opcode == ProgramOpcode::Modulo) {
            checkDivisor(operand);
        }
        location = operation(op->opcode, location, operand);
    }
}

// power := unary [ "^" unary ]; a second "^" ends the expression
void Parser::power(Operand& location) {
    unary(location);
    if (!scanner_.atDelimiter('^')) return;
    next();
    Operand exponent = knownValue(0.0);
    unary(exponent);
    location = operation(ProgramOpcode::Power, location, exponent);
}

// unary := [ "+" | "-" ] primary; the sign applies after the primary, and binds tighter than "^"
void Parser::unary(Operand& location) {
    const bool negative = scanner_.atDelimiter('-');
    if (negative || scanner_.atDelimiter('+')) next();
    primary(location);
    if (negative) location = operation(ProgramOpcode::Negate, location, location);
}

// primary := "(" assignment ")" | number | name "(" arguments | name
void Parser::primary(Operand& location) {
    if (scanner_.atDelimiter('(')) {
        next();
        if (scanner_.atDelimiter(')')) finish(EvalErrorCode::MissingArgument);
        assignment(location);
        if (!scanner_.atDelimiter(')')) finish(EvalErrorCode::UnbalancedParenthesis);
        next();
        return;
    }
    switch (scanner_.type()) {
        case TokenType::Number:
            location = knownValue(numberValue(scanner_.runBegin(), scanner_.runEnd()));
            next();
            return;
        case TokenType::Name:
            if (scanner_.lookAhead() == '(') {
                call(location);
                return;
            }
            if (!lookUp(scanner_.tokenText(), location)) finish(EvalErrorCode::UnknownVariable);
            next();
            return;
        default:
            finish(EvalErrorCode::SyntaxError);
    }
}

// call := name "(" assignment { "," assignment } ")"; at most four arguments are read, and the
// token that ends the list counts as its ")" whatever it is
void Parser::call(Operand& location) {
    const FunctionEntry* entry = findFunction(scanner_.tokenText());
    if (entry == nullptr) finish(EvalErrorCode::UnrecognisedFunction);
    next();  // the "("
    next();
    if (scanner_.atDelimiter(')')) finish(EvalErrorCode::MissingArgument);
    Operand arguments[kMaximumArguments] = {knownValue(0.0), knownValue(0.0), knownValue(0.0),
                                            knownValue(0.0)};
    int32_t count = 0;
    while (count < kMaximumArguments) {
        if (scanner_.atDelimiter(',')) finish(EvalErrorCode::MissingArgument);
        assignment(arguments[count++]);
        if (count == kMaximumArguments || !scanner_.atDelimiter(',')) break;
        next();
        if (scanner_.atDelimiter(')')) finish(EvalErrorCode::MissingArgument);
    }
    if (!scanner_.atDelimiter(')') && program_.unclosedCall < 0) {
        program_.unclosedCall = static_cast<int16_t>(scanner_.tokenStart());
    }
    next();
    if (count != entry->argumentCount) {
        scanner_.setTokenText(entry->name);
        finish(EvalErrorCode::WrongNumberOfArguments);
    }
    Operand& right = arguments[count - 1];
    if (arguments[0].known && right.known) {
        const double values[kMaximumArguments] = {arguments[0].value, right.value, 0.0, 0.0};
        location = knownValue(entry->function(values));
        return;
    }
    const uint8_t left = registerOf(arguments[0]);
    const uint8_t second = registerOf(right);
    const uint8_t target = takeRegister(RegisterRole::Temporary);
    release(arguments[0]);
    release(right);
    ProgramInstruction& instruction = emit(ProgramOpcode::Call, target, left, second);
    instruction.function = static_cast<uint8_t>(entry - kFunctionTable);
    location = {false, target, 0.0};
}

// --- Names, registers and instructions -------------------------------------------------------

const BinaryOperator* Parser::binaryOperator() const {
    if (scanner_.type() != TokenType::Delimiter) return nullptr;
    for (const BinaryOperator& op : kBinaryOperators) {
        if (op.symbol == scanner_.tokenText()[0]) return &op;
    }
    return nullptr;
}

// A variable's slot holds its register; a constant is a value known now.
bool Parser::lookUp(const char* name, Operand& operand) const {
    double value = 0.0;
    switch (names_.lookupName(name, value)) {
        case NameKind::Variable:
            operand = {false, static_cast<uint8_t>(value), 0.0};
            return true;
        case NameKind::Constant:
            operand = knownValue(value);
            return true;
        case NameKind::Unknown:
            break;
    }
    return false;
}

// A known value gets the register of its constant, one per distinct value (by its bits), which
// keeps it for the whole program.
uint8_t Parser::registerOf(const Operand& operand) {
    if (!operand.known) return operand.reg;
    const uint64_t bits = std::bit_cast<uint64_t>(operand.value);
    for (int32_t c = 0; c < program_.constantCount; ++c) {
        if (std::bit_cast<uint64_t>(program_.constants[c]) == bits) {
            return program_.constantRegisters[c];
        }
    }
    if (program_.constantCount == kProgramConstantCapacity) doesNotFit();
    const uint8_t reg = takeRegister(RegisterRole::Constant);
    program_.constantRegisters[program_.constantCount] = reg;
    program_.constants[program_.constantCount++] = operand.value;
    return reg;
}

// A constant's register is filled before the program runs, so it must be one that no earlier
// instruction writes: a register never taken before.
uint8_t Parser::takeRegister(RegisterRole role) {
    const int32_t first = role == RegisterRole::Constant ? registerCount_ : kProgramInputCount;
    for (int32_t r = first; r < kProgramRegisterCapacity; ++r) {
        if (roles_[r] == RegisterRole::Free) {
            roles_[r] = role;
            if (r >= registerCount_) registerCount_ = r + 1;
            return static_cast<uint8_t>(r);
        }
    }
    doesNotFit();
}

// An operand has been read for the last time: a temporary's register is free again.
void Parser::release(const Operand& operand) {
    if (!operand.known && roles_[operand.reg] == RegisterRole::Temporary) {
        roles_[operand.reg] = RegisterRole::Free;
    }
}

ProgramInstruction& Parser::emit(ProgramOpcode opcode, uint8_t target, uint8_t left,
                                 uint8_t right) {
    if (program_.instructionCount == kProgramInstructionCapacity) doesNotFit();
    ProgramInstruction& instruction = program_.instructions[program_.instructionCount++];
    instruction = {opcode, target, left, right, 0, 0};
    return instruction;
}

// Two known operands fold into one known value. Otherwise the target is taken before the
// operands are released, so it never shares a register with them and the batch loops see
// disjoint arrays.
Operand Parser::operation(ProgramOpcode opcode, Operand& left, Operand& right) {
    if (left.known && right.known) return knownValue(fold(opcode, left.value, right.value));
    const uint8_t leftRegister = registerOf(left);
    const uint8_t rightRegister = registerOf(right);
    const uint8_t target = takeRegister(RegisterRole::Temporary);
    release(left);
    release(right);
    emit(opcode, target, leftRegister, rightRegister);
    return {false, target, 0.0};
}

// A known divisor decides now; any other is tested at every evaluation, and a zero ends it with
// the running value reached so far.
void Parser::checkDivisor(const Operand& divisor) {
    if (divisor.known) {
        if (isZeroDivisor(divisor.value)) finish(EvalErrorCode::DivisionByZero);
        return;
    }
    const uint8_t running = registerOf(result_);
    ProgramInstruction& check =
        emit(ProgramOpcode::CheckDivisor, running, divisor.reg, divisor.reg);
    check.stop = static_cast<int16_t>(scanner_.tokenStart());
}

}  // namespace

bool compileProgram(const char* text, ExpressionProgram& program) {
    Parser parser(program);
    return parser.compile(text);
}

}  // namespace expression
