/*
 * Builds random expression texts by walking the grammar levels from top to bottom (assignment,
 * additive, term, power, unary, primary, call), each appending to the one buffer out_ that text()
 * clears first. Every branch and count comes from chance() and below() on the one seeded engine.
 * Growth stops through depth and length: once a primary is six levels deep or out_ holds 240
 * characters, only numbers and names are chosen. damage() may then corrupt the finished text, and
 * inputs() draws the four input values one by one.
 */
#include "expression_plugin/reference/expression_generator.h"

#include <bit>
#include <cctype>
#include <iterator>
#include <limits>

#include "expression_plugin/evaluator/function_table.h"

namespace expression_reference {

namespace {

// Names other than a to d; some are spelled like constants or function names but are used here
// without an argument list.
const char* const kOtherNames[] = {
    "x",
    "y",
    "z",
    "pi",
    "e",
    "y1",
    "q",
    "sin",
    "log10",
    "hypot",
    // 17 and 16 characters with the same first 15: both name the same variable
    "abcdefghijklmnopq",
    "abcdefghijklmnoz",
    "abcdefghijklmnopqrstuvwxyz0123456789",
};
// Written before "(" in 10% of calls; the argument count then stays 1 unless the 15% override
// changes it.
const char* const kUnknownFunctions[] = {"foo", "pow", "ln", "min", "atan2", "abcdefghijklmnopq"};
// Malformed forms such as ".", ".." and "1.2.3" sit beside very long, very small and very large
// numbers.
const char* const kNumbers[] = {
    "0",
    "1",
    "2",
    "3",
    "10",
    "0.5",
    "2.25",
    ".5",
    "5.",
    ".",
    "..",
    "1.2.3",
    "007",
    "0.1",
    "123456789012345678901234567890123456789",  // longer than the token text
    "0.000000000000000000000000000000000000001",
    "99999999999999999999",
};
// Inserted by damage(), including line breaks and two bytes above 127.
const char kInvalidCharacters[] = {'#', '_', '\n', '\r', '!', '@', '[', ';', '$', '\x80', '\xff'};
// Three of the eight runs are empty, so 37.5% of the gaps get no blank at all.
const char* const kBlankRuns[] = {"", "", "", " ", " ", "  ", "\t", " \t "};

constexpr int32_t kMaximumDepth = 6;
// The evaluation reads 299 characters; past this the generator closes what it has opened.
constexpr size_t kEnoughText = 240;

}  // namespace

// About 2% of texts are blanks only, 0.98 × 0.03 ≈ 2.9% fill the table, and the rest follow the
// grammar.
std::string ExpressionGenerator::text() {
    out_.clear();
    if (chance(0.02)) {
        blanks();  // empty or blank texts
    } else if (chance(0.03)) {
        filledTable();
    } else {
        blanks();
        assignment(0);
        blanks();
        if (chance(0.1)) {
            // Text after a complete expression, or a stray operator that no level expects.
            out_ += chance(0.5) ? " 3" : "^2";
        }
    }
    if (chance(0.15)) {
        damage();
    }
    return out_;
}

void ExpressionGenerator::blanks() {
    out_ += kBlankRuns[below(std::size(kBlankRuns))];
}

// assignment := name "=" [ additive ] | additive
void ExpressionGenerator::assignment(int32_t depth) {
    if (chance(0.2)) {
        name();
        blanks();
        out_ += '=';
        blanks();
        // The text may then end right after "=", or the enclosing level appends its own next
        // character, such as ")".
        if (chance(0.1)) {
            return;  // removes the variable
        }
    }
    additive(depth);
}

void ExpressionGenerator::additive(int32_t depth) {
    term(depth);
    // Up to three further terms; the length test only runs between terms, so one term can still
    // carry the text past 240.
    for (int32_t n = below(4); n > 0 && out_.size() < kEnoughText; --n) {
        blanks();
        out_ += chance(0.5) ? '+' : '-';
        blanks();
        term(depth);
    }
}

void ExpressionGenerator::term(int32_t depth) {
    power(depth);
    for (int32_t n = below(3); n > 0 && out_.size() < kEnoughText; --n) {
        blanks();
        out_ += "*/%"[below(3)];
        blanks();
        power(depth);
    }
}

void ExpressionGenerator::power(int32_t depth) {
    unary(depth);
    // 15% of powers get one "^" or more, and 0.15 × 0.1 = 1.5% get two.
    for (int32_t n = chance(0.15) ? (chance(0.1) ? 2 : 1) : 0; n > 0; --n) {
        blanks();
        out_ += '^';
        blanks();
        unary(depth);
    }
}

void ExpressionGenerator::unary(int32_t depth) {
    if (chance(0.2)) {
        out_ += chance(0.6) ? '-' : '+';
        if (chance(0.05)) {
            out_ += chance(0.5) ? '-' : '+';  // a second sign in a row
        }
        blanks();
    }
    primary(depth);
}

void ExpressionGenerator::primary(int32_t depth) {
    // When deeper: 1/7 number, 2/7 name, 2/7 call, 1/7 parentheses and 1/7 stray delimiter or
    // number. Otherwise below(3) gives a number 1/3 and a name 2/3, which ends the recursion.
    const bool deeper = depth < kMaximumDepth && out_.size() < kEnoughText;
    const int32_t choice = deeper ? below(7) : below(3);
    switch (choice) {
        case 0:
            number();
            return;
        case 1:
        case 2:
            name();
            return;
        case 3:
        case 4:
            // The raised depth reaches the arguments through call(), as it does for parentheses.
            call(depth + 1);
            return;
        case 5:
            out_ += '(';
            blanks();
            if (chance(0.03)) {
                out_ += ')';  // empty parentheses
                return;
            }
            assignment(depth + 1);
            blanks();
            if (chance(0.95)) {
                out_ += ')';
            }
            return;
        default:
            // Where an operand is expected: a delimiter other than "(", or the end.
            if (chance(0.1)) {
                out_ += ",)*="[below(4)];
                return;
            }
            number();
            return;
    }
}

void ExpressionGenerator::call(int32_t depth) {
    int32_t arguments = 1;
    if (chance(0.1)) {
        out_ += kUnknownFunctions[below(std::size(kUnknownFunctions))];
    } else {
        const expression::FunctionEntry& entry =
            expression::kFunctionTable[below(expression::kFunctionCount)];
        out_ += entry.name;
        arguments = entry.argumentCount;
    }
    if (chance(0.15)) {
        // 0 to 5 arguments; 0 writes an empty list "f(".
        arguments = below(6);  // wrong counts, empty lists and more than four
    }
    blanks();
    out_ += '(';
    for (int32_t n = 0; n < arguments; ++n) {
        if (n > 0) {
            out_ += ',';
            blanks();
        }
        if (chance(0.03)) {
            // Leaves an empty slot, as in "f(,x)" or "f(x,)".
            continue;  // a missing argument
        }
        assignment(depth);
    }
    if (chance(0.95)) {
        out_ += ')';
    }
}

void ExpressionGenerator::number() {
    out_ += kNumbers[below(std::size(kNumbers))];
}

void ExpressionGenerator::name() {
    if (chance(0.6)) {
        // One of a to d, the names that receive the input values.
        out_ += static_cast<char>('a' + below(4));
    } else {
        out_ += kOtherNames[below(std::size(kOtherNames))];
    }
}

// Nested assignments to up to 50 further names: an evaluation can store 46 besides a to d.
void ExpressionGenerator::filledTable() {
    // 40 to 51 names; n / 26 and n % 26 give "aa" for 0 and "bb" for 27.
    const int32_t count = 40 + below(12);
    for (int32_t n = 0; n < count; ++n) {
        out_ += '(';
        out_ += static_cast<char>('a' + n / 26);
        out_ += static_cast<char>('a' + n % 26);
        out_ += '=';
        if (chance(0.05)) {
            out_ += "pi=";  // hides the constant, or ends the text with a removal
        }
    }
    // Depth 5 still allows one more call or parenthesis before primaries fall back to numbers and
    // names.
    additive(kMaximumDepth - 1);
    for (int32_t n = 0; n < count; ++n) {
        out_ += ')';
    }
}

void ExpressionGenerator::damage() {
    // A position from 0 to the size, both ends included.
    const auto position = [this]() { return static_cast<size_t>(below(out_.size() + 1)); };
    switch (below(5)) {
        case 0:
            out_.insert(position(), 1, kInvalidCharacters[below(std::size(kInvalidCharacters))]);
            break;
        case 1:
            // The modulo turns the end position into 0: a size of 10 and a position of 10 erase
            // the first character.
            if (!out_.empty()) out_.erase(position() % out_.size(), 1);
            break;
        case 2:
            // Keeps a prefix; at the end position the text is left as it is.
            out_.resize(position());
            break;
        case 3:
            for (char& c : out_) {
                // The unsigned char cast keeps bytes such as '\x80' inside std::toupper's valid
                // range.
                if (chance(0.3)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            break;
        default:
            // Long texts: the evaluation reads the first 299 characters only.
            while (out_.size() < 320) out_ += " + a";
            break;
    }
}

InputSet ExpressionGenerator::inputs() {
    InputSet set{};
    for (double& value : set.values) {
        value = inputValue();
    }
    return set;
}

double ExpressionGenerator::inputValue() {
    static const double edges[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        2.0,
        -3.0,
        10.0,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(),
        static_cast<double>(std::numeric_limits<float>::denorm_min()),
        static_cast<double>(-99.9f),
    };
    // Half of the values are edge values, a quarter are raw bits and a quarter are float samples.
    switch (below(4)) {
        case 0:
        case 1:
            return edges[below(std::size(edges))];
        case 2:
            // Any bits: every kind of double, not-a-numbers with payloads included.
            return std::bit_cast<double>(random_());
        default:
            // Ten times a float sample, as the module passes its inputs.
            return static_cast<double>(static_cast<float>(
                std::uniform_real_distribution<double>(-2.0, 2.0)(random_) * 10.0));
    }
}

}  // namespace expression_reference
