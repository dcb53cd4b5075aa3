/*
 * Drives a BoundPatch block by block. PatchRun creates one RunningInstance per bound instance and
 * hands each its timed changes; it is then opened, run one block at a time and closed. renderPatch
 * does all of this in one call, and PatchPlayer steps it from an audio callback. Within a block,
 * instances run in their bound order: before each one runs, the buffers of connected outputs are
 * copied into its inputs, and a Forwarder passes the statuses it reports to the schedules of the
 * connected inputs.
 */
#include "patch_runner.h"

#include <algorithm>
#include <memory>
#include <span>

#include "running_instance.h"

namespace patch {
namespace {

using host_protocol::PinStatus;

// Sends the statuses one instance reports in a block to every input connected to the output that
// reported them, no earlier than that block: the downstream instances run it next.
class Forwarder final : public StatusReceiver {
  public:
    Forwarder(const BoundPatch& patch, std::span<const std::unique_ptr<RunningInstance>> instances,
              size_t from, uint64_t blockStart)
        : patch_(patch), instances_(instances), from_(from), blockStart_(blockStart) {}

    void receive(int32_t pin, PinStatus status, uint64_t sample) override {
        // Scans every connection for each report, because one output may feed several inputs.
        for (const BoundConnection& connection : patch_.connections)
            if (connection.from == BoundPin{from_, pin})
                instances_[connection.to.instance]->schedule(
                    {std::max(sample, blockStart_), connection.to.pin, status, nullptr});
    }

  private:
    const BoundPatch& patch_;
    std::span<const std::unique_ptr<RunningInstance>> instances_;
    size_t from_;
    uint64_t blockStart_;
};

}  // namespace

class PatchRun {
  public:
    // `live`: run from an audio callback (see RunningInstance).
    PatchRun(const BoundPatch& patch, bool live) : patch_(patch) {
        for (size_t i = 0; i < patch.instances.size(); ++i)
            instances_.push_back(std::make_unique<RunningInstance>(patch, i, live));
        for (const BoundChange& change : patch.changes)
            instances_[change.pin.instance]->scheduleChange(change);
        for (const BoundRecord& record : patch.record) {
            RunningInstance& instance = *instances_[record.pin.instance];
            // A recorded input pin needs its values kept while its module sleeps, so that the
            // recording still has samples to read.
            if (instance.description().pins[size_t(record.pin.pin)].isInput())
                instance.keepInputsWhileAsleep();
        }
    }

    RenderResult run(const BlockConsumer& consume, const std::function<void(uint64_t)>& progress) {
        open();
        std::vector<std::span<const float>> pins(patch_.record.size());
        for (uint64_t start = 0; start < patch_.sampleCount; start += uint64_t(patch_.blockSize)) {
            // The last block may be short: 1000 samples with block size 256 run as 256, 256, 256
            // and 232.
            int32_t count =
                int32_t(std::min<uint64_t>(uint64_t(patch_.blockSize), patch_.sampleCount - start));
            runBlock(start, count);
            // These spans point into module buffers that the next block overwrites, so `consume`
            // must copy anything it keeps.
            for (size_t r = 0; r < pins.size(); ++r) pins[r] = recordedBlock(r, count);
            consume({start, pins});
            if (progress) progress(start + uint64_t(count));
        }
        return close();
    }

    void open() {
        for (size_t i = 0; i < instances_.size(); ++i) {
            instances_[i]->open();
            // Statuses reported at open hold from sample 0 on.
            Forwarder forward(patch_, instances_, i, 0);
            instances_[i]->collectCalls(forward);
        }
    }

    void runBlock(uint64_t start, int32_t count) {
        for (size_t i = 0; i < instances_.size(); ++i) runInstanceBlock(i, start, count);
    }

    // The samples of recorded pin `record` in the block just run.
    std::span<const float> recordedBlock(size_t record, int32_t count) {
        const BoundPin& pin = patch_.record[record].pin;
        return instances_[pin.instance]->module().buffer(pin.pin).first(size_t(count));
    }

    RenderResult close() {
        for (auto& instance : instances_) {
            instance->close();
            result_.instances.push_back(instance->report());
        }
        // The result is moved out, so close gives full reports only once.
        return std::move(result_);
    }

  private:
    void runInstanceBlock(size_t index, uint64_t start, int32_t count) {
        RunningInstance& instance = *instances_[index];
        const uint64_t end = start + uint64_t(count);
        // A sleeping instance skips the block without reading inputs or running its module.
        if (instance.sleepsThrough(end)) {
            instance.skipBlock(end);
        } else {
            // Inputs are copied just before the instance runs. A source earlier in the order has
            // already filled this block, while a source later in the order still holds the
            // previous block's samples.
            copyInputs(index, start, count, instance.readsInputs(end));
            Forwarder forward(patch_, instances_, index, start);
            instance.runBlock(start, count, forward);
        }
    }

    // `read` false: the module sleeps through the block and nothing shows its inputs.
    void copyInputs(size_t index, uint64_t start, int32_t count, bool read) {
        RunningInstance& instance = *instances_[index];
        instance.fillUnconnectedInputs(start, count, read);
        if (!read) return;
        for (const BoundConnection& connection : patch_.connections) {
            if (connection.to.instance != index) continue;
            std::span<float> source =
                instances_[connection.from.instance]->module().buffer(connection.from.pin);
            std::span<float> target = instance.module().buffer(connection.to.pin);
            std::copy_n(source.begin(), count, target.begin());
        }
    }

    const BoundPatch& patch_;
    std::vector<std::unique_ptr<RunningInstance>> instances_;
    RenderResult result_;
};

Recording recordingOf(const BoundPatch& patch) {
    Recording recording;
    recording.sampleRate = patch.sampleRate;
    recording.sampleCount = patch.sampleCount;
    for (const BoundRecord& record : patch.record) recording.pinNames.push_back(record.name);
    for (const BoundChange& change : patch.changes)
        recording.markers.push_back({change.sample, change.label});
    return recording;
}

RenderResult renderPatch(const BoundPatch& patch, const BlockConsumer& consume,
                         const std::function<void(uint64_t)>& progress) {
    return PatchRun(patch, false).run(consume, progress);
}

PatchPlayer::PatchPlayer(const BoundPatch& patch)
    : patch_(patch), run_(std::make_unique<PatchRun>(patch, true)) {}

PatchPlayer::~PatchPlayer() = default;

void PatchPlayer::open() {
    run_->open();
}

int32_t PatchPlayer::runBlock(std::span<float* const> outputs, int32_t count) {
    // Clamped to the samples left and to the block size. position_ only grows by counts within
    // sampleCount, so the subtraction never wraps.
    count = int32_t(std::min<uint64_t>(uint64_t(count), patch_.sampleCount - position_));
    count = std::min(count, patch_.blockSize);
    if (count <= 0) return 0;
    run_->runBlock(position_, count);
    // Outputs beyond the recorded pins, and recorded pins beyond the outputs, are left alone.
    for (size_t r = 0; r < outputs.size() && r < patch_.record.size(); ++r)
        std::ranges::copy(run_->recordedBlock(r, count), outputs[r]);
    position_ += uint64_t(count);
    return count;
}

std::vector<InstanceReport> PatchPlayer::close() {
    return run_->close().instances;
}

}  // namespace patch
