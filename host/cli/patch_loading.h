// Reading a patch named on the command line (a file, or "-" for standard input) and binding it
// to its plug-ins, as check, render and play do.
#pragma once

#include <functional>
#include <string>

#include "host/patch/bound_patch.h"
#include "host/patch/patch.h"
#include "plugin_search.h"

namespace cli {

struct LoadedPatch {
    patch::Patch patch;
    patch::BoundPatch bound;
};

// Throws patch::PatchError naming the file and the place of the first fault. A patch on
// standard input is called "<stdin>" and takes relative paths from the current folder.
// `adjust` may change the patch as read (command-line options) before it is bound.
LoadedPatch loadPatch(const std::string& argument, const PluginSearch& search,
                      const std::function<void(patch::Patch&)>& adjust = nullptr);

// Binds a patch read before anew, after a change to its settings (another sample rate).
patch::BoundPatch bindLoadedPatch(const patch::Patch& patch, const PluginSearch& search);

// The name of the patch in messages: its file name, or "<stdin>".
std::string patchName(const patch::Patch& patch);

}  // namespace cli
