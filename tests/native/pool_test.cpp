#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_failure.h"
#include "core/Matrix.h"
#include "test_kit.h"
#include "util/array/sharedarray.h"
#include "util/array/sharedarray2d.h"
#include "util/array/simplearray.h"
#include "util/memorymanager/memorymanager.h"

namespace {

std::string message_of(Exception* e) {
    std::string m = e->message();
    delete e;
    return m;
}

u32 offset(const memorymanager& p, const allocatedmemory_autopointer& h) { return (u32)(h.address - p.data); }

// Anonymous pages in the top quarter of a 32-bit address space, where a 32-bit program that
// the kernel runs natively gets its large blocks (mappings go from the top down); elsewhere
// wherever the system puts them. Null when there is no room.
u8* map_near_the_top(size_t bytes) {
    if (sizeof(void*) > 4) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<u8*>(p);
    }
    const u64 lowest = 0xC0000000u;
    for (u64 top = 0xFF000000u; top >= lowest + bytes; top -= 0x01000000u) {
        void* hint = reinterpret_cast<void*>((uintptr_t)((top - bytes) & ~(u64)0xFFF));
        void* p = mmap(hint, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) continue;
        if ((uintptr_t)p >= lowest) return static_cast<u8*>(p);
        munmap(p, bytes);
    }
    return nullptr;
}

// A pool without blocks whose buffer is moved near the top of the address space for the
// test, whatever the allocator's layout (an emulator may place every block low). The pool
// must neither grow nor be destroyed while it lasts.
class BufferNearTheTop {
public:
    explicit BufferNearTheTop(memorymanager& p)
        : pool(p), original(p.data), bytes((size_t)p.size + memorymanager::POOL_SPARE), mapped(map_near_the_top(bytes)) {
        if (mapped) pool.data = mapped;
    }
    ~BufferNearTheTop() {
        pool.data = original;
        if (mapped) munmap(mapped, bytes);
    }
    memorymanager& pool;
    u8* const original;
    const size_t bytes;
    u8* const mapped;
};

}  // namespace

TEST(Pool, PlacementAlignmentAndFirstBlock) {
    HookPool pool(1000000);
    EXPECT_EQ(pool.get_free_space(), 1000000);
    EXPECT_EQ((uintptr_t)pool.data % 128, 0u);
    // The first block starts at the buffer's start even when longer than the pool.
    {
        HookPool small(1000);
        allocatedmemory_autopointer big = small.allocate(50000);
        EXPECT_EQ(big.address, small.data);
    }
    allocatedmemory_autopointer a = pool.allocate(3, 1);
    allocatedmemory_autopointer b = pool.allocate(5);  // default alignment 4
    allocatedmemory_autopointer c = pool.allocate(16, 16);
    EXPECT_EQ(offset(pool, a), 0u);
    EXPECT_EQ(offset(pool, b), 8u);
    EXPECT_EQ(offset(pool, c), 16u);
    EXPECT_EQ(b.block->alignment, 8u);
    EXPECT_EQ(pool.get_free_space(), 1000000 - 32);
}

TEST(Pool, CompactionMovesBlocksAndHandlesFollow) {
    const u32 before = allocatedmemory::allocated_size;
    HookPool pool(1000);
    allocatedmemory_autopointer a = pool.allocate(300);
    allocatedmemory_autopointer b = pool.allocate(300);
    allocatedmemory_autopointer c = pool.allocate(100, 64);
    allocatedmemory_autopointer c2 = c;  // a second owner of C
    std::memset(c.address, 0x5A, 100);
    EXPECT_EQ(offset(pool, c), 640u);
    b = allocatedmemory_autopointer();  // free B: a hole between A and C
    EXPECT_EQ(allocatedmemory::allocated_size, before + 400);
    allocatedmemory_autopointer d = pool.allocate(400);  // does not fit after C
    EXPECT_EQ(offset(pool, c), 320u);  // right after A, rounded to C's alignment
    EXPECT_EQ(c2.address, c.address);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(c.address[i], 0x5A);
    EXPECT_EQ(offset(pool, d), 424u);  // C ends at 420, D is 8-aligned
    EXPECT_EQ(pool.collections, 0);
    EXPECT_EQ(pool.size, 1000u);
}

TEST(Pool, GarbageCollectOnceThenGrowByATenth) {
    HookPool pool(1000000);
    allocatedmemory_autopointer a = pool.allocate(900000);
    // Needs four growths (1.1, 1.21, 1.331, 1.4641 MB): the hook still runs once.
    allocatedmemory_autopointer b = pool.allocate(500000);
    EXPECT_EQ(pool.collections, 1);
    EXPECT_EQ(pool.size, 1464100u);
    EXPECT_EQ(offset(pool, b), 900000u);
}

TEST(Pool, GarbageCollectThatFreesEnoughAvoidsGrowth) {
    HookPool pool(1000000);
    allocatedmemory_autopointer a = pool.allocate(600000);
    allocatedmemory_autopointer b = pool.allocate(300000);
    pool.on_collect = [&] { a = allocatedmemory_autopointer(); };  // Java lets go of A
    allocatedmemory_autopointer c = pool.allocate(500000);
    EXPECT_EQ(pool.collections, 1);
    EXPECT_EQ(pool.size, 1000000u);
    EXPECT_EQ(offset(pool, b), 0u);
    EXPECT_EQ(offset(pool, c), 300000u);
}

TEST(Pool, LittleFreeAfterGcGrowsOnlyWhenStillNotFitting) {
    HookPool pool(2000000);
    allocatedmemory_autopointer a = pool.allocate(1500000);
    // 500000 bytes free (more than 300 KB): no growth right after gc; it grows only because
    // the block still does not fit.
    allocatedmemory_autopointer b = pool.allocate(600000);
    EXPECT_EQ(pool.collections, 1);
    EXPECT_EQ(pool.size, 2200000u);
}

TEST(Pool, FailedGrowthReportsNewSizeInKbAndChangesNothing) {
    HookPool pool(1000000);
    allocatedmemory_autopointer a = pool.allocate(900000);
    a.address[0] = 7;
    u8* data = pool.data;
    const u32 before = allocatedmemory::allocated_size;
    FailAlignedAllocations fail(1000000);
    try {
        pool.allocate(200000);
        FAIL() << "no exception";
    } catch (OutOfMemory* e) {
        EXPECT_EQ(message_of(e), "native(MPR: 1074)");
    }
    EXPECT_EQ(pool.size, 1000000u);
    EXPECT_EQ(pool.data, data);
    EXPECT_EQ(a.address, data);
    EXPECT_EQ(a.address[0], 7);
    EXPECT_EQ(allocatedmemory::allocated_size, before);
}

// A heap buffer and a mapped one alike.
TEST(Pool, LinuxAllocationFailureThrowsSystemText) {
    FailAlignedAllocations fail(1000);
    for (u32 size : {100000u, 4000000u}) {
        try {
            memorymanager pool(size);
            FAIL() << "no exception for " << size;
        } catch (RuntimeException* e) {
            EXPECT_EQ(message_of(e), std::strerror(ENOMEM)) << size;
        }
    }
}

// Resident pages of the process.
long resident_pages() {
    long total = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    const int n = std::fscanf(f, "%ld %ld", &total, &resident);
    std::fclose(f);
    return n == 2 ? resident : -1;
}

// Creating a large pool clears it without touching its pages: only what the pool's blocks
// write becomes resident, and the rest reads zero. The zeros are read last: some kernels
// count pages that were only read as resident.
TEST(Pool, LargePoolIsZeroWithoutTouchingItsPages) {
    const u32 size = 256u << 20, block = 8u << 20;
    const long page = sysconf(_SC_PAGESIZE), before = resident_pages();
    ASSERT_GT(before, 0);
    HookPool pool(size);
    const long created = resident_pages();
    EXPECT_LT((created - before) * page, 16l << 20) << "resident after creating a 256 MB pool";
    EXPECT_EQ((uintptr_t)pool.data % 128, 0u);
    allocatedmemory_autopointer a = pool.allocate(block);
    std::memset(a.address, 0x5A, block);
    const long used = resident_pages();
    EXPECT_GE((used - created) * page, 8l << 20);
    EXPECT_LT((used - created) * page, 24l << 20);
    const size_t from = a.address - pool.data, to = from + block;
    for (size_t at = 0; at < size; at += 4093)
        if (at < from || at >= to) {
            ASSERT_EQ(pool.data[at], 0) << at;
        }
    EXPECT_EQ(pool.data[size - 1], 0);
}

// Growth keeps the bytes and the alignment when a heap buffer becomes a mapping and when a
// mapping grows.
TEST(Pool, GrowthKeepsTheBytesFromHeapToMappingAndOn) {
    HookPool pool(800000);
    std::vector<allocatedmemory_autopointer> held;
    u32 filled = 0;
    for (int i = 0; i < 12; ++i) {
        held.push_back(pool.allocate(300000, 128));
        for (u32 k = 0; k < 300000; k += 97) held.back().address[k] = (u8)(i * 31 + k);
        filled += 300000;
    }
    EXPECT_GE(pool.size, filled);
    EXPECT_EQ((uintptr_t)pool.data % 128, 0u);
    for (int i = 0; i < 12; ++i)
        for (u32 k = 0; k < 300000; k += 97) ASSERT_EQ(held[i].address[k], (u8)(i * 31 + k)) << i << " " << k;
}

TEST(Pool, TinyPoolsStillGrow) {
    HookPool pool(5);
    allocatedmemory_autopointer a = pool.allocate(4);
    allocatedmemory_autopointer b = pool.allocate(100);
    EXPECT_GE(pool.size, 108u);
    EXPECT_EQ(offset(pool, b), 8u);
}

TEST(Pool, FirstBlockLongerThanTheWholeBufferGrowsFirst) {
    HookPool pool(1000);
    allocatedmemory_autopointer a = pool.allocate(300000);
    EXPECT_GE((u64)pool.size + memorymanager::POOL_SPARE, 300000u);
    std::memset(a.address, 1, 300000);  // the sanitizer build proves it is inside the buffer
}

TEST(Pool, HandlesShareAndTheLastOneFrees) {
    const u32 before = allocatedmemory::allocated_size;
    HookPool pool(10000);
    allocatedmemory_autopointer* first = new allocatedmemory_autopointer(pool.allocate(100));
    allocatedmemory_autopointer copy = *first;
    EXPECT_EQ(copy.address, first->address);
    copy = copy;  // self-assignment changes nothing
    EXPECT_EQ(copy.block->length, 100);
    delete first;
    EXPECT_EQ(allocatedmemory::allocated_size, before + 100);
    EXPECT_NE(copy.address, nullptr);
    copy = allocatedmemory_autopointer();
    EXPECT_EQ(allocatedmemory::allocated_size, before);
    EXPECT_EQ(pool.get_free_space(), 10000);
}

TEST(Pool, ShrinkAdjustsAllocatedSize) {
    const u32 before = allocatedmemory::allocated_size;
    HookPool pool(10000);
    allocatedmemory_autopointer a = pool.allocate(100);
    a.resize(40);
    EXPECT_EQ(allocatedmemory::allocated_size, before + 40);
    EXPECT_DEATH(a.resize(41), "util/memorymanager/allocatedmemory:44: .*resize.*newlength<=length");
}

TEST(Pool, ReleaseAndDestroyLeaveHandlesEmpty) {
    const u32 before = allocatedmemory::allocated_size;
    HookPool* pool = new HookPool(10000);
    allocatedmemory_autopointer a = pool->allocate(100);
    allocatedmemory_autopointer b = pool->allocate(200);
    allocatedmemory_autopointer b2 = b;
    pool->release_resources();
    EXPECT_EQ(a.address, nullptr);
    EXPECT_EQ(b2.address, nullptr);
    EXPECT_EQ(allocatedmemory::allocated_size, before);
    EXPECT_EQ(pool->data, nullptr);
    try {
        pool->allocate(10);
        FAIL() << "allocation from a released pool";
    } catch (IllegalStateException* e) {
        delete e;
    }
    delete pool;  // handles outlive the pool
    a = allocatedmemory_autopointer();
    b = allocatedmemory_autopointer();
    b2 = allocatedmemory_autopointer();
    EXPECT_EQ(allocatedmemory::allocated_size, before);
}

TEST(SharedArray, SizesAlignmentsAndSharing) {
    const u32 before = allocatedmemory::allocated_size;
    HookPool pool(10000);
    struct corners { u8 c[3]; };
    sharedarray<corners> pad(&pool, 1);
    sharedarray<Vector4_s> v(&pool, 5);
    EXPECT_EQ(v.handle.block->length, 80);
    EXPECT_EQ(v.handle.block->alignment, 16u);
    EXPECT_EQ((uintptr_t)v.elements() % 16, 0u);
    sharedarray<corners> c(&pool, 7);
    EXPECT_EQ(c.handle.block->length, 21);
    EXPECT_EQ(c.handle.block->alignment, 8u);
    EXPECT_EQ((uintptr_t)c.elements() % 8, 0u);
    EXPECT_EQ(c.count(), 7);

    sharedarray<int> x(&pool, 4);
    sharedarray<int> y = x;
    y[2] = 42;
    EXPECT_EQ(x[2], 42);
    x = sharedarray<int>();
    EXPECT_EQ(y[2], 42);
    y = sharedarray<int>();
    pad = sharedarray<corners>();
    v = sharedarray<Vector4_s>();
    c = sharedarray<corners>();
    EXPECT_EQ(allocatedmemory::allocated_size, before);
}

TEST(SharedArray, ContentsSurviveCompaction) {
    HookPool pool(1000);
    sharedarray<int> hole(&pool, 100);
    sharedarray<int> keep(&pool, 100);
    for (int i = 0; i < 100; ++i) keep[i] = i * 3;
    hole = sharedarray<int>();
    sharedarray<int> more(&pool, 200);  // compacts: keep moves to the start
    EXPECT_EQ((u8*)keep.elements(), pool.data);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(keep[i], i * 3);
}

TEST(SharedArray, CheckedAccess) {
    HookPool pool(1000);
    sharedarray<int> a(&pool, 5);
    a.at(4) = 1;
    try {
        a.at(5);
        FAIL();
    } catch (ArrayIndexOutOfBoundsException* e) {
        EXPECT_EQ(e->index(), 5);
        EXPECT_EQ(e->length(), 5);
        delete e;
    }
    sharedarray<int> empty;
    try {
        empty.at(0);
        FAIL();
    } catch (NullPointerException* e) {
        delete e;
    }
}

TEST(SimpleArray, EmptyElementsAndRelease) {
    const u32 before = allocatedmemory::allocated_size;
    HookPool pool(1000);
    {
        simplearray<sharedarray<unsigned char>> glyphs(3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(glyphs[i].count(), 0);
        glyphs[1] = sharedarray<unsigned char>(&pool, 10);
        EXPECT_EQ(allocatedmemory::allocated_size, before + 10);
    }
    EXPECT_EQ(allocatedmemory::allocated_size, before);
    int target = 5;
    {
        simplearray<int*> ptrs(2);
        EXPECT_EQ(ptrs[0], nullptr);
        ptrs[1] = &target;  // not owned: never deleted
    }
    simplearray<int> ints(4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ints[i], 0);
    EXPECT_EQ((uintptr_t)ints.data % 8, 0u);
}

TEST(SharedArray2d, DestroysItemsThenMap) {
    const u32 before = allocatedmemory::allocated_size;
    HookPool pool(1000);
    {
        sharedarray2d<unsigned short> groups;
        groups.map = sharedarray<sharedarray2d<unsigned short>::Map>(&pool, 2);
        groups.items = sharedarray<unsigned short>(&pool, 3);
        EXPECT_EQ(groups.map.handle.block->length, 16);
    }
    EXPECT_EQ(allocatedmemory::allocated_size, before);
}

TEST(Pool, GrowthPastTwoGigabytesFailsWithoutAllocating) {
    HookPool pool(1000000);
    allocatedmemory_autopointer a = pool.allocate(1000);
    const u32 before = allocatedmemory::allocated_size;
    try {
        pool.allocate(2100000000u);
        FAIL() << "no exception";
    } catch (OutOfMemory* e) {
        EXPECT_EQ(std::string(e->message()).rfind("native(MPR: ", 0), 0u);
        delete e;
    }
    EXPECT_EQ(pool.size, 1000000u);
    EXPECT_EQ(allocatedmemory::allocated_size, before);
}

// Placement compares offsets: near the top of a 32-bit address space the end of a block far
// past the pool wraps beyond 4 GB, and the wrapped sum would seem to lie inside the pool.
TEST(Pool, BlocksPastThePoolNeverFitNearTheTopOfTheAddressSpace) {
    HookPool pool(1000000);
    BufferNearTheTop moved(pool);
    ASSERT_TRUE(moved.mapped) << "no room near the top of the address space";
    if (sizeof(void*) == 4) {
        ASSERT_GT((u64)(uintptr_t)pool.data + 2100000000u, 0xFFFFFFFFu) << "the sum must wrap here";
    }
    allocatedmemory_autopointer first = pool.allocate(1000);
    EXPECT_EQ(first.address, pool.data);
    const u32 before = allocatedmemory::allocated_size;
    for (u32 length : {2100000000u, 0x7FFFFFFFu}) {
        try {
            allocatedmemory_autopointer placed = pool.allocate(length);
            ADD_FAILURE() << length << " bytes placed at offset " << (s64)(placed.address - pool.data);
        } catch (OutOfMemory* e) {
            EXPECT_EQ(std::string(e->message()).rfind("native(MPR: ", 0), 0u) << length;
            delete e;
        }
        EXPECT_EQ(pool.size, 1000000u);
        EXPECT_EQ(pool.data, moved.mapped);
        EXPECT_EQ(allocatedmemory::allocated_size, before);
    }
    // A block that ends exactly at the pool's end still fits, after the first.
    allocatedmemory_autopointer last = pool.allocate(1000000 - 1000);
    EXPECT_EQ(offset(pool, last), 1000u);
    std::memset(last.address, 1, 1000000 - 1000);
    EXPECT_EQ(pool.get_free_space(), 0);
}

// Another thread's call reads what it will allocate under the pool's lock, and reads it again
// after its call for space: Java may have changed the model meanwhile, and what the call
// places must be what it needs then.
TEST(Pool, AnotherThreadsCallReadsItsDemandAgainAfterTheCallForSpace) {
    HookPool pool(4096);
    allocatedmemory_autopointer filler = pool.allocate(4000);
    u32 wanted = 512;  // more than the 96 bytes left
    int reads = 0;
    pool.on_collect = [&] { wanted = 64; };
    const memorymanager::shared_pool_s pools[3] = {{&pool, &filler, "gone"}, {}, {}};
    auto enter = [](memorymanager* p) {
        p->shared_calls.enter();
        return true;
    };
    auto demand = [&](memorymanager::demand_s* out) {
        ++reads;
        out[0] = {wanted, 8};
        return 1;
    };
    {
        const memorymanager::shared_c call(pools, enter, demand);
        EXPECT_EQ(pool.collections, 1);
        EXPECT_EQ(reads, 2);
        const allocatedmemory_autopointer placed = pool.allocate(64);
        EXPECT_EQ(placed.address, filler.address + 4000);
        EXPECT_FALSE(pool.may_move());
    }
    EXPECT_FALSE(pool.shared_calls.held());
    EXPECT_TRUE(pool.may_move());
}
