// The instruction sets the expression kernels are built for, so that a test runs on every path
// in turn: each set is a test parameter, and a set this processor lacks is skipped, not passed.
// The plug-in chooses its set when an instance is made, so a test forces one around creating
// its instances, through the plug-in's real exports as well as in this program. Shared with the
// differential fuzzer, which has no GoogleTest: the test helpers here only name its macros.
#pragma once

#include <cstdlib>
#include <ostream>

#include "expression_plugin/evaluator/batch_kernels.h"

namespace expression_reference {

struct InstructionSetPath {
    const char* name;  // as the variable EXPRESSION_INSTRUCTION_SET names it
    expression::InstructionSet set;
};

inline constexpr InstructionSetPath kInstructionSetPaths[] = {
    {"sse2", expression::InstructionSet::Sse2},
    {"avx2", expression::InstructionSet::Avx2},
};

inline void PrintTo(const InstructionSetPath& path, std::ostream* out) {
    *out << path.name;
}

inline bool instructionSetAvailable(const InstructionSetPath& path) {
    return static_cast<int>(path.set) <= static_cast<int>(expression::supportedInstructionSet());
}

// Instances made while it lives, in this program or in a loaded plug-in, use `path`'s kernels.
class ForcedInstructionSet {
  public:
    explicit ForcedInstructionSet(const InstructionSetPath& path) { set(path.name); }
    ~ForcedInstructionSet() { set(nullptr); }
    ForcedInstructionSet(const ForcedInstructionSet&) = delete;
    ForcedInstructionSet& operator=(const ForcedInstructionSet&) = delete;

  private:
    static void set(const char* name) {
        constexpr const char* kVariable = "EXPRESSION_INSTRUCTION_SET";
#ifdef _WIN32
        _putenv_s(kVariable, name != nullptr ? name : "");
#else
        if (name != nullptr) {
            setenv(kVariable, name, 1);
        } else {
            unsetenv(kVariable);
        }
#endif
    }
};

// For the set-up of a test on each path: skips a path this processor lacks.
#define SKIP_WITHOUT_INSTRUCTION_SET(path)                                                  \
    do {                                                                                    \
        if (!expression_reference::instructionSetAvailable(path)) {                         \
            GTEST_SKIP() << (path).name << " is not available on this processor or target"; \
        }                                                                                   \
    } while (false)

}  // namespace expression_reference
