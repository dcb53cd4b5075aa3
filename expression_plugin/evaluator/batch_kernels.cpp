/*
 * Picks the batch loops an instance runs. The widest set the processor reports is used, with SSE2
 * as the fallback, and an environment variable can force SSE2.
 */
#include "expression_plugin/evaluator/batch_kernels.h"

#include <cstdlib>
#include <cstring>

namespace expression {

extern const BatchKernels kSse2BatchKernels;
#if defined(__x86_64__)
extern const BatchKernels kAvx2BatchKernels;
#endif

const BatchKernels& batchKernels(InstructionSet set) {
#if defined(__x86_64__)
    if (set == InstructionSet::Avx2) return kAvx2BatchKernels;
#endif
    (void)set;
    return kSse2BatchKernels;
}

InstructionSet supportedInstructionSet() {
#if defined(__x86_64__)
    // The processor's features must be probed before __builtin_cpu_supports can be asked.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return InstructionSet::Avx2;
#endif
    return InstructionSet::Sse2;
}

InstructionSet chosenInstructionSet() {
    const InstructionSet supported = supportedInstructionSet();
    const char* const requested = std::getenv("EXPRESSION_INSTRUCTION_SET");
    // Only "sse2" is heeded, so no request can pick a set the processor lacks.
    if (requested != nullptr && std::strcmp(requested, "sse2") == 0) return InstructionSet::Sse2;
    return supported;
}

}  // namespace expression
