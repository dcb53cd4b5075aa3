/*
 * Reads a patch from a file, or from standard input when the argument is "-", lets the caller
 * adjust it, then binds its plug-ins through a PluginSearch that resolves each name against the
 * patch file's folder.
 */
#include "patch_loading.h"

#include <iostream>
#include <iterator>
#include <memory>

#include "host/patch/loaded_plugin.h"
#include "host/patch/patch_binding.h"
#include "host/patch/patch_reader.h"

namespace cli {

LoadedPatch loadPatch(const std::string& argument, const PluginSearch& search,
                      const std::function<void(patch::Patch&)>& adjust) {
    LoadedPatch loaded;
    if (argument == "-") {
        // Reads standard input whole, up to end of file; the made-up path in the current folder
        // gives relative plug-in paths their base.
        std::string text(std::istreambuf_iterator<char>(std::cin), {});
        loaded.patch = patch::parsePatch(text, std::filesystem::current_path() / "<stdin>");
    } else {
        loaded.patch = patch::readPatchFile(argument);
    }
    // Runs before binding, so the binding sees the adjusted settings.
    if (adjust) adjust(loaded.patch);
    loaded.bound = bindLoadedPatch(loaded.patch, search);
    return loaded;
}

patch::BoundPatch bindLoadedPatch(const patch::Patch& patch, const PluginSearch& search) {
    // absolute gives a bare name a folder: "a.patch" has an empty parent, while "/cwd/a.patch" has
    // "/cwd".
    std::filesystem::path folder = std::filesystem::absolute(patch.file).parent_path();
    return patch::bindPatch(patch, [&](const std::string& name) {
        return std::make_shared<const patch::LoadedPlugin>(
            search.findForPatch(name, folder).string());
    });
}

std::string patchName(const patch::Patch& patch) {
    return patch.file.filename().string();
}

}  // namespace cli
