// A patch as the user wrote it: module instances, their pin settings, connections, timed pin
// changes and the pins to record. Names are still texts here; binding resolves them against the
// plug-ins (patch_binding.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace patch {

// "clk.Clock": an instance name and one of its pins' names.
struct PinRef {
    std::string instance;
    std::string pin;
    std::string where;  // place in the patch file, for messages

    std::string text() const { return instance + "." + pin; }
};

enum class Waveform { Constant, Sine, Square, Saw, Triangle, Pulse, Noise, WavFile };

// The name a patch gives each waveform ("signal": "sine"), in the order of Waveform.
inline constexpr std::array<const char*, 8> kWaveformNames = {"constant", "sine",  "square", "saw",
                                                              "triangle", "pulse", "noise",  "wav"};
static_assert(kWaveformNames.size() == size_t(Waveform::WavFile) + 1);

// A signal source for a stream input. Levels are volts; the host divides by 10 for the stream.
struct GeneratorSpec {
    Waveform waveform = Waveform::Constant;
    double frequency = 0.0;      // hertz
    double amplitude = 5.0;      // volts, peak; for a constant, its level (0 V unless given)
    double offset = 0.0;         // volts, added to every sample
    double phase = 0.0;          // cycles, 0 to 1, at sample 0
    double width = 0.5;          // pulse only: the part of each cycle at +amplitude, 0 to 1
    uint32_t seed = 1;           // noise only
    std::filesystem::path file;  // WAV only; relative paths are taken from the patch's folder
    int channel = 0;             // WAV only; samples are stream values (1.0 = 10 V)
};

// What the user gives an input pin: a number (volts, a choice number, an integer), a text (the
// Function text, a choice name) or a generator.
using PinValue = std::variant<double, std::string, GeneratorSpec>;

struct PinSetting {
    std::string pin;
    PinValue value;
    std::string where;
};

struct InstanceSpec {
    std::string name;
    std::string plugin;  // deliverable name ("Kesh Clock") or a path to the library
    std::vector<PinSetting> settings;
    std::string where;
};

struct ConnectionSpec {
    PinRef from;  // an output pin
    PinRef to;    // an input pin
    std::string where;
};

struct ChangeSpec {
    double at = 0.0;  // seconds from the start
    PinRef pin;
    PinValue value;
    std::string where;
};

enum class SampleFormat { Float32, Pcm16, Pcm24 };

// The name a patch gives each sample format ("format": "pcm16"), in the order of SampleFormat.
inline constexpr std::array<const char*, 3> kSampleFormatNames = {"float32", "pcm16", "pcm24"};
static_assert(kSampleFormatNames.size() == size_t(SampleFormat::Pcm24) + 1);

// An audio file of the render: its channels are recorded pins, in stream values (1.0 = 10 V, so
// 0 dBFS) times the gain.
struct AudioOutputSpec {
    std::string file;  // a plain file name, written into the out folder
    std::vector<PinRef> pins;
    SampleFormat format = SampleFormat::Float32;
    double gainDb = 0.0;
    bool normalize = false;  // scaled so that the loudest sample of all channels is at 0 dBFS
    std::string where;
};

// What the scope picture shows: a time window in seconds and the pins (all recorded pins when
// none are named).
struct ScopeSpec {
    double from = 0.0;
    std::optional<double> to;
    std::vector<PinRef> pins;
};

struct Patch {
    std::filesystem::path file;  // the patch file; its folder anchors relative paths
    double sampleRate = 44100.0;
    int32_t blockSize = 1024;
    double duration = 0.0;                // seconds
    std::vector<InstanceSpec> instances;  // in the order of the file
    std::vector<ConnectionSpec> connections;
    std::vector<ChangeSpec> changes;
    std::vector<PinRef> record;            // outputs' and the scope's pins are added to it
    std::vector<AudioOutputSpec> outputs;  // none: one float file of every recorded pin
    ScopeSpec scope;
};

}  // namespace patch
