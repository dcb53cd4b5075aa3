// Definitions of BasicModuleBase, instantiated once per variant (instantiate_*.cpp). The two
// variants differ only where `V == Variant::Clock` is tested: describePin and bindRepeatedPins.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "host_protocol/dispatcher_opcodes.h"
#include "trigger_plugins/framework/module_base.h"
#include "trigger_plugins/framework/pin_impl.h"

namespace trigger_framework {

// The static entry points find the instance again by casting `instance`, which is why it is set to
// this; nothing is sent to the host here.
template <Variant V>
BasicModuleBase<V>::BasicModuleBase(host_protocol::HostCallback callback) : hostCallback(callback) {
    record.magic = host_protocol::single_export::kMagic;
    record.dispatcher = &BasicModuleBase::dispatcherEntry;
    record.instance = this;
    record.one = 1;
    record.process = &BasicModuleBase::processEntry;
}

// Each queued node goes through releaseNode, so the DeferredCall object of a pending deferred call
// is deleted along with its node; the pin table is freed last.
template <Variant V>
BasicModuleBase<V>::~BasicModuleBase() {
    while (ModuleEvent* node = eventQueue.popFront()) {
        releaseNode(node);
    }
    delete[] pins;
}

// ---- Record entry points ----

template <Variant V>
intptr_t PROTOCOL_CALL BasicModuleBase<V>::dispatcherEntry(ModuleRecord* record, int32_t opcode,
                                                           int32_t index, int32_t value, void* ptr,
                                                           float opt) {
    // A null record or a null instance dispatches nothing and answers 0.
    if (record == nullptr || record->instance == nullptr) {
        return 0;
    }
    auto* module = static_cast<BasicModuleBase*>(record->instance);
    intptr_t answer = 0;
    // An exception from dispatch answers 0, the same answer an unlisted opcode gets.
    try {
        answer = module->dispatch(opcode, index, value, ptr, opt);
    } catch (...) {
        answer = 0;
    }
    // After dispatch, Close deletes the instance and answers 1 even if dispatch threw; the record
    // is a member of the instance, so it is gone once this returns.
    if (opcode == static_cast<int32_t>(host_protocol::DispatcherOpcode::Close)) {
        delete module;
        return 1;
    }
    return answer;
}

template <Variant V>
void PROTOCOL_CALL BasicModuleBase<V>::processEntry(ModuleRecord* record, int32_t start,
                                                    int32_t count) {
    // Same guard as dispatcherEntry: a null record or a null instance processes nothing.
    if (record == nullptr || record->instance == nullptr) {
        return;
    }
    try {
        static_cast<BasicModuleBase*>(record->instance)->processBlock(start, count);
    } catch (...) {
        // Nothing crosses into the host; the block's output stays as far as it was written.
    }
}

// ---- Dispatcher ----

template <Variant V>
intptr_t BasicModuleBase<V>::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr,
                                      float opt) {
    using host_protocol::DispatcherOpcode;
    // Each opcode is passed to one virtual operation; Open, Close and the set-up opcodes report
    // nothing back, and every opcode not listed answers 0.
    switch (static_cast<DispatcherOpcode>(opcode)) {
        case DispatcherOpcode::Open:
            open();
            return 0;
        case DispatcherOpcode::Close:
            close();
            return 0;
        // The sample rate arrives in the float argument, the block size in `value`.
        case DispatcherOpcode::SetSampleRate:
            setSampleRate(opt);
            return 0;
        case DispatcherOpcode::SetBlockSize:
            setBlockSize(value);
            return 0;
        case DispatcherOpcode::Query4:
            return answerQuery4(ptr) ? 1 : 0;
        case DispatcherOpcode::Query5:
            return answerQuery5(ptr) ? 1 : 0;
        case DispatcherOpcode::GetPinProperties:
            // No record to fill: nothing is described.
            return ptr != nullptr && getPinProperties(index, static_cast<PinProperties*>(ptr)) ? 1
                                                                                               : 0;
        case DispatcherOpcode::QueueEvent:
            queueHostEvent(static_cast<const ModuleEvent*>(ptr));
            return 0;
        case DispatcherOpcode::Resume:
            resume();
            return 0;
        case DispatcherOpcode::GetModuleProperties:
            return ptr != nullptr && getModuleProperties(static_cast<ModuleProperties*>(ptr)) ? 1
                                                                                              : 0;
        // Answers 1 only when nothing is queued; deferred calls from scheduleCall count as queued
        // too.
        case DispatcherOpcode::QueueEmpty:
            return eventQueue.empty() ? 1 : 0;
        default:
            return 0;
    }
}

// ---- Default virtual operations ----

template <Variant V>
void BasicModuleBase<V>::pinChanged(Pin*) {}

// The default open only builds the pin table, which also reads the host's sample position.
template <Variant V>
void BasicModuleBase<V>::open() {
    buildPinTable();
}

template <Variant V>
void BasicModuleBase<V>::close() {}

template <Variant V>
void BasicModuleBase<V>::spareHook(int32_t, int32_t) {}

// Stored as given: a rate of zero or below is kept and returned unchanged by getSampleRate.
template <Variant V>
void BasicModuleBase<V>::setSampleRate(float rate) {
    sampleRate = rate;
}

template <Variant V>
void BasicModuleBase<V>::setBlockSize(int32_t size) {
    blockSize = size;
}

template <Variant V>
float BasicModuleBase<V>::getSampleRate() {
    return sampleRate;
}

template <Variant V>
int32_t BasicModuleBase<V>::getBlockSize() {
    return blockSize;
}

// With no identity to report, dispatch answers 0 for GetModuleProperties.
template <Variant V>
bool BasicModuleBase<V>::getModuleProperties(ModuleProperties*) {
    return false;
}

// Describes no pin, so buildPinTable counts none and sizes the table by the host's pin count
// alone.
template <Variant V>
bool BasicModuleBase<V>::getPinProperties(int32_t, PinProperties*) {
    return false;
}

template <Variant V>
bool BasicModuleBase<V>::answerQuery5(void*) {
    return false;
}

template <Variant V>
bool BasicModuleBase<V>::answerQuery4(void*) {
    return false;
}

template <Variant V>
void BasicModuleBase<V>::onDataEvent(int32_t, int32_t, int16_t) {}

template <Variant V>
void BasicModuleBase<V>::processNothing(int32_t, int32_t) {}

// ---- Host calls, pins ----

template <Variant V>
intptr_t BasicModuleBase<V>::callHost(host_protocol::HostOpcode opcode, int32_t index,
                                      int32_t value, int32_t data, float opt) {
    // Without a callback every host call answers 0, so buildPinTable sees sample position 0 and a
    // host pin count of 0.
    if (hostCallback == nullptr) {
        return 0;
    }
    return hostCallback(&record, static_cast<int32_t>(opcode), index, value, data, opt);
}

template <Variant V>
auto BasicModuleBase<V>::getPin(int32_t index) -> Pin* {
    // This check covers negative indices as well as an empty table, where pinCount is 0 and pins
    // may be null.
    if (index < 0 || index >= pinCount) {
        return nullptr;
    }
    return &pins[index];
}

template <Variant V>
bool BasicModuleBase<V>::readPinProperties(int32_t index, PinProperties* props) {
    // Zeroes the whole record first, so any field a description leaves untouched reads as 0 rather
    // than as the previous pin's value.
    std::memset(props, 0, sizeof *props);
    return getPinProperties(index, props);
}

// ---- Pin table ----

// The clock copy hands the record over as the previous call left it.
template <Variant V>
bool BasicModuleBase<V>::describePin(int32_t index, PinProperties* props) {
    if constexpr (V == Variant::Clock) {
        return getPinProperties(index, props);
    } else {
        return readPinProperties(index, props);
    }
}

// Places beyond the described pins repeat the last description. The standard copy does so only
// for a description flagged Repeat and asks the host for each place's own value; the clock copy
// always does so, sharing the last pin's variable.
template <Variant V>
void BasicModuleBase<V>::bindRepeatedPins(int32_t described, int32_t hostPins,
                                          const PinProperties& last) {
    // In the clock variant every place from `described` up to pinCount is bound to the last
    // description's variable, so all of those places share one stored value.
    if constexpr (V == Variant::Clock) {
        (void)hostPins;
        for (int32_t i = described; i < pinCount; ++i) {
            pins[i].init(this, i, last.dataType, last.variable);
        }
    } else {
        // In the standard variant, without the Repeat flag the places beyond the described pins
        // stay unbound.
        if ((last.flags & host_protocol::pin_flags::Repeat) == 0) {
            return;
        }
        // Each repeated place gets no variable and starts from the value the host reports for
        // index i through PinValue.
        for (int32_t i = described; i < hostPins; ++i) {
            pins[i].init(this, i, last.dataType, nullptr,
                         callHost(host_protocol::HostOpcode::PinValue, i));
        }
    }
}

template <Variant V>
void BasicModuleBase<V>::buildPinTable() {
    // Refreshes the sample position as resume does, but without moving overdue events.
    samplePosition = static_cast<uint32_t>(callHost(host_protocol::HostOpcode::SampleClock));

    // The counting pass reuses one record without clearing it between calls.
    PinProperties props{};
    int32_t described = 0;
    // Counts descriptions until getPinProperties answers false; the INT32_MAX bound keeps the
    // count from overflowing for a module that never answers false.
    while (described < std::numeric_limits<int32_t>::max() && getPinProperties(described, &props)) {
        ++described;
    }

    // A negative host answer counts as 0 pins and one beyond int32 range as INT32_MAX; for
    // example, 6 described pins and a host answer of 8 give a table of 8.
    const intptr_t hostAnswer = callHost(host_protocol::HostOpcode::PinCount);
    const auto hostPins = static_cast<int32_t>(
        std::clamp<intptr_t>(hostAnswer, 0, std::numeric_limits<int32_t>::max()));
    const int32_t size = std::max(described, hostPins);

    // A table that cannot be allocated leaves the previous one in place.
    Pin* table = nullptr;
    // With size 0 nothing is allocated, yet the old table is still freed, leaving pins null and
    // pinCount 0.
    if (size > 0) {
        table = new (std::nothrow) Pin[static_cast<size_t>(size)];
        if (table == nullptr) {
            return;
        }
    }
    delete[] pins;
    pins = table;
    pinCount = size;

    // Binds the described pins in order, stopping at the first index whose second description
    // answers false; the places after it stay unbound.
    for (int32_t i = 0; i < described && describePin(i, &props); ++i) {
        bindPin(i, props);
    }
    // With no description there is nothing to repeat, so any places the host keeps stay unbound.
    if (described == 0) {
        return;
    }
    // Asks again for the last description so that `props` holds it even when the loop above
    // stopped early; with 6 described pins and 8 host pins, places 6 and 7 repeat pin 5.
    describePin(described - 1, &props);
    bindRepeatedPins(described, hostPins, props);
}

template <Variant V>
void BasicModuleBase<V>::bindPin(int32_t index, const PinProperties& props) {
    // The clock variant binds only the variable, while the standard variant also passes an initial
    // value of 0.
    if constexpr (V == Variant::Clock) {
        pins[index].init(this, index, props.dataType, props.variable);
    } else {
        pins[index].init(this, index, props.dataType, props.variable, 0);
    }
}

// ---- Event queue ----

template <Variant V>
void BasicModuleBase<V>::releaseNode(ModuleEvent* node) {
    // A deferred-call node owns the DeferredCall whose address is in data3; handleEvent zeroes
    // data3 once it has taken the object, and deleting a null pointer does nothing, so the object
    // is freed exactly once.
    if (node->type == static_cast<int32_t>(host_protocol::EventType::DeferredCall)) {
        delete reinterpret_cast<DeferredCall*>(node->data3);
    }
    eventNodes.give(node);
}

template <Variant V>
void BasicModuleBase<V>::insertEvent(ModuleEvent* node) {
    // A null node, from a pool with no room, is dropped; the time is measured from samplePosition,
    // which during processBlock is the current sub-block's position.
    if (node != nullptr) {
        eventQueue.insert(node, samplePosition);
    }
}

// A node that can be had neither from the instance's storage nor from the heap drops the
// event: the host has no channel to hear of it.
template <Variant V>
void BasicModuleBase<V>::queueHostEvent(const ModuleEvent* event) {
    // A host event claiming the DeferredCall type is refused, because releaseNode would delete its
    // data3 as an owned DeferredCall.
    if (event == nullptr ||
        event->type == static_cast<int32_t>(host_protocol::EventType::DeferredCall)) {
        return;
    }
    insertEvent(eventNodes.take(*event));
}

// The DeferredCall stays in a unique_ptr until a node holds its address, so a failed allocation at
// either step drops the call without leaking it.
template <Variant V>
void BasicModuleBase<V>::scheduleCall(uint32_t time, DeferredRoutine routine) {
    auto call = std::unique_ptr<DeferredCall>(new (std::nothrow) DeferredCall{this, routine});
    if (call == nullptr) {
        return;
    }
    ModuleEvent* node =
        eventNodes.take({time, static_cast<int32_t>(host_protocol::EventType::DeferredCall), 0, 0,
                         reinterpret_cast<intptr_t>(call.get()), nullptr});
    if (node == nullptr) {
        return;
    }
    // From here the node owns the call; handleEvent or releaseNode frees it.
    call.release();
    insertEvent(node);
}

template <Variant V>
void BasicModuleBase<V>::resume() {
    // Events the new position has already passed are moved to that position, keeping their order,
    // so the next block handles them before its first sample.
    samplePosition = static_cast<uint32_t>(callHost(host_protocol::HostOpcode::SampleClock));
    eventQueue.moveOverdue(samplePosition);
}

template <Variant V>
void BasicModuleBase<V>::handleEvent(ModuleEvent* event) {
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
        case EventType::DeferredCall: {
            // Taking the DeferredCall into a unique_ptr and zeroing data3 frees it once, even if
            // the routine throws, and leaves releaseNode nothing to delete.
            std::unique_ptr<DeferredCall> call(reinterpret_cast<DeferredCall*>(event->data3));
            event->data3 = 0;
            if (call != nullptr) {
                (call->instance->*call->routine)();
            }
            break;
        }
        default:
            break;
    }
}

// ---- Blocks ----

template <Variant V>
void BasicModuleBase<V>::processBlock(int32_t start, int32_t count) {
    // A negative count would run the clock backwards; it is taken as an empty block.
    const int32_t total = std::max(count, int32_t{0});
    // `t` is the position of the next unprocessed sample, and `end` is reached by wrapping
    // unsigned addition.
    uint32_t t = samplePosition;
    const uint32_t end = t + static_cast<uint32_t>(total);
    int32_t remaining = total;

    while (!eventQueue.empty()) {
        // Samples before the first event: none when it is overdue, the rest of the block when
        // it falls at or after the block's end.
        const int32_t ahead = samplesAhead(eventQueue.front()->time, t);
        // Example: t is 1000 and the block has 256 samples; an event at 1100 gives ahead 100, so
        // 100 samples run and the event is handled at 1100 with 156 left. An event at 1300 gives n
        // 256, and it stays queued for a later block.
        const int32_t n = ahead < remaining ? std::max(ahead, int32_t{0}) : remaining;
        if (n > 0) {
            (this->*processFunction)(start, n);
            t += static_cast<uint32_t>(n);
            remaining -= n;
            // Updated after every sub-block, so an event handler sees its own event's position.
            samplePosition = t;
            if (remaining == 0) {
                return;
            }
            start += n;
        }
        // The node goes back through NodeRelease when this iteration ends, also when handleEvent
        // throws.
        std::unique_ptr<ModuleEvent, NodeRelease> node(eventQueue.popFront(), NodeRelease{this});
        handleEvent(node.get());
    }
    (this->*processFunction)(start, remaining);
    samplePosition = end;
}

}  // namespace trigger_framework
