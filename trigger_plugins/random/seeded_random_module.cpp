#include "trigger_plugins/random/seeded_random_module.h"

#include <array>

#include "host_protocol/pin_properties.h"
#include "module_common/module_identity.h"
#include "module_common/pin_description.h"
#include "trigger_plugins/random/fresh_seed.h"
#include "trigger_plugins/random/held_run.h"
#include "trigger_plugins/random/random_generator.h"
#include "trigger_plugins/random/random_pins.h"

namespace kesh_rnd {

using host_protocol::PinDataType;
using host_protocol::PinDirection;
using host_protocol::PinStatus;

namespace {

// The name is also the id.
constexpr module_common::ModuleIdentity kIdentity = {
    .name = "Kesh-Rnd",
    .id = "Kesh-Rnd",
    .about =
        "Seeded Random Generator v1.2\n"
        "Made for the Dalt/Kesh module set\n"
        "Contact: the Dalt/Kesh project's issue tracker",
};

// Defaults and the range text are in volts, as the host shows them.
constexpr std::array<module_common::PinDescription, kRandomPinCount> kPins = {{
    {"Gate", PinDirection::Input, PinDataType::Stream, "0", nullptr},
    {"Level", PinDirection::Input, PinDataType::Stream, "10", nullptr},
    {"Output", PinDirection::Output, PinDataType::Stream, nullptr, nullptr},
    {"Seed", PinDirection::Input, PinDataType::Stream, "0", "10000,0,10000,0"},
    {"Plant", PinDirection::Input, PinDataType::Stream, "0", nullptr},
}};

constexpr int32_t index(RandomPin pin) {
    return static_cast<int32_t>(pin);
}

constexpr bool isStreaming(int32_t status) {
    return status > static_cast<int32_t>(PinStatus::OneShot);
}

}  // namespace

SeededRandomModule::SeededRandomModule(host_protocol::HostCallback callback)
    : ModuleBase(callback, kPinRepeat, &kIdentity) {
    setProcessFunction(&SeededRandomModule::processSamples);
}

bool SeededRandomModule::getPinProperties(int32_t pinIndex, PinProperties* props) {
    return module_common::fillPinProperties(kPins, pinIndex, props, &gate_, &level_, &output_,
                                            &seed_, &plant_);
}

void SeededRandomModule::open() {
    ModuleBase::open();
    heldValue_ = 0.0f;
    previousGate_ = 0.0f;
    seedPending_ = true;
    unseededStart_ = freshSeed(this);
    // A pin table that could not be allocated leaves no pin to report on.
    if (Pin* outputPin = getPin(index(RandomPin::Output))) {
        outputPin->transmitStatus(sampleClock(), PinStatus::OneShot);
    }
}

void SeededRandomModule::pinChanged(Pin*) {
    int32_t status = getPin(index(RandomPin::Gate))->status();
    if (!(getPin(index(RandomPin::Level))->currentSample() > 0.0f)) {
        status = static_cast<int32_t>(PinStatus::OneShot);
    }
    getPin(index(RandomPin::Output))->transmitStatus(sampleClock(), status);
    if (isStreaming(status)) {
        setProcessFunction(&SeededRandomModule::processSamples);
    } else {
        setProcessFunctionUntilSleep(&SeededRandomModule::processSamples);
    }
}

void SeededRandomModule::seedFromSample(float seedSample) {
    randomState_ = isSeedGiven(seedSample) ? seedStateFromSample(seedSample) : unseededStart_;
    seedPending_ = false;
}

void SeededRandomModule::processSamples(int32_t start, int32_t count) {
    if (gate_ == nullptr || level_ == nullptr || output_ == nullptr || seed_ == nullptr ||
        plant_ == nullptr) {
        return;  // no buffers yet: the host has not connected the streams
    }
    // A call without samples has no Seed sample to read: seeding waits for one that has.
    if (count <= 0) {
        return;
    }
    if (seedPending_) {
        seedFromSample(seed_[start]);
    }

    // The buffers in locals: the compiler need not reload them after every Output store.
    const float* const gate = gate_;
    const float* const level = level_;
    const float* const seed = seed_;
    const float* const plant = plant_;
    float* const output = output_;
    uint32_t state = randomState_;
    float held = heldValue_;
    float lastGate = previousGate_;
    float lastPlant = previousPlant_;
    const int32_t end = start + count;
    // Between edges Output only scales the held value, so the loop jumps from edge to edge and
    // takes the rule sample by sample only where Gate or Plant rises.
    for (int32_t i = start;;) {
        const int32_t edge = writeHeldRun(gate, plant, level, output, held, i, end,
                                          highBit(lastGate), highBit(lastPlant));
        if (edge == end) break;
        if (edge > i) {
            lastGate = gate[edge - 1];
            lastPlant = plant[edge - 1];
        }
        const float plantSample = plant[edge];
        const float gateSample = gate[edge];
        if (plantSample > 0.0f && !(lastPlant > 0.0f) && isSeedGiven(seed[edge])) {
            state = seedStateFromSample(seed[edge]);
        }
        if (gateSample > 0.0f && !(lastGate > 0.0f)) {
            state = nextState(state);
            held = heldValueOf(state);
        }
        output[edge] = held * level[edge];
        lastGate = gateSample;
        lastPlant = plantSample;
        i = edge + 1;
    }
    randomState_ = state;
    heldValue_ = held;
    previousGate_ = gate[end - 1];
    previousPlant_ = plant[end - 1];
}

}  // namespace kesh_rnd
