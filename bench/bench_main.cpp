// The module set's benchmarks; scripts/bench runs them and prints the tables.
#include <benchmark/benchmark.h>

#include "bench/bench_blocks.h"

int main(int argc, char** argv) {
    bench::registerExpressionBenchmarks();
    bench::registerTriggerBenchmarks();
    bench::registerHeapBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
