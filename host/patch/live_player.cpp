/*
 * Fills audio callback buffers from a PatchPlayer once started_ is set, and sets finished_ when
 * the player yields no more frames; both flags are atomic.
 */
#include "live_player.h"

#include <algorithm>

namespace patch {

LivePlayer::LivePlayer(PatchPlayer& player, size_t outputs) : player_(player), cursors_(outputs) {}

void LivePlayer::process(std::span<float* const> outputs, int32_t frames) {
    int32_t done = 0;
    if (started_.load(std::memory_order_acquire) && !finished()) {
        // Copies the pointers so advancing them leaves the caller's array untouched.
        std::ranges::copy(outputs, cursors_.begin());
        while (done < frames) {
            int32_t count = player_.runBlock(cursors_, frames - done);
            if (count == 0) {
                finished_.store(true, std::memory_order_release);
                break;
            }
            done += count;
            for (float*& cursor : cursors_) cursor += count;
        }
    }
    for (float* output : outputs) std::fill(output + done, output + frames, 0.0f);
}

}  // namespace patch
