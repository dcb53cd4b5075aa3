/*
 * Prepares an instance of each of the three test libraries with fixed inputs, runs it block by
 * block collecting its main output, and checks that outputs keep their module's rule. patch must
 * be called first: it sets the block size kBlock that runBlocks processes and opens the instance.
 * Its variant argument changes the expression's factor, the random seed or the clock frequency, so
 * instances made from one library give different outputs.
 */
#include "tests/reliability/patched_instance.h"

#include <algorithm>
#include <cmath>

namespace reliability {

using host_protocol::PinStatus;

namespace {

// Pin indices as each library describes them.
namespace dalt {
constexpr int32_t kA = 2, kB = 3, kY = 6;
}
namespace rnd {
constexpr int32_t kGate = 0, kLevel = 1, kOutput = 2, kSeed = 3;
}
namespace clk {
constexpr int32_t kFreq = 0, kCycles = 2, kClock = 3, kImpulse = 4;
}

bool isLogicLevel(float sample) {
    return sample == 0.0f || sample == 0.5f;
}

}  // namespace

int32_t outputPin(Library library) {
    switch (library) {
        case Library::DaltQuorval:
            return dalt::kY;
        case Library::KeshRnd:
            return rnd::kOutput;
        case Library::KeshClock:
            return clk::kClock;
    }
    // Reached only for a value outside the three enumerators; pin 0 is answered then.
    return 0;
}

void patch(host::Instance& instance, Library library, int variant) {
    // In every case the block size, and for the clock the sample rate, is set before open is
    // called.
    instance.setBlockSize(kBlock);
    switch (library) {
        case Library::DaltQuorval:
            instance.open();
            // Variant 2 gives "y = a * 3 + b"; with a at 0.1 and b between 0 and 0.06, y stays
            // between 0.3 and 0.36.
            instance.writeText(0, "y = a * " + std::to_string(variant + 1) + " + b");
            instance.fill(dalt::kA, 0.1f);
            for (int32_t i = 0; i < kBlock; ++i) instance.buffer(dalt::kB)[i] = 0.01f * (i % 7);
            instance.sendStatus(dalt::kA, PinStatus::Streaming);
            instance.sendStatus(dalt::kB, PinStatus::Streaming);
            break;
        case Library::KeshRnd:
            instance.open();
            for (int32_t i = 0; i < kBlock; ++i) {
                // The gate is high on samples 0, 4, 8 and so on.
                instance.buffer(rnd::kGate)[i] = i % 4 == 0 ? 1.0f : 0.0f;
            }
            instance.fill(rnd::kLevel, 1.0f);
            // A seed given in volts makes the sequence repeatable.
            instance.fill(rnd::kSeed, 0.5f + 0.1f * static_cast<float>(variant));
            instance.sendStatus(rnd::kGate, PinStatus::Streaming);
            instance.sendStatus(rnd::kLevel, PinStatus::OneShot);
            break;
        case Library::KeshClock:
            // 100 samples per second: Freq 1 V is a period of 100 samples.
            instance.setSampleRate(100.0f);
            instance.open();
            // variant % 5 + 1 keeps Freq between 0.1 and 0.5 V; variant 7 gives 0.3 V.
            instance.fill(clk::kFreq, 0.1f * static_cast<float>(variant % 5 + 1));
            instance.fill(clk::kCycles, 0.2f);
            instance.sendStatus(clk::kFreq, PinStatus::Streaming);
            break;
    }
}

bool outputsFollowRule(host::Instance& instance, Library library, int32_t start, int32_t count) {
    // Checks samples start to start + count - 1 of the pin's buffer, so that range must lie inside
    // it.
    const auto inRange = [&](int32_t pin, auto rule) {
        const std::span<float> samples = instance.buffer(pin).subspan(start, count);
        return std::all_of(samples.begin(), samples.end(), rule);
    };
    switch (library) {
        case Library::DaltQuorval:
            return inRange(dalt::kY, [](float y) { return std::isfinite(y); });
        case Library::KeshRnd: {
            const std::span<float> level = instance.buffer(rnd::kLevel);
            const std::span<float> output = instance.buffer(rnd::kOutput);
            for (int32_t i = start; i < start + count; ++i) {
                // The output must stay within half the level at the same sample: a level of 1 V
                // allows -0.5 to 0.5.
                if (std::fabs(output[i]) > 0.5f * std::fabs(level[i])) return false;
            }
            return true;
        }
        case Library::KeshClock:
            // Both the clock and the impulse outputs may only hold 0 or 0.5.
            return inRange(clk::kClock, isLogicLevel) && inRange(clk::kImpulse, isLogicLevel);
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

std::vector<float> runBlocks(host::Instance& instance, Library library, int blocks) {
    std::vector<float> output;
    const int32_t pin = outputPin(library);
    for (int block = 0; block < blocks; ++block) {
        instance.process(0, kBlock);
        const std::span<float> samples = instance.buffer(pin);
        // Only the first kBlock samples of the buffer are copied, so the result always holds
        // blocks * kBlock samples.
        output.insert(output.end(), samples.begin(), samples.begin() + kBlock);
    }
    return output;
}

}  // namespace reliability
