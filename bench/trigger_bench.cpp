// Cost per sample of Kesh-Rnd and Kesh Clock through their real exports as the host runs them,
// beside a loop that copies one buffer to another:
//   <module>/native   the copy loop
//   <module>/module   the plug-in as shipped
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bench/bench_blocks.h"
#include "host/single_export_host.h"
#include "host_protocol/pin_properties.h"

namespace bench {

namespace {

using host_protocol::PinStatus;

// Kesh-Rnd pins: Gate, Level, Output, Seed, Plant. Kesh Clock pins: Freq, Reset, Cycles, Clock,
// Impulse, Mode.
constexpr int32_t kGatePin = 0;
constexpr int32_t kLevelPin = 1;
constexpr int32_t kRandomOutputPin = 2;
constexpr int32_t kFrequencyPin = 0;
constexpr int32_t kClockOutputPin = 3;

// What the trigger modules are measured against: one buffer copied to another.
void copyBlock(benchmark::State& state) {
    const std::vector<float>& from = inputBlocks().inputs[0];
    std::vector<float> to(kBlockLength);
    for (auto _ : state) {
        for (int32_t i = 0; i < kBlockLength; ++i) to[i] = from[i];
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

std::unique_ptr<host::SingleExportInstance> openTriggerModule(
    const host::SingleExportPlugin& plugin) {
    auto instance = plugin.create(host::InstanceOptions{.bufferCapacity = kBlockLength});
    instance->setSampleRate(kSampleRate);
    instance->setBlockSize(kBlockLength);
    instance->open();
    return instance;
}

void runTriggerModule(benchmark::State& state, host::SingleExportInstance& instance,
                      int32_t outputPinIndex) {
    // The queued status events are handled in the first block.
    instance.process(0, kBlockLength);
    for (auto _ : state) {
        instance.process(0, kBlockLength);
        benchmark::DoNotOptimize(instance.buffer(outputPinIndex).data());
    }
    reportPerSample(state);
}

// Gate a 1 kHz square wave (0 V / 5 V), Level streaming.
void randomModuleBlock(benchmark::State& state) {
    const auto instance = openTriggerModule(keshRnd());
    const std::span<float> gate = instance->buffer(kGatePin);
    const std::span<float> level = instance->buffer(kLevelPin);
    const double samplesPerCycle = kSampleRate / 1000.0;
    for (int32_t i = 0; i < kBlockLength; ++i) {
        gate[i] = std::fmod(i, samplesPerCycle) < samplesPerCycle / 2 ? 0.5f : 0.0f;
        level[i] = 0.5f + 0.4f * inputBlocks().inputs[0][i];
    }
    instance->sendStatus(kGatePin, PinStatus::Streaming);
    instance->sendStatus(kLevelPin, PinStatus::Streaming);
    runTriggerModule(state, *instance, kRandomOutputPin);
}

// Freq streaming at 2 Hz (0.2, that is 2 V).
void clockModuleBlock(benchmark::State& state) {
    const auto instance = openTriggerModule(keshClock());
    instance->fill(kFrequencyPin, 0.2f);
    instance->sendStatus(kFrequencyPin, PinStatus::Streaming);
    runTriggerModule(state, *instance, kClockOutputPin);
}

}  // namespace

void registerTriggerBenchmarks() {
    benchmark::RegisterBenchmark("Kesh-Rnd/native", copyBlock);
    benchmark::RegisterBenchmark("Kesh-Rnd/module", randomModuleBlock);
    benchmark::RegisterBenchmark("Kesh Clock/native", copyBlock);
    benchmark::RegisterBenchmark("Kesh Clock/module", clockModuleBlock);
}

}  // namespace bench
