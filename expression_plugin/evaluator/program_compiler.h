// The parser of the expression language: reads a text once and emits its program, in the manner
// of a one-pass compiler that generates code as it parses. Everything that decides the course of
// an evaluation except a zero divisor depends on the text alone (every step starts from the same
// table, a to d and nothing else), so the parse follows that course now: it keeps a table of which
// register each name stands for, emits a divisor check where a divisor is tested, and ends with
// the error the text meets when that does not depend on values. Binary operators are parsed by
// priority; registers are handed out lowest free first and taken back when their value has been
// read for the last time. Allocates nothing; a parser lives on the stack of `compile`.
#pragma once

#include <cstdint>

#include "expression_plugin/evaluator/expression_program.h"

namespace expression {

// Compiles `text` (null counts as the empty text) into `program`. Every text of up to 299
// characters fits; false only if one did not, and `program` is then unusable.
bool compileProgram(const char* text, ExpressionProgram& program);

}  // namespace expression
