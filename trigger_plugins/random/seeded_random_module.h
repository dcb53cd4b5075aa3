// Kesh-Rnd: a seeded, replayable random sample-and-hold. Each rising Gate edge draws a new value
// from a 32-bit linear congruential generator; Output is that value times Level, per sample.
// Seed chooses the sequence and a rising Plant edge restarts it from Seed.
#pragma once

#include <cstdint>

#include "host_protocol/host_callback.h"
#include "trigger_plugins/framework/module_base.h"
#include "trigger_plugins/framework/module_main.h"

namespace kesh_rnd {

using single_export_framework::ModuleBase;
using single_export_framework::Pin;
using single_export_framework::PinRepeat;

class SeededRandomModule : public ModuleBase {
  public:
    // Only a last pin flagged Repeat would be repeated; Plant is not flagged, so places the host
    // keeps beyond the five described pins are inert.
    static constexpr PinRepeat kPinRepeat = PinRepeat::Flagged;

    // Streams (processSamples) until the first pin change chooses otherwise.
    explicit SeededRandomModule(host_protocol::HostCallback callback);

    // Indices 0 to 4 (RandomPin); false for any other.
    bool getPinProperties(int32_t index, PinProperties* props) override;
    // Builds the pins, clears the held value and the last Gate sample, and asks the next
    // process call to seed the generator. Output is reported OneShot.
    void open() override;
    // Streams while Gate streams and Level is above 0; otherwise one more block, then sleep.
    void pinChanged(Pin* pin) override;

    // Seeding if pending, then the per-sample Plant re-seed, Gate draw and Output.
    void processSamples(int32_t start, int32_t count);

  private:
    void seedFromSample(float seedSample);

    // Pin variables: the host stores each stream's buffer address here.
    float* gate_ = nullptr;
    float* level_ = nullptr;
    float* output_ = nullptr;
    float* seed_ = nullptr;
    float* plant_ = nullptr;

    float previousPlant_ = 0.0f;  // Plant sample of the last processed sample
    float previousGate_ = 0.0f;   // Gate sample of the last processed sample
    float heldValue_ = 0.0f;      // the last drawn value, before Level; in [-0.5, 0.5)
    bool seedPending_ = false;    // the next process call seeds randomState
    uint32_t randomState_ = 0;
    // The state a Seed of 0 or NaN selects: a fresh seed, taken at open so that the audio path
    // never asks the system for one.
    uint32_t unseededStart_ = 0;
};

}  // namespace kesh_rnd
