// The samples a module still processes, once its outputs have settled, before it asks the host
// to let it sleep: one block's worth after the pin change that settled them.
#pragma once

#include <cstdint>

namespace module_common {

class SleepCountdown {
  public:
    // At the pin change: the countdown starts over from the host's block size.
    void start(int32_t blockSize) { remaining_ = blockSize; }

    // After each process call of `count` samples. True once the countdown has run out, and at
    // every call after that, so the request is repeated while the host keeps calling. It only
    // counts down, and not past 0: a call without samples (a count of 0 or below) processed
    // nothing and counts nothing, and a host that keeps calling cannot overflow it.
    bool countDown(int32_t count) {
        if (count > 0 && remaining_ > 0) {
            remaining_ = remaining_ > count ? remaining_ - count : 0;
        }
        return remaining_ <= 0;
    }

  private:
    int32_t remaining_ = 0;
};

}  // namespace module_common
