// A module's pins as a constant table, and the filler that answers dispatcher opcode 6 from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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
// `variables` (the addresses of the module's members, one per pin, in the same order); false,
// leaving `props` alone, for an index outside the table. Fields the table does not hold (flags)
// are left as the caller set them.
template <std::size_t PinCount, class... Variable>
bool fillPinProperties(const std::array<PinDescription, PinCount>& pins, int32_t index,
                       host_protocol::PinProperties* props, Variable*... variables) {
    static_assert(sizeof...(Variable) == PinCount, "one variable for every pin");
    if (index < 0 || static_cast<std::size_t>(index) >= PinCount) {
        return false;
    }
    void* const addresses[] = {variables...};
    const PinDescription& pin = pins[static_cast<std::size_t>(index)];
    props->variable = addresses[static_cast<std::size_t>(index)];
    props->direction = static_cast<int32_t>(pin.direction);
    props->dataType = static_cast<int32_t>(pin.dataType);
    props->name = pin.name;
    props->defaultValue = pin.defaultValue;
    props->listText = pin.listText;
    return true;
}

}  // namespace module_common
