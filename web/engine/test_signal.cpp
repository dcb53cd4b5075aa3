#include "web/engine/test_signal.h"

#include <cmath>
#include <numbers>

#include "expression_plugin/math/portable_math.h"

namespace playground {

TestSignal::TestSignal(const SignalSpec& spec, double sampleRate)
    : spec_(spec), sampleRate_(sampleRate), noiseState_(spec.seed == 0 ? 1 : spec.seed) {}

// module-host takes fmod(cycles, 1.0); the fractional part below is that exact value (a zero's
// sign aside, which no signal shows), without this target's long division.
double TestSignal::cyclePosition(uint64_t sample) const {
    const double cycles = spec_.frequency * double(sample) / sampleRate_ + spec_.phase;
    const double position = cycles - std::trunc(cycles);
    return position < 0.0 ? position + 1.0 : position;
}

double TestSignal::volts(uint64_t sample) {
    switch (spec_.waveform) {
        case Waveform::Constant:
            return spec_.offset + spec_.amplitude;
        case Waveform::Sine:
            return spec_.offset +
                   spec_.amplitude * portable_sin(2.0 * std::numbers::pi * cyclePosition(sample));
        case Waveform::Triangle: {
            // Rising from offset − amplitude to offset + amplitude over the first half cycle.
            const double position = cyclePosition(sample);
            const double rise = position < 0.5 ? position * 4.0 - 1.0 : 3.0 - position * 4.0;
            return spec_.offset + spec_.amplitude * rise;
        }
        case Waveform::Square:
            return spec_.offset +
                   (cyclePosition(sample) < 0.5 ? spec_.amplitude : -spec_.amplitude);
        case Waveform::Saw:
            return spec_.offset + spec_.amplitude * (2.0 * cyclePosition(sample) - 1.0);
        case Waveform::Noise:
            // xorshift32, as module-host draws it.
            noiseState_ ^= noiseState_ << 13;
            noiseState_ ^= noiseState_ >> 17;
            noiseState_ ^= noiseState_ << 5;
            return spec_.offset + spec_.amplitude * (double(noiseState_) / 2147483648.0 - 1.0);
    }
    return 0.0;
}

void TestSignal::fill(float* out, uint64_t firstSample, int32_t count) {
    for (int32_t i = 0; i < count; ++i) out[i] = float(volts(firstSample + uint64_t(i)) / 10.0);
}

}  // namespace playground
