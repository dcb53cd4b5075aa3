// The pin table as Kesh-Rnd builds it: each description is read into a cleared record, and only
// a last description flagged Repeat is repeated, over the host's places only, each asking the
// host for its own value.
#include "host_protocol/host_callback.h"
#include "trigger_plugins/framework/module_base.h"
#include "trigger_plugins/framework/pin_table_hooks.h"

namespace single_export_framework {

bool describePin(ModuleBase& module, int32_t index, host_protocol::PinProperties* props) {
    return module.readPinProperties(index, props);
}

void bindRepeatedPins(ModuleBase& module, int32_t described, int32_t hostPins,
                      const host_protocol::PinProperties& last) {
    if ((last.flags & host_protocol::pin_flags::kRepeat) == 0) {
        return;
    }
    for (int32_t i = described; i < hostPins; ++i) {
        module.getPin(i)->init(&module, i, last.dataType, nullptr,
                               module.callHost(host_protocol::HostOpcode::PinValue, i));
    }
}

}  // namespace single_export_framework
