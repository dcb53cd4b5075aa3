/*
 * Tries to load every plug-in the search finds, then prints each one's file, name, id and pin
 * count as a table or a JSON array. A plug-in that fails to load is warned about on stderr and
 * skipped, so the exit status is always 0.
 */
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands.h"
#include "host/patch/loaded_plugin.h"
#include "host/plugin_library.h"
#include "text_table.h"

namespace cli {

int runList(const PluginSearch& search, bool json) {
    std::vector<std::vector<std::string>> rows = {{"File", "Module name", "Id", "Pins"}};
    nlohmann::ordered_json plugins = nlohmann::ordered_json::array();
    for (const std::filesystem::path& file : search.allPlugins()) {
        try {
            patch::LoadedPlugin loaded(file.string());
            const patch::ModuleDescription& module = loaded.description();
            rows.push_back(
                {file.string(), module.name, module.id, std::to_string(module.pins.size())});
            plugins.push_back({{"file", file.string()},
                               {"name", module.name},
                               {"id", module.id},
                               {"pins", module.pins.size()}});
        } catch (const host::LoadError& error) {
            std::fprintf(stderr, "module-host: warning: %s\n", error.what());
        }
    }
    if (json) {
        // JSON is printed even when empty, as "[]", while the table form prints a sentence
        // instead.
        std::printf("%s\n", plugins.dump(2).c_str());
        return 0;
    }
    // A single row is only the header, so no plug-in loaded.
    if (rows.size() == 1) {
        std::printf("No plug-ins found.\n");
        return 0;
    }
    printTable(stdout, rows, "", Alignment::Left);
    return 0;
}

}  // namespace cli
