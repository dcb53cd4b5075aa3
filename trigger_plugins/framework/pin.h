// One pin of a single-export module instance, as the framework keeps it.
#pragma once

#include <cstdint>

#include "host_protocol/pin_properties.h"

namespace single_export_framework {

class ModuleBase;

// A default-constructed Pin is inert until `init`: no owner, no variable; a status event for it
// only records the status.
class Pin {
  public:
    Pin() = default;
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

    // Binds the pin. A nonzero `ownValue` becomes the pin's own value and its variable then
    // points at it, so a repeated pin for which the host answered 0 keeps a null variable.
    void init(ModuleBase* owner, int32_t index, int32_t dataType, void* variable,
              intptr_t ownValue = 0);

    // Called by the framework for a type-0 event: records the status, writes the value into
    // the variable by data type, tells the owner (`pinChanged`), then turns OneShot to Static.
    void onStatusEvent(int32_t newStatus, int32_t value);

    // Reports this (output) pin's status to the host from `sampleClock` on (host opcode 0).
    void transmitStatus(uint32_t sampleClock, int32_t newStatus);
    void transmitStatus(uint32_t sampleClock, host_protocol::PinStatus newStatus) {
        transmitStatus(sampleClock, static_cast<int32_t>(newStatus));
    }

    // The sample of this Stream pin at the owner's sample clock, found by asking the host where
    // the buffer starts (host opcode 8). 0 when the pin has no buffer or the host no callback.
    float currentSample() const;

    int32_t status() const { return status_; }
    int32_t index() const { return index_; }
    int32_t dataType() const { return dataType_; }
    void* variable() const { return variable_; }

  private:
    void writeValue(int32_t value);

    void* variable_ = nullptr;
    ModuleBase* owner_ = nullptr;
    int32_t index_ = -1;
    int32_t status_ = static_cast<int32_t>(host_protocol::PinStatus::Static);
    int32_t dataType_ = -1;
    intptr_t ownValue_ = 0;  // a repeated pin's value from the host (a Stream's buffer address)
};

}  // namespace single_export_framework
