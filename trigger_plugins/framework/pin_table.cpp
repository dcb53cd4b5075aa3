// The pin table an open builds: one Pin per described pin, and the places beyond them filled by
// the module's PinRepeat rule.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "module_common/host_calls.h"
#include "trigger_plugins/framework/module_base.h"

namespace single_export_framework {

bool ModuleBase::readPinProperties(int32_t index, PinProperties* props) {
    std::memset(props, 0, sizeof *props);
    return getPinProperties(index, props);
}

void ModuleBase::buildPinTable() {
    sampleClock_ = static_cast<uint32_t>(callHost(host_protocol::HostOpcode::SampleClock));

    // The counting pass reuses one record without clearing it between calls.
    PinProperties props{};
    int32_t described = 0;
    while (described < std::numeric_limits<int32_t>::max() && getPinProperties(described, &props)) {
        ++described;
    }

    const int32_t hostPins =
        module_common::pinCountFromHost(callHost(host_protocol::HostOpcode::PinCount));
    const int32_t size = std::max(described, hostPins);

    // A table that cannot be allocated leaves the previous one in place.
    Pin* table = nullptr;
    if (size > 0) {
        table = new (std::nothrow) Pin[static_cast<size_t>(size)];
        if (table == nullptr) {
            return;
        }
    }
    delete[] pins_;
    pins_ = table;
    pinCount_ = size;

    for (int32_t i = 0; i < described && describePin(i, &props); ++i) {
        pins_[i].init(this, i, props.dataType, props.variable);
    }
    if (described == 0) {
        return;
    }
    describePin(described - 1, &props);
    bindRepeatedPins(described, hostPins, props);
}

// After the counting pass, which never clears the record.
bool ModuleBase::describePin(int32_t index, PinProperties* props) {
    return pinRepeat_ == PinRepeat::Flagged ? readPinProperties(index, props)
                                            : getPinProperties(index, props);
}

void ModuleBase::bindRepeatedPins(int32_t described, int32_t hostPins, const PinProperties& last) {
    if (pinRepeat_ == PinRepeat::Last) {
        for (int32_t i = described; i < pinCount_; ++i) {
            pins_[i].init(this, i, last.dataType, last.variable);
        }
        return;
    }
    if ((last.flags & host_protocol::pin_flags::kRepeat) == 0) {
        return;
    }
    for (int32_t i = described; i < hostPins; ++i) {
        pins_[i].init(this, i, last.dataType, nullptr,
                      callHost(host_protocol::HostOpcode::PinValue, i));
    }
}

}  // namespace single_export_framework
