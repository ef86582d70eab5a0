#pragma once
// Intrusive doubly linked list node. A list is a head node linked to itself when empty;
// nodes are appended before the head (at the tail).
class linkable {
public:
    linkable() : prev(nullptr), next(nullptr) {}

    bool islinked() const { return prev != nullptr; }

    void unlink() {
        if (!prev) return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }

    // Makes this node an empty list head.
    void make_head() { prev = next = this; }

    // Appends node at the tail of the list whose head this is.
    void append(linkable* node) {
        node->next = this;
        node->prev = prev;
        prev->next = node;
        prev = node;
    }

    bool empty_list() const { return next == this || next == nullptr; }

    linkable* prev;
    linkable* next;
};
