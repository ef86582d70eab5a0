#pragma once
#include <atomic>

#include "util/list/linkable.h"
#include "util/types.h"

class memorymanager;

// One block of a pool. The owner list holds the handles that share it; the block is freed
// when the last handle leaves.
class allocatedmemory {
public:
    allocatedmemory();

    u8* endadr() const { return address + length; }
    // Moves the bytes (overlap allowed) and makes every owner follow.
    void relocate(u8* destination);
    // Shrinks in place; the tail becomes a hole that the next compaction reclaims.
    void resize(s32 newlength);
    // The pool is being released: no bytes any more, handles see null.
    void invalidate();
    // Frees the block; called by the handle that empties the owner list.
    void deallocate();
    // Points every owner's cached address at the block's address.
    void update_owners();

    linkable node;  // membership in the pool's block list (must stay first)
    u8* address;
    s32 length;
    u32 alignment;
    linkable owners;
    // The pool whose lock orders changes to the block (its free, its shrinking); null once the
    // pool is destroyed, when only the handles that outlive it reach the block.
    memorymanager* pool;

    // Bytes allocated in all pools together. Java may read it on any thread (ja.za) while
    // the drawing thread allocates: an atomic word.
    static std::atomic<u32> allocated_size;

    static allocatedmemory* from_node(linkable* n) { return reinterpret_cast<allocatedmemory*>(n); }
};
