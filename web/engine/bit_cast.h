// Emscripten 3.1.6's C++ library lacks std::bit_cast, which the evaluator uses; the compiler's
// builtin is what the other targets' libraries implement it with. Included ahead of every C++
// source of the WebAssembly build, and only there.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
