#pragma once
#include "util/memorymanager/allocatedmemory.h"
#include "util/memorymanager/allocatedmemory_autopointer.h"
#include "util/inuse.h"

// A pool: one buffer of size + POOL_SPARE bytes, blocks bumped onto the end, compacted when
// the end is reached and grown by a tenth when compaction does not free enough.
class memorymanager {
public:
    static const u32 POOL_SPARE = 204800;
    static const u32 GROW_BELOW_FREE = 307199;  // grow after gc only with < 300 KB free

    explicit memorymanager(u32 size);
    ~memorymanager();  // not virtual: derived pools are destroyed through their own type

    allocatedmemory_autopointer allocate(u32 length, u32 alignment);
    allocatedmemory_autopointer allocate(u32 length) { return allocate(length, 4); }

    u8* findspace(u32 length, u32 alignment, bool gc);
    u8* findspace(u32 length, u32 alignment) { return findspace(length, alignment, true); }

    virtual void garbagecollect() {}
    virtual void monitor_enter() {}
    virtual void monitor_exit() {}
    // Held by an operation whose objects in this pool Java must not see emptied while it
    // calls into Java (see the callbacks in toolkit.h).
    inuse_c in_use;
    virtual u8* defragment();

    // The monitor hooks around a scope.
    class monitor_c {
    public:
        explicit monitor_c(memorymanager* pool) : m_Pool(pool) { pool->monitor_enter(); }
        ~monitor_c() { m_Pool->monitor_exit(); }
        monitor_c(const monitor_c&) = delete;
        monitor_c& operator=(const monitor_c&) = delete;

    private:
        memorymanager* m_Pool;
    };

    void resizepool();
    s32 get_free_space() const;
    void release_resources();

    u32 size;
    u8* data;
    linkable blocks;

private:
    bool mapped;  // data is a mapping of its own (Linux, large pools), not a heap block
    memorymanager(const memorymanager&) = delete;
    memorymanager& operator=(const memorymanager&) = delete;
    allocatedmemory* last_block() const;
    void grow_until(u64 needed);  // smallest of size*1.1^k (k >= 1) that is at least needed
    void resize_to(u64 newsize);
};
