// The host's set-up of an instance as both plug-in forms answer it: open (dispatcher opcode 0),
// which each form defines; and until a module says otherwise, the sample rate (opcode 2) and
// block size (opcode 3) kept as set, a close (opcode 1) with nothing to release, and no pin
// described (opcode 6). Each form's ModuleBase derives from it.
#pragma once

#include <cstdint>

#include "host_protocol/dispatcher_opcodes.h"
#include "host_protocol/pin_properties.h"

namespace module_common {

class HostSetup {
  public:
    HostSetup() = default;
    virtual ~HostSetup() = default;
    HostSetup(const HostSetup&) = delete;
    HostSetup& operator=(const HostSetup&) = delete;

    // Who calls: dispatcher opcode 0.
    virtual void open() = 0;
    // Who calls: dispatcher opcode 1, right before the instance is destroyed.
    virtual void close() {}
    virtual void setSampleRate(float sampleRate) { sampleRate_ = sampleRate; }
    virtual void setBlockSize(int32_t blockSize) { blockSize_ = blockSize; }
    virtual float getSampleRate() { return sampleRate_; }
    virtual int32_t getBlockSize() { return blockSize_; }
    // Who calls: dispatcher opcode 6 and the pin table's building. Fills the description of pin
    // `index`; false past the last pin (and for negative indices) ends the descriptions.
    virtual bool getPinProperties(int32_t, host_protocol::PinProperties*) { return false; }

    // The rate the host set, read without a virtual call, for a module's per-call set-up.
    float sampleRate() const { return sampleRate_; }

  protected:
    // Who calls: the form's dispatch, for every opcode it does not answer itself. Open, the
    // sample rate (opt) and the block size (value) answer 0; a pin description answers 1 when pin
    // `index` is described into the record at `ptr`, 0 past the last pin or without a record to
    // fill; any other opcode answers 0.
    intptr_t answerSetup(host_protocol::DispatcherOpcode opcode, int32_t index, int32_t value,
                         void* ptr, float opt) {
        using host_protocol::DispatcherOpcode;
        switch (opcode) {
            case DispatcherOpcode::Open:
                open();
                return 0;
            case DispatcherOpcode::SetSampleRate:
                setSampleRate(opt);
                return 0;
            case DispatcherOpcode::SetBlockSize:
                setBlockSize(value);
                return 0;
            case DispatcherOpcode::GetPinProperties: {
                auto* const props = static_cast<host_protocol::PinProperties*>(ptr);
                return props != nullptr && getPinProperties(index, props) ? 1 : 0;
            }
            default:
                return 0;
        }
    }

  private:
    float sampleRate_ = 44100.0f;
    int32_t blockSize_ = 1024;
};

}  // namespace module_common
