/*
 * Links the module's host calls to the Instance that owns the calling record. A registry keyed by
 * record address, guarded by one mutex, gets an entry in attach() and loses it in close().
 * findInstance checks the thread's current CallScope instance first, then the registry, and last
 * the instance in creation. open() reads the pin descriptions, points Stream variables at host
 * buffers and gives Text pins a text before sending Open. process() sets the buffer position for
 * the block, runs it and advances the sample clock.
 */
#include "host/instance.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace host {

using host_protocol::DispatcherOpcode;
using host_protocol::HostOpcode;
using host_protocol::ModuleEvent;
using host_protocol::PinDataType;
using host_protocol::PinProperties;

namespace {

// A runaway module that describes pins forever must not hang the host.
constexpr int32_t kMaxDescribedPins = 4096;

// Records of live instances, shared by every thread that runs instances.
std::mutex& registryMutex() {
    // A function-local static is initialised on first use, and C++ makes that initialisation
    // itself thread-safe.
    static std::mutex mutex;
    return mutex;
}

std::unordered_map<const void*, Instance*>& registry() {
    static std::unordered_map<const void*, Instance*> instances;
    return instances;
}

// Per thread, so instances driven on different threads never see each other's scopes.
thread_local Instance* instanceBeingCreated = nullptr;
thread_local Instance* instanceInCall = nullptr;

// The thread's current instance is tried first with no lock, then the shared registry under the
// lock. The instance in creation comes last, so calls made from inside a creating export are still
// answered. Null when none matches.
Instance* findInstance(const void* record) {
    if (instanceInCall != nullptr && instanceInCall->isAttachedTo(record)) {
        return instanceInCall;
    }
    {
        std::lock_guard lock(registryMutex());
        auto found = registry().find(record);
        if (found != registry().end()) return found->second;
    }
    return instanceBeingCreated;
}

// The callback every module gets. Nothing may escape into the module as an exception.
intptr_t PROTOCOL_CALL protocolCallback(void* record, int32_t opcode, int32_t index, int32_t value,
                                        int32_t data, float) {
    // An unknown record or any exception answers 0.
    Instance* instance = findInstance(record);
    if (instance == nullptr) return 0;
    try {
        return instance->answer(HostCall{opcode, index, value, data});
    } catch (...) {
        return 0;
    }
}

}  // namespace

Instance::CreationScope::CreationScope(Instance& instance) {
    instanceBeingCreated = &instance;
}

Instance::CreationScope::~CreationScope() {
    instanceBeingCreated = nullptr;
}

// outer_ holds the enclosing scope's instance, so a dispatch nested in process() restores the
// outer instance when it ends.
Instance::CallScope::CallScope(Instance& instance) : outer_(instanceInCall) {
    instanceInCall = &instance;
}

Instance::CallScope::~CallScope() {
    instanceInCall = outer_;
}

Instance::Instance(std::shared_ptr<const PluginLibrary> library, const InstanceOptions& options)
    : library_(std::move(library)), options_(options) {}

Instance::~Instance() = default;

// Closes only when a record was attached and close() has not run.
void Instance::closeIfOpen() {
    if (attachedRecord_ != nullptr && !closed_) close();
}

host_protocol::HostCallback Instance::callbackForModule() const {
    return options_.withCallback ? &protocolCallback : nullptr;
}

// Throws before anything is registered, so a failed creation leaves no registry entry.
void Instance::attach(void* record, const char* exportName) {
    if (record == nullptr) {
        throw LoadError(library_->path() + ": " + exportName + " created no instance");
    }
    attachedRecord_ = record;
    std::lock_guard lock(registryMutex());
    registry()[record] = this;
}

void Instance::open() {
    // Forces describedPins() to query the module again rather than reuse an earlier list.
    described_ = false;
    describedPins();
    connectStreams();
    for (int32_t pin = 0; pin < static_cast<int32_t>(descriptions_.size()); ++pin) {
        const PinProperties& props = descriptions_[pin];
        auto text = texts_.find(pin);
        // An entry left empty by reserveText alone counts as unwritten, so that pin still gets its
        // default text.
        const bool written = text != texts_.end() && !text->second.empty();
        if (props.dataType == static_cast<int32_t>(PinDataType::Text) && !written) {
            writeText(pin, props.defaultValue != nullptr ? props.defaultValue : "");
        }
    }
    dispatch(DispatcherOpcode::Open);
}

intptr_t Instance::close() {
    // Close is dispatched before the registry entry goes, so host calls the module makes while
    // closing are still answered.
    const intptr_t answer = dispatch(DispatcherOpcode::Close);
    closed_ = true;
    std::lock_guard lock(registryMutex());
    registry().erase(attachedRecord_);
    return answer;
}

void Instance::setSampleRate(float rate) {
    dispatch(DispatcherOpcode::SetSampleRate, 0, 0, nullptr, rate);
}

void Instance::setBlockSize(int32_t size) {
    // Stored before dispatching; it sizes only buffers created after this call.
    blockSize_ = size;
    dispatch(DispatcherOpcode::SetBlockSize, 0, size);
}

// The CallScope lets host calls made during this dispatch resolve to this instance without taking
// the registry lock.
intptr_t Instance::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    CallScope scope(*this);
    return dispatchToRecord(opcode, index, value, ptr, opt);
}

void Instance::deliverEvent(const ModuleEvent& event) {
    CallScope scope(*this);
    deliverToRecord(event);
}

bool Instance::pinProperties(int32_t index, PinProperties& props) {
    props = PinProperties{};
    // Zeroed first, so fields the module leaves unset read as 0; a nonzero answer means the index
    // is described.
    return dispatch(DispatcherOpcode::GetPinProperties, index, 0, &props) != 0;
}

const std::vector<PinProperties>& Instance::describedPins() {
    if (!described_) {
        descriptions_.clear();
        PinProperties props;
        // Stops at the first index answered 0, or after 4096 descriptions.
        for (int32_t index = 0; index < kMaxDescribedPins && pinProperties(index, props); ++index) {
            descriptions_.push_back(props);
        }
        described_ = true;
    }
    return descriptions_;
}

int32_t Instance::pinDataType(int32_t pin) {
    const auto& pins = describedPins();
    if (pins.empty() || pin < 0) return -1;
    // A pin past the end reads the last description, e.g. with 3 descriptions pin 5 reads index 2;
    // a negative pin or no descriptions gives -1.
    return pins[std::min<std::size_t>(static_cast<std::size_t>(pin), pins.size() - 1)].dataType;
}

void* Instance::pinVariable(int32_t pin) {
    const auto& pins = describedPins();
    if (pin < 0 || static_cast<std::size_t>(pin) >= pins.size()) return nullptr;
    return pins[pin].variable;
}

intptr_t Instance::answer(const HostCall& call) {
    // Every call is logged before answering, including unknown opcodes, which answer 0.
    calls_.append(call);
    switch (static_cast<HostOpcode>(call.opcode)) {
        case HostOpcode::SampleClock:
            return static_cast<intptr_t>(clock_);
        case HostOpcode::PinValue: {
            // A value set with setPinValue wins; otherwise a Stream pin's answer creates its
            // buffer if needed.
            auto chosen = pinValues_.find(call.index);
            if (chosen != pinValues_.end()) return chosen->second;
            if (pinDataType(call.index) != static_cast<int32_t>(PinDataType::Stream)) return 0;
            return reinterpret_cast<intptr_t>(buffer(call.index).data());
        }
        case HostOpcode::BufferPosition:
            if (bufferPosition_) return static_cast<intptr_t>(*bufferPosition_);
            return static_cast<intptr_t>(inBlock_ ? blockBufferPosition_ : clock_);
        case HostOpcode::PinCount:
            return pinCount_ ? *pinCount_ : static_cast<int32_t>(describedPins().size());
        default:
            return 0;
    }
}

std::span<float> Instance::buffer(int32_t pin) {
    auto found = buffers_.find(pin);
    if (found == buffers_.end()) {
        // The capacity is fixed when the buffer is first made, e.g. bufferCapacity 0 and block
        // size 512 give 512 floats, and a block size of 0 gives 1. Later setBlockSize calls leave
        // existing buffers as they are.
        const int32_t capacity = options_.bufferCapacity > 0 ? options_.bufferCapacity
                                                             : std::max<int32_t>(blockSize_, 1);
        found = buffers_.emplace(pin, std::vector<float>(static_cast<std::size_t>(capacity))).first;
    }
    // Map nodes stay put and the vector is never resized here, so the returned address stays
    // valid.
    return found->second;
}

void Instance::fill(int32_t pin, float value) {
    std::span<float> samples = buffer(pin);
    std::fill(samples.begin(), samples.end(), value);
}

void Instance::writeText(int32_t pin, std::string_view text) {
    void* variable = pinVariable(pin);
    if (variable == nullptr) return;
    // Within the room reserved, assigning keeps the storage: no allocation, the same address.
    std::vector<char>& stored = texts_[pin];
    // A text longer than the reserved room reallocates, and the variable then gets the new
    // address.
    stored.assign(text.begin(), text.end());
    stored.push_back('\0');
    const char* address = stored.data();
    // The variable receives the pointer itself, copied bytewise into the module's storage.
    std::memcpy(variable, &address, sizeof(address));
}

void Instance::reserveText(int32_t pin, std::size_t length) {
    texts_[pin].reserve(length + 1);
}

void Instance::writeEnumeration(int32_t pin, int16_t value) {
    // The widths written are 2 bytes here, 4 for integers and 1 for booleans.
    if (void* variable = pinVariable(pin)) std::memcpy(variable, &value, sizeof(value));
}

void Instance::writeInteger(int32_t pin, int32_t value) {
    if (void* variable = pinVariable(pin)) std::memcpy(variable, &value, sizeof(value));
}

void Instance::writeBoolean(int32_t pin, bool value) {
    const uint8_t byte = value ? 1 : 0;
    if (void* variable = pinVariable(pin)) std::memcpy(variable, &byte, sizeof(byte));
}

void Instance::connectStreams() {
    const auto& pins = describedPins();
    for (int32_t pin = 0; pin < static_cast<int32_t>(pins.size()); ++pin) {
        if (pins[pin].dataType != static_cast<int32_t>(PinDataType::Stream)) continue;
        if (pins[pin].variable == nullptr) continue;
        float* address = buffer(pin).data();
        std::memcpy(pins[pin].variable, &address, sizeof(address));
    }
}

void Instance::sendStatus(int32_t pin, host_protocol::PinStatus status, int32_t value,
                          std::optional<uint32_t> time) {
    ModuleEvent event{};
    // The clock here is the one before any advance by the current process() call.
    event.time = time.value_or(clock_);
    event.type = static_cast<int32_t>(host_protocol::EventType::PinStatus);
    event.data1 = static_cast<int32_t>(status);
    event.data2 = value;
    event.data3 = pin;
    deliverEvent(event);
}

void Instance::process(int32_t start, int32_t count) {
    // Element 0 of the buffers maps to this position, e.g. clock 1000 and start 64 give 936, so
    // element start is the clock.
    blockBufferPosition_ = clock_ - static_cast<uint32_t>(start);
    inBlock_ = true;
    CallScope scope(*this);
    runBlock(start, count);
    inBlock_ = false;
    // The clock advances only after the block has run, so host calls during the block see its
    // starting clock.
    clock_ += static_cast<uint32_t>(count);
}

}  // namespace host
