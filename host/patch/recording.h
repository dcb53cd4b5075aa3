// What a render records: one stream per recorded pin, plus the moments of the timed pin changes
// so that pictures can mark them. The samples themselves pass block by block (RecordedBlock in
// patch_runner.h) and are never all held at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace patch {

struct Marker {
    uint64_t sample;
    std::string label;  // "clk.Reset = 5 V"
};

struct Recording {
    double sampleRate = 44100.0;
    uint64_t sampleCount = 0;
    std::vector<std::string> pinNames;  // "clk.Clock", in the order of the blocks' pins
    std::vector<Marker> markers;
};

// The recorded pins' samples of one block, handed on as soon as it is made so that a render of
// any length needs memory for one block only.
struct RecordedBlock {
    uint64_t start;                                // the block's first sample
    std::span<const std::span<const float>> pins;  // recorded pin r's samples in pins[r]
};

inline double volts(float streamValue) {
    return double(streamValue) * 10.0;
}

}  // namespace patch
