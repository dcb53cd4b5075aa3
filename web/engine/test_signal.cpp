/*
 * Produces the test signal for one input. The periodic shapes are computed from the absolute
 * sample index, so a sample's value does not depend on how blocks are split. Noise instead
 * advances its state once per sample. fill() scales volts by 1/10 to stream values.
 */
#include "web/engine/test_signal.h"

#include <cmath>
#include <numbers>

#include "expression_plugin/math/portable_math.h"
#include "host/patch/waveform_shapes.h"

namespace playground {

// A seed of 0 starts the noise state at 1.
TestSignal::TestSignal(const SignalSettings& settings, double sampleRate)
    : settings_(settings),
      sampleRate_(sampleRate),
      noiseState_(settings.seed == 0 ? 1 : settings.seed) {}

// module-host takes fmod(cycles, 1.0); the fractional part below is that exact value (a zero's
// sign aside, which no signal shows), without this target's long division.
double TestSignal::cyclePosition(uint64_t sample) const {
    const double cycles = settings_.frequency * double(sample) / sampleRate_ + settings_.phase;
    // Example: cycles 2.3 gives 0.3. Cycles -0.25 gives -0.25 after trunc, then 0.75 after the
    // wrap below.
    const double position = cycles - std::trunc(cycles);
    return position < 0.0 ? position + 1.0 : position;
}

double TestSignal::volts(uint64_t sample) {
    switch (settings_.waveform) {
        case Waveform::Constant:
            // A constant ignores frequency and phase: its level is offset plus amplitude.
            return settings_.offset + settings_.amplitude;
        case Waveform::Sine:
            return settings_.offset + settings_.amplitude * portable_sin(2.0 * std::numbers::pi *
                                                                         cyclePosition(sample));
        case Waveform::Triangle:
            return settings_.offset +
                   settings_.amplitude * patch::triangleShape(cyclePosition(sample));
        case Waveform::Square:
            return settings_.offset +
                   settings_.amplitude * patch::pulseShape(cyclePosition(sample), 0.5);
        case Waveform::Saw:
            return settings_.offset + settings_.amplitude * patch::sawShape(cyclePosition(sample));
        case Waveform::Noise:
            return settings_.offset + settings_.amplitude * patch::nextNoise(noiseState_);
    }
    // Reached only for a waveform value outside the enumerators, which pg_set_input can pass
    // through its cast; it gives 0 V.
    return 0.0;
}

void TestSignal::fill(float* out, uint64_t firstSample, int32_t count) {
    // Example: 5 V becomes a stream value of 0.5.
    for (int32_t i = 0; i < count; ++i) out[i] = float(volts(firstSample + uint64_t(i)) / 10.0);
}

}  // namespace playground
