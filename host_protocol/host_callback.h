// The host's callback and the opcodes a module sends through it.
#pragma once

#include <cstdint>

#include "call_convention.h"

namespace host_protocol {

// Who calls: the module, always passing its own record first and 0 as `opt`.
// Answer: opcode-specific; integer results that carry an address (opcode 7) are pointer-wide.
// A module whose callback is null treats every call as answered with 0.
using HostCallback = intptr_t(PROTOCOL_CALL*)(void* record, int32_t opcode, int32_t index,
                                              int32_t value, int32_t data, float opt);

// Each opcode says from where a module sends it: from open, on the host's main thread (see
// dispatcher_opcodes.h), or from a process call or an event's delivery, on the audio thread, where
// a host answers without allocating, locking or making a system call.
enum class HostOpcode : int32_t {
    // From open, and from pinChanged: inside a process call (single-export, at the event's
    // sample) or an event's delivery (two-export). index: output pin, value: new PinStatus,
    // data: sample position.
    TransmitStatus = 0,
    // index: pin; answer tested for nonzero (single-export). No module of this set sends it.
    QueryPin = 1,
    // Single-export, inside a process call, when a status event reaches a Text pin. index: the
    // pin, value: the event's value.
    TextPinChanged = 2,
    // Answer: the host's current sample position. Two-export: from open and from pinChanged
    // (inside an event's delivery); single-export: from open and from Resume.
    SampleClock = 3,
    // index: pin, value, data (single-export). No module of this set sends it.
    Opcode4 = 4,
    // From open. index: pin; answer: the pin's own value (a Stream buffer address).
    PinValue = 7,
    // Single-export, inside a process call, when a pin change reads its input's current sample.
    // index: Stream pin; answer: sample position of buffer element 0.
    BufferPosition = 8,
    // Inside a process call, after the samples it processed: the module's outputs have settled.
    SleepRequest = 10,
    // From open. Answer: number of pins the host keeps for the instance.
    PinCount = 14,
    // Two-export, right after the record's `process` field changed: from open, or from
    // pinChanged inside an event's delivery.
    ProcessChanged = 22,
};

}  // namespace host_protocol
