// The two points where the pin tables of the two libraries differ. Every single-export plug-in
// links exactly one definition of both (add_single_export_plugin's PIN_TABLE): repeat_flagged_pin.cpp,
// as Kesh-Rnd carries it, or repeat_last_pin.cpp, as Kesh Clock carries it.
#pragma once

#include <cstdint>

#include "host_protocol/pin_properties.h"

namespace single_export_framework {

class ModuleBase;

// Asks the module for pin `index`'s description while the table is built (after the counting
// pass, which never clears the record).
bool describePin(ModuleBase& module, int32_t index, host_protocol::PinProperties* props);

// Binds the places from `described` on, beyond the described pins, with `last` the last
// description; `hostPins` is the number of pins the host keeps. The table holds the larger of
// `described` and `hostPins` places.
void bindRepeatedPins(ModuleBase& module, int32_t described, int32_t hostPins,
                      const host_protocol::PinProperties& last);

}  // namespace single_export_framework
