#include "running_instance.h"

#include <algorithm>
#include <chrono>

namespace patch {
namespace {

using host_protocol::DispatcherOpcode;
using host_protocol::HostOpcode;
using host_protocol::PinDataType;
using host_protocol::PinStatus;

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

}  // namespace

StreamSource::StreamSource(const InputValue& value, double sampleRate) : sampleRate_(sampleRate) {
    stretches_.push_back(stretch(0, value));
}

void StreamSource::scheduleChange(uint64_t sample, const InputValue& value) {
    stretches_.push_back(stretch(sample, value));
}

void StreamSource::fill(std::span<float> buffer, uint64_t blockStart, int32_t count) {
    int32_t position = 0;
    while (position < count) {
        int32_t end = count;
        if (current_ + 1 < stretches_.size() &&
            stretches_[current_ + 1].from < blockStart + uint64_t(count))
            end = int32_t(std::max(stretches_[current_ + 1].from, blockStart) - blockStart);
        write(buffer.subspan(size_t(position)), blockStart + uint64_t(position), end - position);
        position = end;
        if (position < count) ++current_;
    }
}

StreamSource::Stretch StreamSource::stretch(uint64_t from, const InputValue& value) {
    Stretch made{from, 0.0f, nullptr};
    if (const auto* generator = std::get_if<GeneratorSpec>(&value)) {
        made.generator = std::make_unique<SignalGenerator>(*generator, sampleRate_, "");
        drawsInOrder_ = drawsInOrder_ || made.generator->drawsInOrder();
    } else if (const auto* volts = std::get_if<StreamVolts>(&value))
        made.constant = streamValue(volts->volts);
    return made;
}

void StreamSource::write(std::span<float> out, uint64_t first, int32_t count) {
    const Stretch& now = stretches_[current_];
    if (now.generator)
        now.generator->fill(out.data(), first, count);
    else
        std::fill_n(out.begin(), count, now.constant);
}

RunningInstance::RunningInstance(const BoundPatch& patch, size_t index, bool live)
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
    reserveRoom(patch, index);
    setUpInputs(patch, index);
}

// Room for the statuses that arrive while the patch runs and for the module's host calls, made
// before it runs.
void RunningInstance::reserveRoom(const BoundPatch& patch, size_t index) {
    size_t incoming =
        size_t(std::ranges::count_if(patch.connections, [index](const BoundConnection& connection) {
            return connection.to.instance == index;
        }));
    size_t room = live_ ? liveRoom(patch.blockSize) : 16 * description().pins.size();
    pending_.reserve(patch.changes.size() + description().pins.size() + incoming * room);
    due_.reserve(pending_.capacity());
    calls_.reserve(room);
    if (live_)
        module_->calls().limitTo(room);
    else
        module_->calls().reserve(room);
}

// The unconnected inputs' first values, their sources and their texts' room.
void RunningInstance::setUpInputs(const BoundPatch& patch, size_t index) {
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

void RunningInstance::close() {
    report_.asleepAtEnd = asleep();
    report_.droppedReports = droppedStatuses_ + module_->calls().dropped();
    module_->close();
}

void RunningInstance::collectCalls(StatusReceiver& receiver) {
    module_->calls().takeAll(calls_);
    for (const host::HostCall& call : calls_) {
        if (call.opcode == int32_t(HostOpcode::TransmitStatus)) {
            ++report_.statusReports;
            receiver.receive(call.index, PinStatus(call.value), uint64_t(uint32_t(call.data)));
        } else if (call.opcode == int32_t(HostOpcode::SleepRequest)) {
            // Only an awake module calls the host.
            ++report_.sleepRequests;
            sleep_ = Sleep::Requested;
        }
    }
}

void RunningInstance::schedule(PendingEvent event) {
    if (live_ && pending_.size() == pending_.capacity()) {
        ++droppedStatuses_;
        return;
    }
    auto later = std::upper_bound(
        pending_.begin(), pending_.end(), event.sample,
        [](uint64_t sample, const PendingEvent& other) { return sample < other.sample; });
    pending_.insert(later, event);
}

void RunningInstance::scheduleChange(const BoundChange& change) {
    const PinDescription& pin = description().pins[size_t(change.pin.pin)];
    if (pin.isStream()) {
        sources_[size_t(pin.index)]->scheduleChange(change.sample, change.value);
        sourcesDrawInOrder_ = sourcesDrawInOrder_ || sources_[size_t(pin.index)]->drawsInOrder();
    }
    schedule({change.sample, pin.index, statusFor(change.value), &change.value});
}

void RunningInstance::fillUnconnectedInputs(uint64_t blockStart, int32_t count, bool read) {
    if (!read && !sourcesDrawInOrder_) return;
    for (size_t pin = 0; pin < sources_.size(); ++pin)
        if (sources_[pin] && (read || sources_[pin]->drawsInOrder()))
            sources_[pin]->fill(module_->buffer(int32_t(pin)), blockStart, count);
}

void RunningInstance::runBlock(uint64_t blockStart, int32_t count, StatusReceiver& receiver) {
    blockStart_ = blockStart;
    uint64_t blockEnd = blockStart + uint64_t(count);
    due_.clear();
    while (!pending_.empty() && pending_.front().sample < blockEnd) {
        due_.push_back(pending_.front());
        pending_.erase(pending_.begin());
    }
    if (twoExport_)
        runTwoExportBlock(blockEnd, receiver);
    else
        runSingleExportBlock(blockEnd, receiver);
}

// The host chooses the moment: the block is split at each change, which is delivered through the
// event handler once the samples before it are processed.
void RunningInstance::runTwoExportBlock(uint64_t blockEnd, StatusReceiver& receiver) {
    uint64_t position = blockStart_;
    for (const PendingEvent& event : due_) {
        uint64_t at = std::max(event.sample, position);
        advance(position, at, receiver);
        position = at;
        if (asleep()) wake(at);
        if (event.value != nullptr) writeVariable(event.pin, *event.value);
        module_->sendStatus(event.pin, event.status, 0, uint32_t(at));
        collectCalls(receiver);
    }
    advance(position, blockEnd, receiver);
}

// The module splits the block itself at the times of the events queued before it. It may still
// hold events when it asks to sleep, so the request is granted once its whole block has run and
// only when its queue is empty.
void RunningInstance::runSingleExportBlock(uint64_t blockEnd, StatusReceiver& receiver) {
    uint64_t from = blockStart_;
    if (asleep() && !due_.empty()) {
        from = std::max(due_.front().sample, blockStart_);
        hold(blockStart_, from);
        wake(from);
    }
    for (const PendingEvent& event : due_) {
        if (event.value != nullptr) {
            if (const auto* text = std::get_if<TextValue>(event.value))
                module_->writeText(event.pin, text->text);
        }
        module_->sendStatus(event.pin, event.status, eventValue(event.value),
                            uint32_t(std::max(event.sample, from)));
    }
    advance(from, blockEnd, receiver);
    if (sleep_ != Sleep::Requested) return;
    if (module_->dispatch(DispatcherOpcode::QueueEmpty) == 1)
        goToSleep(blockEnd);
    else
        sleep_ = Sleep::Awake;
}

// Processes samples from .. to - 1, or holds the outputs while the module sleeps. The two-export
// form sleeps as soon as the call in which it asked has run.
void RunningInstance::advance(uint64_t from, uint64_t to, StatusReceiver& receiver) {
    if (to <= from) return;
    if (asleep()) {
        hold(from, to);
        return;
    }
    process(from, to);
    collectCalls(receiver);
    if (twoExport_ && sleep_ == Sleep::Requested) goToSleep(to);
}

void RunningInstance::process(uint64_t from, uint64_t to) {
    if (live_) {
        module_->process(int32_t(from - blockStart_), int32_t(to - from));
    } else {
        auto started = std::chrono::steady_clock::now();
        module_->process(int32_t(from - blockStart_), int32_t(to - from));
        report_.processSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    report_.processedSamples += to - from;
}

void RunningInstance::goToSleep(uint64_t end) {
    sleep_ = Sleep::Asleep;
    std::ranges::fill(heldValues_, 0.0f);
    for (const PinDescription& pin : description().pins)
        if (!pin.isInput() && pin.isStream())
            heldValues_[size_t(pin.index)] =
                module_->buffer(pin.index)[size_t(end - 1 - blockStart_)];
}

void RunningInstance::hold(uint64_t from, uint64_t to) {
    if (sleep_ != Sleep::Holding) {
        const auto first = ptrdiff_t(from - blockStart_);
        for (const PinDescription& pin : description().pins) {
            if (pin.isInput() || !pin.isStream()) continue;
            std::span<float> buffer = module_->buffer(pin.index);
            std::fill(buffer.begin() + first, buffer.end(), heldValues_[size_t(pin.index)]);
        }
        if (first == 0) sleep_ = Sleep::Holding;
    }
    module_->setSamplePosition(uint32_t(to));
}

void RunningInstance::wake(uint64_t at) {
    module_->setSamplePosition(uint32_t(at));
    module_->dispatch(DispatcherOpcode::Resume);
    sleep_ = Sleep::Awake;
}

// The host writes the variables of value pins itself; stream buffers are filled per block.
void RunningInstance::writeVariable(int32_t pin, const InputValue& value) {
    if (const auto* text = std::get_if<TextValue>(&value))
        module_->writeText(pin, text->text);
    else if (const auto* choice = std::get_if<ChoiceValue>(&value))
        module_->writeEnumeration(pin, choice->value);
    else if (const auto* integer = std::get_if<IntegerValue>(&value))
        writeIntegerVariable(pin, integer->value);
}

void RunningInstance::writeIntegerVariable(int32_t pin, int32_t value) {
    if (description().pins[size_t(pin)].dataType == PinDataType::Boolean)
        module_->writeBoolean(pin, value != 0);
    else
        module_->writeInteger(pin, value);
}

}  // namespace patch
