#include "util/memorymanager/memorymanager.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "util/array/simplearray.h"
#include "util/exception.h"

#if !defined(_WIN32) && !defined(VANTREL_MAC)
#include <sys/mman.h>

#include <cerrno>

// Linux: a buffer of a megabyte or more is a mapping of its own, whose fresh pages read zero
// until they are first written, so a pool is cleared without touching a page and each page
// costs its fault where the pool first uses it. Smaller buffers come from the heap and are
// cleared. Windows and the Mac clear what their allocators give.
#define VANTREL_MAPPED_POOLS 1
static const size_t MAP_FROM = 1 << 20;

// Page-aligned, so 128-byte aligned; a failure throws the system's text, as the Linux
// allocator does.
static u8* map_buffer(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw new RuntimeException(std::strerror(errno));
    return (u8*)p;
}
#endif

// The offset from base of the first multiple of alignment at or after p, in 64 bits: in a
// 32-bit address space a pointer plus a length past the pool can wrap beyond 4 GB, and the
// wrapped sum would seem to lie inside the pool.
static u64 aligned_offset(const u8* base, const u8* p, u32 alignment) {
    const u64 a = (uintptr_t)p;
    const u64 r = a % alignment;
    return (r ? a + (alignment - r) : a) - (uintptr_t)base;
}

memorymanager::memorymanager(u32 sz) : size(sz), data(nullptr), mapped(false) {
    blocks.make_head();
    const size_t total = (size_t)sz + POOL_SPARE;
#if VANTREL_MAPPED_POOLS
    if (total >= MAP_FROM) {
        data = map_buffer(total);
        mapped = true;
        return;
    }
#endif
    data = (u8*)_aligned_malloc(total, 128);
    if (!data) data = (u8*)_aligned_malloc(total, 128);
    if (!data) throw new OutOfMemory("native(MPA)");
    std::memset(data, 0, sz);
}

memorymanager::~memorymanager() {
    release_resources();
    // Detach every block so that a handle outliving the pool frees its record on its own.
    while (blocks.next != &blocks) blocks.next->unlink();
}

allocatedmemory* memorymanager::last_block() const {
    return blocks.prev == &blocks ? nullptr : allocatedmemory::from_node(blocks.prev);
}

allocatedmemory_autopointer memorymanager::allocate(u32 length, u32 alignment) {
    if (!data) throw new IllegalStateException("pool released");
    if (alignment <= 7) alignment = 8;
    if (length > (u32)INT32_MAX) throw new IllegalArgumentException("block too large");
    monitor_c held(this);
    u8* at = findspace(length, alignment, true);
    allocatedmemory* block = new allocatedmemory();
    block->address = at;
    block->length = (s32)length;
    block->alignment = alignment;
    blocks.append(&block->node);
    allocatedmemory::allocated_size += length;
    return allocatedmemory_autopointer(block);
}

u8* memorymanager::findspace(u32 length, u32 alignment, bool gc) {
    if (!last_block()) {
        // The first block may reach into the spare bytes, but never past the buffer.
        if ((u64)length > (u64)size + POOL_SPARE) grow_until((u64)length - POOL_SPARE);
        return data;
    }
    u64 candidate = aligned_offset(data, last_block()->endadr(), alignment);
    if (candidate + length <= size) return data + candidate;

    candidate = aligned_offset(data, defragment(), alignment);
    if (candidate + length <= size) return data + candidate;

    if (gc) {
        garbagecollect();
        defragment();
        if ((u32)get_free_space() <= GROW_BELOW_FREE) resizepool();
        return findspace(length, alignment, false);
    }
    // Growing by a tenth as often as it takes, in one reallocation.
    grow_until(aligned_offset(data, defragment(), alignment) + length);
    return data + aligned_offset(data, defragment(), alignment);
}

u8* memorymanager::defragment() {
    u8* position = data;
    for (linkable* n = blocks.next; n != &blocks; n = n->next) {
        allocatedmemory* b = allocatedmemory::from_node(n);
        position = data + aligned_offset(data, position, b->alignment);
        b->relocate(position);
        position += b->length;
    }
    return position;
}

// The size after one growth by a tenth; pools below 10 bytes still grow by one.
static u64 grown_size(u64 size) {
    u64 grown = (u64)((float)size * 1.1f);
    return grown > size ? grown : size + 1;
}

void memorymanager::resizepool() { resize_to(grown_size(size)); }

void memorymanager::grow_until(u64 needed) {
    u64 target = grown_size(size);
    while (target < needed && target <= (u64)INT32_MAX) target = grown_size(target);
    resize_to(target);
}

void memorymanager::resize_to(u64 target) {
    char text[64];
    // Sizes past 2 GB are not provided for: report them as a failed growth.
    if (target + POOL_SPARE > (u64)INT32_MAX)
        throw new OutOfMemory(Exception::format(text, sizeof text, "native(MPR: %d)", (int)(target >> 10)));
    s32 newsize = (s32)target;
    const size_t total = (size_t)newsize + POOL_SPARE;
    u8* moved = nullptr;
#if VANTREL_MAPPED_POOLS
    const size_t old = (size_t)size + POOL_SPARE;
    if (mapped) {
        void* p = mremap(data, old, total, MREMAP_MAYMOVE);
        if (p != MAP_FAILED) moved = (u8*)p;
    } else if (total >= MAP_FROM) {
        void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            moved = (u8*)p;
            std::memcpy(moved, data, old);
            _aligned_free(data);
            mapped = true;
        }
    } else {
        moved = (u8*)_aligned_realloc(data, total, 128);
    }
#else
    moved = (u8*)_aligned_realloc(data, total, 128);
#endif
    if (!moved)
        throw new OutOfMemory(Exception::format(text, sizeof text, "native(MPR: %d)", newsize >> 10));
    if (moved != data) {
        for (linkable* n = blocks.next; n != &blocks; n = n->next) {
            allocatedmemory* b = allocatedmemory::from_node(n);
            if (b->address) b->address = moved + (b->address - data);
            b->update_owners();
        }
    }
    data = moved;
    size = (u32)newsize;
}

s32 memorymanager::get_free_space() const {
    allocatedmemory* last = last_block();
    if (!last) return (s32)size;
    return (s32)(size - (u32)(last->endadr() - data));
}

void memorymanager::release_resources() {
    for (linkable* n = blocks.next; n != &blocks; n = n->next) allocatedmemory::from_node(n)->invalidate();
    if (data) {
#if VANTREL_MAPPED_POOLS
        if (mapped) munmap(data, (size_t)size + POOL_SPARE);
        else _aligned_free(data);
        mapped = false;
#else
        _aligned_free(data);
#endif
        data = nullptr;
    }
}
