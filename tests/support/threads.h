// Threads for tests that run instances on several threads at once.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace test_support {

// Runs work(0) .. work(count - 1), each on a thread of its own, and returns when all are done.
// No work starts before every thread is running, so that the shares overlap.
template <class Work>
void runOnThreads(int count, Work work) {
    std::atomic<int> running{0};
    std::vector<std::thread> threads;
    for (int index = 0; index < count; ++index) {
        threads.emplace_back([&, index] {
            running.fetch_add(1);
            while (running.load() < count) std::this_thread::yield();
            work(index);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace test_support
