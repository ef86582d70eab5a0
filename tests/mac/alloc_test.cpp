// The Mac allocation functions, in the engine as the Mac form builds it: the system
// allocator's blocks, whatever alignment is asked for, and null on failure, which the
// library's callers report themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "failmalloc.h"
#include "util/array/simplearray.h"
#include "util/memorymanager/memorymanager.h"

namespace {

std::string message_of(Exception* e) {
    std::string m = e->message() ? e->message() : "";
    delete e;
    return m;
}

bool aligned16(const void* p) { return ((uintptr_t)p & 15) == 0; }

TEST(MacAllocation, BlocksAreSixteenByteAlignedWhateverIsAskedFor) {
    const size_t sizes[] = {1, 16, 100, 4096, 1000003, 64 << 20};
    const size_t alignments[] = {8, 16, 64, 128};
    for (size_t size : sizes)
        for (size_t alignment : alignments) {
            void* p = _aligned_malloc(size, alignment);
            ASSERT_NE(p, nullptr) << size << " bytes";
            EXPECT_TRUE(aligned16(p)) << size << " bytes, alignment " << alignment << ": " << p;
            std::memset(p, 0x5A, size);
            _aligned_free(p);
        }
}

TEST(MacAllocation, FailureReturnsNullWithoutException) {
    void* p = reinterpret_cast<void*>(1);
    // More than any address space: the system allocator refuses it at once.
    EXPECT_NO_THROW(p = _aligned_malloc(SIZE_MAX / 2, 64));
    EXPECT_EQ(p, nullptr);
    FailingMalloc failing(1000000);
    EXPECT_NO_THROW(p = _aligned_malloc(5000000, 128));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(failmalloc_refused(), 1);
    _aligned_free(nullptr);
}

TEST(MacAllocation, ReallocKeepsContentsAndSixteenByteAlignment) {
    u8* p = static_cast<u8*>(_aligned_malloc(1000, 128));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 1000; ++i) p[i] = (u8)(i * 7);
    u8* q = static_cast<u8*>(_aligned_realloc(p, 3000000, 128));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(aligned16(q));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(q[i], (u8)(i * 7)) << i;
    {
        FailingMalloc failing(4000000);
        EXPECT_EQ(_aligned_realloc(q, 8000000, 128), nullptr);
    }
    // A failed reallocation leaves the block as it was.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(q[i], (u8)(i * 7)) << i;
    _aligned_free(q);
}

// Callers of the aligned functions report the null themselves.
TEST(MacAllocation, CallersReportFailures) {
    FailingMalloc failing(100000000);
    try {
        memorymanager pool(200000000);
        ADD_FAILURE() << "a pool without memory was made";
    } catch (Exception* e) {
        EXPECT_EQ(message_of(e), "native(MPA)");
    }
    EXPECT_EQ(failmalloc_refused(), 2) << "the pool buffer is asked for twice";
    try {
        simplearray<u32> a(50000000);
        ADD_FAILURE() << "an array without memory was made";
    } catch (Exception* e) {
        EXPECT_EQ(message_of(e), "native(SIA)");
    }
}

TEST(MacAllocation, PoolGrowthThatFailsIsReportedAndChangesNothing) {
    memorymanager pool(1000);
    u8* data = pool.data;
    FailingMalloc failing(50000000);
    try {
        pool.allocate(60000000, 16);
        ADD_FAILURE() << "a pool grew without memory";
    } catch (Exception* e) {
        std::string m = message_of(e);
        EXPECT_EQ(m.rfind("native(MPR: ", 0), 0u) << m;
    }
    EXPECT_EQ(pool.data, data);
    EXPECT_EQ(pool.size, 1000u);
}

// Pool blocks are placed by address: on a 16-byte aligned buffer every block keeps the
// alignment it asked for, up to 16.
TEST(MacAllocation, PoolBlocksOnTheSystemAllocatorsBuffer) {
    memorymanager pool(100000);
    EXPECT_TRUE(aligned16(pool.data));
    allocatedmemory_autopointer a = pool.allocate(3, 4);
    allocatedmemory_autopointer b = pool.allocate(100, 16);
    allocatedmemory_autopointer c = pool.allocate(5, 8);
    allocatedmemory_autopointer d = pool.allocate(64, 16);
    EXPECT_TRUE(aligned16(b.address));
    EXPECT_EQ((uintptr_t)c.address % 8, 0u);
    EXPECT_TRUE(aligned16(d.address));
}

}  // namespace
