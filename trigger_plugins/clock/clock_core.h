// The clock itself, apart from its panel: a cycle of a period in samples, Clock high in the first
// half of every cycle, and an Impulse on a cycle's first sample once enough cycles have completed
// since the last one. It knows no pins, statuses or sleep: the module reads the inputs and hands
// over their values.
#pragma once

#include <cstdint>
#include <limits>

namespace kesh_clock {

class ClockCore {
  public:
    // What one call runs with: the Freq and Cycles samples (stream values) and the tempo unit,
    // as the call's first sample has them, and the sample rate.
    struct Controls {
        float freq;
        float cycles;
        float sampleRate;
        bool perMinute;
    };

    // What the samples of one call run with, made from its controls: the period and its half in
    // samples, and the completed cycles at which the Impulse fires again.
    struct Cycle {
        float period;
        float halfPeriod;
        float threshold;
    };

    // Where the clock stands: samples counted in the current cycle, and cycles completed since
    // the last Impulse. The largest float reaches any threshold, so the first sample after a
    // restart carries an Impulse.
    struct Position {
        float phase = 0.0f;
        float cyclesDone = std::numeric_limits<float>::max();
    };

    // The cycle starts over: the next sample starts a cycle and carries an Impulse.
    void restart();
    // Writes `count` > 0 samples of Clock and Impulse. A new period takes the cycle under way
    // as it stands.
    void run(const Controls& controls, float* clock, float* impulse, int32_t count);

  private:
    // The cycle for `controls`, kept with the controls it came from: the division is the dearest
    // step of a call's set-up, and the controls seldom change from one call to the next.
    const Cycle& cycleFor(const Controls& controls);

    Controls cycleControls_{};
    bool cycleKnown_ = false;
    Cycle cycle_{};
    Position position_;
    // The period the last sample ran with; none (periodInForce_ false) since a restart.
    float lastPeriod_ = 0.0f;
    bool periodInForce_ = false;
};

}  // namespace kesh_clock
