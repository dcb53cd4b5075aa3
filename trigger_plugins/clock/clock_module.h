// Kesh Clock: a 0 V / 5 V square-wave clock in hertz or beats per minute, with a single-sample
// 5 V Impulse every Cycles cycles and a Reset that restarts the cycle. The module is the clock's
// panel: it reads the pins, reports the statuses and chooses when to sleep; ClockCore runs the
// clock.
#pragma once

#include <cstdint>

#include "host_protocol/host_callback.h"
#include "trigger_plugins/clock/clock_core.h"
#include "trigger_plugins/framework/module_base.h"
#include "trigger_plugins/framework/module_main.h"

namespace kesh_clock {

using single_export_framework::ModuleBase;
using single_export_framework::Pin;
using single_export_framework::PinRepeat;

class ClockModule : public ModuleBase {
  public:
    // Places the host keeps beyond the six described pins repeat Mode, sharing its variable.
    static constexpr PinRepeat kPinRepeat = PinRepeat::Last;

    // Streams (processSamples) until the first pin change chooses otherwise.
    explicit ClockModule(host_protocol::HostCallback callback);

    // Indices 0 to 5 (ClockPin); false for any other.
    bool getPinProperties(int32_t index, PinProperties* props) override;
    // Builds the pins and restarts the cycle, so the first sample carries an Impulse. Both
    // outputs are reported OneShot.
    void open() override;
    // Restarts the cycle on a Reset rise; streams while Freq is above 0, otherwise one more
    // block, then sleep.
    void pinChanged(Pin* pin) override;

    // Reads Freq, Cycles and Mode at the call's first sample, and has the clock core write Clock
    // and Impulse over the call.
    void processSamples(int32_t start, int32_t count);

  private:
    // Pin variables: the host stores each stream's buffer address here.
    float* freq_ = nullptr;
    float* reset_ = nullptr;
    float* cycles_ = nullptr;
    float* clock_ = nullptr;
    float* impulse_ = nullptr;
    int16_t mode_ = 0;  // ClockMode, written by the framework

    float previousReset_ = 0.0f;  // Reset sample of the last processed sample
    ClockCore core_;
};

}  // namespace kesh_clock
