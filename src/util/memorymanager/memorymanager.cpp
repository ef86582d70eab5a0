#include "util/memorymanager/memorymanager.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include "util/array/simplearray.h"
#include "util/exception.h"
#include "util/testpause.h"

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

memorymanager::memorymanager(u32 sz) : size(sz), data(nullptr), m_InPlace(false), mapped(false), m_Depth(0) {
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
    {
        lock_c held(this);
        release_unlocked();
        drop_reserved();
        // Detach every block so that a handle outliving the pool frees its record on its own.
        while (blocks.next != &blocks) {
            allocatedmemory::from_node(blocks.next)->pool = nullptr;
            blocks.next->unlink();
        }
    }
}

void memorymanager::lock() {
    if (locked_here()) {
        ++m_Depth;
        return;
    }
    m_Mutex.lock();
    m_Owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_Depth = 1;
}

void memorymanager::unlock() {
    if (--m_Depth != 0) return;
    m_Owner.store(std::thread::id(), std::memory_order_relaxed);
    m_Mutex.unlock();
}

void memorymanager::drop_reserved() {
    for (allocatedmemory_autopointer& r : m_Reserved) r = allocatedmemory_autopointer();
}

// Blocks are at least 8-byte aligned.
static u32 block_alignment(u32 alignment) { return alignment <= 7 ? 8 : alignment; }

allocatedmemory* memorymanager::last_block() const {
    return blocks.prev == &blocks ? nullptr : allocatedmemory::from_node(blocks.prev);
}

static const char* const no_room_in_place =
    "the pool is full, and only the toolkit's thread may compact or grow it: call this on the "
    "toolkit's thread, or give the pool more space";

allocatedmemory_autopointer memorymanager::allocate(u32 length, u32 alignment) {
    lock_c locked(this);
    if (!data) throw new IllegalStateException("pool released");
    alignment = block_alignment(alignment);
    if (length > (u32)INT32_MAX) throw new IllegalArgumentException("block too large");
    monitor_c held(this);
    if (!may_move()) {
        for (allocatedmemory_autopointer& r : m_Reserved) {
            if (r.block && (u32)r.block->length == length && r.block->alignment == alignment) {
                allocatedmemory_autopointer taken(r);
                r = allocatedmemory_autopointer();
                return taken;
            }
        }
        linkable* after = nullptr;
        u8* at = findspace_in_place(length, alignment, after);
        if (!at) throw new IllegalStateException(no_room_in_place);
        return place(at, length, alignment, after);
    }
    u8* at = findspace(length, alignment, true);
    return place(at, length, alignment, blocks.prev);
}

allocatedmemory_autopointer memorymanager::place(u8* at, u32 length, u32 alignment, linkable* after) {
    allocatedmemory* block = new allocatedmemory();
    block->address = at;
    block->length = (s32)length;
    block->alignment = alignment;
    block->pool = this;
    // Before the node that follows: the list stays in address order for compaction.
    after->next->append(&block->node);
    allocatedmemory::allocated_size += length;
    return allocatedmemory_autopointer(block);
}

u8* memorymanager::findspace_in_place(u32 length, u32 alignment, linkable*& after) {
    if (!last_block()) {
        if ((u64)length > (u64)size + POOL_SPARE) return nullptr;
        after = &blocks;
        return data;
    }
    const u8* position = data;
    linkable* previous = &blocks;
    for (linkable* n = blocks.next; n != &blocks; n = n->next) {
        const allocatedmemory* b = allocatedmemory::from_node(n);
        const u64 at = aligned_offset(data, position, alignment);
        if (at + length <= (u64)(b->address - data)) {
            after = previous;
            return data + at;
        }
        position = b->endadr();
        previous = n;
    }
    const u64 at = aligned_offset(data, position, alignment);
    if (at + length > size) return nullptr;
    after = previous;
    return data + at;
}

void memorymanager::shared_c::begin(bool (*enter)(memorymanager*), int (*demand)(const void*, demand_s*),
                                    const void* context) {
    try {
        // Each pool counted in once, as finish counts it out once: a pool that is no longer
        // live refuses the call before anything of it is read.
        for (const shared_pool_s& role : m_Roles) {
            if (!role.pool) continue;
            bool seen = false;
            for (int i = 0; i < m_Count; ++i) seen = seen || m_Pools[i] == role.pool;
            if (seen) continue;
            if (!enter(role.pool)) throw new IllegalStateException(role.gone);
            m_Pools[m_Count++] = role.pool;
        }
        // Address order: two calls that share pools take them in one order.
        for (int i = 1; i < m_Count; ++i)
            for (int j = i; j > 0 && std::less<memorymanager*>()(m_Pools[j], m_Pools[j - 1]); --j)
                std::swap(m_Pools[j], m_Pools[j - 1]);
        // Counted in, so every owner change that the toolkit's thread begins from now on takes
        // the lock; one begun before is let end.
        for (int i = 0; i < m_Count; ++i)
            while (m_Pools[i]->m_UnlockedChange.load()) std::this_thread::yield();
        testpause::at(testpause::place::shared_call_locks);
        lock_all();
        refuse_gone();
        if (reserve(demand, context)) return;
        // Java runs with nothing locked; the pools and the model may change meanwhile, so the
        // demand is read and placed afresh.
        unlock_all();
        m_Roles[0].pool->garbagecollect();
        lock_all();
        refuse_gone();
        if (reserve(demand, context)) return;
        throw new IllegalStateException(no_room_in_place);
    } catch (...) {
        finish();
        throw;
    }
}

memorymanager::shared_c::~shared_c() { finish(); }

// The unused demand let go of under the locks, the call counted out, then the locks let go
// of: a destroy that finds the call counted out waits for the lock in the pool's destructor.
void memorymanager::shared_c::finish() {
    if (m_Locked)
        for (int i = 0; i < m_Count; ++i) m_Pools[i]->drop_reserved();
    for (int i = 0; i < m_Count; ++i) m_Pools[i]->shared_calls.leave();
    if (m_Locked) unlock_all();
    m_Count = 0;
}

void memorymanager::shared_c::lock_all() {
    for (int i = 0; i < m_Count; ++i) {
        m_Pools[i]->lock();
        m_Pools[i]->m_InPlace = true;
    }
    m_Locked = true;
}

void memorymanager::shared_c::unlock_all() {
    for (int i = m_Count - 1; i >= 0; --i) {
        m_Pools[i]->m_InPlace = false;
        m_Pools[i]->unlock();
    }
    m_Locked = false;
}

// Read under the locks, which a release or destroy takes to empty the handles.
void memorymanager::shared_c::refuse_gone() const {
    for (const shared_pool_s& role : m_Roles)
        if (role.pool && (!role.pool->data || (role.witness && !role.witness->address)))
            throw new IllegalStateException(role.gone);
}

// Every block of the demand placed in the first pool's free space, or none.
bool memorymanager::shared_c::reserve(int (*demand)(const void*, demand_s*), const void* context) {
    memorymanager* first = m_Roles[0].pool;
    if (!first) return true;
    demand_s wanted[MaxDemand];
    const int count = demand(context, wanted);
    VANTREL_CHECK(count >= 0 && count <= MaxDemand);
    for (int i = 0; i < count; ++i) {
        const u32 alignment = block_alignment(wanted[i].alignment);
        linkable* after = nullptr;
        u8* at = first->findspace_in_place(wanted[i].length, alignment, after);
        if (!at) {
            first->drop_reserved();
            return false;
        }
        first->m_Reserved[i] = first->place(at, wanted[i].length, alignment, after);
    }
    return true;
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
        // Java runs with the pool unlocked: another thread's call on it may come and go
        // meanwhile, placing blocks in free space, which is why everything is read afresh.
        VANTREL_CHECK(m_Depth == 1);
        unlock();
        try {
            garbagecollect();
        } catch (...) {
            lock();
            throw;
        }
        lock();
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
    lock_c held(this);
    release_unlocked();
}

void memorymanager::release_unlocked() {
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
