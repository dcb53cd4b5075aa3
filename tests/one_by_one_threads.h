// Threads for tests that run instances on several threads at once, started one by one.
//
// Wine on an emulated 32-bit kernel (qemu-user) crashes when several threads of one process start
// at the same moment (measured: 4 threads started together, 300 times, crash within the first
// rounds; started one by one, 300 rounds pass). Threads that are already running, running module
// code together and ending together are fine there, so the tests lose nothing by waiting for each
// thread to be running before the next is started.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace test_support {

// Starts `count` threads, each only once the one before it is running, and lets them run
// work(index) together once the last one is running; the caller joins them.
template <class Work>
std::vector<std::thread> startThreadsOneByOne(int count, Work work) {
    std::vector<std::thread> threads;
    // Shared, because the threads may still look at it after this function has returned.
    auto running = std::make_shared<std::atomic<int>>(0);
    for (int index = 0; index < count; ++index) {
        threads.emplace_back([running, count, work, index] {
            running->fetch_add(1);
            while (running->load() < count) std::this_thread::yield();
            work(index);
        });
        while (running->load() <= index) std::this_thread::yield();
    }
    return threads;
}

}  // namespace test_support
