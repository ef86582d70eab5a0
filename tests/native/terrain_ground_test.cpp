// The ground grid: tile size, heights and their bilinear queries, normals, the shadow map's
// size, soft shadows, and the rejection of grids the ground cannot index.
#include <cmath>

#include "terrain_fixture.h"

using namespace terrain_test;

namespace {

using GroundGrid = TerrainTest;

TEST_F(GroundGrid, TileSizeIsRoundedDownToAPowerOfTwo) {
    struct Case {
        int given, size, shift;
    } cases[] = {{1, 1, 0}, {0, 1, 0}, {-5, 1, 0}, {2, 2, 1}, {3, 2, 1}, {100, 64, 6}, {128, 128, 7}};
    for (const Case& c : cases) {
        ground* g = make(2, c.given);
        EXPECT_EQ(g->tilesize, c.size) << c.given;
        EXPECT_EQ(g->tileshift, c.shift) << c.given;
    }
}

TEST_F(GroundGrid, HeightsAreCopiedAndReadAtCorners) {
    // 2 x 2 tiles, corner (i, j) at i * 3 + j.
    ground* g = make(2, 128, {0, 10, 20, 30, 40, 50, 60, 70, 80});
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) {
            EXPECT_EQ(g->geth(i, j), (i * 3 + j) * 10);
            EXPECT_EQ(g->getavh(i * 128, j * 128), i < 2 && j < 2 ? (i * 3 + j) * 10 : 0) << i << "," << j;
        }
    // Outside the grid both answer 0.
    for (auto [x, z] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 3}}) EXPECT_EQ(g->geth(x, z), 0);
}

TEST_F(GroundGrid, AverageHeightIsBilinearAlongXThenZ) {
    // One tile whose only raised corner is the far one, (1, 1).
    ground* g = make(1, 128, {0, 0, 0, 100});
    struct Case {
        int x, z, h;
    } cases[] = {
        {64, 64, 25},      // ((64*100) >> 7) * 64 >> 7
        {0, 0, 0},         // a corner exactly
        {127, 127, 98},    // ((127*100) >> 7 = 99) * 127 >> 7
        {128, 64, 0},      // the far edge lies outside
        {-1, 64, 0},       // negative coordinates too
        {64, 128, 0},
        {100, 1, 0},       // (100*100 >> 7 = 78) * 1 >> 7
        {1, 100, 0},       // (1*100 >> 7 = 0)
    };
    for (const Case& c : cases) EXPECT_EQ(g->getavh(c.x, c.z), c.h) << c.x << "," << c.z;
    // Heights below zero floor at each shift.
    ground* n = make(1, 128, {0, 0, 0, -100});
    EXPECT_EQ(n->getavh(64, 64), -25);
    EXPECT_EQ(n->getavh(1, 1), -1);
}

TEST_F(GroundGrid, HeightArithmeticWrapsInsteadOfOverflowing) {
    ground* g = make(1, 1 << 20, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX});
    const s32 T = 1 << 20;
    // fx * H overflows 32 bits: the value is the wrapped one, computed here the same way.
    const s32 fx = 12345;
    const s32 nearh = (s32)((u32)fx * (u32)INT32_MAX + (u32)(T - fx) * (u32)INT32_MAX) >> 20;
    const s32 expect = (s32)((u32)nearh * (u32)T) >> 20;  // fz = 0: the near row alone
    EXPECT_EQ(g->getavh(fx, 0), expect);
}

TEST_F(GroundGrid, NormalsComeFromTheLightHeightsOfTheNeighbours) {
    // 2 x 2 tiles: the one interior corner (1, 1) sees dx = L(2,1) - L(0,1), dz = L(1,2) - L(1,0).
    std::vector<int> light = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    light[2 * 3 + 1] = 256;   // L(2, 1)
    light[1 * 3 + 2] = -100;  // L(1, 2)
    ground* g = make(2, 128, {}, 0, light);
    const float s = (float)(256 * 256) + 65536.0f + (float)(100 * 100);
    const float r = 1.0f / std::sqrt(s);
    const Vector4_s& n = g->normals[1 * 3 + 1];
    EXPECT_EQ(n.x, 256.0f * r);
    EXPECT_EQ(n.y, -256.0f * r);
    EXPECT_EQ(n.z, -100.0f * r);
    EXPECT_EQ(n.w, 1.0f);
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) {
            if (i == 1 && j == 1) continue;
            const Vector4_s& b = g->normals[i * 3 + j];
            EXPECT_TRUE(b.x == 0 && b.y == 0 && b.z == 0 && b.w == 1.0f) << i << "," << j;
        }
    // A flat ground: every interior normal points up (negative y).
    ground* flat = make(3, 128);
    const Vector4_s& f = flat->normals[1 * 4 + 2];
    EXPECT_TRUE(f.x == 0 && f.y == -1.0f && f.z == 0 && f.w == 1.0f);
    // 1 x 1: corners only, all border.
    ground* one = make(1, 128, {}, 0, {5, 9, 1, 300});
    for (int c = 0; c < 4; ++c) EXPECT_EQ(one->normals[c].y, 0.0f);
}

TEST_F(GroundGrid, ShadowMapSizeFollowsTheToolkitsResolution) {
    tk->set_shadow_resolution(16);  // shift 4
    ground* g = make(10, 128, {}, GF_SHADOWMAP);
    ASSERT_NE(g->shadowmap, nullptr);
    EXPECT_EQ(g->shadowmap->width, 82);
    EXPECT_EQ(g->shadowmap->height, 82);
    EXPECT_EQ(g->shadowmap->tilecells, 8);
    EXPECT_EQ(g->shadow_tex_dirty.count(), 100);
    for (int i = 0; i < 82 * 82; ++i) ASSERT_EQ(g->shadowmap->counts[i], 0);
    for (int x = 0; x < 10; ++x) EXPECT_FALSE(g->get_shadow_tex_dirty(x, 9));

    // Omitted textures take the shadow map away; so do tiles of no cell or over 252 cells.
    struct Case {
        int tilesize, resolution;
        u32 flags;
        bool map;
    } cases[] = {
        {128, 8, 0x30, false},  {128, 8, 0x10, true},
        {1024, 8, 0x10, true},  // 128 cells a tile edge
        {2048, 8, 0x10, false}, // 256
        {128, 256, 0x10, false},  // none
        {128, 1, 0x10, true},
    };
    for (const Case& c : cases) {
        tk->set_shadow_resolution(c.resolution);
        ground* h = make(1, c.tilesize, {}, c.flags);
        EXPECT_EQ(h->shadowmap != nullptr, c.map) << c.tilesize << " " << c.resolution;
        EXPECT_EQ(h->shadow_tex_dirty.count(), c.map ? 1 : 0);
        EXPECT_FALSE(h->get_shadow_tex_dirty(0, 0));
    }
}

TEST_F(GroundGrid, SoftShadowsKeepTheStrongestAndEndWithFinish) {
    ground* g = make(2, 128);
    g->add_soft_shadow(1, 2, 40);
    g->add_soft_shadow(1, 2, 30);
    EXPECT_EQ(g->softshadow[1 * 3 + 2], 40);
    g->add_soft_shadow(1, 2, 300);  // compared as ints, stored as its low byte
    EXPECT_EQ(g->softshadow[1 * 3 + 2], 44);
    ExpectThrows<ArrayIndexOutOfBoundsException>([&] { g->add_soft_shadow(3, 0, 1); }, 3);
    ExpectThrows<ArrayIndexOutOfBoundsException>([&] { g->add_soft_shadow(0, -1, 1); }, -1);
    const u32 before = allocatedmemory::allocated_size;
    g->finish();
    EXPECT_EQ(g->softshadow.count(), 0);
    EXPECT_EQ(allocatedmemory::allocated_size, before - 9);
    ExpectThrows<IllegalStateException>([&] { g->add_soft_shadow(0, 0, 1); });
    Faces f;
    f.face(0, 0, 128, 0, 128, 128);
    ExpectThrows<IllegalStateException>([&] { g->add_tile_blended(0, 0, f.arrays(), 0, 0, false); });
}

TEST_F(GroundGrid, GridsItCannotIndexAreRejected) {
    std::vector<int> h(100, 0);
    ExpectThrows<IllegalArgumentException>([&] { ground g(&pool, 2, 3, h.data(), h.data(), 128, 0, 0); });
    ExpectThrows<IllegalArgumentException>([&] { ground g(&pool, 0, 0, h.data(), h.data(), 128, 0, 0); });
    ExpectThrows<IllegalArgumentException>([&] { ground g(&pool, -2, -2, h.data(), h.data(), 128, 0, 0); });
    // World coordinates are ints: 4 tiles of 2^30 reach past them.
    ExpectThrows<IllegalArgumentException>([&] { ground g(&pool, 4, 4, h.data(), h.data(), 1 << 30, 0, 0); });
    // A shadow map without a toolkit to size it.
    toolkit::m_pInstance = nullptr;
    ExpectThrows<IllegalStateException>([&] { ground g(&pool, 2, 2, h.data(), h.data(), 128, 0, GF_SHADOWMAP); });
    toolkit::m_pInstance = tk;
}

TEST_F(GroundGrid, DestroyingReturnsEveryByteToThePool) {
    const u32 before = allocatedmemory::allocated_size;
    tk->set_shadow_resolution(8);
    ground* g = make(3, 128, {}, GF_SHADOWMAP);
    Faces f;
    f.face(0, 0, 128, 0, 128, 128).face(0, 0, 128, 128, 0, 128);
    for (int x = 0; x < 3; ++x) g->add_tile_blended(x, 1, f.arrays(), 0, 0, true);
    EXPECT_GT(allocatedmemory::allocated_size, before);
    grounds.clear();
    EXPECT_EQ(allocatedmemory::allocated_size, before);
}

TEST_F(GroundGrid, AReleasedPoolLeavesTheGroundEmptyButSafe) {
    HookPool own(1 << 16);
    std::vector<int> h(16, 7);
    ground* g = new ground(&own, 3, 3, h.data(), h.data(), 128, 0, 0);
    own.release_resources();
    EXPECT_EQ(g->geth(1, 1), 0);
    EXPECT_EQ(g->getavh(10, 10), 0);
    Faces f;
    f.face(0, 0, 128, 0, 128, 128);
    ExpectThrows<IllegalStateException>([&] { g->add_tile_blended(0, 0, f.arrays(), 0, 0, false); });
    ExpectThrows<IllegalStateException>([&] { g->add_soft_shadow(0, 0, 1); });
    delete g;
}

}  // namespace
