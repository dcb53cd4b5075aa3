// The clock itself, apart from its panel: a cycle of a period in samples, Clock high in the first
// half of every cycle, and an Impulse on a cycle's first sample once enough cycles have completed
// since the last one. It knows no pins, statuses or sleep: the module reads the inputs and hands
// over their values.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace kesh_clock {

// The period in samples of one cycle, for a Freq sample (1 V = 1 Hz, or 1 beat per minute) at
// `rate` samples per second. The last one is kept with what it came from: the division is the
// dearest step of a call's set-up, and Freq, the rate and the unit seldom change from one call
// to the next.
class CyclePeriod {
  public:
    float of(float freqSample, float rate, bool perMinute) {
        const auto freqBits = std::bit_cast<uint32_t>(freqSample);
        const auto rateBits = std::bit_cast<uint32_t>(rate);
        if (!known_ || freqBits != freqBits_ || rateBits != rateBits_ || perMinute != perMinute_) {
            period_ = periodOf(freqSample, rate, perMinute);
            freqBits_ = freqBits;
            rateBits_ = rateBits;
            perMinute_ = perMinute;
            known_ = true;
        }
        return period_;
    }

  private:
    static float periodOf(float freqSample, float rate, bool perMinute);

    uint32_t freqBits_ = 0;
    uint32_t rateBits_ = 0;
    bool perMinute_ = false;
    bool known_ = false;
    float period_ = 0.0f;
};

class ClockCore {
  public:
    // Where the clock stands: samples counted in the current cycle, and cycles completed since
    // the last Impulse. The largest float reaches any threshold, so the first sample after a
    // restart carries an Impulse.
    struct Position {
        float phase = 0.0f;
        float cyclesDone = std::numeric_limits<float>::max();
    };

    // What one call runs with: the Freq and Cycles samples (stream values) and the tempo unit,
    // as the call's first sample has them, and the sample rate.
    struct Controls {
        float freq;
        float cycles;
        float sampleRate;
        bool perMinute;
    };

    // The cycle starts over: the next sample starts a cycle and carries an Impulse.
    void restart();
    // Writes `count` > 0 samples of Clock and Impulse. A new period takes the cycle under way
    // as it stands.
    void run(const Controls& controls, float* clock, float* impulse, int32_t count);

  private:
    CyclePeriod period_;
    Position position_;
    // The period the last sample ran with; none (periodInForce_ false) since a restart.
    float lastPeriod_ = 0.0f;
    bool periodInForce_ = false;
};

}  // namespace kesh_clock
