// The files a render writes, each filled block by block as the render goes, so that a render of
// any length takes the same memory. Each throws std::runtime_error naming the file when it
// cannot be written completely.
#pragma once

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "patch.h"
#include "recording.h"

namespace patch {

// One channel per pin of the output, in stream values (1.0 = 10 V, 0 dBFS) times its gain; at
// 0 dB a float file can feed a "wav" signal of another patch unchanged. The container follows
// the file's extension. No file receives a non-finite sample: a not-a-number is written as 0
// and an infinity as full scale with its sign.
class AudioFileStream {
  public:
    // Opens `writeTo` for the file `target` names, whose extension chooses the container and
    // which messages name: a refused extension or format fails here, before any sample is made.
    AudioFileStream(const std::filesystem::path& target, const std::filesystem::path& writeTo,
                    const Recording& recording, const AudioOutputSpec& output);
    ~AudioFileStream();
    AudioFileStream(const AudioFileStream&) = delete;
    AudioFileStream& operator=(const AudioFileStream&) = delete;

    void add(const RecordedBlock& block);
    // Writes what "normalize" held back and closes the file.
    void finish();

    // Finite samples beyond full scale that a file of integer or lossy samples clipped.
    uint64_t clipped() const { return clipped_; }

  private:
    void writeFrames(std::vector<float>& frames, double gain);

    std::filesystem::path file_;
    std::filesystem::path writeTo_;
    std::vector<size_t> pins_;  // indices into the block's pins
    bool clips_;
    bool floatWave_;  // a plain WAV of float samples, whose header is mended when closed
    double gain_;
    SNDFILE* audio_ = nullptr;
    // "normalize": the unscaled frames, until the loudest sample is known.
    std::unique_ptr<FILE, int (*)(FILE*)> heldBack_{nullptr, std::fclose};
    double peak_ = 0.0;
    std::vector<float> frames_;
    uint64_t clipped_ = 0;
};

// One row per sample: sample number, time in seconds, then every recorded pin in volts
// ("nan", "inf", "-inf" as such).
class CsvStream {
  public:
    CsvStream(const std::filesystem::path& file, const Recording& recording);
    void add(const RecordedBlock& block);
    void finish();

  private:
    std::filesystem::path file_;
    double sampleRate_;
    std::unique_ptr<FILE, int (*)(FILE*)> out_;
};

enum class PictureFormat { Svg, Png, Pdf };

// What the scope keeps of the window it shows: per pin and per stretch of the window its first,
// lowest, highest and last sample, so that a window of any length takes the same memory. A short
// window has stretches of one sample, and shows every sample as a step.
class ScopeCapture {
  public:
    ScopeCapture(const Recording& recording, const ScopeSpec& scope);
    void add(const RecordedBlock& block);

    // One lane per pin in volts, under `title`, a labelled time axis, the timed pin changes and
    // the stretches that are not finite marked.
    void write(const std::filesystem::path& file, PictureFormat format,
               const std::string& title) const;

    struct Stretch {
        float first, low, high, last;  // low and high over the finite samples
        bool finite = true;            // every sample finite
        bool seen = false;
    };
    struct Trace {
        std::string name;
        size_t pin;  // index into the block's pins
        std::vector<Stretch> stretches;
    };

  private:
    const Recording& recording_;
    double from_, to_;
    uint64_t first_, end_;
    uint64_t stretchLength_;
    std::vector<Trace> traces_;
};

}  // namespace patch
