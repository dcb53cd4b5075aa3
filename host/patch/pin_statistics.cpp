/*
 * Gathers a pin's figures block by block: add folds each sample into running sums, keeping the
 * previous sample's level across calls so that edges spanning blocks count, and statistics derives
 * the mean from the finite count.
 */
#include "pin_statistics.h"

#include <algorithm>
#include <cmath>

#include "recording.h"

namespace patch {

void PinTally::add(std::span<const float> samples) {
    for (float sample : samples) {
        bool high = sample > 0.0f;
        if (high && !previousHigh_) ++sums_.risingEdges;
        previousHigh_ = high;
        if (std::isnan(sample)) {
            ++sums_.notANumber;
            continue;
        }
        if (std::isinf(sample)) {
            ++sums_.infinite;
            continue;
        }
        double value = volts(sample);
        // finite_ == 0 marks the first finite sample, which seeds both extremes.
        sums_.minVolts = finite_ == 0 ? value : std::min(sums_.minVolts, value);
        sums_.maxVolts = finite_ == 0 ? value : std::max(sums_.maxVolts, value);
        sum_ += value;
        ++finite_;
    }
}

PinStatistics PinTally::statistics() const {
    PinStatistics statistics = sums_;
    statistics.meanVolts = finite_ == 0 ? 0.0 : sum_ / double(finite_);
    return statistics;
}

}  // namespace patch
