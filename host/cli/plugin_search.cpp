/*
 * Resolves plug-in names from patches and from the command line to library files. The constructor
 * builds one ordered folder list: the given folders, then the environment variable's, then the
 * program's folder and its plugins subfolder. It keeps the user-given folders apart as the only
 * places outside a patch's folder that a patch path may reach. Bare names are searched through the
 * folder list, and allPlugins lists the first file of each stem across it for the case-insensitive
 * fallbacks and the suggestions.
 */
#include "plugin_search.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

#include "expression_plugin/diagnostics/closest_names.h"
#include "expression_plugin/diagnostics/shown_text.h"
#include "host/patch/loaded_plugin.h"
#include "host/patch/patch_error.h"
#include "host/plugin_library.h"

namespace cli {
namespace {

using expression_diagnostics::inQuotes;
using expression_diagnostics::sameIgnoringCase;

std::filesystem::path programFolder() {
    std::error_code error;
    // On Linux /proc/self/exe links to the running executable; if it can't be read, the empty
    // result makes the constructor add no program folders.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

bool looksLikePath(const std::string& name) {
    std::filesystem::path path(name);
    // "lib/clock" or "clock" plus the plug-in suffix is a path; "Clock" alone is a bare name.
    return path.has_parent_path() || path.extension() == MODULE_HOST_PLUGIN_SUFFIX;
}

// Whether `path` (canonical) lies in `folder` or below it.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code error;
    // The folder is made canonical so it compares element by element with the canonical path; a
    // folder that can't be resolved contains nothing.
    std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error) return false;
    // For root /a/b, path /a/b/c/x matches all of root and counts as inside. /a/bc/x differs at
    // "bc", and /a ends before root does, so neither is inside.
    auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

}  // namespace

PluginSearch::PluginSearch(std::vector<std::filesystem::path> extraFolders, bool allowAnyPath)
    : allowAnyPath_(allowAnyPath) {
    // The folders of MODULE_HOST_PLUGIN_PATH come after --plugins and count as given by the user
    // in the same way.
    if (const char* variable = std::getenv(kPluginPathVariable)) {
        std::string list = variable;
        // The `<=` reads the field after the last colon; `end > start` skips empty fields, so
        // "a::b:" gives a and b.
        for (size_t start = 0; start <= list.size();) {
            // find returns npos past the last colon; min turns that into the string's end.
            size_t end = std::min(list.find(':', start), list.size());
            if (end > start) extraFolders.emplace_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    // folders_ copies the user folders before the move, so both lists hold them; only folders_
    // gets the program folders.
    folders_ = extraFolders;
    extraFolders_ = std::move(extraFolders);
    // Only what ships beside the program: a copy moved elsewhere never reaches into the tree
    // that built it.
    std::filesystem::path program = programFolder();
    if (!program.empty()) {
        folders_.push_back(program);
        folders_.push_back(program / "plugins");
    }
}

std::filesystem::path PluginSearch::findForPatch(const std::string& name,
                                                 const std::filesystem::path& patchFolder) const {
    if (!looksLikePath(name)) return findDeliverable(name);
    std::filesystem::path path(name);
    // Loading a library runs its code: a patch from someone else must not reach any library
    // on the machine.
    constexpr const char* kOnlyWith =
        "; loading a plug-in runs its code, so a patch loads plug-ins only from its own folder and "
        "the --plugins folders, unless --allow-any-plugin is given";
    if (path.is_absolute() && !allowAnyPath_)
        throw patch::PatchError("",
                                "the plug-in path " + inQuotes(name) + " is absolute" + kOnlyWith);
    // Relative paths are taken from the patch's folder, not the current one.
    if (path.is_relative()) path = patchFolder / path;
    if (!std::filesystem::is_regular_file(path))
        throw patch::PatchError("", "no plug-in file " + inQuotes(path.string()));
    if (allowAnyPath_) return path;
    // canonical resolves links and "..", so a path that looks inside but leads out is judged by
    // where it lands; on success the path as written is returned.
    std::filesystem::path real = std::filesystem::canonical(path);
    bool allowed = isInside(real, patchFolder);
    // Only the patch's folder and the user folders count here; the program's folders do not.
    for (const auto& folder : extraFolders_) allowed = allowed || isInside(real, folder);
    if (!allowed)
        throw patch::PatchError(
            "", "the plug-in path " + inQuotes(name) +
                    " leads out of the patch's folder and the --plugins folders (to " +
                    inQuotes(real.string()) +
                    "); loading a plug-in runs its code, so that takes --allow-any-plugin");
    return path;
}

std::filesystem::path PluginSearch::findDeliverable(const std::string& name) const {
    std::string looked;
    // The first folder holding name plus suffix as a regular file wins; every folder tried goes
    // into the message.
    for (const std::filesystem::path& folder : folders_) {
        std::filesystem::path candidate = folder / (name + MODULE_HOST_PLUGIN_SUFFIX);
        if (std::filesystem::is_regular_file(candidate)) return candidate;
        looked += (looked.empty() ? "" : ", ") + folder.string();
    }
    // A name in another case, as the command line takes it: the first such file in folder order.
    for (const std::filesystem::path& plugin : allPlugins())
        if (sameIgnoringCase(plugin.stem().string(), name)) return plugin;
    throw patch::PatchError("", "unknown plug-in " + inQuotes(name) +
                                    expression_diagnostics::didYouMean(name, deliverableNames()) +
                                    "; looked for " + inQuotes(name + MODULE_HOST_PLUGIN_SUFFIX) +
                                    " in " + looked);
}

std::filesystem::path PluginSearch::findForCommandLine(const std::string& name) const {
    // Command-line paths are taken from the current folder as given, with no folder limit.
    if (looksLikePath(name)) {
        if (!std::filesystem::is_regular_file(name))
            throw patch::PatchError("", "no plug-in file " + inQuotes(name));
        return name;
    }
    std::vector<std::filesystem::path> plugins = allPlugins();
    // An exact stem match wins before any library is loaded.
    for (const auto& plugin : plugins)
        if (plugin.stem().string() == name) return plugin;
    std::vector<std::filesystem::path> matches;
    std::vector<std::string> known;
    for (const auto& plugin : plugins) {
        std::vector<std::string> names = {plugin.stem().string()};
        try {
            // Each plug-in is loaded to read its module name and id; only host::LoadError is
            // caught, so other failures propagate.
            patch::LoadedPlugin loaded(plugin.string());
            names.push_back(loaded.description().name);
            names.push_back(loaded.description().id);
        } catch (const host::LoadError&) {
            // Not a module plug-in: only its file name can name it.
        }
        if (std::any_of(names.begin(), names.end(),
                        [&](const std::string& other) { return sameIgnoringCase(other, name); }))
            matches.push_back(plugin);
        // All names go into the suggestions; the set below sorts them and drops repeats.
        known.insert(known.end(), names.begin(), names.end());
    }
    // One case-insensitive match is the answer, and several are an error listing their files.
    if (matches.size() == 1) return matches.front();
    if (matches.size() > 1) {
        std::string files;
        for (const auto& match : matches) files += (files.empty() ? "" : ", ") + match.string();
        throw patch::PatchError("", inQuotes(name) + " names more than one plug-in: " + files +
                                        "; give the file's path");
    }
    std::set<std::string> unique(known.begin(), known.end());
    throw patch::PatchError("",
                            "unknown plug-in " + inQuotes(name) +
                                expression_diagnostics::didYouMean(
                                    name, std::vector<std::string>(unique.begin(), unique.end())) +
                                "; module-host list shows the plug-ins it finds");
}

std::vector<std::filesystem::path> PluginSearch::allPlugins() const {
    std::vector<std::filesystem::path> plugins;
    // A stem found in an earlier folder hides files with the same stem in later folders.
    std::set<std::string> names;
    for (const std::filesystem::path& folder : folders_) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        // With the error_code overload, a missing or unreadable folder yields no entries instead
        // of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file(error) &&
                entry.path().extension() == MODULE_HOST_PLUGIN_SUFFIX)
                files.push_back(entry.path());
        // Sorting makes the choice within a folder independent of directory order.
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            if (names.insert(file.stem().string()).second) plugins.push_back(file);
    }
    return plugins;
}

std::vector<std::string> PluginSearch::deliverableNames() const {
    std::vector<std::string> names;
    for (const auto& plugin : allPlugins()) names.push_back(plugin.stem().string());
    return names;
}

}  // namespace cli
