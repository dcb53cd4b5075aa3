// A module's pin enumeration as the host counts pins: by index in the described table.
#pragma once

#include <cstdint>

namespace test_support {

template <class PinEnum>
constexpr int32_t pinIndex(PinEnum pin) {
    return static_cast<int32_t>(pin);
}

}  // namespace test_support
