#include "util/memorymanager/allocatedmemory_autopointer.h"

#include "util/memorymanager/memorymanager.h"

allocatedmemory_autopointer::allocatedmemory_autopointer(allocatedmemory* b)
    : address(nullptr), block(nullptr) {
    attach(b);
}

allocatedmemory_autopointer::allocatedmemory_autopointer(const allocatedmemory_autopointer& other)
    : address(nullptr), block(nullptr) {
    attach(other.block);
}

allocatedmemory_autopointer& allocatedmemory_autopointer::operator=(
    const allocatedmemory_autopointer& other) {
    if (this == &other || block == other.block) return *this;
    // Keep the source's block alive while letting go of ours: it may be the same owner chain.
    allocatedmemory* b = other.block;
    release();
    attach(b);
    return *this;
}

// The owner list belongs to the models that share the block, which one thread works on at a
// time; the pool's block list, which a free changes, is ordered by the pool's lock.
void allocatedmemory_autopointer::attach(allocatedmemory* b) {
    block = b;
    if (!b) return;
    b->owners.append(&node);
    address = b->address;
}

void allocatedmemory_autopointer::release() {
    if (block) {
        node.unlink();
        if (block->owners.empty_list()) {
            memorymanager::lock_c lock(block->pool);
            block->deallocate();
        }
    }
    block = nullptr;
    address = nullptr;
}

void allocatedmemory_autopointer::resize(u32 newlength) {
    memorymanager::lock_c lock(block->pool);
    block->resize((s32)newlength);
}
