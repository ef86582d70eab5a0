#pragma once
#include <atomic>
#include <mutex>
#include <thread>

#include "util/memorymanager/allocatedmemory.h"
#include "util/memorymanager/allocatedmemory_autopointer.h"
#include "util/inuse.h"

// A pool: one buffer of size + POOL_SPARE bytes, blocks bumped onto the end, compacted when
// the end is reached and grown by a tenth when compaction does not free enough.
//
// Two threads may use one pool: the toolkit's, which draws from it unlocked, and another
// thread's h.KA or h.pa. Every change to the pool's blocks (allocation, free, shrinking,
// compaction, growth, release) takes the pool's lock; the owners of a block are the models
// that share it, which one thread works on at a time. The other thread holds the lock for
// its whole call (shared_c) and never moves a block, so what the toolkit's thread reads
// stays where it is; the toolkit's thread moves blocks only under the lock, so never under
// the other thread's call.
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

    // The pool's lock, recursive on the thread that holds it. Java is never called with it
    // held: a call for space lets go of it for its length.
    void lock();
    void unlock();
    bool locked_here() const { return m_Owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    class lock_c {
    public:
        explicit lock_c(memorymanager* pool) : m_Pool(pool) {
            if (m_Pool) m_Pool->lock();
        }
        ~lock_c() {
            if (m_Pool) m_Pool->unlock();
        }
        lock_c(const lock_c&) = delete;
        lock_c& operator=(const lock_c&) = delete;

    private:
        memorymanager* m_Pool;
    };

    // A block that a call on another thread than the toolkit's will allocate.
    struct demand_s {
        u32 length, alignment;
    };
    static const int MaxDemand = 4;
    // The other thread's whole call on pools that the caller has counted in (shared_calls),
    // counted out again at its end: the pools locked in address order (null and repeated
    // entries skipped), the first pool's demand taken from its free space before anything
    // changes, without moving a block. Where it does not fit, the locks are let go, the
    // first pool calls for space (Java runs with no pool locked), and it is tried once more;
    // then IllegalStateException, with nothing changed. Allocations of the call take the
    // demand's blocks, else free space; none moves a block.
    class shared_c {
    public:
        // witness: a handle into the first pool; a pool that has let go of its memory since,
        // or is another at that address, gets no demand (the call's own check refuses).
        shared_c(memorymanager* const (&pools)[3], const demand_s* demand, int count,
                 const allocatedmemory_autopointer* witness);
        ~shared_c();
        shared_c(const shared_c&) = delete;
        shared_c& operator=(const shared_c&) = delete;

    private:
        void lock_all();
        void unlock_all();
        bool reserve(const demand_s* demand, int count);
        void finish();
        memorymanager* m_Pools[3];
        memorymanager* const m_pFirst;
        int m_Count;
        bool m_Locked;
        const allocatedmemory_autopointer* const m_pWitness;
    };
    // Threads other than the toolkit's inside a call on the pool, locked or about to be: its
    // release and destroy are refused meanwhile ("the pool is in use").
    inuse_c shared_calls;
    // Whether an allocation may move the pool's blocks: not inside another thread's call.
    bool may_move() const { return !m_InPlace; }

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
    // Every block emptied and the buffer freed; under the lock, so after any other thread's
    // call on the pool.
    void release_resources();

    u32 size;
    u8* data;
    linkable blocks;

private:
    bool m_InPlace;  // a shared call holds the lock: no block may move
    bool mapped;  // data is a mapping of its own (Linux, large pools), not a heap block
    std::mutex m_Mutex;
    std::atomic<std::thread::id> m_Owner{};
    s32 m_Depth;
    // Blocks taken for a shared call's demand, handed to its allocations in order of fit.
    allocatedmemory_autopointer m_Reserved[MaxDemand];
    // The first free space of length bytes at alignment that moves no block, and the node
    // after which its block goes in the (address-ordered) block list; null when none.
    u8* findspace_in_place(u32 length, u32 alignment, linkable*& after);
    allocatedmemory_autopointer place(u8* at, u32 length, u32 alignment, linkable* after);
    void drop_reserved();
    void release_unlocked();
    memorymanager(const memorymanager&) = delete;
    memorymanager& operator=(const memorymanager&) = delete;
    allocatedmemory* last_block() const;
    void grow_until(u64 needed);  // smallest of size*1.1^k (k >= 1) that is at least needed
    void resize_to(u64 newsize);
};
