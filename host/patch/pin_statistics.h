// Figures a person checks first when looking at a recorded pin, gathered block by block.
#pragma once

#include <cstdint>
#include <span>

namespace patch {

struct PinStatistics {
    // Over the finite samples only; 0 V when there is none.
    double minVolts = 0.0;
    double maxVolts = 0.0;
    double meanVolts = 0.0;
    // Rising edges as the modules see them: a sample above 0 V after one that is not (the
    // sample before the first counts as 0 V; a not-a-number is low).
    uint64_t risingEdges = 0;
    uint64_t notANumber = 0;
    uint64_t infinite = 0;
};

class PinTally {
  public:
    void add(std::span<const float> samples);
    PinStatistics statistics() const;

  private:
    PinStatistics sums_;
    double sum_ = 0.0;
    uint64_t finite_ = 0;
    bool previousHigh_ = false;
};

}  // namespace patch
