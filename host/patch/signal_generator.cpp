/*
 * Produces the samples of one test signal for a stream input. The constructor copies the spec and,
 * for a WAV-file waveform, loads the chosen channel of the file once. fill walks the requested
 * sample indices and either reads that channel or asks volts for each index, converting the result
 * to stream values. Periodic shapes depend only on the absolute sample index, but noise advances
 * noiseState_ on every draw, so noise output depends on the order of calls.
 */
#include "signal_generator.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>

#include "expression_plugin/diagnostics/shown_text.h"
#include "patch_error.h"
#include "waveform_shapes.h"

namespace patch {
namespace {

using expression_diagnostics::inQuotes;

// Reads every frame interleaved, then keeps only the chosen channel. With 2 channels and channel
// 1, it takes elements 1, 3, 5 and so on. The result has framesRead entries, which may be fewer
// than info.frames.
std::vector<float> readWavChannel(const GeneratorSpec& generator, double sampleRate,
                                  const std::string& where) {
    SF_INFO info{};
    SNDFILE* file = sf_open(generator.file.string().c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw PatchError(where, "cannot read " + inQuotes(generator.file.string()) + ": " +
                                    sf_strerror(nullptr));
    std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
    sf_count_t framesRead = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    // The channel and rate checks come after sf_close, so the file is already closed when they
    // throw.
    if (generator.channel >= info.channels)
        throw PatchError(where, inQuotes(generator.file.string()) + " has " +
                                    std::to_string(info.channels) + " channel(s); channel " +
                                    std::to_string(generator.channel) + " does not exist");
    // The rates must match exactly and nothing is resampled: a 44100 Hz file in a 48000 Hz patch
    // throws.
    if (double(info.samplerate) != sampleRate)
        throw PatchError(where, inQuotes(generator.file.string()) + " is at " +
                                    std::to_string(info.samplerate) +
                                    " Hz, the patch at another sample rate");
    std::vector<float> channel(static_cast<size_t>(framesRead));
    for (sf_count_t i = 0; i < framesRead; ++i)
        channel[size_t(i)] = frames[size_t(i) * size_t(info.channels) + size_t(generator.channel)];
    return channel;
}

}  // namespace

// A seed of 0 becomes 1 because xorshift state must not be 0; a zero state would stay zero
// forever.
SignalGenerator::SignalGenerator(const GeneratorSpec& generator, double sampleRate,
                                 const std::string& where)
    : spec_(generator),
      sampleRate_(sampleRate),
      noiseState_(generator.seed == 0 ? 1 : generator.seed) {
    if (spec_.waveform == Waveform::WavFile) wavSamples_ = readWavChannel(spec_, sampleRate, where);
}

double SignalGenerator::cyclePosition(uint64_t sample) const {
    // Takes the fractional cycle position from the absolute index. For example, at 100 Hz, 48000
    // Hz and sample 120 with phase 0.25, this gives 0.25 + 0.25 = 0.5.
    double position = std::fmod(spec_.frequency * double(sample) / sampleRate_ + spec_.phase, 1.0);
    // fmod keeps the sign of a negative phase, so phase -0.3 at sample 0 gives -0.3, which is
    // moved up to 0.7.
    return position < 0.0 ? position + 1.0 : position;
}

double SignalGenerator::volts(uint64_t sample) {
    switch (spec_.waveform) {
        case Waveform::Constant:
            return spec_.offset + spec_.amplitude;
        case Waveform::Sine:
            return spec_.offset +
                   spec_.amplitude * std::sin(2.0 * std::numbers::pi * cyclePosition(sample));
        case Waveform::Square:
            return spec_.offset + spec_.amplitude * pulseShape(cyclePosition(sample), 0.5);
        case Waveform::Saw:
            return spec_.offset + spec_.amplitude * sawShape(cyclePosition(sample));
        case Waveform::Triangle:
            return spec_.offset + spec_.amplitude * triangleShape(cyclePosition(sample));
        case Waveform::Pulse:
            return spec_.offset + spec_.amplitude * pulseShape(cyclePosition(sample), spec_.width);
        // Noise ignores `sample` and draws the next value from the running state.
        case Waveform::Noise:
            return spec_.offset + spec_.amplitude * nextNoise(noiseState_);
        // WAV samples never pass through here, because fill reads wavSamples_ directly for that
        // waveform.
        case Waveform::WavFile:
            break;
    }
    return 0.0;
}

void SignalGenerator::fill(float* out, uint64_t firstSample, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint64_t sample = firstSample + uint64_t(i);
        if (spec_.waveform == Waveform::WavFile) {
            // A WAV file holds stream values; past its end it is silent.
            float value = sample < wavSamples_.size() ? wavSamples_[sample] : 0.0f;
            // Only the offset is converted: a file value of 0.5 with an offset of 2 V gives 0.5 +
            // 0.2 = 0.7.
            out[i] = value + streamValue(spec_.offset);
        } else {
            out[i] = streamValue(volts(sample));
        }
    }
}

}  // namespace patch
