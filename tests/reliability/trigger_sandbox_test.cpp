// The trigger modules' process paths allocate nothing, release nothing and make no system call:
// Kesh-Rnd drawing on Gate edges, Kesh Clock with a period that is not a whole number of
// samples, both over many blocks so that the clock's cycles end inside blocks and at their
// edges; the same with events queued by the host from its audio thread, before each block and
// inside it; and the block the framework processes before its sleep request, once no pin
// streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "host/instance.h"
#include "host_protocol/host_callback.h"
#include "host_protocol/module_event.h"
#include "tests/reliability/patched_instance.h"
#include "tests/reliability/process_sandbox.h"

namespace reliability {
namespace {

using host_protocol::PinStatus;

constexpr int kBlocks = 64;

class TriggerSandbox : public testing::TestWithParam<Library> {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_PROCESS_SANDBOX();
        instance_ = createInstance(GetParam());
        // Variant 2 runs the clock at 0.3 V: a period of 33.3 samples.
        patch(*instance_, GetParam(), 2);
        // The host logs every call the module makes; the same run before the sandbox leaves the
        // log room enough, so only the module could allocate in the child.
        processBlocks();
        instance_->calls().clear();
    }

    void processBlocks() {
        for (int block = 0; block < kBlocks; ++block) instance_->process(0, kBlock);
    }

    // Events of every type the trigger modules take: one overdue and one at the block's first
    // sample (queued before the block), a status change of every pin spread over the block
    // (the clock's Mode switching between Hz and BPM, so its period changes), a data event, an
    // event of an unknown type and one of type 3, which the module drops at queue time. Fewer
    // per block than the instance's own node storage holds.
    void processBlocksWithEvents() {
        host::Instance& host = *instance_;
        const auto pins = static_cast<int32_t>(host.describedPins().size());
        for (int block = 0; block < kBlocks; ++block) {
            const uint32_t start = host.samplePosition();
            host.sendStatus(0, PinStatus::Streaming, 0, start - 1);
            for (int32_t pin = 0; pin < pins; ++pin) {
                const PinStatus status =
                    (pin + block) % 3 == 0 ? PinStatus::OneShot : PinStatus::Streaming;
                host.sendStatus(pin, status, block % 2,
                                start + static_cast<uint32_t>(pin * 11 % kBlock));
            }
            for (int32_t type : {2, 3, 99}) {
                host_protocol::ModuleEvent event{};
                event.time = start + static_cast<uint32_t>(type % kBlock);
                event.type = type;
                event.data1 = block;
                host.deliverEvent(event);
            }
            host.process(0, kBlock);
        }
    }

    // Every pin one-shot at the block's first sample: the module processes one block's worth of
    // samples more and asks to sleep, and the host keeps calling it, as a host may.
    void processBlocksUntilSleep() {
        host::Instance& host = *instance_;
        // Pin 0 at 0 V: Kesh-Rnd's Gate held low, and Kesh Clock's Freq, at which it stands still.
        host.fill(0, 0.0f);
        const auto pins = static_cast<int32_t>(host.describedPins().size());
        for (int block = 0; block < kBlocks; ++block) {
            if (block % 16 == 0) {
                for (int32_t pin = 0; pin < pins; ++pin) {
                    host.sendStatus(pin, PinStatus::OneShot, block % 32 == 0 ? 1 : 0,
                                    host.samplePosition());
                }
            }
            host.process(0, kBlock);
        }
    }

    std::unique_ptr<host::Instance> instance_;
};

TEST_P(TriggerSandbox, StreamingBlocks) {
    auto paths = [this] { processBlocks(); };
    EXPECT_TRUE(inProcessSandbox(paths));
}

TEST_P(TriggerSandbox, BlocksWithEventsQueuedBeforeAndInside) {
    // The same run twice before the sandbox leaves the host's call log room enough.
    processBlocksWithEvents();
    processBlocksWithEvents();
    instance_->calls().clear();
    auto paths = [this] { processBlocksWithEvents(); };
    EXPECT_TRUE(inProcessSandbox(paths));
}

TEST_P(TriggerSandbox, OneBlockMoreBeforeTheSleepRequest) {
    // The same run before the sandbox shows that it reaches the sleep request.
    processBlocksUntilSleep();
    EXPECT_GT(instance_->calls().count(host_protocol::HostOpcode::SleepRequest), 0u);
    instance_->calls().clear();
    auto paths = [this] { processBlocksUntilSleep(); };
    EXPECT_TRUE(inProcessSandbox(paths));
}

INSTANTIATE_TEST_SUITE_P(Libraries, TriggerSandbox,
                         testing::Values(Library::KeshRnd, Library::KeshClock), LibraryCaseName());

}  // namespace
}  // namespace reliability
