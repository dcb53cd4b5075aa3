// The built-in functions of the expression language. Read-only and shared by every evaluator;
// anything that computes expressions calls these entries (or, in the batch loops, the single
// operation an entry's kernel names) so that all of them agree to the last bit.
#pragma once

#include <cstdint>

namespace expression {

// Receives the call's argument values in order (as many as the entry's argumentCount).
using MathFunction = double (*)(const double* arguments);

// How the batch loops run a call: through the entry's function, or, for the functions that are
// a single standard operation, as that operation inline (the same bits, in vector code).
enum class CallKernel : uint8_t {
    TableEntry = 0,
    Absolute = 1,    // the sign bit cleared
    SquareRoot = 2,  // the IEEE square root
    Floor = 3,       // rounding down, as the portable floor rounds
    Ceiling = 4,     // rounding up, likewise
};

struct FunctionEntry {
    const char* name;
    int32_t argumentCount;
    MathFunction function;
    CallKernel kernel = CallKernel::TableEntry;
};

// Twenty functions, then an entry with the empty name, argument count 0 and no function.
inline constexpr int32_t kFunctionCount = 20;
extern const FunctionEntry kFunctionTable[kFunctionCount + 1];

// The entry named exactly `name`, or null.
const FunctionEntry* findFunction(const char* name);

}  // namespace expression
