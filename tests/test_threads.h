// Threads for tests that run instances on several threads.
//
// Two limits of Wine on an emulated 32-bit kernel (qemu-user), where the win32 suites run on
// machines without 32-bit support, shape this:
// - several threads of one process starting at the same moment crash it (measured without any
//   of our code: 4 threads started together crash within a few rounds; started one by one, 300
//   rounds of 4 pass), so threads always start one by one;
// - Dalt Quorval instances evaluating on several threads at once crash it now and then, with an
//   instruction address that is one of the computed values, or hang it; the same instances pass
//   on several threads natively, under ThreadSanitizer and AddressSanitizer, and as i386 Linux
//   code under the same emulator. There (the test command sets MODULES_TEST_WINE_ON_QEMU) the
//   threads take turns: each still makes, runs and closes its own instances on its own thread.
#pragma once

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace test_support {

// Whether the program runs under Wine on an emulated 32-bit kernel.
inline bool wineOnEmulator() {
    return std::getenv("MODULES_TEST_WINE_ON_QEMU") != nullptr;
}

// Runs work(0) .. work(count - 1), each on a thread of its own, and returns when all are done.
// The threads start one by one and then run together (in turn under Wine on an emulator).
template <class Work>
void runOnThreads(int count, Work work) {
    const bool inTurn = wineOnEmulator();
    std::atomic<int> running{0};
    std::atomic<int> turn{0};
    std::vector<std::thread> threads;
    for (int index = 0; index < count; ++index) {
        threads.emplace_back([&, index] {
            running.fetch_add(1);
            while (running.load() < count) std::this_thread::yield();
            while (inTurn && turn.load() != index) std::this_thread::yield();
            work(index);
            turn.store(index + 1);
        });
        while (running.load() <= index) std::this_thread::yield();
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace test_support
