#include "trigger_plugins/clock/clock_module.h"

#include <array>

#include "host_protocol/pin_properties.h"
#include "module_common/module_identity.h"
#include "module_common/pin_description.h"
#include "trigger_plugins/clock/clock_pins.h"

namespace kesh_clock {

using host_protocol::PinDataType;
using host_protocol::PinDirection;
using host_protocol::PinStatus;

namespace {

constexpr module_common::ModuleIdentity kIdentity = {
    .name = "Clock",
    .id = "Kesh Clock",
    .about =
        "Clock v1.2\n"
        "Made for the Dalt/Kesh module set\n"
        "Contact: the Dalt/Kesh project's issue tracker\n"
        "\n"
        "Quick Help:\n"
        "Freq - Frequency of the clock cycle\n"
        "Reset - Resets clock cycle and sends 'Impulse'\n"
        "Cycles - Number of clock cycles between an 'Impulse'\n"
        "Clock - Connect to clock input on a sequencer (0V/5V)\n"
        "Impulse - Single-sample 5V impulse every 'Cycles' cycles",
};

// Stream defaults are in volts, as the host shows them: Cycles "16" is the stream value 1.6.
constexpr std::array<module_common::PinDescription, kClockPinCount> kPins = {{
    {"Freq", PinDirection::Input, PinDataType::Stream, "0", nullptr},
    {"Reset", PinDirection::Input, PinDataType::Stream, "0", nullptr},
    {"Cycles", PinDirection::Input, PinDataType::Stream, "16", nullptr},
    {"Clock", PinDirection::Output, PinDataType::Stream, nullptr, nullptr},
    {"Impulse", PinDirection::Output, PinDataType::Stream, nullptr, nullptr},
    {"Mode", PinDirection::Input, PinDataType::Enumeration, "0", "Hz,BPM"},
}};

constexpr int32_t index(ClockPin pin) {
    return static_cast<int32_t>(pin);
}

}  // namespace

ClockModule::ClockModule(host_protocol::HostCallback callback)
    : ModuleBase(callback, kPinRepeat, &kIdentity) {
    setProcessFunction(&ClockModule::processSamples);
}

bool ClockModule::getPinProperties(int32_t pinIndex, PinProperties* props) {
    return module_common::fillPinProperties(kPins, pinIndex, props, &freq_, &reset_, &cycles_,
                                            &clock_, &impulse_, &mode_);
}

void ClockModule::open() {
    ModuleBase::open();
    core_.restart();
    // A pin table that could not be allocated leaves no pins to report on.
    for (ClockPin output : {ClockPin::Clock, ClockPin::Impulse}) {
        if (Pin* pin = getPin(index(output))) {
            pin->transmitStatus(sampleClock(), PinStatus::OneShot);
        }
    }
}

void ClockModule::pinChanged(Pin*) {
    PinStatus status = PinStatus::Streaming;
    // Only a change that finds Reset above 0 after a last processed sample that was not counts
    // as a rise: rises inside a streaming Reset bring no pin change and restart nothing.
    if (!(previousReset_ > 0.0f) && getPin(index(ClockPin::Reset))->currentSample() > 0.0f) {
        core_.restart();
    }
    if (!(getPin(index(ClockPin::Freq))->currentSample() > 0.0f)) {
        status = PinStatus::OneShot;
    }
    getPin(index(ClockPin::Clock))->transmitStatus(sampleClock(), status);
    getPin(index(ClockPin::Impulse))->transmitStatus(sampleClock(), status);
    if (status == PinStatus::Streaming) {
        setProcessFunction(&ClockModule::processSamples);
    } else {
        setProcessFunctionUntilSleep(&ClockModule::processSamples);
    }
}

void ClockModule::processSamples(int32_t start, int32_t count) {
    if (freq_ == nullptr || reset_ == nullptr || cycles_ == nullptr || clock_ == nullptr ||
        impulse_ == nullptr) {
        return;  // no buffers yet: the host has not connected the streams
    }
    // A call without samples has no Freq or Cycles sample to read.
    if (count <= 0) {
        return;
    }
    const ClockCore::Controls controls{freq_[start], cycles_[start], sampleRate(),
                                       mode_ == static_cast<int16_t>(ClockMode::BeatsPerMinute)};
    core_.run(controls, clock_ + start, impulse_ + start, count);
    previousReset_ = reset_[start + count - 1];
}

}  // namespace kesh_clock
