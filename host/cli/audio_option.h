// render's --audio option: an audio output given on the command line.
#pragma once

#include <string>

#include "host/patch/patch.h"

namespace cli {

// FILE:PIN,PIN[:FORMAT[:GAIN]], GAIN in decibels or "normalize"; throws patch::PatchError as a
// patch's "outputs" entry with the same parts would.
patch::AudioOutputSpec parseAudioOption(const std::string& text);

}  // namespace cli
