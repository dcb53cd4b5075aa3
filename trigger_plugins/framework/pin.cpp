#include "trigger_plugins/framework/pin.h"

#include <cstring>

#include "trigger_plugins/framework/module_base.h"

namespace single_export_framework {

void Pin::init(ModuleBase* owner, int32_t index, int32_t dataType, void* variable,
               intptr_t ownValue) {
    owner_ = owner;
    index_ = index;
    dataType_ = dataType;
    variable_ = variable;
    status_ = static_cast<int32_t>(host_protocol::PinStatus::Static);
    ownValue_ = ownValue;
    if (ownValue != 0) {
        variable_ = &ownValue_;
    }
}

void Pin::onStatusEvent(int32_t newStatus, int32_t value) {
    status_ = newStatus;
    if (owner_ == nullptr) {
        return;
    }
    writeValue(value);
    owner_->pinChanged(this);
    if (status_ == static_cast<int32_t>(host_protocol::PinStatus::OneShot)) {
        status_ = static_cast<int32_t>(host_protocol::PinStatus::Static);
    }
}

// A pin without a variable takes the event without touching memory.
void Pin::writeValue(int32_t value) {
    using host_protocol::PinDataType;
    switch (static_cast<PinDataType>(dataType_)) {
        case PinDataType::Enumeration:
            if (variable_ != nullptr) {
                const auto choice = static_cast<int16_t>(value);
                std::memcpy(variable_, &choice, sizeof choice);
            }
            break;
        case PinDataType::Text:
            owner_->callHost(host_protocol::HostOpcode::TextPinChanged, index_, value);
            break;
        case PinDataType::Boolean:
            if (variable_ != nullptr) {
                const uint8_t flag = value != 0 ? 1 : 0;
                std::memcpy(variable_, &flag, sizeof flag);
            }
            break;
        case PinDataType::Integer:
            if (variable_ != nullptr) {
                std::memcpy(variable_, &value, sizeof value);
            }
            break;
        default:
            // A Stream pin's variable holds the buffer address, which is the host's to write.
            break;
    }
}

void Pin::transmitStatus(uint32_t sampleClock, int32_t newStatus) {
    if (owner_ != nullptr) {
        owner_->callHost(host_protocol::HostOpcode::TransmitStatus, index_, newStatus,
                         static_cast<int32_t>(sampleClock));
    }
}

float Pin::currentSample() const {
    // Without a host callback no buffer position can be asked for: the answer 0 would put the
    // element at the absolute clock, past the host's buffer once the clock outgrows it.
    if (owner_ == nullptr || variable_ == nullptr || !owner_->hasHostCallback()) {
        return 0.0f;
    }
    const float* buffer = nullptr;
    std::memcpy(&buffer, variable_, sizeof buffer);
    if (buffer == nullptr) {
        return 0.0f;
    }
    const auto first =
        static_cast<uint32_t>(owner_->callHost(host_protocol::HostOpcode::BufferPosition, index_));
    return buffer[owner_->sampleClock() - first];
}

}  // namespace single_export_framework
