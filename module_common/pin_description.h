// A module's pins as a constant table, and the filler that answers dispatcher opcode 6 from it.
#pragma once

#include <cstdint>
#include <span>

#include "host_protocol/pin_properties.h"

namespace module_common {

// One pin as the host shows it; the texts are static storage of the library.
struct PinDescription {
    const char* name;
    host_protocol::PinDirection direction;
    host_protocol::PinDataType dataType;
    const char* defaultValue;  // or null
    const char* listText;      // or null
};

// Fills `props` for pin `index` from `pins`, with the module's variable for that pin from
// `variables` (one per pin, in the same order); false, leaving `props` alone, for an index
// outside the table. Fields the table does not hold (flags) are left as the caller set them.
inline bool fillPinProperties(std::span<const PinDescription> pins,
                              std::span<void* const> variables, int32_t index,
                              host_protocol::PinProperties* props) {
    if (index < 0 || static_cast<size_t>(index) >= pins.size() ||
        static_cast<size_t>(index) >= variables.size()) {
        return false;
    }
    const PinDescription& pin = pins[static_cast<size_t>(index)];
    props->variable = variables[static_cast<size_t>(index)];
    props->direction = static_cast<int32_t>(pin.direction);
    props->dataType = static_cast<int32_t>(pin.dataType);
    props->name = pin.name;
    props->defaultValue = pin.defaultValue;
    props->listText = pin.listText;
    return true;
}

}  // namespace module_common
