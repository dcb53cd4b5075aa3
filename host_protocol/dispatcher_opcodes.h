// Opcodes the host sends to a module through the record's dispatcher, and when.
//
// Each opcode says which thread sends it. The main thread is the host's own, while no process
// call runs for the instance: the module may allocate there (open builds the pin table). The
// audio thread is the one that calls the instance's process entry, between two of its process
// calls: there the module allocates nothing, takes no lock and makes no system call. Either way
// one instance is entered from one thread at a time.
#pragma once

#include <cstdint>

namespace host_protocol {

enum class DispatcherOpcode : int32_t {
    // Main thread, once, after creation (and after opcodes 2 and 3, if the host sends them).
    // Answer 0.
    Open = 0,
    // Main thread, once, after the last process call: close, then the instance is destroyed.
    // Answer 1; the record is invalid from then on.
    Close = 1,
    // Main thread, at any time from creation to close. opt: samples per second.
    SetSampleRate = 2,
    // Main thread, likewise. value: samples per host block.
    SetBlockSize = 3,
    // Single-export, main thread. Answer 1 for true; no module of this set answers true.
    Query4 = 4,
    Query5 = 5,
    // Main thread, from creation on: the host reads the descriptions before open. index, ptr:
    // PinProperties*; answer 1 if the pin exists.
    GetPinProperties = 6,
    // Single-export, audio thread: ptr: ModuleEvent* to copy into the module's queue, for its
    // time in the block about to run or a later one.
    QueueEvent = 7,
    // Audio thread, when the host wakes an instance that asked to sleep. Two-export: index > 0
    // also resumeWith(index).
    Resume = 8,
    // Single-export, main thread, from creation on. ptr: ModuleProperties*.
    GetModuleProperties = 9,
    // Single-export, audio thread, after a sleep request: answer 1 while no event is queued.
    QueueEmpty = 10,
    // Nothing in either form; answer 0.
    Opcode11 = 11,
    // Two-export, main thread: handleOpcode12(value, index, ptr); no module of this set acts on it.
    Opcode12 = 12,
    // Two-export, main thread, after open: answer the address of the info record that all
    // instances of the library share, which the host reads before it sends opcode 13 again.
    ProcessFunctionInfo = 13,
};

}  // namespace host_protocol
