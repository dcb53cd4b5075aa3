// The queue nodes of one instance. A host queues events from its audio thread, so a node comes
// from storage inside the instance while any is free; only beyond that does it come from the
// heap, so that no event is dropped while memory lasts.
#pragma once

#include <cstdint>

#include "host_protocol/module_event.h"

namespace single_export_framework {

class EventNodePool {
  public:
    using Node = host_protocol::ModuleEvent;

    // Nodes held in the instance: a host queues the pin changes of the next block or two, a
    // handful each, so this many are pending at once only when a host automates many pins.
    static constexpr int32_t kStoredNodes = 64;

    EventNodePool();
    EventNodePool(const EventNodePool&) = delete;
    EventNodePool& operator=(const EventNodePool&) = delete;

    // A node holding a copy of `event` with `next` null, or null when neither the storage nor
    // the heap has room.
    Node* take(const Node& event);
    // Gives back a node that `take` answered, or one allocated with new.
    void give(Node* node);

  private:
    bool isStored(const Node* node) const;

    Node storage_[kStoredNodes] = {};
    Node* freeNodes_ = nullptr;  // stored nodes not in use, linked through `next`
};

}  // namespace single_export_framework
