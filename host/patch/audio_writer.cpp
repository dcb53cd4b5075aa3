#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "expression_plugin/diagnostics/shown_text.h"
#include "output_files.h"

namespace patch {
namespace {

using expression_diagnostics::inQuotes;

int sndfileFormat(SampleFormat format, size_t channels) {
    // Players expect the extensible header, with its channel mask, beyond stereo.
    int container = channels > 2 ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
    switch (format) {
        case SampleFormat::Pcm16:
            return container | SF_FORMAT_PCM_16;
        case SampleFormat::Pcm24:
            return container | SF_FORMAT_PCM_24;
        case SampleFormat::Float32:
            break;
    }
    return container | SF_FORMAT_FLOAT;
}

// The factor from stream values to samples: the gain, or 1 / the loudest sample for "normalize"
// (silence stays silence).
double linearGain(const AudioOutputSpec& output, const std::vector<const RecordedPin*>& pins) {
    if (!output.normalize) return std::pow(10.0, output.gainDb / 20.0);
    double peak = 0.0;
    for (const RecordedPin* pin : pins)
        for (float sample : pin->samples)
            if (std::isfinite(sample)) peak = std::max(peak, std::fabs(double(sample)));
    return peak > 0.0 ? 1.0 / peak : 1.0;
}

}  // namespace

void writeAudio(const std::filesystem::path& file, const Recording& recording,
                const AudioOutputSpec& output) {
    std::vector<const RecordedPin*> pins;
    for (const PinRef& ref : output.pins)
        for (const RecordedPin& pin : recording.pins)
            if (pin.name == ref.text()) pins.push_back(&pin);
    SF_INFO info{};
    info.samplerate = int(std::lround(recording.sampleRate));
    info.channels = int(pins.size());
    info.format = sndfileFormat(output.format, pins.size());
    SNDFILE* audio = sf_open(file.string().c_str(), SFM_WRITE, &info);
    if (audio == nullptr)
        throw std::runtime_error("cannot write " + inQuotes(file.string()) + ": " +
                                 sf_strerror(nullptr));
    // An integer file clips what lies beyond full scale instead of wrapping it round.
    sf_command(audio, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    bool integer = output.format != SampleFormat::Float32;
    double gain = linearGain(output, pins);

    // Interleave a slice at a time so that a long render needs no second full copy.
    constexpr uint64_t kFramesPerSlice = 4096;
    std::vector<float> slice(kFramesPerSlice * pins.size());
    bool complete = true;
    for (uint64_t first = 0; first < recording.sampleCount && complete; first += kFramesPerSlice) {
        uint64_t frames = std::min(kFramesPerSlice, recording.sampleCount - first);
        for (uint64_t frame = 0; frame < frames; ++frame)
            for (size_t channel = 0; channel < pins.size(); ++channel) {
                float sample = pins[channel]->samples[first + frame];
                // Gain 1 keeps a float file's samples bit for bit; an integer has no NaN.
                if (gain != 1.0) sample = float(double(sample) * gain);
                if (integer && std::isnan(sample)) sample = 0.0f;
                slice[frame * pins.size() + channel] = sample;
            }
        complete = sf_writef_float(audio, slice.data(), sf_count_t(frames)) == sf_count_t(frames);
    }
    std::string error = complete ? "" : sf_strerror(audio);
    if (sf_close(audio) != 0 && complete) error = "closing failed";
    if (!error.empty())
        throw std::runtime_error("cannot write " + inQuotes(file.string()) + ": " + error);
}

}  // namespace patch
