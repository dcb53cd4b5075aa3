// Host actions on Kesh Clock through its real export (main).
#include <cstddef>
#include <cstdint>

#include "fuzz/protocol/host_actions.h"
#include "host/single_export_host.h"
#include "trigger_plugins/clock/clock_pins.h"

namespace {

using kesh_clock::ClockPin;

bool isLogicLevel(float sample) {
    return sample == 0.0f || sample == 0.5f;
}

// Clock and Impulse are logic outputs: 0 V or 5 V, whatever the inputs.
bool clockOutputsValid(host::Instance& instance, int32_t start, int32_t count) {
    const auto clock = instance.buffer(static_cast<int32_t>(ClockPin::Clock));
    const auto impulse = instance.buffer(static_cast<int32_t>(ClockPin::Impulse));
    for (int32_t i = start; i < start + count; ++i) {
        if (!isLogicLevel(clock[i]) || !isLogicLevel(impulse[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const protocol_fuzz::LibraryUnderTest<host::SingleExportPlugin> plugin(
        KESH_CLOCK_PATH, &clockOutputsValid);
    protocol_fuzz::runHostActions(plugin, data, size);
    return 0;
}
