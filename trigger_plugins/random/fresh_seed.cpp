#include "trigger_plugins/random/fresh_seed.h"

#include <atomic>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/random.h>
#include <time.h>
#endif

namespace kesh_rnd {

namespace {

// Instances may be opened on different threads at once.
std::atomic<uint32_t> seedsHandedOut{0};

// 64 bits that differ between runs. Windows: the performance counter, which ticks at least a
// million times a second, and the process id (both from kernel32, which every process has).
// Linux: the kernel's random source, or the monotonic clock in nanoseconds where that is refused
// or not yet ready.
uint64_t systemBits() {
#if defined(_WIN32)
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);
    return static_cast<uint64_t>(ticks.QuadPart) ^ static_cast<uint64_t>(GetCurrentProcessId())
                                                       << 32;
#else
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) {
        return bits;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
#endif
}

// A bijection on 64 bits in which every input bit reaches every output bit (the finaliser of
// SplitMix64), so inputs that differ in any bit give unrelated seeds.
uint64_t scramble(uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

}  // namespace

uint32_t freshSeed(const void* instance) {
    const uint64_t handedOut = seedsHandedOut.fetch_add(1, std::memory_order_relaxed);
    const uint64_t address = reinterpret_cast<uintptr_t>(instance);
    const uint64_t local = scramble(handedOut << 32 ^ address);
    return static_cast<uint32_t>(scramble(systemBits() ^ local) >> 32);
}

}  // namespace kesh_rnd
