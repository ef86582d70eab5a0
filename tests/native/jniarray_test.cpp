// The Java-array wrappers over a recording JNI environment whose elements are copies.
#include <gtest/gtest.h>

#include "fake_jni.h"
#include "util/array/copiedjniarray.h"
#include "util/array/pinnedjniarray.h"
#include "util/memorymanager/memorymanager.h"

using fakejni::IntArray;
using fakejni::wrap;

// Each wrapper class has its own static env, which must be set before a non-null array is wrapped.
// The inner scopes matter: the copy is released when the wrapper is destroyed, so the array is
// checked after the closing brace.
TEST(JniArray, CopiedReadOnlyDiscardsAndReadWriteWritesBack) {
    fakejni::Env fake;
    copied_jintArrayRO::env = &fake.env;
    copied_jintArrayRW::env = &fake.env;
    IntArray a{{1, 2, 3}};
    {
        copied_jintArrayRO ro(wrap(a));
        ro.elements[0] = 99;
        EXPECT_EQ(ro.length(), 3);
    }
    EXPECT_EQ(a.values, (std::vector<int>{1, 2, 3}));
    {
        copied_jintArrayRW rw(wrap(a));
        rw.elements[1] = 42;
    }
    EXPECT_EQ(a.values, (std::vector<int>{1, 42, 3}));
    // Both wrappers have given back the elements they took, whether or not they wrote them back.
    EXPECT_EQ(a.outstanding, 0);
    copied_jintArrayRO none(nullptr);
    EXPECT_EQ(none.elements, nullptr);
    EXPECT_EQ(none.length(), 0);
}

TEST(JniArray, ToSharedarrayKeepsTheBits) {
    fakejni::Env fake;
    copied_jintArrayRO::env = &fake.env;
    memorymanager pool(1000);
    IntArray a{{1, -1, 7}};
    copied_jintArrayRO ro(wrap(a));
    sharedarray<unsigned int> u = ro.toSharedarray<unsigned int>(&pool);
    ASSERT_EQ(u.count(), 3);
    EXPECT_EQ(u[0], 1u);
    // The int -1 becomes 4294967295 because its 32 bits are kept unchanged.
    EXPECT_EQ(u[1], 4294967295u);
    EXPECT_EQ(u[2], 7u);
    // Taken after the first conversion has used the pool, so a difference could only come from the
    // null array.
    const s32 free_before = pool.get_free_space();
    copied_jintArrayRO none(nullptr);
    sharedarray<int> empty = none.toSharedarray<int>(&pool);
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(pool.get_free_space(), free_before);  // the pool was not touched
}

TEST(JniArray, PinnedReleasedOnEveryPath) {
    fakejni::Env fake;
    pinned_jintArrayRW::env = &fake.env;
    pinned_jintArrayRO::env = &fake.env;
    IntArray a{{5, 6}};
    // pin_count is shared state, so the test compares against its starting value instead of
    // assuming zero.
    const s32 pins = pin_count;
    try {
        pinned_jintArrayRW p(wrap(a));
        EXPECT_EQ(pin_count, pins + 1);
        p.elements[0] = 50;
        // The array holds 2 elements and 4 are asked for; the exception reports index 2. Unwinding
        // destroys p before the handler runs, which releases the pin and writes back the 50.
        p.require(4);  // too short: throws with the pin held
        FAIL();
    } catch (ArrayIndexOutOfBoundsException* e) {
        EXPECT_EQ(e->index(), 2);
        delete e;
    }
    EXPECT_EQ(pin_count, pins);
    EXPECT_EQ(a.values[0], 50);  // written back on the way out
    EXPECT_EQ(a.outstanding, 0);
    {
        pinned_jintArrayRO ro(wrap(a));
        // This write is dropped on release: a.values[1] is still 6 below.
        ro.elements[1] = 60;
        EXPECT_EQ(ro.length, 2);
    }
    EXPECT_EQ(a.values[1], 6);
    pinned_jintArrayRO none(nullptr);
    EXPECT_EQ(none.length, 0);
    EXPECT_EQ(none.elements, nullptr);
    // The null wrapper is still alive here, so an equal count shows that it took no pin.
    EXPECT_EQ(pin_count, pins);
}
