// What a live audio callback runs every period, apart from the audio server's own calls: the
// patch's next samples into the period's output buffers, silence before the start and after the
// end. Everything it touches is made before the audio starts, so that the period allocates
// nothing, takes no lock and makes no system call.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "patch_runner.h"

namespace patch {

class LivePlayer {
  public:
    // `player` is opened and holds one recorded pin per output.
    LivePlayer(PatchPlayer& player, size_t outputs);

    // Main thread: the patch's first sample plays at the start of the next period.
    void start() { started_.store(true, std::memory_order_release); }
    // Any thread: the patch has played to its end.
    bool finished() const { return finished_.load(std::memory_order_acquire); }

    // Audio thread. Fills outputs[o][0 .. frames) for every output. A period longer than the
    // patch's block size runs as several blocks; one shorter runs as a shorter block, so that a
    // server changing its period needs nothing new.
    void process(std::span<float* const> outputs, int32_t frames);

  private:
    PatchPlayer& player_;
    std::vector<float*> cursors_;  // per output: where the next block goes
    std::atomic<bool> started_{};
    std::atomic<bool> finished_{};
};

}  // namespace patch
