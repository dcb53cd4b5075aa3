// Cost per sample of Dalt Quorval on the benchmark texts, through its real exports as the host
// runs it (every input streaming with values that change at every sample), beside what the same
// work costs elsewhere:
//   <case>/native     each expression written out in C++ in double precision over the same
//                     buffers, with the module's ×10 and ×0.1 scaling; the C++ calls the
//                     system's libm
//   <case>/same-library  the same C++ calling the portable math library the module computes
//                     with (sqrt and abs stay the single IEEE operations the module uses too)
//   <case>/muparser   the expression parsed once by muparser, evaluated per sample
//   <case>/reference  the literal evaluator with the module's table upkeep per sample
//   <case>/module     the plug-in as shipped
//   <case>/module-sse2  the same on the SSE2 loops, which the 32-bit deliverables run
//   E2/instances      1,000 instances of the plug-in, each processing its block in turn
//   compile, <text>/module  the cost of taking a new Function text (counter time_per_text)
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/bench_blocks.h"
#include "expression_plugin/math/portable_math.h"
#include "expression_plugin/reference/expression_evaluator.h"
#include "host/two_export_host.h"
#include "host_protocol/pin_properties.h"

namespace bench {

namespace {

using expression_module::ExpressionPin;
using expression_module::kUnitsPerVolt;
using expression_module::kVoltsPerUnit;
using host_protocol::PinStatus;

constexpr double kPi = 3.141592653589793;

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

// The plug-in as a host runs it: "Sample Rate", every input streaming, one first block run.
std::unique_ptr<host::TwoExportInstance> streamingExpressionInstance(const char* text) {
    const InputBlocks& blocks = inputBlocks();
    auto instance = daltQuorval().create(host::InstanceOptions{.bufferCapacity = kBlockLength});
    instance->setSampleRate(kSampleRate);
    instance->setBlockSize(kBlockLength);
    instance->open();
    instance->writeText(pinIndex(ExpressionPin::Function), text);
    for (int32_t input = 0; input < 4; ++input) {
        const std::span<float> buffer = instance->buffer(pinIndex(ExpressionPin::A) + input);
        std::copy(blocks.inputs[input].begin(), blocks.inputs[input].end(), buffer.begin());
        instance->sendStatus(pinIndex(ExpressionPin::A) + input, PinStatus::Streaming);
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
            benchmark::DoNotOptimize(instance->buffer(pinIndex(ExpressionPin::Y)).data());
        }
    }
    state.counters["time_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlockLength * kManyInstances,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void runModule(benchmark::State& state, host::TwoExportInstance& instance) {
    for (auto _ : state) {
        instance.process(0, kBlockLength);
        benchmark::DoNotOptimize(instance.buffer(pinIndex(ExpressionPin::Y)).data());
    }
    reportPerSample(state);
}

// The plug-in as a host runs it, one instance.
void moduleBlock(benchmark::State& state, const char* text) {
    const auto instance = streamingExpressionInstance(text);
    runModule(state, *instance);
}

// The same on the loops the 32-bit deliverables run, which an instance takes when it is made
// with EXPRESSION_INSTRUCTION_SET set to "sse2".
void sse2ModuleBlock(benchmark::State& state, const char* text) {
    setenv("EXPRESSION_INSTRUCTION_SET", "sse2", 1);
    const auto instance = streamingExpressionInstance(text);
    unsetenv("EXPRESSION_INSTRUCTION_SET");
    runModule(state, *instance);
}

// The dearest text to compile that the differential text generator
// (expression_plugin/reference/expression_generator.cpp) makes: its filled table of nested
// assignments, here to 47 names, around a call whose argument is its longest number. The
// constant call is computed while compiling (a tangent of a huge argument), 46 names fill the
// table, each bound after a search of the names before it, and the 47th ends the text with an
// error. 279 characters; a search of generated texts found none dearer.
std::string dearestText() {
    std::string text;
    constexpr int32_t kNames = 47;
    for (int32_t n = 0; n < kNames; ++n) {
        text += '(';
        text += static_cast<char>('a' + n / 26);
        text += static_cast<char>('a' + n % 26);
        text += '=';
    }
    text += "tan(123456789012345678901234567890123456789)";
    text.append(kNames, ')');
    return text;
}

// The cost of taking a new Function text. One iteration writes the other of two texts that differ
// only in a trailing blank into the host's text storage of the Function pin (as a host does, with
// room reserved so that it allocates nothing), then runs one process call of one sample, which
// finds the text new, compiles it and evaluates one step: time_per_text is one iteration.
void compileBlock(benchmark::State& state, const std::string& text) {
    const auto instance = streamingExpressionInstance(text.c_str());
    const std::string twins[2] = {text, text + " "};
    instance->reserveText(pinIndex(ExpressionPin::Function), twins[1].size());
    int32_t next = 1;
    for (auto _ : state) {
        instance->writeText(pinIndex(ExpressionPin::Function), twins[next]);
        instance->process(0, 1);
        benchmark::DoNotOptimize(instance->buffer(pinIndex(ExpressionPin::Y)).data());
        next = 1 - next;
    }
    state.counters["time_per_text"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

void registerExpressionBenchmarks() {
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
        benchmark::RegisterBenchmark((name + "/module-sse2").c_str(),
                                     [text](benchmark::State& s) { sse2ModuleBlock(s, text); });
    }
    benchmark::RegisterBenchmark(
        "E2/instances", [](benchmark::State& s) { manyModulesBlock(s, kExpressionCases[2].text); });
    benchmark::RegisterBenchmark("compile, default text/module", [](benchmark::State& s) {
        compileBlock(s, kExpressionCases[0].text);
    });
    benchmark::RegisterBenchmark("compile, worst text/module",
                                 [](benchmark::State& s) { compileBlock(s, dearestText()); });
}

}  // namespace bench
