#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <stdexcept>
#include <utility>

#include "expression_plugin/diagnostics/shown_text.h"
#include "output_files.h"

namespace patch {
namespace {

using expression_diagnostics::inQuotes;

constexpr uint64_t kFramesPerSlice = 4096;
// A RIFF file counts its bytes in 32 bits; past this (less room for the header) a ".wav" is
// written as RF64, which every reader of large files takes.
constexpr uint64_t kRiffDataLimit = 0xFFFFFFFFull - 4096;

[[noreturn]] void refuse(const std::filesystem::path& file, const std::string& why) {
    throw std::runtime_error("cannot write " + inQuotes(file.string()) + ": " + why);
}

int sampleSubtype(SampleFormat format) {
    switch (format) {
        case SampleFormat::Pcm16:
            return SF_FORMAT_PCM_16;
        case SampleFormat::Pcm24:
            return SF_FORMAT_PCM_24;
        case SampleFormat::Float32:
            break;
    }
    return SF_FORMAT_FLOAT;
}

uint64_t bytesPerSample(SampleFormat format) {
    return format == SampleFormat::Pcm16 ? 2 : format == SampleFormat::Pcm24 ? 3 : 4;
}

// The libsndfile format for the file's extension; refuses what it cannot write.
int sndfileFormat(const std::filesystem::path& file, SampleFormat format, int channels,
                  uint64_t frames) {
    std::string extension = file.extension().string();
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
    int subtype = sampleSubtype(format);
    int container = 0;
    if (extension == ".wav") {
        bool large = frames * uint64_t(channels) * bytesPerSample(format) > kRiffDataLimit;
        // The extensible header carries the channel mask that players want beyond stereo.
        container = large ? SF_FORMAT_RF64 : channels > 2 ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
    } else if (extension == ".w64") {
        container = SF_FORMAT_W64;
    } else if (extension == ".rf64") {
        container = SF_FORMAT_RF64;
    } else if (extension == ".aif" || extension == ".aiff") {
        container = SF_FORMAT_AIFF;
    } else if (extension == ".flac") {
        if (format == SampleFormat::Float32)
            refuse(file, "FLAC holds integer samples: give the format pcm16 or pcm24");
        container = SF_FORMAT_FLAC;
    } else if (extension == ".ogg") {
        container = SF_FORMAT_OGG;
        subtype = SF_FORMAT_VORBIS;
    } else if (extension == ".mp3") {
        container = SF_FORMAT_MPEG;
        subtype = SF_FORMAT_MPEG_LAYER_III;
    } else {
        refuse(file, "unknown audio file extension " + inQuotes(extension) +
                         " (.wav, .w64, .rf64, .aif, .aiff, .flac, .ogg or .mp3)");
    }
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = 44100;
    info.format = container | subtype;
    if (sf_format_check(&info) == SF_FALSE)
        refuse(file, "the installed libsndfile cannot write " + extension + " files");
    return info.format;
}

// Integer and lossy files cannot hold what lies beyond full scale.
bool clipsBeyondFullScale(int format) {
    return (format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT;
}

uint32_t littleEndian(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

void putLittleEndian(std::string& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes += char(value >> shift & 0xFF);
}

// A format other than PCM must end its fmt chunk with the size of its extension (0 for float);
// libsndfile leaves it out, and some readers warn. The two bytes come from the PEAK chunk,
// which becomes a JUNK chunk that every reader skips: the header keeps its length and the
// samples stay where they are. False when the file could not be read or written.
bool giveFloatFormatItsSizeField(const std::filesystem::path& file) {
    std::unique_ptr<FILE, int (*)(FILE*)> wave(std::fopen(file.string().c_str(), "r+b"),
                                               std::fclose);
    if (!wave) return false;
    std::string header(4096, '\0');
    header.resize(std::fread(header.data(), 1, header.size(), wave.get()));
    std::string mended;
    size_t at = 12;
    bool fmtSeen = false, peakSeen = false;
    while (at + 8 <= header.size() && header.compare(at, 4, "data") != 0) {
        std::string id = header.substr(at, 4);
        uint32_t size = littleEndian(header, at + 4);
        if (at + 8 + size > header.size()) return false;
        std::string body = header.substr(at + 8, size);
        if (id == "fmt " && size == 16) {
            body += std::string(2, '\0');
            fmtSeen = true;
        } else if (id == "PEAK" && size >= 2) {
            id = "JUNK";
            body.assign(size - 2, '\0');
            peakSeen = true;
        }
        mended += id;
        putLittleEndian(mended, uint32_t(body.size()));
        mended += body;
        at += 8 + size + (size & 1);
    }
    // Without both, the header cannot be mended in place; it is still a valid file.
    if (!fmtSeen || !peakSeen) return true;
    return std::fseek(wave.get(), 12, SEEK_SET) == 0 &&
           std::fwrite(mended.data(), 1, mended.size(), wave.get()) == mended.size() &&
           std::fflush(wave.get()) == 0;
}

}  // namespace

AudioFileStream::AudioFileStream(const std::filesystem::path& target,
                                 const std::filesystem::path& writeTo, const Recording& recording,
                                 const AudioOutputSpec& output)
    : file_(target), writeTo_(writeTo), gain_(output.normalize ? 1.0 : std::pow(10.0, output.gainDb / 20.0)) {
    for (const PinRef& ref : output.pins)
        for (size_t i = 0; i < recording.pinNames.size(); ++i)
            if (recording.pinNames[i] == ref.text()) pins_.push_back(i);
    SF_INFO info{};
    info.samplerate = int(recording.sampleRate);
    info.channels = int(pins_.size());
    info.format = sndfileFormat(target, output.format, info.channels, recording.sampleCount);
    clips_ = clipsBeyondFullScale(info.format);
    floatWave_ = info.format == (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    audio_ = sf_open(writeTo.string().c_str(), SFM_WRITE, &info);
    if (audio_ == nullptr) refuse(target, sf_strerror(nullptr));
    // An integer file clips what lies beyond full scale instead of wrapping it round.
    sf_command(audio_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (output.normalize) {
        heldBack_.reset(std::tmpfile());
        if (!heldBack_) refuse(target, "no room for a temporary file");
    }
    frames_.reserve(kFramesPerSlice * pins_.size());
}

AudioFileStream::~AudioFileStream() {
    if (audio_ != nullptr) sf_close(audio_);
}

void AudioFileStream::add(const RecordedBlock& block) {
    size_t count = block.pins.empty() ? 0 : block.pins[0].size();
    frames_.resize(count * pins_.size());
    for (size_t frame = 0; frame < count; ++frame)
        for (size_t channel = 0; channel < pins_.size(); ++channel)
            frames_[frame * pins_.size() + channel] = block.pins[pins_[channel]][frame];
    if (!heldBack_) {
        writeFrames(frames_, gain_);
        return;
    }
    for (float sample : frames_)
        if (std::isfinite(sample)) peak_ = std::max(peak_, std::fabs(double(sample)));
    if (std::fwrite(frames_.data(), sizeof(float), frames_.size(), heldBack_.get()) !=
        frames_.size())
        refuse(file_, "no room for a temporary file");
}

// Scales, replaces what is not finite, counts what clips, writes.
void AudioFileStream::writeFrames(std::vector<float>& frames, double gain) {
    for (float& sample : frames) {
        // Gain 1 keeps a float file's samples bit for bit.
        if (gain != 1.0) sample = float(double(sample) * gain);
        if (std::isnan(sample))
            sample = 0.0f;
        else if (std::isinf(sample))
            sample = sample > 0.0f ? 1.0f : -1.0f;
        else if (clips_ && std::fabs(sample) > 1.0f)
            ++clipped_;
    }
    sf_count_t count = sf_count_t(frames.size() / std::max<size_t>(pins_.size(), 1));
    if (sf_writef_float(audio_, frames.data(), count) != count) refuse(file_, sf_strerror(audio_));
}

void AudioFileStream::finish() {
    if (heldBack_) {
        // Normalized: the loudest sample at 0 dBFS, silence stays silence.
        double gain = peak_ > 0.0 ? 1.0 / peak_ : 1.0;
        std::rewind(heldBack_.get());
        frames_.resize(kFramesPerSlice * pins_.size());
        for (;;) {
            size_t read = std::fread(frames_.data(), sizeof(float), frames_.size(), heldBack_.get());
            if (read == 0) break;
            frames_.resize(read);
            writeFrames(frames_, gain);
            frames_.resize(kFramesPerSlice * pins_.size());
        }
        if (std::ferror(heldBack_.get())) refuse(file_, "a temporary file could not be read");
        heldBack_.reset();
    }
    SNDFILE* audio = std::exchange(audio_, nullptr);
    if (sf_close(audio) != 0) refuse(file_, "closing failed");
    if (floatWave_ && !giveFloatFormatItsSizeField(writeTo_)) refuse(file_, "closing failed");
}

}  // namespace patch
