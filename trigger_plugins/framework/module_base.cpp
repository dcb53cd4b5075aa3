#include "trigger_plugins/framework/module_base.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "host_protocol/dispatcher_opcodes.h"
#include "module_common/host_calls.h"

namespace single_export_framework {

ModuleBase::ModuleBase(host_protocol::HostCallback callback, PinRepeat pinRepeat,
                       const module_common::ModuleIdentity* identity)
    : hostCallback_(callback), pinRepeat_(pinRepeat), identity_(identity) {
    record_.magic = host_protocol::single_export::kMagic;
    record_.dispatcher = &ModuleBase::dispatcherEntry;
    record_.instance = this;
    record_.one = 1;
    record_.process = &ModuleBase::processEntry;
}

ModuleBase::~ModuleBase() {
    while (ModuleEvent* node = eventQueue_.popFront()) {
        eventNodes_.give(node);
    }
    delete[] pins_;
}

// ---- Record entry points ----

// Who calls: the host, with the record. Nothing crosses into the host as an exception.
intptr_t PROTOCOL_CALL ModuleBase::dispatcherEntry(ModuleRecord* record, int32_t opcode,
                                                   int32_t index, int32_t value, void* ptr,
                                                   float opt) {
    if (record == nullptr || record->instance == nullptr) {
        return 0;
    }
    auto* module = static_cast<ModuleBase*>(record->instance);
    intptr_t answer = 0;
    try {
        answer = module->dispatch(opcode, index, value, ptr, opt);
    } catch (...) {
        answer = 0;
    }
    if (opcode == static_cast<int32_t>(host_protocol::DispatcherOpcode::Close)) {
        delete module;
        return 1;
    }
    return answer;
}

// Who calls: the host's audio thread, once per block.
void PROTOCOL_CALL ModuleBase::processEntry(ModuleRecord* record, int32_t start, int32_t count) {
    if (record == nullptr || record->instance == nullptr) {
        return;
    }
    try {
        static_cast<ModuleBase*>(record->instance)->processBlock(start, count);
    } catch (...) {
        // Nothing crosses into the host; the block's output stays as far as it was written.
    }
}

// ---- Dispatcher ----

intptr_t ModuleBase::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    using host_protocol::DispatcherOpcode;
    switch (static_cast<DispatcherOpcode>(opcode)) {
        case DispatcherOpcode::Close:
            close();
            return 0;
        case DispatcherOpcode::Query4:
            return answerQuery4(ptr) ? 1 : 0;
        case DispatcherOpcode::Query5:
            return answerQuery5(ptr) ? 1 : 0;
        case DispatcherOpcode::QueueEvent:
            queueHostEvent(static_cast<const ModuleEvent*>(ptr));
            return 0;
        case DispatcherOpcode::Resume:
            resume();
            return 0;
        case DispatcherOpcode::GetModuleProperties:
            return ptr != nullptr && getModuleProperties(static_cast<ModuleProperties*>(ptr)) ? 1
                                                                                              : 0;
        case DispatcherOpcode::QueueEmpty:
            return eventQueue_.empty() ? 1 : 0;
        default:
            return answerSetup(static_cast<DispatcherOpcode>(opcode), index, value, ptr, opt);
    }
}

// ---- Default virtual operations ----

void ModuleBase::pinChanged(Pin*) {}

void ModuleBase::open() {
    buildPinTable();
}

bool ModuleBase::getModuleProperties(ModuleProperties* props) {
    return identity_ != nullptr && module_common::fillModuleProperties(*identity_, props);
}

bool ModuleBase::answerQuery5(void*) {
    return false;
}

bool ModuleBase::answerQuery4(void*) {
    return false;
}

void ModuleBase::onDataEvent(int32_t, int32_t, int16_t) {}

void ModuleBase::processNothing(int32_t, int32_t) {}

void ModuleBase::processUntilSleep(int32_t start, int32_t count) {
    (this->*routineUntilSleep_)(start, count);
    if (sleepCountdown_.countDown(count) && !eventsPending()) {
        callHost(host_protocol::HostOpcode::SleepRequest);
    }
}

// ---- Host calls ----

intptr_t ModuleBase::callHost(host_protocol::HostOpcode opcode, int32_t index, int32_t value,
                              int32_t data, float opt) {
    return module_common::callHost(hostCallback_, &record_, opcode, index, value, data, opt);
}

// ---- Event queue ----

void ModuleBase::insertEvent(ModuleEvent* node) {
    if (node != nullptr) {
        eventQueue_.insert(node, sampleClock_);
    }
}

// A node that can be had neither from the instance's storage nor from the heap drops the
// event: the host has no channel to hear of it.
void ModuleBase::queueHostEvent(const ModuleEvent* event) {
    if (event == nullptr ||
        event->type == static_cast<int32_t>(host_protocol::EventType::DeferredCall)) {
        return;
    }
    insertEvent(eventNodes_.take(*event));
}

void ModuleBase::resume() {
    sampleClock_ = static_cast<uint32_t>(callHost(host_protocol::HostOpcode::SampleClock));
    eventQueue_.moveOverdue(sampleClock_);
}

void ModuleBase::handleEvent(ModuleEvent* event) {
    using host_protocol::EventType;
    switch (static_cast<EventType>(event->type)) {
        case EventType::PinStatus:
            // An index outside the pin table is taken as handled; no pin is touched.
            if (event->data3 >= std::numeric_limits<int32_t>::min() &&
                event->data3 <= std::numeric_limits<int32_t>::max()) {
                if (Pin* pin = getPin(static_cast<int32_t>(event->data3))) {
                    pin->onStatusEvent(event->data1, event->data2);
                }
            }
            break;
        case EventType::Data:
            onDataEvent(static_cast<int32_t>(event->time), event->data1,
                        static_cast<int16_t>(event->data2));
            break;
        default:
            break;
    }
}

// ---- Blocks ----

void ModuleBase::processBlock(int32_t start, int32_t count) {
    // A negative count would run the clock backwards; it is taken as an empty block.
    const int32_t total = std::max(count, int32_t{0});
    uint32_t t = sampleClock_;
    const uint32_t end = t + static_cast<uint32_t>(total);
    int32_t remaining = total;

    while (!eventQueue_.empty()) {
        // Samples before the first event: none when it is overdue, the rest of the block when
        // it falls at or after the block's end.
        const int32_t ahead = samplesAhead(eventQueue_.front()->time, t);
        const int32_t n = ahead < remaining ? std::max(ahead, int32_t{0}) : remaining;
        if (n > 0) {
            (this->*processFunction_)(start, n);
            t += static_cast<uint32_t>(n);
            remaining -= n;
            sampleClock_ = t;
            if (remaining == 0) {
                return;
            }
            start += n;
        }
        std::unique_ptr<ModuleEvent, NodeRelease> node(eventQueue_.popFront(),
                                                       NodeRelease{&eventNodes_});
        handleEvent(node.get());
    }
    (this->*processFunction_)(start, remaining);
    sampleClock_ = end;
}

}  // namespace single_export_framework
