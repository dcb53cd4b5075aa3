/*
 * Out-of-line members of CallLog that reset it, copy it, swap its calls out, reserve or cap its
 * room, and filter its calls by opcode.
 */
#include "host/call_log.h"

#include <algorithm>

namespace host {

void CallLog::clear() {
    calls_.clear();
}

std::vector<HostCall> CallLog::all() const {
    return calls_;
}

void CallLog::takeAll(std::vector<HostCall>& calls) {
    // Emptying the caller's vector before the swap leaves the log empty while it takes over that
    // vector's capacity.
    calls.clear();
    calls_.swap(calls);
}

void CallLog::reserve(std::size_t count) {
    calls_.reserve(count);
}

void CallLog::limitTo(std::size_t count) {
    // Reserving first gives the log all the room the cap allows, so append stops before it would
    // grow; a count of 0 removes the cap.
    calls_.reserve(count);
    limit_ = count;
}

std::vector<HostCall> CallLog::with(host_protocol::HostOpcode opcode) const {
    std::vector<HostCall> matching;
    for (const HostCall& call : calls_) {
        // Opcodes are stored as int32_t, so the enum is cast to match.
        if (call.opcode == static_cast<int32_t>(opcode)) matching.push_back(call);
    }
    return matching;
}

std::size_t CallLog::count(host_protocol::HostOpcode opcode) const {
    return static_cast<std::size_t>(std::count_if(
        calls_.begin(), calls_.end(),
        [opcode](const HostCall& call) { return call.opcode == static_cast<int32_t>(opcode); }));
}

}  // namespace host
