// The files a render writes. Each throws std::runtime_error naming the file when it cannot be
// written completely.
#pragma once

#include <filesystem>

#include "patch.h"
#include "recording.h"

namespace patch {

// One channel per pin of the output, in stream values (1.0 = 10 V, 0 dBFS) times its gain; at
// 0 dB a float file can feed a "wav" signal of another patch unchanged.
void writeAudio(const std::filesystem::path& file, const Recording& recording,
                const AudioOutputSpec& output);

// One row per sample: sample number, time in seconds, then every recorded pin in volts.
void writeCsv(const std::filesystem::path& file, const Recording& recording);

enum class PictureFormat { Svg, Png, Pdf };

// A scope picture of the window and pins `scope` chooses: one lane per pin in volts, a labelled
// time axis, and the timed pin changes marked.
void writeScope(const std::filesystem::path& file, const Recording& recording,
                const ScopeSpec& scope, PictureFormat format);

}  // namespace patch
