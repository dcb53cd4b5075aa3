// Kesh Clock: a 0 V / 5 V square-wave clock in hertz or beats per minute, with a single-sample
// 5 V Impulse every Cycles cycles and a Reset that restarts the cycle.
#pragma once

#include <cstdint>
#include <limits>

#include "host_protocol/host_callback.h"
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
    ~ClockModule() override = default;

    bool getModuleProperties(ModuleProperties* props) override;
    // Indices 0 to 5 (ClockPin); false for any other.
    bool getPinProperties(int32_t index, PinProperties* props) override;
    // Builds the pins and restarts the cycle, so the first sample carries an Impulse. Both
    // outputs are reported OneShot.
    void open() override;
    // Restarts the cycle on a Reset rise; streams while Freq is above 0, otherwise one more
    // block, then sleep.
    void pinChanged(Pin* pin) override;

    // Reads Freq, Cycles and Mode once, then writes Clock and Impulse sample by sample.
    void processSamples(int32_t start, int32_t count);

  private:
    void restartCycle();
    // Set-up, once per call: the period in samples for the Freq sample at the call's start, at
    // the sample rate and in the mode now in force.
    float periodFor(float freqSample);

    // Pin variables: the host stores each stream's buffer address here.
    float* freq_ = nullptr;
    float* reset_ = nullptr;
    float* cycles_ = nullptr;
    float* clock_ = nullptr;
    float* impulse_ = nullptr;

    float previousReset_ = 0.0f;  // Reset sample of the last processed sample
    float phase_ = 0.0f;          // samples counted in the current cycle
    // Cycles completed since the last Impulse. The largest float reaches any threshold, so the
    // first sample after open or a reset carries an Impulse.
    float cycleCount_ = std::numeric_limits<float>::max();
    // The period the last processed sample ran with; none (periodInForce false) since open or
    // the last reset.
    float lastPeriod_ = 0.0f;
    bool periodInForce_ = false;
    // The last period computed and what it was computed from: the division is the dearest step
    // of the set-up, and Freq, the rate and Mode seldom change from one call to the next.
    uint32_t periodFreq_ = 0;  // bits of the Freq sample
    uint32_t periodRate_ = 0;  // bits of the sample rate
    int16_t periodMode_ = 0;
    float period_ = 0.0f;
    bool periodKnown_ = false;
    int16_t mode_ = 0;  // ClockMode, written by the framework
};

}  // namespace kesh_clock
