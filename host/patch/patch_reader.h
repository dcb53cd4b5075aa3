// Reads a patch file (JSON) into the patch model. Every fault of form (malformed JSON, a missing
// or mistyped field, an unknown key, a negative duration) is a PatchError naming its place;
// whether names refer to real plug-ins and pins is checked later, by binding.
#pragma once

#include <filesystem>
#include <string>

#include "patch.h"

namespace patch {

// Throws PatchError; the file name heads the message.
Patch readPatchFile(const std::filesystem::path& file);

// The same for a text already in memory; `file` only anchors relative paths and names messages.
Patch parsePatch(const std::string& text, const std::filesystem::path& file);

// "inst.Pin" as a pin reference; throws PatchError at `where` when it is not of that form.
PinRef parsePinRef(const std::string& text, const std::string& where);

// Adds the pins that the audio outputs and the scope name to the patch's record list, once each.
void recordShownPins(Patch& patch);

// An audio output given on the command line as FILE:PIN,PIN[:FORMAT[:GAIN]], GAIN in decibels or
// "normalize"; throws PatchError as a patch's "outputs" entry would.
AudioOutputSpec parseAudioOption(const std::string& text);

// Throws PatchError unless the window lies within the render.
void checkScopeWindow(const ScopeSpec& scope, double duration);

}  // namespace patch
