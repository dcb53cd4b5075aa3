// Host actions on Kesh-Rnd through its real export (main).
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/protocol/host_actions.h"
#include "host/single_export_host.h"
#include "trigger_plugins/random/random_pins.h"

namespace {

using kesh_rnd::RandomPin;

// Output is a held value in [-0.5, 0.5) times Level, sample by sample.
bool randomOutputsValid(host::Instance& instance, int32_t start, int32_t count) {
    const auto output = instance.buffer(static_cast<int32_t>(RandomPin::Output));
    const auto level = instance.buffer(static_cast<int32_t>(RandomPin::Level));
    for (int32_t i = start; i < start + count; ++i) {
        if (std::fabs(output[i]) > 0.5f * std::fabs(level[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const protocol_fuzz::LibraryUnderTest<host::SingleExportPlugin> plugin(
        KESH_RND_PATH, &randomOutputsValid);
    protocol_fuzz::runHostActions(plugin, data, size);
    return 0;
}
