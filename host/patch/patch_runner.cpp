#include "patch_runner.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <span>

#include "signal_generator.h"

namespace patch {
namespace {

using host_protocol::DispatcherOpcode;
using host_protocol::HostOpcode;
using host_protocol::PinDataType;
using host_protocol::PinStatus;

// A pin change waiting for its sample. Changes the host makes itself carry the pin's new value,
// which the bound patch holds for the whole run (so that moving and dropping events frees
// nothing); statuses forwarded from an upstream output carry none (the buffer holds the samples).
struct PendingEvent {
    uint64_t sample;
    int32_t pin;
    PinStatus status;
    const InputValue* value;
};

// A live run's room per instance for the host calls of one module call, and for the statuses
// forwarded to an input in one block: fixed before the audio starts, so that the audio thread
// allocates nothing. A module that reports more per block than this has its excess dropped and
// counted.
size_t liveRoom(int32_t blockSize) {
    return 4 * size_t(blockSize) + 64;
}

PinStatus statusFor(const InputValue& value) {
    return std::holds_alternative<GeneratorSpec>(value) ? PinStatus::Streaming : PinStatus::OneShot;
}

// The event value of the single-export form: the choice or number; nothing for texts and streams.
int32_t eventValue(const InputValue* value) {
    if (value == nullptr) return 0;
    if (const auto* choice = std::get_if<ChoiceValue>(&*value)) return choice->value;
    if (const auto* integer = std::get_if<IntegerValue>(&*value)) return integer->value;
    return 0;
}

// What feeds one unconnected stream input: a constant or a generator, switched at timed changes.
// Every generator is made before the patch runs (a WAV signal reads its file then), so that a
// switch allocates, frees and reads nothing.
class StreamSource {
  public:
    StreamSource(const InputValue& value, double sampleRate) : sampleRate_(sampleRate) {
        stretches_.push_back(stretch(0, value));
    }

    void scheduleChange(uint64_t sample, const InputValue& value) {
        stretches_.push_back(stretch(sample, value));
    }

    // Whether any of its signals must be drawn block after block, whether or not anything
    // reads them.
    bool drawsInOrder() const { return drawsInOrder_; }

    void fill(std::span<float> buffer, uint64_t blockStart, int32_t count) {
        int32_t position = 0;
        while (position < count) {
            int32_t end = count;
            if (current_ + 1 < stretches_.size() &&
                stretches_[current_ + 1].from < blockStart + uint64_t(count))
                end = int32_t(std::max(stretches_[current_ + 1].from, blockStart) - blockStart);
            write(buffer.subspan(size_t(position)), blockStart + uint64_t(position),
                  end - position);
            position = end;
            if (position < count) ++current_;
        }
    }

  private:
    // The input from sample `from` on, until the next stretch.
    struct Stretch {
        uint64_t from;
        float constant = 0.0f;
        std::unique_ptr<SignalGenerator> generator;
    };

    Stretch stretch(uint64_t from, const InputValue& value) {
        Stretch made{from, 0.0f, nullptr};
        if (const auto* generator = std::get_if<GeneratorSpec>(&value)) {
            made.generator = std::make_unique<SignalGenerator>(*generator, sampleRate_, "");
            drawsInOrder_ = drawsInOrder_ || made.generator->drawsInOrder();
        } else if (const auto* volts = std::get_if<StreamVolts>(&value))
            made.constant = streamValue(volts->volts);
        return made;
    }

    void write(std::span<float> out, uint64_t first, int32_t count) {
        const Stretch& now = stretches_[current_];
        if (now.generator)
            now.generator->fill(out.data(), first, count);
        else
            std::fill_n(out.begin(), count, now.constant);
    }

    double sampleRate_;
    bool drawsInOrder_ = false;
    std::vector<Stretch> stretches_;  // by sample
    size_t current_ = 0;
};

// The longest text each pin of `instance` is given in the patch, initial value and changes.
std::vector<size_t> longestTexts(const BoundPatch& patch, size_t instance) {
    const BoundInstance& bound = patch.instances[instance];
    std::vector<size_t> longest(bound.initialValues.size(), 0);
    auto consider = [&](size_t pin, const InputValue& value) {
        if (const auto* text = std::get_if<TextValue>(&value))
            longest[pin] = std::max(longest[pin], text->text.size());
    };
    for (size_t pin = 0; pin < bound.initialValues.size(); ++pin)
        consider(pin, bound.initialValues[pin]);
    for (const BoundChange& change : patch.changes)
        if (change.pin.instance == instance) consider(size_t(change.pin.pin), change.value);
    return longest;
}

class RunningInstance {
  public:
    // A live run fixes every room before the audio starts and times nothing (a clock read is a
    // system call on some machines); it drops what would not fit.
    RunningInstance(const BoundPatch& patch, size_t index, bool live)
        : bound_(patch.instances[index]),
          module_(bound_.plugin->create()),
          twoExport_(bound_.plugin->isTwoExport()),
          live_(live) {
        report_.name = bound_.name;
        report_.moduleName = description().name;
        module_->setSampleRate(float(patch.sampleRate));
        module_->setBlockSize(patch.blockSize);
        sources_.resize(description().pins.size());
        heldValues_.assign(description().pins.size(), 0.0f);
        // Room for the statuses that arrive while the patch runs, made before it runs.
        size_t incoming = size_t(
            std::ranges::count_if(patch.connections, [index](const BoundConnection& connection) {
                return connection.to.instance == index;
            }));
        size_t room = live ? liveRoom(patch.blockSize) : 16 * description().pins.size();
        pending_.reserve(patch.changes.size() + description().pins.size() + incoming * room);
        due_.reserve(pending_.capacity());
        calls_.reserve(room);
        if (live)
            module_->calls().limitTo(room);
        else
            module_->calls().reserve(room);
        std::vector<size_t> longest = longestTexts(patch, index);
        for (const PinDescription& pin : description().pins) {
            if (!pin.isInput() || bound_.connected[size_t(pin.index)]) continue;
            const InputValue& value = bound_.initialValues[size_t(pin.index)];
            if (pin.isStream()) {
                sources_[size_t(pin.index)].emplace(value, patch.sampleRate);
                sourcesDrawInOrder_ =
                    sourcesDrawInOrder_ || sources_[size_t(pin.index)]->drawsInOrder();
            }
            if (pin.dataType == PinDataType::Text)
                module_->reserveText(pin.index, longest[size_t(pin.index)]);
            writeVariable(pin.index, value);
            // The host announces every value it sets, as when a patch is loaded.
            schedule({0, pin.index, statusFor(value), &value});
        }
    }

    const ModuleDescription& description() const { return bound_.plugin->description(); }
    host::Instance& module() { return *module_; }
    InstanceReport& report() { return report_; }

    void open() { module_->open(); }

    void close() {
        report_.asleepAtEnd = asleep_;
        report_.droppedReports = droppedStatuses_ + module_->calls().dropped();
        module_->close();
    }

    RunningInstance(const RunningInstance&) = delete;
    RunningInstance& operator=(const RunningInstance&) = delete;

    template <class Forward>
    void collectCalls(Forward& forward) {
        module_->calls().takeAll(calls_);
        for (const host::HostCall& call : calls_) {
            if (call.opcode == int32_t(HostOpcode::TransmitStatus)) {
                ++report_.statusReports;
                forward(call.index, PinStatus(call.value), uint64_t(uint32_t(call.data)));
            } else if (call.opcode == int32_t(HostOpcode::SleepRequest)) {
                ++report_.sleepRequests;
                sleepRequested_ = true;
            }
        }
    }

    void schedule(PendingEvent event) {
        if (live_ && pending_.size() == pending_.capacity()) {
            ++droppedStatuses_;
            return;
        }
        auto later = std::upper_bound(
            pending_.begin(), pending_.end(), event.sample,
            [](uint64_t sample, const PendingEvent& other) { return sample < other.sample; });
        pending_.insert(later, event);
    }

    void scheduleChange(const BoundChange& change) {
        const PinDescription& pin = description().pins[size_t(change.pin.pin)];
        if (pin.isStream()) {
            sources_[size_t(pin.index)]->scheduleChange(change.sample, change.value);
            sourcesDrawInOrder_ =
                sourcesDrawInOrder_ || sources_[size_t(pin.index)]->drawsInOrder();
        }
        schedule({change.sample, pin.index, statusFor(change.value), &change.value});
    }

    // A recorded input is shown whatever the module does, so its samples are always made.
    void keepInputsWhileAsleep() { inputsRecorded_ = true; }

    // Whether the block starting now needs the inputs' samples: a sleeping module reads none
    // unless a change due in the block wakes it.
    bool readsInputs(uint64_t blockEnd) const {
        return !asleep_ || inputsRecorded_ ||
               (!pending_.empty() && pending_.front().sample < blockEnd);
    }

    // Whether the block to `blockEnd` asks nothing of this instance: it sleeps with its outputs
    // held, no change wakes it in the block, and no input has to be made.
    bool sleepsThrough(uint64_t blockEnd) const {
        return holding_ && !sourcesDrawInOrder_ && !readsInputs(blockEnd);
    }

    // The block for an instance that sleepsThrough it: only the host's clock moves on.
    void skipBlock(uint64_t blockEnd) { module_->setSamplePosition(uint32_t(blockEnd)); }

    // `read` false: only the sources that must not skip a block are drawn.
    void fillUnconnectedInputs(uint64_t blockStart, int32_t count, bool read) {
        if (!read && !sourcesDrawInOrder_) return;
        for (size_t pin = 0; pin < sources_.size(); ++pin)
            if (sources_[pin] && (read || sources_[pin]->drawsInOrder()))
                sources_[pin]->fill(module_->buffer(int32_t(pin)), blockStart, count);
    }

    // Runs one block. `forward` receives every status the module reports, with its sample.
    template <class Forward>
    void runBlock(uint64_t blockStart, int32_t count, Forward&& forward) {
        blockStart_ = blockStart;
        uint64_t blockEnd = blockStart + uint64_t(count);
        due_.clear();
        while (!pending_.empty() && pending_.front().sample < blockEnd) {
            due_.push_back(pending_.front());
            pending_.erase(pending_.begin());
        }
        if (twoExport_)
            runTwoExportBlock(blockEnd, due_, forward);
        else
            runSingleExportBlock(blockEnd, due_, forward);
    }

  private:
    // The host chooses the moment: the block is split at each change, which is delivered
    // through the event handler once the samples before it are processed.
    template <class Forward>
    void runTwoExportBlock(uint64_t blockEnd, const std::vector<PendingEvent>& due,
                           Forward& forward) {
        uint64_t position = blockStart_;
        for (const PendingEvent& event : due) {
            uint64_t at = std::max(event.sample, position);
            advance(position, at, forward);
            position = at;
            if (asleep_) wake(at);
            if (event.value != nullptr) writeVariable(event.pin, *event.value);
            module_->sendStatus(event.pin, event.status, 0, uint32_t(at));
            collectCalls(forward);
        }
        advance(position, blockEnd, forward);
    }

    // The module splits the block itself at the times of the events queued before it.
    template <class Forward>
    void runSingleExportBlock(uint64_t blockEnd, const std::vector<PendingEvent>& due,
                              Forward& forward) {
        uint64_t from = blockStart_;
        if (asleep_ && !due.empty()) {
            from = std::max(due.front().sample, blockStart_);
            hold(blockStart_, from);
            wake(from);
        }
        for (const PendingEvent& event : due) {
            if (event.value != nullptr) {
                if (const auto* text = std::get_if<TextValue>(event.value))
                    module_->writeText(event.pin, text->text);
            }
            module_->sendStatus(event.pin, event.status, eventValue(event.value),
                                uint32_t(std::max(event.sample, from)));
        }
        advance(from, blockEnd, forward);
        if (sleepRequested_ && module_->dispatch(DispatcherOpcode::QueueEmpty) == 1)
            goToSleep(blockEnd);
        sleepRequested_ = false;
    }

    // Processes samples from .. to - 1, or holds the outputs while the module sleeps.
    template <class Forward>
    void advance(uint64_t from, uint64_t to, Forward& forward) {
        if (to <= from) return;
        if (asleep_) {
            hold(from, to);
            return;
        }
        if (live_) {
            module_->process(int32_t(from - blockStart_), int32_t(to - from));
        } else {
            auto started = std::chrono::steady_clock::now();
            module_->process(int32_t(from - blockStart_), int32_t(to - from));
            report_.processSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        }
        report_.processedSamples += to - from;
        collectCalls(forward);
        // The two-export form asks at the end of a call; the single-export form is checked once
        // its whole block has run, since it may still hold events.
        if (twoExport_ && sleepRequested_) {
            goToSleep(to);
            sleepRequested_ = false;
        }
    }

    void goToSleep(uint64_t end) {
        asleep_ = true;
        holding_ = false;
        std::ranges::fill(heldValues_, 0.0f);
        for (const PinDescription& pin : description().pins)
            if (!pin.isInput() && pin.isStream())
                heldValues_[size_t(pin.index)] =
                    module_->buffer(pin.index)[size_t(end - 1 - blockStart_)];
    }

    // Only the module writes its output buffers, so once they hold the held values from their
    // first sample to their last they hold them for every later block until it wakes: a
    // sleeping module's blocks then cost nothing.
    void hold(uint64_t from, uint64_t to) {
        if (!holding_) {
            const auto first = ptrdiff_t(from - blockStart_);
            for (const PinDescription& pin : description().pins) {
                if (pin.isInput() || !pin.isStream()) continue;
                std::span<float> buffer = module_->buffer(pin.index);
                std::fill(buffer.begin() + first, buffer.end(), heldValues_[size_t(pin.index)]);
            }
            holding_ = first == 0;
        }
        module_->setSamplePosition(uint32_t(to));
    }

    void wake(uint64_t at) {
        module_->setSamplePosition(uint32_t(at));
        module_->dispatch(DispatcherOpcode::Resume);
        asleep_ = false;
        holding_ = false;
    }

    // The host writes the variables of value pins itself; stream buffers are filled per block.
    void writeVariable(int32_t pin, const InputValue& value) {
        if (const auto* text = std::get_if<TextValue>(&value))
            module_->writeText(pin, text->text);
        else if (const auto* choice = std::get_if<ChoiceValue>(&value))
            module_->writeEnumeration(pin, choice->value);
        else if (const auto* integer = std::get_if<IntegerValue>(&value))
            writeIntegerVariable(pin, integer->value);
    }

    void writeIntegerVariable(int32_t pin, int32_t value) {
        if (description().pins[size_t(pin)].dataType == PinDataType::Boolean)
            module_->writeBoolean(pin, value != 0);
        else
            module_->writeInteger(pin, value);
    }

  private:
    const BoundInstance& bound_;
    std::unique_ptr<host::Instance> module_;
    bool twoExport_;
    bool live_;
    uint64_t droppedStatuses_ = 0;
    InstanceReport report_;
    std::vector<std::optional<StreamSource>> sources_;
    bool sourcesDrawInOrder_ = false;  // some source is noise
    std::vector<PendingEvent> pending_;
    std::vector<PendingEvent> due_;      // kept from block to block, so that a block allocates none
    std::vector<host::HostCall> calls_;  // the same for the module's host calls
    uint64_t blockStart_ = 0;
    bool asleep_ = false;
    bool holding_ = false;  // asleep, with the output buffers all held values
    bool inputsRecorded_ = false;
    bool sleepRequested_ = false;
    std::vector<float> heldValues_;  // per pin, sized before the run
};

}  // namespace

class PatchRun {
  public:
    // A live run keeps no recording: it hands each block's recorded samples to its caller
    // instead, so that a long run needs no memory for all of it.
    PatchRun(const BoundPatch& patch, bool live) : patch_(patch) {
        for (size_t i = 0; i < patch.instances.size(); ++i)
            instances_.push_back(std::make_unique<RunningInstance>(patch, i, live));
        for (const BoundChange& change : patch.changes)
            instances_[change.pin.instance]->scheduleChange(change);
        for (const BoundRecord& record : patch.record) {
            RunningInstance& instance = *instances_[record.pin.instance];
            if (instance.description().pins[size_t(record.pin.pin)].isInput())
                instance.keepInputsWhileAsleep();
        }
        result_.recording.sampleRate = patch.sampleRate;
        result_.recording.sampleCount = patch.sampleCount;
        for (const BoundRecord& record : patch.record)
            result_.recording.pins.push_back(
                {record.name, std::vector<float>(live ? 0 : size_t(patch.sampleCount))});
        for (const BoundChange& change : patch.changes)
            result_.recording.markers.push_back({change.sample, change.label});
    }

    // Sends a status reported for an output to every input connected to it, no earlier than
    // the block the downstream instance is about to run.
    auto forwarder(size_t from, uint64_t blockStart) {
        return [this, from, blockStart](int32_t pin, PinStatus status, uint64_t sample) {
            for (const BoundConnection& connection : patch_.connections)
                if (connection.from == BoundPin{from, pin})
                    instances_[connection.to.instance]->schedule(
                        {std::max(sample, blockStart), connection.to.pin, status, nullptr});
        };
    }

    RenderResult run(const std::function<void(uint64_t)>& progress) {
        open();
        for (uint64_t start = 0; start < patch_.sampleCount; start += uint64_t(patch_.blockSize)) {
            int32_t count =
                int32_t(std::min<uint64_t>(uint64_t(patch_.blockSize), patch_.sampleCount - start));
            runBlock(start, count);
            if (progress) progress(start + uint64_t(count));
        }
        return close();
    }

    void open() {
        for (size_t i = 0; i < instances_.size(); ++i) {
            instances_[i]->open();
            // Statuses reported at open hold from sample 0 on.
            auto forward = forwarder(i, 0);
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
        return std::move(result_);
    }

  private:
    void runInstanceBlock(size_t index, uint64_t start, int32_t count) {
        RunningInstance& instance = *instances_[index];
        const uint64_t end = start + uint64_t(count);
        if (instance.sleepsThrough(end)) {
            instance.skipBlock(end);
        } else {
            copyInputs(index, start, count, instance.readsInputs(end));
            auto forward = forwarder(index, start);
            instance.runBlock(start, count, forward);
        }
        for (size_t r = 0; r < patch_.record.size(); ++r) {
            const BoundPin& pin = patch_.record[r].pin;
            if (pin.instance != index || result_.recording.pins[r].samples.empty()) continue;
            std::span<float> buffer = instance.module().buffer(pin.pin);
            std::copy_n(buffer.begin(), count,
                        result_.recording.pins[r].samples.begin() + ptrdiff_t(start));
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

RenderResult renderPatch(const BoundPatch& patch, const std::function<void(uint64_t)>& progress) {
    return PatchRun(patch, false).run(progress);
}

PatchPlayer::PatchPlayer(const BoundPatch& patch)
    : patch_(patch), run_(std::make_unique<PatchRun>(patch, true)) {}

PatchPlayer::~PatchPlayer() = default;

void PatchPlayer::open() {
    run_->open();
}

int32_t PatchPlayer::runBlock(std::span<float* const> outputs, int32_t count) {
    count = int32_t(std::min<uint64_t>(uint64_t(count), patch_.sampleCount - position_));
    count = std::min(count, patch_.blockSize);
    if (count <= 0) return 0;
    run_->runBlock(position_, count);
    for (size_t r = 0; r < outputs.size() && r < patch_.record.size(); ++r)
        std::ranges::copy(run_->recordedBlock(r, count), outputs[r]);
    position_ += uint64_t(count);
    return count;
}

std::vector<InstanceReport> PatchPlayer::close() {
    return run_->close().instances;
}

}  // namespace patch
