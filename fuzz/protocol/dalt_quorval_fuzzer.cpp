// Host actions on Dalt Quorval through its real exports (getModuleProperties, makeModule).
#include <cstddef>
#include <cstdint>

#include "fuzz/protocol/host_actions.h"
#include "host/two_export_host.h"

namespace {

// Any value is a possible expression result.
bool anyOutputValid(host::Instance&, int32_t, int32_t) {
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const protocol_fuzz::LibraryUnderTest<host::TwoExportPlugin> plugin(DALT_QUORVAL_PATH,
                                                                               &anyOutputValid);
    protocol_fuzz::runHostActions(plugin, data, size);
    return 0;
}
