// Cost per sample of Kesh-Rnd and Kesh Clock through their real exports as the host runs them,
// beside a loop that copies one buffer to another; and what sleep costs, Dalt Quorval's too:
//   <module>/native   the copy loop
//   <module>/module   the plug-in as shipped, streaming
//   Kesh Clock, Reset event every 64 samples/module
//                     the streaming clock with a Reset rise queued by the host every 64 samples:
//                     four pin changes, each with its status reports, in every block
//   <module>, until sleep/module
//                     the inputs of <module>/module (Dalt Quorval: of E0/module), but with the
//                     statuses that let the module sleep: processUntilSleep counting its blocks
//                     down. The host announces a block size no countdown runs out of, so every
//                     block measured is one before the sleep request, a single host call
//                     per sleep
//   <module>, asleep/module
//                     what the patch engine spends on a module that sleeps, per sample: a patch
//                     of 64 instances of the module, every input constant, driven block by
//                     block as live play does; its time per sample divided among them
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/bench_blocks.h"
#include "host/patch/loaded_plugin.h"
#include "host/patch/patch_binding.h"
#include "host/patch/patch_reader.h"
#include "host/patch/patch_runner.h"
#include "host/single_export_host.h"
#include "host_protocol/pin_properties.h"

namespace bench {

namespace {

using expression_module::ExpressionPin;
using host_protocol::PinStatus;
using kesh_clock::ClockPin;
using kesh_rnd::RandomPin;

constexpr int32_t kResetInterval = 64;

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

// The block size a host announces when the until-sleep rows measure the countdown's blocks.
constexpr int32_t kEndlessBlockSize = std::numeric_limits<int32_t>::max();

std::unique_ptr<host::SingleExportInstance> openTriggerModule(
    const host::SingleExportPlugin& plugin, int32_t announcedBlockSize = kBlockLength) {
    auto instance = plugin.create(host::InstanceOptions{.bufferCapacity = kBlockLength});
    instance->setSampleRate(kSampleRate);
    instance->setBlockSize(announcedBlockSize);
    instance->open();
    return instance;
}

// Before each block, `queueEvents` may queue the block's events. The host's log of the module's
// calls is emptied after every block, as a host that reads it does.
template <class QueueEvents>
void runTriggerModule(benchmark::State& state, host::SingleExportInstance& instance,
                      int32_t outputPinIndex, QueueEvents queueEvents) {
    float* const output = instance.buffer(outputPinIndex).data();
    // The queued status events are handled in the first block.
    instance.process(0, kBlockLength);
    for (auto _ : state) {
        queueEvents();
        instance.process(0, kBlockLength);
        instance.calls().clear();
        benchmark::DoNotOptimize(output);
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

void runTriggerModule(benchmark::State& state, host::SingleExportInstance& instance,
                      int32_t outputPinIndex) {
    runTriggerModule(state, instance, outputPinIndex, [] {});
}

// Gate a 1 kHz square wave (0 V / 5 V), Level streaming; with Gate reported OneShot instead of
// Streaming, the module sleeps.
void randomModuleBlock(benchmark::State& state, PinStatus gateStatus) {
    const auto instance = openTriggerModule(
        keshRnd(), gateStatus == PinStatus::Streaming ? kBlockLength : kEndlessBlockSize);
    const std::span<float> gate = instance->buffer(pinIndex(RandomPin::Gate));
    const std::span<float> level = instance->buffer(pinIndex(RandomPin::Level));
    const double samplesPerCycle = kSampleRate / 1000.0;
    for (int32_t i = 0; i < kBlockLength; ++i) {
        gate[i] = std::fmod(i, samplesPerCycle) < samplesPerCycle / 2 ? 0.5f : 0.0f;
        level[i] = 0.5f + 0.4f * inputBlocks().inputs[0][i];
    }
    instance->sendStatus(pinIndex(RandomPin::Gate), gateStatus);
    instance->sendStatus(pinIndex(RandomPin::Level), PinStatus::Streaming);
    runTriggerModule(state, *instance, pinIndex(RandomPin::Output));
}

// Freq streaming at 2 Hz (0.2, that is 2 V); Freq 0 lets the clock sleep.
void clockModuleBlock(benchmark::State& state, float frequency) {
    const auto instance =
        openTriggerModule(keshClock(), frequency > 0.0f ? kBlockLength : kEndlessBlockSize);
    instance->fill(pinIndex(ClockPin::Freq), frequency);
    instance->sendStatus(pinIndex(ClockPin::Freq),
                         frequency > 0.0f ? PinStatus::Streaming : PinStatus::OneShot);
    runTriggerModule(state, *instance, pinIndex(ClockPin::Clock));
}

// The streaming clock, with Reset high on every 64th sample and low between, and a Reset status
// queued for each of those samples: each restarts the cycle there.
void clockResetBlock(benchmark::State& state) {
    const auto instance = openTriggerModule(keshClock());
    instance->fill(pinIndex(ClockPin::Freq), 0.2f);
    const std::span<float> reset = instance->buffer(pinIndex(ClockPin::Reset));
    for (int32_t i = 0; i < kBlockLength; ++i) reset[i] = i % kResetInterval == 0 ? 0.5f : 0.0f;
    instance->sendStatus(pinIndex(ClockPin::Freq), PinStatus::Streaming);
    runTriggerModule(state, *instance, pinIndex(ClockPin::Clock), [&] {
        const uint32_t blockStart = instance->samplePosition();
        for (int32_t at = 0; at < kBlockLength; at += kResetInterval) {
            instance->sendStatus(pinIndex(ClockPin::Reset), PinStatus::OneShot, 0,
                                 blockStart + static_cast<uint32_t>(at));
        }
    });
}

// Dalt Quorval on the text of E0 with the inputs of E0 (changing at every sample), but with
// every input reported OneShot: processUntilSleep, evaluating the same samples as E0/module and
// counting down a block size that does not run out.
void expressionUntilSleepBlock(benchmark::State& state) {
    auto instance = daltQuorval().create(host::InstanceOptions{.bufferCapacity = kBlockLength});
    instance->setSampleRate(kSampleRate);
    instance->setBlockSize(kEndlessBlockSize);
    instance->open();
    instance->writeText(pinIndex(ExpressionPin::Function), "y = a + b + c + d");
    for (int32_t input = 0; input < 4; ++input) {
        const std::vector<float>& samples = inputBlocks().inputs[input];
        std::ranges::copy(samples, instance->buffer(pinIndex(ExpressionPin::A) + input).begin());
        instance->sendStatus(pinIndex(ExpressionPin::A) + input, PinStatus::OneShot);
    }
    float* const output = instance->buffer(pinIndex(ExpressionPin::Y)).data();
    instance->process(0, kBlockLength);
    for (auto _ : state) {
        instance->process(0, kBlockLength);
        instance->calls().clear();
        benchmark::DoNotOptimize(output);
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

// The instances of a sleeping patch: what the engine spends on the patch as a whole (a few
// nanoseconds a block) is shared among them, and each one's own share is what a sleeping module
// costs.
constexpr int32_t kSleepingInstances = 64;

// A patch of instances whose inputs keep their constant values, so that they sleep from their
// second block on; it runs for 25 minutes, and the benchmark starts it again at its end.
std::string sleepingPatch(const std::string& plugin, const std::string& pins,
                          const std::string& recorded) {
    std::string instances;
    for (int32_t i = 0; i < kSleepingInstances; ++i) {
        instances += (i == 0 ? "\"m" : ", \"m") + std::to_string(i) + R"(": { "plugin": ")" +
                     plugin + R"(", "pins": )" + pins + " }";
    }
    return R"({ "sampleRate": 44100, "blockSize": )" + std::to_string(kBlockLength) +
           R"(, "duration": 1500, "instances": { )" + instances + R"( }, "record": ["m0.)" +
           recorded + R"("] })";
}

// Opened, and run until the module has asked for sleep after the block that follows its pin
// changes.
std::unique_ptr<patch::PatchPlayer> startPlayer(const patch::BoundPatch& bound) {
    auto player = std::make_unique<patch::PatchPlayer>(bound);
    player->open();
    for (int block = 0; block < 4; ++block) player->runBlock({}, kBlockLength);
    return player;
}

void sleepingModuleBlock(benchmark::State& state, const std::string& patchText) {
    const std::map<std::string, std::string> paths = {{"Dalt Quorval", DALT_QUORVAL_PATH},
                                                      {"Kesh Clock", KESH_CLOCK_PATH},
                                                      {"Kesh-Rnd", KESH_RND_PATH}};
    const patch::BoundPatch bound =
        patch::bindPatch(patch::parsePatch(patchText, "asleep.json"), [&](const std::string& name) {
            return std::make_shared<const patch::LoadedPlugin>(paths.at(name));
        });
    auto player = startPlayer(bound);
    for (auto _ : state) {
        if (player->runBlock({}, kBlockLength) == 0) {
            // The patch has ended: the same patch again, started outside the measurement.
            state.PauseTiming();
            player->close();
            player = startPlayer(bound);
            state.ResumeTiming();
        }
    }
    reportPerSample(state, int64_t{kBlockLength} * kSleepingInstances);
    for (const patch::InstanceReport& report : player->close()) {
        if (!report.asleepAtEnd) state.SkipWithError("a module did not sleep");
    }
}

}  // namespace

void registerTriggerBenchmarks() {
    benchmark::RegisterBenchmark("Kesh-Rnd/native", copyBlock);
    benchmark::RegisterBenchmark("Kesh-Rnd/module", randomModuleBlock, PinStatus::Streaming);
    benchmark::RegisterBenchmark("Kesh-Rnd, until sleep/module", randomModuleBlock,
                                 PinStatus::OneShot);
    benchmark::RegisterBenchmark(
        "Kesh-Rnd, asleep/module", sleepingModuleBlock,
        sleepingPatch("Kesh-Rnd", R"({ "Gate": 0, "Level": 10, "Seed": 1234 })", "Output"));
    benchmark::RegisterBenchmark("Kesh Clock/native", copyBlock);
    benchmark::RegisterBenchmark("Kesh Clock/module", clockModuleBlock, 0.2f);
    benchmark::RegisterBenchmark("Kesh Clock, Reset event every 64 samples/module",
                                 clockResetBlock);
    benchmark::RegisterBenchmark("Kesh Clock, until sleep/module", clockModuleBlock, 0.0f);
    benchmark::RegisterBenchmark(
        "Kesh Clock, asleep/module", sleepingModuleBlock,
        sleepingPatch("Kesh Clock", R"({ "Freq": 0, "Cycles": 16 })", "Clock"));
    benchmark::RegisterBenchmark("Dalt Quorval, until sleep/module", expressionUntilSleepBlock);
    benchmark::RegisterBenchmark(
        "Dalt Quorval, asleep/module", sleepingModuleBlock,
        sleepingPatch("Dalt Quorval", R"({ "a": 1, "b": 2, "c": 3, "d": 4 })", "Y"));
}

}  // namespace bench
