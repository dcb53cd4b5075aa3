/*
 * Hands out event nodes from a fixed array threaded into a free list, falling back to a nothrow
 * heap allocation when the list is empty, and takes each node back to its source by checking
 * whether its address lies inside the array.
 */
#include "trigger_plugins/framework/event_node_pool.h"

#include <functional>
#include <new>

namespace single_export_framework {

// Pushes each array node onto the free list, so the last element of storage_ is handed out first.
EventNodePool::EventNodePool() {
    for (Node& node : storage_) {
        node.next = freeNodes_;
        freeNodes_ = &node;
    }
}

auto EventNodePool::take(const Node& event) -> Node* {
    Node* node = freeNodes_;
    if (node != nullptr) {
        freeNodes_ = node->next;
    } else {
        node = new (std::nothrow) Node;
        if (node == nullptr) {
            return nullptr;
        }
    }
    *node = event;
    // Cleared after the copy, because assigning `event` also copied whatever link it carried.
    node->next = nullptr;
    return node;
}

void EventNodePool::give(Node* node) {
    if (!isStored(node)) {
        delete node;
        return;
    }
    node->next = freeNodes_;
    freeNodes_ = node;
}

// std::less orders any two pointers, also those into different objects.
bool EventNodePool::isStored(const Node* node) const {
    const std::less<const Node*> before;
    return !before(node, storage_) && before(node, storage_ + kStoredNodes);
}

}  // namespace single_export_framework
