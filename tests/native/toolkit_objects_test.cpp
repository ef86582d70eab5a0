// Depth buffers, clipping masks and thread resources: their records, the checks of what
// Java hands over, and masks that survive the compaction their own creation causes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "alloc_failure.h"
#include "core/objconvert.h"
#include "fake_jni.h"
#include "primitives2d_fixture.h"
#include "jni/peer.h"
#include "raster/Rasterizer.h"
#include "sprite/Sprite.h"
#include "test_kit.h"
#include "toolkit/DepthBuffer.h"
#include "toolkit/clippingmask.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/memorymanager/allocatedmemory.h"
#include "util/memorymanager/memorymanager.h"

namespace {

// Builds a mask from Java int arrays of a fake environment, as the create export does.
struct JavaMask {
    JavaMask(JNIEnv* env, memorymanager* pool, std::vector<int> s, std::vector<int> l, bool nullStarts = false,
             int first = 4, int second = 2) {
        starts.values = s;
        lengths.values = l;
        copied_jintArrayRO::env = env;
        copied_jintArrayRO sa(nullStarts ? nullptr : fakejni::wrap(starts));
        copied_jintArrayRO la(fakejni::wrap(lengths));
        mask.reset(new clippingmask(pool, first, second, sa, la));
    }
    fakejni::IntArray starts, lengths;
    std::unique_ptr<clippingmask> mask;
};

template <class E, class F>
E* raised(F&& f) {
    try {
        f();
    } catch (E* e) {
        return e;
    }
    return nullptr;
}

}  // namespace

TEST(DepthBuffer, AllocatesAlignedUnclearedFloats) {
    DepthBuffer_c db;
    EXPECT_EQ(db.width, 0u);
    EXPECT_EQ(db.data, nullptr);
    db.Allocate(640, 480);
    EXPECT_EQ(db.width, 640u);
    EXPECT_EQ(db.height, 480u);
    ASSERT_NE(db.data, nullptr);
    EXPECT_EQ((uintptr_t)db.data % 64, 0u);
    db.data[307199] = 1.0f;  // the last of 307200 floats
    db.Allocate(3, 3);       // 9 floats: the array still ends on a whole group of four
    db.data[11] = 2.0f;
    EXPECT_EQ(db.width, 3u);
}

TEST(DepthBuffer, SizesBeyondTheLimitRaiseAndKeepTheArray) {
    DepthBuffer_c db;
    db.Allocate(4, 4);
    float* before = db.data;
    const u32 sizes[][2] = {{65536, 65536}, {0xFFFFFFFF, 2}, {0x20000000, 1}, {1, 0x80000000}};
    for (auto& s : sizes) {
        IllegalArgumentException* e = raised<IllegalArgumentException>([&] { db.Allocate(s[0], s[1]); });
        ASSERT_NE(e, nullptr) << s[0] << "x" << s[1];
        delete e;
        EXPECT_EQ(db.data, before);
        EXPECT_EQ(db.width, 4u);
    }
    FailAlignedAllocations fail(1 << 20);
    RuntimeException* e = raised<RuntimeException>([&] { db.Allocate(1024, 1024); });
    ASSERT_NE(e, nullptr);
    delete e;
}

TEST(DepthBuffer, AddressesFromJavaAreChecked) {
    DepthBuffer_c* db = new DepthBuffer_c();
    jlong address = objconvert::to_jlong(db);
    EXPECT_EQ(peer::at<DepthBuffer_c>(address), db);
    delete db;
    IllegalArgumentException* stale = raised<IllegalArgumentException>([&] { peer::at<DepthBuffer_c>(address); });
    ASSERT_NE(stale, nullptr);
    delete stale;
    NullPointerException* zero = raised<NullPointerException>([] { peer::at<DepthBuffer_c>(0); });
    ASSERT_NE(zero, nullptr);
    delete zero;
}

class OffscreenDepth : public Target2D {};

// A depth buffer destroyed while it is the offscreen depth target stops being the target.
TEST_F(OffscreenDepth, DestroyedDepthTargetLeavesTheRenderTarget) {
    DepthBuffer_c* db = new DepthBuffer_c();
    db->Allocate(8, 8);
    tk->m_pOffscreenDepth = db;
    tk->m_pDepthBuffer = db->data;
    Rasterizer_n::m_pDepthBuffer = db->data;
    delete db;
    EXPECT_EQ(tk->m_pOffscreenDepth, nullptr);
    EXPECT_EQ(tk->m_pDepthBuffer, nullptr);
    EXPECT_EQ(Rasterizer_n::m_pDepthBuffer, nullptr);

    DepthBuffer_c kept;
    kept.Allocate(8, 8);
    target(8, 8);
    tk->m_pOffscreenDepth = &kept;
    float* depth = tk->m_pDepthBuffer;
    {
        DepthBuffer_c other;  // not the target: its end changes nothing
        other.Allocate(8, 8);
    }
    EXPECT_EQ(tk->m_pOffscreenDepth, &kept);
    EXPECT_EQ(tk->m_pDepthBuffer, depth);
    EXPECT_NE(tk->m_pDepthBuffer, nullptr);
    tk->m_pOffscreenDepth = nullptr;
}

// Every live toolkit that draws into a released array lets go of it, current or not, and
// the rasterizer does too, whoever published it; a reallocation releases the old array.
TEST_F(OffscreenDepth, ReleasedDepthArrayLeavesEveryToolkit) {
    DepthBuffer_c* db = new DepthBuffer_c();
    db->Allocate(8, 8);
    tk->start_offscreen_render(nullptr, db);
    toolkit* newer = new toolkit(&fake.env, reinterpret_cast<jobject>(8), nullptr, 0);
    toolkit::m_pInstance = newer;
    newer->start_offscreen_render(nullptr, db);
    db->Allocate(16, 16);
    for (toolkit* t : {tk, newer}) {
        EXPECT_EQ(t->m_pDepthBuffer, nullptr);
        EXPECT_EQ(t->m_pOffscreenDepth, db);
    }
    EXPECT_EQ(Rasterizer_n::m_pDepthBuffer, nullptr);
    // The allocator may hand the freed block back: only the new size says it was replaced.
    EXPECT_EQ(db->width, 16u);
    EXPECT_NE(db->data, nullptr);
    tk->start_offscreen_render(nullptr, db);  // the older one now holds the rasterizer
    delete db;
    for (toolkit* t : {tk, newer}) {
        EXPECT_EQ(t->m_pDepthBuffer, nullptr);
        EXPECT_EQ(t->m_pOffscreenDepth, nullptr);
    }
    EXPECT_EQ(Rasterizer_n::m_pDepthBuffer, nullptr);
    delete newer;
    toolkit::m_pInstance = tk;
}

// A destroyed toolkit takes its target out of the rasterizer; another toolkit's stays.
TEST_F(OffscreenDepth, DestroyedToolkitLeavesTheRasterizerWithoutItsTarget) {
    DepthBuffer_c db;
    db.Allocate(8, 8);
    toolkit* newer = new toolkit(&fake.env, reinterpret_cast<jobject>(8), nullptr, 0);
    newer->start_offscreen_render(nullptr, &db);
    delete tk;  // the rasterizer holds the newer one's target
    tk = newer;
    toolkit::m_pInstance = tk;
    EXPECT_EQ(Rasterizer_n::m_pDepthBuffer, db.data);
    Sprite_c sprite;
    sprite.Allocate(8, 8);
    tk->start_offscreen_render(&sprite, &db);
    delete tk;
    tk = nullptr;
    EXPECT_EQ(Rasterizer_n::m_pColourBuffer, nullptr);
    EXPECT_EQ(Rasterizer_n::m_pDepthBuffer, nullptr);
    tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0);
    toolkit::m_pInstance = tk;
}

TEST(ClippingMask, CopiesBothArraysIntoThePool) {
    fakejni::Env fake;
    memorymanager pool(4096);
    u32 before = allocatedmemory::allocated_size;
    {
        JavaMask m(&fake.env, &pool, {2, 0}, {3, 5});
        EXPECT_EQ(m.mask->rows(), 2);
        EXPECT_EQ(m.mask->width, 4);
        EXPECT_EQ(m.mask->height, 2);
        EXPECT_EQ(m.mask->starts[0], 2);
        EXPECT_EQ(m.mask->starts[1], 0);
        EXPECT_EQ(m.mask->lengths[0], 3);
        EXPECT_EQ(m.mask->lengths[1], 5);
        EXPECT_EQ(allocatedmemory::allocated_size, before + 16);
        EXPECT_EQ(m.starts.outstanding + m.lengths.outstanding, 0);  // both Java arrays released
    }
    EXPECT_EQ(allocatedmemory::allocated_size, before);  // destroying frees both blocks

    JavaMask empty(&fake.env, &pool, {}, {7, 7}, true);
    EXPECT_EQ(empty.mask->rows(), 0);
    JavaMask longer(&fake.env, &pool, {1}, {1, 2, 3});
    EXPECT_EQ(longer.mask->rows(), 1);
}

TEST(ClippingMask, DisagreeingArraysAndNegativeSizesAreRejected) {
    fakejni::Env fake;
    memorymanager pool(4096);
    u32 before = allocatedmemory::allocated_size;
    ArrayIndexOutOfBoundsException* shortLengths =
        raised<ArrayIndexOutOfBoundsException>([&] { JavaMask m(&fake.env, &pool, {1, 2, 3}, {4, 5}); });
    ASSERT_NE(shortLengths, nullptr);
    EXPECT_EQ(shortLengths->index(), 2);
    delete shortLengths;
    for (auto sizes : {std::make_pair(-1, 2), std::make_pair(3, -2147483647 - 1)}) {
        IllegalArgumentException* e = raised<IllegalArgumentException>(
            [&] { JavaMask m(&fake.env, &pool, {1}, {1}, false, sizes.first, sizes.second); });
        ASSERT_NE(e, nullptr);
        delete e;
    }
    EXPECT_EQ(allocatedmemory::allocated_size, before);
}

// Creating a mask in a full pool: the pool asks once, the callback destroys an older mask,
// the pool compacts and grows, and the surviving mask still covers its pixels.
class MaskInAFullPool : public Target2D {};

TEST_F(MaskInAFullPool, SurvivingMaskKeepsItsSpans) {
    HookPool pool(4096);
    std::vector<int> big(256, 0);
    std::unique_ptr<JavaMask> first(new JavaMask(&fake.env, &pool, big, big));
    JavaMask second(&fake.env, &pool, {2, 0}, {3, 5});
    JavaMask filler(&fake.env, &pool, std::vector<int>(200, 1), std::vector<int>(200, 1));
    const u8* secondStarts = second.mask->starts.handle.address;
    pool.on_collect = [&] { first.reset(); };
    JavaMask third(&fake.env, &pool, std::vector<int>(300, 0), std::vector<int>(300, 9));
    EXPECT_EQ(pool.collections, 1);
    EXPECT_EQ(first, nullptr);
    EXPECT_NE(second.mask->starts.handle.address, secondStarts);  // moved by the compaction
    EXPECT_GT(pool.size, 4096u);
    target(32, 32);
    tk->cls_masked(0xABCDEF01, *second.mask, 10, 20);
    expect_image([](int x, int y) {
        return (y == 20 && x >= 12 && x <= 14) || (y == 21 && x >= 10 && x <= 14) ? 0xABCDEF01u : Sentinel;
    });
    EXPECT_EQ(third.mask->lengths[299], 9);
}

TEST(ClippingMask, AddressesFromJavaAreChecked) {
    fakejni::Env fake;
    memorymanager pool(4096);
    JavaMask* m = new JavaMask(&fake.env, &pool, {1}, {1});
    jlong address = objconvert::to_jlong(m->mask.get());
    EXPECT_EQ(peer::at<clippingmask>(address), m->mask.get());
    delete m;
    IllegalArgumentException* stale = raised<IllegalArgumentException>([&] { peer::at<clippingmask>(address); });
    ASSERT_NE(stale, nullptr);
    delete stale;
}

class ThreadResources : public Target2D {};

TEST_F(ThreadResources, LinkInCreationOrderAndStartClean) {
    threadresource* a = new threadresource(*tk, 11, 22);
    threadresource* b = new threadresource(*tk, 33, 44);
    EXPECT_EQ(tk->m_ThreadResources.next, &a->node);
    EXPECT_EQ(a->node.next, &b->node);
    EXPECT_EQ(b->node.next, &tk->m_ThreadResources);
    EXPECT_EQ(a->m_pToolkit, tk);
    EXPECT_EQ(a->live_toolkit(), tk);
    EXPECT_EQ(a->first, 11);
    EXPECT_EQ(a->second, 22);
    EXPECT_EQ((uintptr_t)a->vertices % 16, 0u);
    EXPECT_EQ(a->stamp, 1);
    for (int i = 0; i < threadresource::StampSlots; ++i) ASSERT_EQ(a->stamps1[i] | a->stamps2[i], 0) << i;
    for (int i = 0; i < threadresource::VertexSlots; ++i)
        ASSERT_EQ(a->vertices[i].x == 0 && a->vertices[i].y == 0 && a->vertices[i].z == 0 && a->vertices[i].w == 0,
                  true)
            << i;
    EXPECT_EQ((const void*)&a->scratch[threadresource::VertexSlots], (const void*)a->vertexvalues);

    jlong address = objconvert::to_jlong(a);
    EXPECT_EQ(peer::at<threadresource>(address), a);
    delete a;
    EXPECT_EQ(tk->m_ThreadResources.next, &b->node);
    EXPECT_EQ(b->node.prev, &tk->m_ThreadResources);
    IllegalArgumentException* stale = raised<IllegalArgumentException>([&] { peer::at<threadresource>(address); });
    ASSERT_NE(stale, nullptr);
    delete stale;
    delete b;
    EXPECT_TRUE(tk->m_ThreadResources.empty_list());
}

// A thread resource that outlives its toolkit leaves no list behind when destroyed.
TEST_F(ThreadResources, DestroyedAfterItsToolkit) {
    threadresource* a = new threadresource(*tk, 1, 2);
    delete tk;
    tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0);
    EXPECT_FALSE(a->node.islinked());
    EXPECT_EQ(a->live_toolkit(), nullptr);
    delete a;
}
