// What every benchmark of the module set shares: the block the host runs (256 samples at
// 44.1 kHz), the per-sample counter, the input streams, and the plug-ins as the host loads them.
// Each benchmark iteration is one block; the counter time_per_sample divides by its samples.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "expression_plugin/module/expression_pins.h"
#include "host/single_export_host.h"
#include "host/two_export_host.h"
#include "trigger_plugins/clock/clock_pins.h"
#include "trigger_plugins/random/random_pins.h"

namespace bench {

inline constexpr int32_t kBlockLength = 256;
inline constexpr float kSampleRate = 44100.0f;
inline constexpr int32_t kManyInstances = 1000;

// The host's number for a module's pin, from the module's own pin order.
template <class ModulePin>
constexpr int32_t pinIndex(ModulePin pin) {
    return static_cast<int32_t>(pin);
}

// time_per_sample for an iteration of `samplesPerIteration` samples (one block by default).
void reportPerSample(benchmark::State& state, int64_t samplesPerIteration = kBlockLength);

// Four input streams of one block that differ at every sample, uniform in [-1, 1), never
// stepping to ten times their previous value, so the expression module evaluates every sample.
struct InputBlocks {
    std::vector<float> inputs[4];
    InputBlocks();
};
const InputBlocks& inputBlocks();

const host::TwoExportPlugin& daltQuorval();
const host::SingleExportPlugin& keshRnd();
const host::SingleExportPlugin& keshClock();

// Each file registers its own benchmarks.
void registerExpressionBenchmarks();
void registerTriggerBenchmarks();
void registerHeapBenchmarks();

}  // namespace bench
