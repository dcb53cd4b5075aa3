// Cost per sample of the three modules, through their real exports as the host runs them
// (blocks of 256 samples at 44.1 kHz, every input streaming with values that change at every
// sample), side by side with what the same work costs elsewhere:
//   <case>/native     each expression written out in C++ in double precision over the same
//                     buffers, with the module's ×10 and ×0.1 scaling; for the trigger modules a
//                     loop that copies one buffer to another; the C++ calls the system's libm
//   <case>/same-library  the same C++ calling the portable math library the module computes
//                     with (sqrt and abs stay the single IEEE operations the module uses too)
//   <case>/muparser   the expression parsed once by muparser, evaluated per sample
//   <case>/reference  the literal evaluator (test tree) with the module's table upkeep per sample
//   <case>/module     the plug-in as shipped
//   E2/instances      1,000 instances of the plug-in, each processing its block in turn
// Each benchmark iteration is one block (of every instance); the counter time_per_sample divides
// by its 256 samples (and by the instances). <library>/heap counts the heap in use after 1,000
// instances have been created, opened and run one block, per instance: bytes_per_instance.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <muParser.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "expression_plugin/math/portable_math.h"
#include "host/single_export_host.h"
#include "host/two_export_host.h"
#include "host_protocol/pin_properties.h"
#include "tests/evaluator/reference/expression_evaluator.h"

namespace {

using host_protocol::PinStatus;

constexpr int32_t kBlockLength = 256;
constexpr float kSampleRate = 44100.0f;
constexpr float kVoltsPerUnit = 10.0f;
constexpr float kUnitsPerVolt = 0.1f;
constexpr double kPi = 3.141592653589793;

// Expression module pins: Function, Process, a, b, c, d, Y.
constexpr int32_t kFunctionPin = 0;
constexpr int32_t kFirstInputPin = 2;
constexpr int32_t kOutputPin = 6;
// Kesh-Rnd pins: Gate, Level, Output, Seed, Plant. Kesh Clock pins: Freq, Reset, Cycles, Clock,
// Impulse, Mode.
constexpr int32_t kGatePin = 0;
constexpr int32_t kLevelPin = 1;
constexpr int32_t kRandomOutputPin = 2;
constexpr int32_t kFrequencyPin = 0;
constexpr int32_t kClockOutputPin = 3;

void reportPerSample(benchmark::State& state) {
    state.counters["time_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlockLength,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Four input streams that differ at every sample and never step to ten times their previous
// value, so the module evaluates every sample.
struct InputBlocks {
    std::vector<float> inputs[4];
    std::vector<float> output = std::vector<float>(kBlockLength);

    InputBlocks() {
        std::mt19937 random(20240611);
        std::uniform_real_distribution<float> values(-1.0f, 1.0f);
        for (std::vector<float>& input : inputs) {
            input.resize(kBlockLength);
            for (float& sample : input) sample = values(random);
        }
    }
};

const InputBlocks& inputBlocks() {
    static const InputBlocks blocks;
    return blocks;
}

// ---- Expressions ------------------------------------------------------------------------------

// Volts (sample × 10 in single precision, widened) to the output sample, as the module does.
struct Volts {
    double a, b, c, d;
};

template <class Expression>
void nativeBlock(benchmark::State& state, Expression expression) {
    const InputBlocks& blocks = inputBlocks();
    const float* const a = blocks.inputs[0].data();
    const float* const b = blocks.inputs[1].data();
    const float* const c = blocks.inputs[2].data();
    const float* const d = blocks.inputs[3].data();
    std::vector<float> y(kBlockLength);
    for (auto _ : state) {
        for (int32_t i = 0; i < kBlockLength; ++i) {
            const Volts v{a[i] * kVoltsPerUnit, b[i] * kVoltsPerUnit, c[i] * kVoltsPerUnit,
                          d[i] * kVoltsPerUnit};
            y[i] = static_cast<float>(expression(v) * static_cast<double>(kUnitsPerVolt));
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

double nativeSum(const Volts& v) {
    return v.a + v.b + v.c + v.d;
}

struct ExpressionCase {
    const char* name;
    const char* text;
    void (*native)(benchmark::State&);
    void (*sameLibrary)(benchmark::State&);
};

const ExpressionCase kExpressionCases[] = {
    {"E0", "y = a + b + c + d", [](benchmark::State& s) { nativeBlock(s, nativeSum); },
     [](benchmark::State& s) { nativeBlock(s, nativeSum); }},
    {"E1", "a + b + c + d", [](benchmark::State& s) { nativeBlock(s, nativeSum); },
     [](benchmark::State& s) { nativeBlock(s, nativeSum); }},
    {"E2", "sin(a * pi) * b",
     [](benchmark::State& s) {
         nativeBlock(s, [](const Volts& v) { return std::sin(v.a * kPi) * v.b; });
     },
     [](benchmark::State& s) {
         nativeBlock(s, [](const Volts& v) { return portable_sin(v.a * kPi) * v.b; });
     }},
    {"E3", "hypot(a, b) / (abs(c) + 1) + floor(d * 3) % 2",
     [](benchmark::State& s) {
         nativeBlock(s, [](const Volts& v) {
             return std::hypot(v.a, v.b) / (std::fabs(v.c) + 1) + std::fmod(std::floor(v.d * 3), 2);
         });
     },
     [](benchmark::State& s) {
         nativeBlock(s, [](const Volts& v) {
             return portable_hypot(v.a, v.b) / (std::fabs(v.c) + 1) +
                    portable_fmod(portable_floor(v.d * 3), 2);
         });
     }},
    {"E4", "sqrt(abs(a*b)) + exp(-c*c) - log10(abs(d)+1)",
     [](benchmark::State& s) {
         nativeBlock(s, [](const Volts& v) {
             return std::sqrt(std::fabs(v.a * v.b)) + std::exp(-v.c * v.c) -
                    std::log10(std::fabs(v.d) + 1);
         });
     },
     [](benchmark::State& s) {
         nativeBlock(s, [](const Volts& v) {
             return std::sqrt(std::fabs(v.a * v.b)) + portable_exp(-v.c * v.c) -
                    portable_log10(std::fabs(v.d) + 1);
         });
     }},
};

double muFloor(double x) {
    return std::floor(x);
}
double muHypot(double x, double y) {
    return std::hypot(x, y);
}
double muModulo(double x, double y) {
    return std::fmod(x, y);
}

void muparserBlock(benchmark::State& state, const char* text) {
    const InputBlocks& blocks = inputBlocks();
    double volts[4] = {};
    double assigned = 0.0;
    mu::Parser parser;
    try {
        parser.DefineVar("a", &volts[0]);
        parser.DefineVar("b", &volts[1]);
        parser.DefineVar("c", &volts[2]);
        parser.DefineVar("d", &volts[3]);
        parser.DefineVar("y", &assigned);
        parser.DefineConst("pi", kPi);
        parser.DefineFun("floor", muFloor);
        parser.DefineFun("hypot", muHypot);
        parser.DefineOprt("%", muModulo, mu::prMUL_DIV, mu::oaLEFT);
        parser.SetExpr(text);
        parser.Eval();
    } catch (const mu::Parser::exception_type& error) {
        state.SkipWithError(error.GetMsg().c_str());
        return;
    }
    std::vector<float> y(kBlockLength);
    for (auto _ : state) {
        for (int32_t i = 0; i < kBlockLength; ++i) {
            for (int32_t input = 0; input < 4; ++input) {
                volts[input] = blocks.inputs[input][i] * kVoltsPerUnit;
            }
            y[i] = static_cast<float>(parser.Eval() * static_cast<double>(kUnitsPerVolt));
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

// The module's evaluation step without the compiled form: the table emptied and filled, and
// the text interpreted, at every sample.
void referenceBlock(benchmark::State& state, const char* text) {
    const InputBlocks& blocks = inputBlocks();
    const auto evaluator = std::make_unique<expression::ExpressionEvaluator>();
    const char* const names[4] = {"a", "b", "c", "d"};
    std::vector<float> y(kBlockLength);
    double result = 0.0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kBlockLength; ++i) {
            expression::VariableTable& table = evaluator->variables();
            table.clearAllVariables();
            for (int32_t input = 0; input < 4; ++input) {
                table.setVariable(names[input], blocks.inputs[input][i] * kVoltsPerUnit);
            }
            evaluator->evaluateExpression(text, result);
            y[i] = static_cast<float>(result * static_cast<double>(kUnitsPerVolt));
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

const host::TwoExportPlugin& daltQuorval() {
    static const host::TwoExportPlugin plugin(DALT_QUORVAL_PATH);
    return plugin;
}

constexpr int32_t kManyInstances = 1000;

// The plug-in as a host runs it: "Sample Rate", every input streaming, one first block run.
std::unique_ptr<host::TwoExportInstance> streamingExpressionInstance(const char* text) {
    const InputBlocks& blocks = inputBlocks();
    auto instance = daltQuorval().create(host::InstanceOptions{.bufferCapacity = kBlockLength});
    instance->setSampleRate(kSampleRate);
    instance->setBlockSize(kBlockLength);
    instance->open();
    instance->writeText(kFunctionPin, text);
    for (int32_t input = 0; input < 4; ++input) {
        const std::span<float> buffer = instance->buffer(kFirstInputPin + input);
        std::copy(blocks.inputs[input].begin(), blocks.inputs[input].end(), buffer.begin());
        instance->sendStatus(kFirstInputPin + input, PinStatus::Streaming);
    }
    instance->process(0, kBlockLength);
    return instance;
}

// Many instances of one text processed in turn, as in a large patch: each block of each runs
// with what the others have left in the caches.
void manyModulesBlock(benchmark::State& state, const char* text) {
    std::vector<std::unique_ptr<host::TwoExportInstance>> instances;
    for (int32_t n = 0; n < kManyInstances; ++n) {
        instances.push_back(streamingExpressionInstance(text));
    }
    for (auto _ : state) {
        for (const auto& instance : instances) {
            instance->process(0, kBlockLength);
            benchmark::DoNotOptimize(instance->buffer(kOutputPin).data());
        }
    }
    state.counters["time_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlockLength * kManyInstances,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The plug-in as a host runs it, one instance.
void moduleBlock(benchmark::State& state, const char* text) {
    const auto instance = streamingExpressionInstance(text);
    for (auto _ : state) {
        instance->process(0, kBlockLength);
        benchmark::DoNotOptimize(instance->buffer(kOutputPin).data());
    }
    reportPerSample(state);
}

// ---- Trigger modules --------------------------------------------------------------------------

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
    static const host::SingleExportPlugin plugin(KESH_RND_PATH);
    const auto instance = openTriggerModule(plugin);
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
    static const host::SingleExportPlugin plugin(KESH_CLOCK_PATH);
    const auto instance = openTriggerModule(plugin);
    instance->fill(kFrequencyPin, 0.2f);
    instance->sendStatus(kFrequencyPin, PinStatus::Streaming);
    runTriggerModule(state, *instance, kClockOutputPin);
}

// ---- Heap per instance -----------------------------------------------------------------------

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap in use grows by this much per instance, the host's own record of each instance (its
// call log and pin buffers of one sample) included, so the figure is an upper bound.
template <class Create>
void heapPerInstance(benchmark::State& state, Create create) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        std::vector<decltype(create())> instances;
        instances.reserve(kManyInstances);
        for (int32_t n = 0; n < kManyInstances; ++n) instances.push_back(create());
        const size_t after = heapInUse();
        state.counters["bytes_per_instance"] = static_cast<double>(after - before) / kManyInstances;
    }
}

void registerBenchmarks() {
    for (const ExpressionCase& c : kExpressionCases) {
        const std::string name = c.name;
        const char* const text = c.text;
        benchmark::RegisterBenchmark((name + "/native").c_str(), c.native);
        benchmark::RegisterBenchmark((name + "/same-library").c_str(), c.sameLibrary);
        benchmark::RegisterBenchmark((name + "/muparser").c_str(),
                                     [text](benchmark::State& s) { muparserBlock(s, text); });
        benchmark::RegisterBenchmark((name + "/reference").c_str(),
                                     [text](benchmark::State& s) { referenceBlock(s, text); });
        benchmark::RegisterBenchmark((name + "/module").c_str(),
                                     [text](benchmark::State& s) { moduleBlock(s, text); });
    }
    benchmark::RegisterBenchmark(
        "E2/instances", [](benchmark::State& s) { manyModulesBlock(s, kExpressionCases[2].text); });
    const host::InstanceOptions oneSample{.bufferCapacity = 1};
    benchmark::RegisterBenchmark("Dalt Quorval/heap", [oneSample](benchmark::State& s) {
        heapPerInstance(s, [oneSample] {
            auto instance = daltQuorval().create(oneSample);
            instance->setBlockSize(1);
            instance->open();
            instance->writeText(kFunctionPin, kExpressionCases[2].text);
            instance->sendStatus(kFirstInputPin, PinStatus::Streaming);
            instance->process(0, 1);
            return instance;
        });
    })->Iterations(1);
    for (const auto& library : {std::pair{"Kesh-Rnd/heap", KESH_RND_PATH},
                                std::pair{"Kesh Clock/heap", KESH_CLOCK_PATH}}) {
        const char* path = library.second;
        benchmark::RegisterBenchmark(library.first, [path, oneSample](benchmark::State& s) {
            const host::SingleExportPlugin plugin(path);
            heapPerInstance(s, [&plugin, oneSample] {
                auto instance = plugin.create(oneSample);
                instance->setBlockSize(1);
                instance->open();
                instance->process(0, 1);
                return instance;
            });
        })->Iterations(1);
    }
    benchmark::RegisterBenchmark("Kesh-Rnd/native", copyBlock);
    benchmark::RegisterBenchmark("Kesh-Rnd/module", randomModuleBlock);
    benchmark::RegisterBenchmark("Kesh Clock/native", copyBlock);
    benchmark::RegisterBenchmark("Kesh Clock/module", clockModuleBlock);
}

}  // namespace

int main(int argc, char** argv) {
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
