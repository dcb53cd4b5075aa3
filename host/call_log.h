// The record of every call a module instance makes to the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host_protocol/host_callback.h"

namespace host {

// One host call as the module made it (the record argument and `opt` are not kept).
struct HostCall {
    int32_t opcode;
    int32_t index;
    int32_t value;
    int32_t data;

    bool operator==(const HostCall&) const = default;
};

// Calls in the order the module made them. A module calls the host on the thread that drives
// its instance, so the log belongs to that thread, like the instance: it takes no lock, and read
// it between calls (or after the driving thread has finished).
class CallLog {
  public:
    // Grows as needed, unless limitTo() chose a fixed room. Inline: a module makes its host
    // calls while audio runs, several per pin change.
    void append(const HostCall& call) {
        if (limit_ != 0 && calls_.size() >= limit_) {
            ++dropped_;
            return;
        }
        calls_.push_back(call);
    }
    void clear();

    // Copies, so the caller may keep them while the instance goes on running.
    std::vector<HostCall> all() const;

    // Moves the calls into `calls` and leaves the log empty, trading storage so that neither
    // side allocates once both have room: for a host that reads them while audio runs.
    void takeAll(std::vector<HostCall>& calls);
    void reserve(std::size_t count);
    // From now on the log keeps at most `count` calls between two takeAll() and drops the rest,
    // so that appending never allocates: for a host whose audio thread runs the instance.
    void limitTo(std::size_t count);
    // Calls dropped for want of room since limitTo().
    uint64_t dropped() const { return dropped_; }

    std::vector<HostCall> with(host_protocol::HostOpcode opcode) const;
    std::size_t count(host_protocol::HostOpcode opcode) const;

  private:
    std::vector<HostCall> calls_;
    std::size_t limit_ = 0;  // 0: none
    uint64_t dropped_ = 0;
};

}  // namespace host
