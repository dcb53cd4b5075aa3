// Where module-host finds a plug-in that a patch or the command line names, and which plug-in
// files a patch may load.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

inline constexpr const char* kPluginPathVariable = "MODULE_HOST_PLUGIN_PATH";

class PluginSearch {
  public:
    // Folders searched for deliverable names, in this order: `extraFolders` (from --plugins),
    // the folders of the kPluginPathVariable environment variable (separated by ":"), the
    // program's own folder and plugins/ beside the program. A patch's plug-in paths must lead
    // into its own folder, one of `extraFolders` or one of the variable's, unless
    // `allowAnyPath`.
    PluginSearch(std::vector<std::filesystem::path> extraFolders, bool allowAnyPath);

    // The plug-in a patch names. A name with a folder part or a library suffix is a path, taken
    // from `patchFolder`; any other name is a deliverable name ("Kesh Clock") searched in the
    // folders. Throws patch::PatchError (listing where it looked, with the names nearest to an
    // unknown one) when there is none, or when a path leads elsewhere than allowed.
    std::filesystem::path findForPatch(const std::string& name,
                                       const std::filesystem::path& patchFolder) const;

    // The plug-in the command line names: a path (from the current folder, anywhere), or a
    // deliverable name, module name or module id, case ignored. Throws patch::PatchError when
    // there is none or when more than one plug-in has that name.
    std::filesystem::path findForCommandLine(const std::string& name) const;

    // Every plug-in file a deliverable name finds, in the order of the folders: the first file
    // of each name.
    std::vector<std::filesystem::path> allPlugins() const;

  private:
    std::filesystem::path findDeliverable(const std::string& name) const;
    std::vector<std::string> deliverableNames() const;

    std::vector<std::filesystem::path> folders_;
    std::vector<std::filesystem::path> extraFolders_;
    bool allowAnyPath_;
};

}  // namespace cli
