// The signals the playground feeds to a to d: module-host's test signals (its patch format's
// "constant", "sine", "triangle", "square", "saw" and "noise"), sample for sample the same. The
// shapes are module-host's own; the sine is the math library's, from the same sources as this
// target's C library.
#pragma once

#include <cstdint>

namespace playground {

enum class Waveform : int32_t {
    Constant = 0,
    Sine = 1,
    Triangle = 2,
    Saw = 3,
    Square = 4,
    Noise = 5
};

struct SignalSettings {
    Waveform waveform = Waveform::Constant;
    double frequency = 1.0;  // Hz
    double amplitude = 0.0;  // volts; a constant's level
    double offset = 0.0;     // volts
    double phase = 0.0;      // cycles
    uint32_t seed = 1;       // noise
};

class TestSignal {
  public:
    TestSignal() = default;
    TestSignal(const SignalSettings& settings, double sampleRate);

    // Stream values (volts / 10) of samples firstSample .. firstSample + count - 1. Noise is
    // drawn in order, so calls follow each other without gaps.
    void fill(float* out, uint64_t firstSample, int32_t count);
    // A constant is reported to the module as a one-off change, any other signal as streaming.
    bool streams() const { return settings_.waveform != Waveform::Constant; }

  private:
    double volts(uint64_t sample);
    double cyclePosition(uint64_t sample) const;

    SignalSettings settings_;
    double sampleRate_ = 48000.0;
    uint32_t noiseState_ = 1;
};

}  // namespace playground
