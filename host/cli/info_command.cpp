/*
 * Prints one plug-in's description, found by path or name through the plug-in search: its file,
 * export form, name, id, about text and a table of pins, or the same as indented JSON. Each pin's
 * default and choices or ranges are shown as readable text for the table and as typed values for
 * JSON. Both forms are built from the loaded plug-in's module description, which is read once.
 */
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands.h"
#include "expression_plugin/diagnostics/shown_text.h"
#include "host/patch/loaded_plugin.h"
#include "host/patch/module_description.h"
#include "host/patch/number_text.h"
#include "text_table.h"

namespace cli {
namespace {

using expression_diagnostics::inQuotes;
using host_protocol::PinDataType;

// The choice an enumeration's default text stands for.
const patch::Choice* defaultChoice(const patch::PinDescription& pin,
                                   const std::vector<patch::Choice>& choices) {
    // A match needs the default text to equal std::to_string of the choice's value exactly;
    // without a default no choice matches.
    for (const patch::Choice& choice : choices)
        if (pin.defaultValue && std::to_string(choice.value) == *pin.defaultValue) return &choice;
    return nullptr;
}

std::string defaultText(const patch::PinDescription& pin) {
    // The order matters: a stream's default is always shown in volts, even if the pin also has a
    // list.
    if (!pin.defaultValue) return "-";
    if (pin.isStream()) return *pin.defaultValue + " V";
    if (pin.dataType == PinDataType::Text) return inQuotes(*pin.defaultValue);
    std::vector<patch::Choice> choices = patch::parseChoices(pin.listText.value_or(""));
    if (pin.dataType == PinDataType::Enumeration)
        if (const auto* choice = defaultChoice(pin, choices)) return choice->name;
    return *pin.defaultValue;
}

std::string choicesOrRange(const patch::PinDescription& pin) {
    // A pin with no list text shows an empty cell.
    if (!pin.listText) return "";
    std::string list;
    if (pin.dataType == PinDataType::Enumeration) {
        for (const patch::Choice& choice : patch::parseChoices(*pin.listText))
            list += (list.empty() ? "" : ", ") + choice.name + " (" + std::to_string(choice.value) +
                    ")";
        return list;
    }
    std::vector<patch::VoltRange> ranges = patch::parseRanges(*pin.listText);
    // A list that yields no ranges is shown as its raw text in quotes.
    if (ranges.empty()) return inQuotes(*pin.listText);
    for (const patch::VoltRange& range : ranges)
        list += (list.empty() ? "" : "; ") + patch::formatNumber(range.low) + " V to " +
                patch::formatNumber(range.high) + " V";
    return list;
}

void printPins(const patch::ModuleDescription& module) {
    std::vector<std::vector<std::string>> rows = {
        {"#", "Name", "Direction", "Type", "Default", "Choices / range"}};
    for (const patch::PinDescription& pin : module.pins)
        rows.push_back({std::to_string(pin.index), pin.name, pin.isInput() ? "input" : "output",
                        patch::dataTypeName(pin.dataType), defaultText(pin), choicesOrRange(pin)});
    printTable(stdout, rows, "   ", Alignment::Left);
}

// Defaults as values: volts for streams, the text for a text, the number for the rest.
nlohmann::ordered_json pinJson(const patch::PinDescription& pin) {
    nlohmann::ordered_json json = {{"index", pin.index},
                                   {"name", pin.name},
                                   {"direction", pin.isInput() ? "input" : "output"},
                                   {"type", patch::dataTypeName(pin.dataType)}};
    // A non-text default is converted with strtod, so the JSON holds a number rather than the
    // text.
    if (pin.defaultValue) {
        if (pin.dataType == PinDataType::Text)
            json["default"] = *pin.defaultValue;
        else
            json["default"] = std::strtod(pin.defaultValue->c_str(), nullptr);
    }
    if (!pin.listText) return json;
    if (pin.dataType == PinDataType::Enumeration) {
        std::vector<patch::Choice> choices = patch::parseChoices(*pin.listText);
        if (const auto* choice = defaultChoice(pin, choices)) json["defaultChoice"] = choice->name;
        json["choices"] = nlohmann::ordered_json::array();
        for (const patch::Choice& choice : choices)
            json["choices"].push_back({{"name", choice.name}, {"value", choice.value}});
    } else {
        // For a non-enumeration list, JSON carries both the parsed ranges and the raw list text.
        json["ranges"] = nlohmann::ordered_json::array();
        for (const patch::VoltRange& range : patch::parseRanges(*pin.listText))
            json["ranges"].push_back({{"lowVolts", range.low}, {"highVolts", range.high}});
        json["rangeText"] = *pin.listText;
    }
    return json;
}

void printJson(const std::filesystem::path& path, const patch::LoadedPlugin& loaded) {
    const patch::ModuleDescription& module = loaded.description();
    nlohmann::ordered_json json = {
        {"file", path.string()}, {"form", loaded.isTwoExport() ? "two-export" : "single-export"},
        {"name", module.name},   {"id", module.id},
        {"about", module.about}, {"pins", nlohmann::ordered_json::array()}};
    for (const patch::PinDescription& pin : module.pins) json["pins"].push_back(pinJson(pin));
    std::printf("%s\n", json.dump(2).c_str());
}

}  // namespace

int runInfo(const std::string& plugin, bool json, const PluginSearch& search) {
    std::filesystem::path path = search.findForCommandLine(plugin);
    patch::LoadedPlugin loaded(path.string());
    if (json) {
        printJson(path, loaded);
        return 0;
    }
    const patch::ModuleDescription& module = loaded.description();
    std::printf("Plug-in: %s\n", path.string().c_str());
    std::printf("Form:    %s\n", loaded.isTwoExport()
                                     ? "two exports (getModuleProperties, makeModule)"
                                     : "single export (main)");
    std::printf("Name:    %s\n", module.name.c_str());
    std::printf("Id:      %s\n", module.id.c_str());
    std::printf("\nAbout:\n");
    size_t start = 0;
    // The test uses <= so that an empty about text still prints one indented empty line. A
    // trailing newline likewise prints a last empty line: "a\n" prints "a" and then "".
    while (start <= module.about.size()) {
        size_t end = module.about.find('\n', start);
        if (end == std::string::npos) end = module.about.size();
        std::printf("  %s\n", module.about.substr(start, end - start).c_str());
        start = end + 1;
    }
    std::printf("\nPins:\n");
    printPins(module);
    return 0;
}

}  // namespace cli
