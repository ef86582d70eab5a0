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

// The owner list and the block change under the block's pool's lock: another thread's call
// may share blocks with what this one copies or lets go of.
void allocatedmemory_autopointer::attach(allocatedmemory* b) {
    block = b;
    if (!b) return;
    memorymanager::lock_c lock(b->pool);
    b->owners.append(&node);
    address = b->address;
}

void allocatedmemory_autopointer::release() {
    if (block) {
        memorymanager::lock_c lock(block->pool);
        node.unlink();
        if (block->owners.empty_list()) block->deallocate();
    }
    block = nullptr;
    address = nullptr;
}

void allocatedmemory_autopointer::resize(u32 newlength) {
    memorymanager::lock_c lock(block->pool);
    block->resize((s32)newlength);
}
