// Calling the host, as both plug-in forms do it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "host_protocol/host_callback.h"

namespace module_common {

// Calls the host with the instance's record; a module whose host gave no callback takes 0 for
// every answer instead of calling through a null pointer.
inline intptr_t callHost(host_protocol::HostCallback callback, void* record,
                         host_protocol::HostOpcode opcode, int32_t index, int32_t value,
                         int32_t data, float opt) {
    if (callback == nullptr) {
        return 0;
    }
    return callback(record, static_cast<int32_t>(opcode), index, value, data, opt);
}

// The host's answer to opcode 14 as a pin count: a negative answer counts as no pins, and a
// pointer-wide answer beyond the 32-bit range is held at its limit.
inline int32_t pinCountFromHost(intptr_t answer) {
    return static_cast<int32_t>(
        std::clamp<intptr_t>(answer, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace module_common
