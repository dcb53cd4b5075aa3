/*
 * Scans a lowered working copy of the text one token at a time. start copies and lowers up to 299
 * characters and resets the state. Each next call skips blanks, classifies the character at the
 * position and consumes a delimiter, a number run or a name run, then skips the blanks that
 * follow. takeRun records where the run ends, so the whole number stays readable even past the cut
 * token text. A character that begins no token is consumed, and next returns false.
 */
#include "expression_plugin/evaluator/token_scanner.h"

#include <cstring>

#include "expression_plugin/evaluator/variable_table.h"

namespace expression {

namespace {

// One byte of tokenText_ stays free for the terminator.
constexpr int32_t kMaximumTokenText = kTokenTextSize - 1;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLowerLetter(char c) {
    return c >= 'a' && c <= 'z';
}
bool isNumberCharacter(char c) {
    return isDigit(c) || c == '.';
}
bool isNameCharacter(char c) {
    return isLowerLetter(c) || isDigit(c);
}
bool isDelimiter(char c) {
    switch (c) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '%':
        case '^':
        case '(':
        case ')':
        case ',':
        case '=':
            return true;
        default:
            return false;
    }
}
// Only ASCII A to Z are folded; every other byte passes unchanged.
char toLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void TokenScanner::start(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    int32_t length = 0;
    // The loop stops one short of kWorkingTextSize, so index length still lies inside text_ for
    // the terminator. A 400-character text keeps its first 299 characters.
    for (; length < kWorkingTextSize - 1 && text[length] != '\0'; ++length) {
        text_[length] = toLower(text[length]);
    }
    text_[length] = '\0';
    position_ = 0;
    tokenStart_ = 0;
    type_ = TokenType::End;
    tokenText_[0] = '\0';
}

void TokenScanner::setTokenText(const char* text) {
    // strncpy leaves the result unterminated when the source has 31 or more characters, hence the
    // explicit zero.
    std::strncpy(tokenText_, text, kMaximumTokenText);
    tokenText_[kMaximumTokenText] = '\0';
}

void TokenScanner::skipBlanks() {
    while (isBlank(text_[position_])) {
        ++position_;
    }
}

// Consumes the whole run of characters that `belongs` accepts; the token text keeps its first
// `keptLength` characters.
void TokenScanner::takeRun(bool (*belongs)(char), int32_t keptLength) {
    while (belongs(text_[position_])) {
        ++position_;
    }
    runEnd_ = position_;
    const int32_t runLength = runEnd_ - tokenStart_;
    // For a 20-letter name, runLength is 20 and kept is 15, while the position still moves past
    // all 20 letters.
    const int32_t kept = runLength < keptLength ? runLength : keptLength;
    std::memcpy(tokenText_, text_ + tokenStart_, static_cast<size_t>(kept));
    tokenText_[kept] = '\0';
}

bool TokenScanner::next() {
    type_ = TokenType::End;
    tokenText_[0] = '\0';
    skipBlanks();
    tokenStart_ = position_;
    const char c = text_[position_];
    if (c == '\0') {
        // The position stays on the terminator, so every further call yields End too.
        return true;
    }
    if (isDelimiter(c)) {
        type_ = TokenType::Delimiter;
        tokenText_[0] = c;
        tokenText_[1] = '\0';
        ++position_;
    } else if (isNumberCharacter(c)) {
        type_ = TokenType::Number;
        takeRun(isNumberCharacter, kMaximumTokenText);
    } else if (isLowerLetter(c)) {
        type_ = TokenType::Name;
        // A name starts with a letter but may continue with digits.
        takeRun(isNameCharacter, kVariableNameLength);
    } else {
        // Stepping over c first makes the error's position that of c itself.
        tokenText_[0] = c;
        tokenText_[1] = '\0';
        ++position_;
        return false;
    }
    // Skipping blanks here lets lookAhead see the next significant character.
    skipBlanks();
    return true;
}

}  // namespace expression
