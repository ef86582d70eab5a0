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

namespace {
// change() on b's owner list: under the lock of b's pool where this thread holds it or
// another thread's call is in the pool, otherwise unlocked (memorymanager::
// begin_unlocked_change). A block whose pool is gone is reached only through the handles
// that outlive it, which no call of another thread holds.
template <class Change>
void change_owners(allocatedmemory* b, Change change) {
    memorymanager* pool = b->pool;
    if (!pool || pool->locked_here()) return change();
    if (pool->begin_unlocked_change()) {
        change();
        pool->end_unlocked_change();
        return;
    }
    memorymanager::lock_c lock(pool);
    change();
}
}  // namespace

void allocatedmemory_autopointer::attach(allocatedmemory* b) {
    block = b;
    if (!b) return;
    change_owners(b, [&] {
        b->owners.append(&node);
        address = b->address;
    });
}

void allocatedmemory_autopointer::release() {
    if (block) {
        allocatedmemory* b = block;
        change_owners(b, [&] {
            node.unlink();
            if (b->owners.empty_list()) {
                memorymanager::lock_c lock(b->pool);
                b->deallocate();
            }
        });
    }
    block = nullptr;
    address = nullptr;
}

void allocatedmemory_autopointer::resize(u32 newlength) {
    memorymanager::lock_c lock(block->pool);
    block->resize((s32)newlength);
}
