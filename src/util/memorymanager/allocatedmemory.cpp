/*
 * Keeps a block's address, its handles' cached copies and the global byte count in step as the
 * block moves, shrinks, loses its bytes or is freed.
 */
#include "util/memorymanager/allocatedmemory.h"

#include <cstring>

#include "util/exception.h"
#include "util/memorymanager/allocatedmemory_autopointer.h"

std::atomic<u32> allocatedmemory::allocated_size{0};

allocatedmemory::allocatedmemory() : address(nullptr), length(0), alignment(1), pool(nullptr) { owners.make_head(); }

void allocatedmemory::update_owners() {
    for (linkable* n = owners.next; n && n != &owners; n = n->next)
        allocatedmemory_autopointer::from_node(n)->address = address;
}

void allocatedmemory::relocate(u8* destination) {
    if (destination == address) return;
    if (length > 0) std::memmove(destination, address, (size_t)length);
    address = destination;
    update_owners();
}

void allocatedmemory::resize(s32 newlength) {
    VANTREL_CHECK_AT(newlength<=length, "util/memorymanager/allocatedmemory", 44);
    // Shrinking 100 bytes to 60 takes off 40 here; the later free takes off the other 60.
    allocated_size -= (u32)(length - newlength);
    length = newlength;
}

void allocatedmemory::invalidate() {
    address = nullptr;
    allocated_size -= (u32)length;
    // Zeroed only after the subtraction, so a later deallocate() takes off nothing more.
    length = 0;
    update_owners();
}

void allocatedmemory::deallocate() {
    allocated_size -= (u32)length;
    // Does nothing when the pool's destructor has already unlinked the block.
    node.unlink();
    address = nullptr;
    update_owners();
    delete this;
}
