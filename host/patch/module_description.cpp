/*
 * Finds and lists a module's pins, and parses two kinds of list text: enumeration choices into
 * names with values, and a stream's range text into distinct low-high volt pairs. Nothing here
 * throws: malformed range text gives an empty list, and a choice whose value will not parse keeps
 * its whole text as its name.
 */
#include "module_description.h"

#include <algorithm>
#include <charconv>

namespace patch {

// Exact, case-sensitive match; if two pins share a name, the first wins.
const PinDescription* ModuleDescription::findPin(const std::string& pinName) const {
    for (const PinDescription& pin : pins)
        if (pin.name == pinName) return &pin;
    return nullptr;
}

std::string ModuleDescription::pinNames() const {
    std::string names;
    for (const PinDescription& pin : pins) names += (names.empty() ? "" : ", ") + pin.name;
    return names;
}

std::vector<Choice> parseChoices(const std::string& listText) {
    std::vector<Choice> choices;
    size_t start = 0;
    // The test is <= so that the item after the last comma is read; empty items, as in "Hz,,BPM",
    // are skipped.
    while (start <= listText.size()) {
        size_t comma = listText.find(',', start);
        if (comma == std::string::npos) comma = listText.size();
        std::string item = listText.substr(start, comma - start);
        // A bare name is numbered by the count of choices kept so far: "A=5,B" gives A 5 and B 1.
        Choice choice{item, int32_t(choices.size())};
        if (size_t equals = item.rfind('='); equals != std::string::npos) {
            int32_t value = 0;
            const char* first = item.data() + equals + 1;
            const char* last = item.data() + item.size();
            auto [end, error] = std::from_chars(first, last, value);
            // Only a whole int32 after the last '=' counts; "Gain=x" stays one name, numbered by
            // position.
            if (error == std::errc() && end == last) choice = {item.substr(0, equals), value};
        }
        if (!item.empty()) choices.push_back(choice);
        start = comma + 1;
    }
    return choices;
}

std::vector<VoltRange> parseRanges(const std::string& listText) {
    std::vector<double> bounds;
    const char* at = listText.data();
    const char* end = at + listText.size();
    while (at < end) {
        double bound = 0.0;
        auto [next, error] = std::from_chars(at, end, bound);
        // from_chars skips no spaces, so "0, 10" fails and the whole list comes back empty.
        if (error != std::errc() || (next != end && *next != ',')) return {};
        bounds.push_back(bound);
        at = next == end ? end : next + 1;
    }
    if (bounds.empty() || bounds.size() % 2 != 0) return {};
    std::vector<VoltRange> ranges;
    for (size_t i = 0; i < bounds.size(); i += 2) {
        // Each pair is put low bound first and repeats are dropped: "10000,0,0,10000" gives one
        // range, 0 to 10000.
        VoltRange range{std::min(bounds[i], bounds[i + 1]), std::max(bounds[i], bounds[i + 1])};
        bool listed = false;
        for (const VoltRange& known : ranges)
            listed = listed || (known.low == range.low && known.high == range.high);
        if (!listed) ranges.push_back(range);
    }
    return ranges;
}

const char* dataTypeName(host_protocol::PinDataType type) {
    using host_protocol::PinDataType;
    switch (type) {
        case PinDataType::Enumeration:
            return "Enumeration";
        case PinDataType::Text:
            return "Text";
        case PinDataType::Boolean:
            return "Boolean";
        case PinDataType::Stream:
            return "Stream";
        case PinDataType::Integer:
            return "Integer";
        case PinDataType::Word:
            return "Word";
    }
    return "unknown";
}

}  // namespace patch
