#include "audio_option.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "host/patch/patch_error.h"
#include "host/patch/patch_reader.h"

namespace cli {
namespace {

// The parts of `text` between the separators, empty ones included.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

patch::AudioOutputSpec parseAudioOption(const std::string& text) {
    std::vector<std::string> parts = split(text, ':');
    const std::string where = "--audio " + text;
    if (parts.size() < 2 || parts.size() > 4)
        throw patch::PatchError(where, "expected FILE:PIN,PIN[:FORMAT[:GAIN]]");
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["file"] = parts[0];
    entry["pins"] = split(parts[1], ',');
    if (parts.size() > 2) entry["format"] = parts[2];
    if (parts.size() > 3) {
        // A gain that reads as a number is decibels; any other is a word, "normalize" or wrong.
        char* end = nullptr;
        double decibels = std::strtod(parts[3].c_str(), &end);
        if (!parts[3].empty() && *end == '\0')
            entry["gain"] = decibels;
        else
            entry["gain"] = parts[3];
    }
    return patch::readAudioOutput(entry, where);
}

}  // namespace cli
