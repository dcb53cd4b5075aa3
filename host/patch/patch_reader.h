// Reads a patch file (JSON) into the patch model. Every fault of form (malformed JSON, a missing
// or mistyped field, an unknown key, a negative duration) is a PatchError naming its place;
// whether names refer to real plug-ins and pins is checked later, by binding.
#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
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

// One entry of a patch's "outputs" (an object with "file", "pins", "format" and "gain"); throws
// PatchError at `where`. Also for outputs given another way, in this form.
AudioOutputSpec readAudioOutput(const nlohmann::ordered_json& entry, const std::string& where);

// Throws PatchError unless the window lies within the render: for the patch's scope, and again
// for a window given another way.
void checkScopeWindow(const ScopeSpec& scope, double duration);

}  // namespace patch
