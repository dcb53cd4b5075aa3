/*
 * Keeps events in a singly linked list sorted by signed distance from the current sample position;
 * insert walks a pointer to the link rather than to the node, so inserting at the head needs no
 * special case.
 */
#include "trigger_plugins/framework/event_queue.h"

namespace single_export_framework {

EventQueue::Node* EventQueue::popFront() {
    Node* node = head_;
    if (node != nullptr) {
        head_ = node->next;
        node->next = nullptr;
    }
    return node;
}

void EventQueue::insert(Node* node, uint32_t now) {
    const int32_t ahead = samplesAhead(node->time, now);
    Node** link = &head_;
    // The `<=` walks past nodes of equal time, so a new event lands after those already queued for
    // the same sample.
    while (*link != nullptr && samplesAhead((*link)->time, now) <= ahead) {
        link = &(*link)->next;
    }
    node->next = *link;
    *link = node;
}

void EventQueue::moveOverdue(uint32_t now) {
    for (Node* node = head_; node != nullptr && samplesAhead(node->time, now) < 0;
         node = node->next) {
        node->time = now;
    }
}

}  // namespace single_export_framework
