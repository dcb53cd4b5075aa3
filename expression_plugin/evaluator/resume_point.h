// The non-local exit of the parser (and of the tests' literal evaluator): an error deep in the
// grammar's recursion returns straight to the entry of the parse.
//
// It is the compiler's own jump (GCC and Clang builtins), which saves and restores registers and
// nothing else. The C library's longjmp is not used: on Windows it walks the exception-handler
// chain, and under Wine it re-enters the system to set the thread's context, a system call on the
// audio path; under an emulated 32-bit kernel (qemu-user) that even crashed the host process when
// instances on several threads evaluated at once.
//
// Rules of use: RESUME_POINT_SET(point) stands in the function whose frame the jump returns to and
// is 0 when it is set, 1 when the walk came back through RESUME_POINT_JUMP(point), which must be
// called from a function below it. No frame between the two may own anything with a destructor.
#pragma once

#if defined(__wasm__)
// WebAssembly has no such builtin; the playground's runtime unwinds the C library's jump itself,
// with no system beneath it to enter.
#include <csetjmp>

namespace expression {

using ResumePoint = std::jmp_buf;

}  // namespace expression

#define RESUME_POINT_SET(point) setjmp(point)
#define RESUME_POINT_JUMP(point) std::longjmp(point, 1)
#else
namespace expression {

// Frame address, resume address and stack pointer, as the builtins keep them.
using ResumePoint = void* [5];

}  // namespace expression

#define RESUME_POINT_SET(point) __builtin_setjmp(point)
#define RESUME_POINT_JUMP(point) __builtin_longjmp(point, 1)
#endif
