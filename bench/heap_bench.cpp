// The heap each library's instance takes: <library>/heap counts the heap in use after 1,000
// instances have been created, opened and run one block, per instance: bytes_per_instance.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/bench_blocks.h"
#include "host_protocol/pin_properties.h"

namespace bench {

namespace {

using expression_module::ExpressionPin;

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

}  // namespace

void registerHeapBenchmarks() {
    const host::InstanceOptions oneSample{.bufferCapacity = 1};
    // Each library is loaded before counting starts, so its own heap is not counted.
    benchmark::RegisterBenchmark("Dalt Quorval/heap", [oneSample](benchmark::State& s) {
        daltQuorval();
        heapPerInstance(s, [oneSample] {
            // The text is the benchmark's E2.
            auto instance = daltQuorval().create(oneSample);
            instance->setBlockSize(1);
            instance->open();
            instance->writeText(pinIndex(ExpressionPin::Function), "sin(a * pi) * b");
            instance->sendStatus(pinIndex(ExpressionPin::A), host_protocol::PinStatus::Streaming);
            instance->process(0, 1);
            return instance;
        });
    })->Iterations(1);
    for (const auto& library :
         {std::pair{"Kesh-Rnd/heap", &keshRnd}, std::pair{"Kesh Clock/heap", &keshClock}}) {
        const auto plugin = library.second;
        benchmark::RegisterBenchmark(library.first, [plugin, oneSample](benchmark::State& s) {
            const host::SingleExportPlugin& loaded = plugin();
            heapPerInstance(s, [&loaded, oneSample] {
                auto instance = loaded.create(oneSample);
                instance->setBlockSize(1);
                instance->open();
                instance->process(0, 1);
                return instance;
            });
        })->Iterations(1);
    }
}

}  // namespace bench
