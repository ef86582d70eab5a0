#pragma once
#include "util/memorymanager/allocatedmemory.h"

// Shared handle to a pool block; its cached address always equals the block's address.
class allocatedmemory_autopointer {
public:
    allocatedmemory_autopointer() : address(nullptr), block(nullptr) {}
    explicit allocatedmemory_autopointer(allocatedmemory* b);
    allocatedmemory_autopointer(const allocatedmemory_autopointer& other);
    allocatedmemory_autopointer& operator=(const allocatedmemory_autopointer& other);
    ~allocatedmemory_autopointer() { release(); }

    void resize(u32 newlength);
    s32 length() const { return block ? block->length : 0; }

    linkable node;  // membership in the block's owner list (must stay first)
    u8* address;
    allocatedmemory* block;

    static allocatedmemory_autopointer* from_node(linkable* n) {
        return reinterpret_cast<allocatedmemory_autopointer*>(n);
    }

private:
    void attach(allocatedmemory* b);
    void release();
};
