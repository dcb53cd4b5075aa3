/*
 * Holds what every benchmark shares: a seconds-per-sample counter, one set of four fixed input
 * blocks, and the loaded plug-ins. Each accessor builds its object once, on first call, as a
 * function-local static, so all benchmarks read the same inputs and the same loaded library.
 */
#include "bench/bench_blocks.h"

#include <random>

namespace bench {

void reportPerSample(benchmark::State& state, int64_t samplesPerIteration) {
    // kIsRate with kInvert reports seconds per sample: 1,000 iterations of 256 samples divide the
    // elapsed time by 256,000.
    state.counters["time_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * samplesPerIteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

InputBlocks::InputBlocks() {
    // A fixed seed gives identical blocks on every run, so results compare across runs.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> values(-1.0f, 1.0f);
    for (std::vector<float>& input : inputs) {
        input.resize(kBlockLength);
        for (float& sample : input) sample = values(random);
    }
}

const InputBlocks& inputBlocks() {
    static const InputBlocks blocks;
    return blocks;
}

const host::TwoExportPlugin& daltQuorval() {
    static const host::TwoExportPlugin plugin(DALT_QUORVAL_PATH);
    return plugin;
}

const host::SingleExportPlugin& keshRnd() {
    static const host::SingleExportPlugin plugin(KESH_RND_PATH);
    return plugin;
}

const host::SingleExportPlugin& keshClock() {
    static const host::SingleExportPlugin plugin(KESH_CLOCK_PATH);
    return plugin;
}

}  // namespace bench
