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
// compaction, growth, release) takes the pool's lock. A block's owner list (the handles of
// the models that share it) changes under the lock too, but for the toolkit's thread while
// no other thread's call is in the pool (begin_unlocked_change). The other thread holds the
// lock for its whole call (shared_c) and never moves a block, so what the toolkit's thread
// reads stays where it is; the toolkit's thread moves blocks only under the lock, so never
// under the other thread's call.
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
    // One pool of another thread's call, and how the call tells that it has gone: witness, a
    // handle of what the call works on, emptied for good when the pool lets go of its memory
    // (also when the record now at that address is another pool's).
    struct shared_pool_s {
        memorymanager* pool;  // null: none
        const allocatedmemory_autopointer* witness;
        const char* gone;  // the refusal (IllegalStateException) once it has gone
    };
    // The other thread's whole call on its pools (the first one's the pool that it allocates
    // in), each distinct one counted in (shared_calls) through enter, which refuses a pool
    // that is no longer live. The call then waits for the toolkit's thread's unlocked owner
    // changes in them to end, locks them in address order and refuses, before anything is
    // read, when one has gone. The blocks that demand names (read now, and again after Java)
    // are taken from the first pool's free space without moving a block. Where they do not
    // fit, the locks are let go, the first pool calls for space (Java runs with no pool
    // locked), and it is tried once more; then IllegalStateException, with nothing changed.
    // Allocations of the call take the demand's blocks, else free space; none moves a block.
    class shared_c {
    public:
        template <class Demand>
        shared_c(const shared_pool_s (&pools)[3], bool (*enter)(memorymanager*), const Demand& demand)
            : m_Pools{nullptr, nullptr, nullptr}, m_Roles(pools), m_Count(0), m_Locked(false) {
            begin(enter, [](const void* d, demand_s* out) { return (*static_cast<const Demand*>(d))(out); },
                  &demand);
        }
        ~shared_c();
        shared_c(const shared_c&) = delete;
        shared_c& operator=(const shared_c&) = delete;

    private:
        void begin(bool (*enter)(memorymanager*), int (*demand)(const void*, demand_s*), const void* context);
        void lock_all();
        void unlock_all();
        void refuse_gone() const;
        bool reserve(int (*demand)(const void*, demand_s*), const void* context);
        void finish();
        memorymanager* m_Pools[3];  // distinct, counted in, in address order
        const shared_pool_s (&m_Roles)[3];
        int m_Count;
        bool m_Locked;
    };
    // Threads other than the toolkit's inside a call on the pool, locked or about to be: its
    // release and destroy are refused meanwhile ("the pool is in use").
    inuse_c shared_calls;
    // Whether an allocation may move the pool's blocks: not inside another thread's call.
    bool may_move() const { return !m_InPlace; }

    // A change to the owner list of one of the pool's blocks by a thread that does not hold
    // the lock (the toolkit's): unlocked while no other thread's call has counted the pool in,
    // which is what keeps copies cheap; under the lock otherwise. The change is marked before
    // the count is read, and a call waits for the mark to clear after it has counted itself
    // in (before it locks), so that with both sequentially consistent one of the two always
    // sees the other: no unlocked change overlaps a call. true: made unlocked, end it with
    // end_unlocked_change; false: take the lock for it.
    bool begin_unlocked_change() {
        m_UnlockedChange.store(true);
        if (!shared_calls.held()) return true;
        m_UnlockedChange.store(false, std::memory_order_release);
        return false;
    }
    void end_unlocked_change() { m_UnlockedChange.store(false, std::memory_order_release); }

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
    std::atomic<bool> m_UnlockedChange{false};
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
