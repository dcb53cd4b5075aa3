// The single-export module framework: owns the record handed to the host, answers the
// dispatcher, keeps the pins, the sample clock and the time-ordered event queue, and runs each
// host block in sub-blocks split at the events' times. A module derives from ModuleBase and
// overrides what it needs, and names the rule its pin table repeats pins by (PinRepeat).
#pragma once

#include <cstdint>
#include <type_traits>

#include "host_protocol/host_callback.h"
#include "host_protocol/module_event.h"
#include "host_protocol/module_properties.h"
#include "host_protocol/pin_properties.h"
#include "host_protocol/single_export_record.h"
#include "module_common/host_setup.h"
#include "module_common/module_identity.h"
#include "module_common/sleep_countdown.h"
#include "trigger_plugins/framework/event_node_pool.h"
#include "trigger_plugins/framework/event_queue.h"
#include "trigger_plugins/framework/pin.h"
#include "trigger_plugins/framework/pin_repeat.h"

namespace single_export_framework {

class ModuleBase : public module_common::HostSetup {
  public:
    using ModuleRecord = host_protocol::single_export::ModuleRecord;
    using ModuleEvent = host_protocol::ModuleEvent;
    using PinProperties = host_protocol::PinProperties;
    using ModuleProperties = host_protocol::ModuleProperties;

    // A process function processes buffer elements start .. start + count - 1 of every pin. It
    // is a member routine of the module, called only by processBlock, never by the host.
    using ProcessFunction = void (ModuleBase::*)(int32_t start, int32_t count);

    // Sets every field to its initial value; sends nothing to the host. A null callback answers
    // 0 to every host call. `pinRepeat` fills the pin table's places beyond the described pins.
    // `identity`, static storage of the library, answers dispatcher opcode 9.
    ModuleBase(host_protocol::HostCallback callback, PinRepeat pinRepeat,
               const module_common::ModuleIdentity* identity = nullptr);

    // ---- Virtual operations ----
    // One per dispatcher opcode and event type of the form (those of the set-up opcodes in
    // module_common::HostSetup), each a default a module may override. Kesh-Rnd and Kesh Clock
    // give their identity to the constructor and override the pin descriptions, open and
    // pinChanged; the others (answerQuery4, answerQuery5 and onDataEvent among them) stay because a
    // module of this form answers everything a host may send through them, and the framework's
    // tests reach them through their probe module and the real export.

    // Called by Pin::onStatusEvent after the pin's value was applied; sampleClock() is then the
    // position of the change.
    virtual void pinChanged(Pin* pin);
    // Releases the pins and every event still queued. The host holds the address of `record`,
    // so an instance is neither copyable nor movable.
    ~ModuleBase() override;
    // The record's block entry: runs the process function in sub-blocks split at the queued
    // events' times and handles each event at its sample; sampleClock() advances by count.
    virtual void processBlock(int32_t start, int32_t count);
    // One dispatcher opcode (host_protocol::DispatcherOpcode); answers as the host expects.
    virtual intptr_t dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt);
    // Takes the host's sample position and builds the pin table. A module's open calls this
    // first, then reports its output statuses and installs its process function.
    void open() override;
    // Acts on one event by type: 0 pin status, 2 data; others are ignored.
    virtual void handleEvent(ModuleEvent* event);
    // Dispatcher opcode 9: the identity given at construction; false without one.
    virtual bool getModuleProperties(ModuleProperties* props);
    virtual bool answerQuery5(void* ptr);
    virtual bool answerQuery4(void* ptr);
    // Dispatcher opcode 8: re-reads the host's sample position and moves overdue events to it.
    virtual void resume();
    virtual void onDataEvent(int32_t time, int32_t data1, int16_t data2);

    // ---- Non-virtual operations ----

    intptr_t callHost(host_protocol::HostOpcode opcode, int32_t index = 0, int32_t value = 0,
                      int32_t data = 0, float opt = 0.0f);
    // False when the host gave a null callback: every host call then answers 0.
    bool hasHostCallback() const { return hostCallback_ != nullptr; }

    // The Pin at `index`, or null when the index lies outside the pin table.
    Pin* getPin(int32_t index) { return index >= 0 && index < pinCount_ ? &pins_[index] : nullptr; }
    int32_t pinCount() const { return pinCount_; }

    // The position of the next sample to process; during handleEvent, the event's position.
    // Never asks the host.
    uint32_t sampleClock() const { return sampleClock_; }

    // Takes effect from the next sub-block; the host is not told.
    void setProcessFunction(ProcessFunction routine) { processFunction_ = routine; }
    // Convenience for a module's own routine: setProcessFunction(&ClockModule::processSamples).
    template <class Module>
    requires std::is_base_of_v<ModuleBase, Module>
    void setProcessFunction(void (Module::*routine)(int32_t, int32_t)) {
        processFunction_ = static_cast<ProcessFunction>(routine);
    }
    // For a module whose outputs have settled: installs `routine` for one more block's worth of
    // samples (the block size now in force), after which every call asks the host to let the
    // instance sleep (host opcode 10), unless events are queued, which are still to be handled.
    // Takes effect from the next sub-block, and lasts until another process function is set.
    template <class Module>
    requires std::is_base_of_v<ModuleBase, Module>
    void setProcessFunctionUntilSleep(void (Module::*routine)(int32_t, int32_t)) {
        sleepCountdown_.start(getBlockSize());
        routineUntilSleep_ = static_cast<ProcessFunction>(routine);
        processFunction_ = &ModuleBase::processUntilSleep;
    }

    bool eventsPending() const { return !eventQueue_.empty(); }

    // Links a node into the queue in time order; the instance owns it from here on. The node
    // comes from the instance's node pool or was allocated with new.
    void insertEvent(ModuleEvent* node);
    // Dispatcher opcode 7, called on the host's audio thread: queues a copy of the host's event
    // in a node of the instance's own storage, allocating only once that is used up. The host
    // keeps its record. An event of type 3 is dropped: that type is the module's own in this
    // form, and no host may send it.
    void queueHostEvent(const ModuleEvent* event);

    // What the export hands to the host.
    ModuleRecord* moduleRecord() { return &record_; }

  private:
    static intptr_t PROTOCOL_CALL dispatcherEntry(ModuleRecord* record, int32_t opcode,
                                                  int32_t index, int32_t value, void* ptr,
                                                  float opt);
    static void PROTOCOL_CALL processEntry(ModuleRecord* record, int32_t start, int32_t count);

    void processNothing(int32_t start, int32_t count);
    // The process function setProcessFunctionUntilSleep installs.
    void processUntilSleep(int32_t start, int32_t count);
    // The pin table (pin_table.cpp).
    void buildPinTable();
    // Clears all of props, then asks getPinProperties.
    bool readPinProperties(int32_t index, PinProperties* props);
    // Pin `index`'s description as the PinRepeat rule reads it while the table is built.
    bool describePin(int32_t index, PinProperties* props);
    // Binds the places from `described` on by the PinRepeat rule; `last` is the last
    // description, `hostPins` the number of pins the host keeps.
    void bindRepeatedPins(int32_t described, int32_t hostPins, const PinProperties& last);
    struct NodeRelease {
        EventNodePool* pool;
        void operator()(ModuleEvent* node) const { pool->give(node); }
    };

    host_protocol::HostCallback hostCallback_;
    PinRepeat pinRepeat_;
    const module_common::ModuleIdentity* identity_;
    ModuleRecord record_{};
    Pin* pins_ = nullptr;
    int32_t pinCount_ = 0;
    uint32_t sampleClock_ = 0;
    ProcessFunction processFunction_ = &ModuleBase::processNothing;
    ProcessFunction routineUntilSleep_ = &ModuleBase::processNothing;
    module_common::SleepCountdown sleepCountdown_;
    EventQueue eventQueue_;
    EventNodePool eventNodes_;
};

}  // namespace single_export_framework
