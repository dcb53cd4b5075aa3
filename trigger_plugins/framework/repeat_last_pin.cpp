// The pin table as Kesh Clock builds it: the record is handed over as the previous call left
// it, and every place beyond the described pins repeats the last one, sharing its variable,
// whatever its flags and without asking the host.
#include "trigger_plugins/framework/module_base.h"
#include "trigger_plugins/framework/pin_table_hooks.h"

namespace single_export_framework {

bool describePin(ModuleBase& module, int32_t index, host_protocol::PinProperties* props) {
    return module.getPinProperties(index, props);
}

void bindRepeatedPins(ModuleBase& module, int32_t described, int32_t /*hostPins*/,
                      const host_protocol::PinProperties& last) {
    for (int32_t i = described; i < module.pinCount(); ++i) {
        module.getPin(i)->init(&module, i, last.dataType, last.variable);
    }
}

}  // namespace single_export_framework
