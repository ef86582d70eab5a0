// Shadow masks of tiles, their placement on the shadow map (clipping, wrapping counts, tile
// marks) and the shadow textures that tiles rebuild from the map.
#include "core/SSEMath.h"
#include <cstring>
#include <random>

#include "raster/Rasterizer.h"
#include "terrain_fixture.h"

using namespace terrain_test;

namespace {

class Shadows : public TerrainTest {
protected:
    // Two faces covering the tile, both wound positively in cells.
    static Faces Covering(int T) {
        Faces f;
        f.face(0, 0, T, 0, T, T).face(0, 0, T, T, 0, T);
        return f;
    }
    static std::string Cells(const shadow& s) {
        std::string out;
        for (int z = 0; z < s.height; ++z) {
            for (int x = 0; x < s.width; ++x) out += s.mask[z * s.width + x] ? '1' : '.';
            out += '\n';
        }
        return out;
    }
};

TEST_F(Shadows, ATileWithoutFlagsCastsNone) {
    ground* g = make(2, 128);
    g->add_tile_blended(0, 0, Covering(128).arrays(), 0, 0, false);
    EXPECT_EQ(g->getshadow(0, 0, nullptr), nullptr);
    EXPECT_EQ(g->getshadow(1, 1, nullptr), nullptr);  // no tile there
    ExpectThrows<ArrayIndexOutOfBoundsException>([&] { g->getshadow(2, 0, nullptr); }, 2);
}

TEST_F(Shadows, TwoPositiveFacesFillTheWholeMask) {
    tk->set_shadow_resolution(16);
    ground* g = make(2, 128);
    g->add_tile_blended(1, 0, Covering(128).arrays(), 0, 0, true);
    std::unique_ptr<shadow> s(g->getshadow(1, 0, nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 8);
    EXPECT_EQ(s->height, 8);
    EXPECT_EQ(s->capacity(), 64);
    EXPECT_EQ(s->x0, 0);
    EXPECT_EQ(s->x1, 8);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(s->mask[i], 1) << i;
}

TEST_F(Shadows, FacesWoundTheOtherWayCastNothing) {
    tk->set_shadow_resolution(16);
    ground* g = make(1, 128);
    Faces f;
    f.face(0, 0, 128, 128, 128, 0).face(0, 0, 64, 0, 128, 0);  // reversed, and without area
    g->add_tile_blended(0, 0, f.arrays(), 0, 0, true);
    std::unique_ptr<shadow> s(g->getshadow(0, 0, nullptr));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(s->mask[i], 0);
    // One positive triangle, the lower-left half: row r ends at the diagonal's x there,
    // stepped per row by 8 times the reciprocal estimate of 8 and truncated.
    Faces half;
    half.face(0, 0, 128, 128, 0, 128);
    g->add_tile_blended(0, 0, half.arrays(), 0, 0, true);
    s.reset(g->getshadow(0, 0, nullptr));
    const float step = 8.0f * SSEMath::rcp_estimate(8.0f);
    std::string want;
    float x = 0.0f;
    for (int r = 0; r < 8; ++r, x += step) {
        const int end = (int)x;
        for (int c = 0; c < 8; ++c) want += c < end ? '1' : '.';
        want += '\n';
    }
    EXPECT_EQ(Cells(*s), want);
}

TEST_F(Shadows, AReusedMaskKeepsItsCapacityAndIsClearedWhole) {
    tk->set_shadow_resolution(8);
    ground* g = make(1, 128);
    g->add_tile_blended(0, 0, Covering(128).arrays(), 0, 0, true);
    std::unique_ptr<shadow> big(g->getshadow(0, 0, nullptr));
    ASSERT_EQ(big->capacity(), 256);
    std::memset(big->mask.elements(), 7, 256);
    tk->set_shadow_resolution(16);
    EXPECT_EQ(g->getshadow(0, 0, big.get()), big.get());
    EXPECT_EQ(big->capacity(), 256);
    EXPECT_EQ(big->width, 8);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(big->mask[i], 1);
    for (int i = 64; i < 256; ++i) EXPECT_EQ(big->mask[i], 0);
    // Too small to reuse: a new mask, the old one untouched.
    std::unique_ptr<shadow> small(new shadow(&pool, 2, 2));
    small->mask[0] = 9;
    std::unique_ptr<shadow> made(g->getshadow(0, 0, small.get()));
    EXPECT_NE(made.get(), small.get());
    EXPECT_EQ(small->mask[0], 9);
}

TEST_F(Shadows, TheScreenViewportDoesNotMoveTheMaskAndIsGivenBack) {
    tk->set_shadow_resolution(16);
    ground* g = make(1, 128);
    Faces half;
    half.face(0, 0, 128, 128, 0, 128);
    g->add_tile_blended(0, 0, half.arrays(), 0, 0, true);
    std::unique_ptr<shadow> at0(g->getshadow(0, 0, nullptr));
    u32 screen[4] = {};
    Rasterizer_n::m_pColourBuffer = screen;
    Rasterizer_n::m_ScreenPitch = 640;
    Rasterizer_n::SetViewport({5, 100, 300, 200, 0.0f, 1.0f});
    Rasterizer_n::SetTargetSize(640, 480);
    std::unique_ptr<shadow> at100(g->getshadow(0, 0, nullptr));
    EXPECT_EQ(Cells(*at100), Cells(*at0));
    EXPECT_EQ(Rasterizer_n::m_pColourBuffer, screen);
    EXPECT_EQ(Rasterizer_n::m_ScreenPitch, 640);
    EXPECT_EQ(Rasterizer_n::m_Viewport.Y, 100);
    EXPECT_EQ(Rasterizer_n::m_Viewport.Height, 200);
    EXPECT_EQ(Rasterizer_n::m_Viewport.Width, 300);
    EXPECT_EQ(Rasterizer_n::m_TargetWidth, 640);
    EXPECT_EQ(Rasterizer_n::m_TargetHeight, 480);
    Rasterizer_n::m_pColourBuffer = nullptr;
    Rasterizer_n::SetTargetSize(0x7FFFFFFF, 0x7FFFFFFF);
}

TEST_F(Shadows, AToolkitGoneWhileTheMaskIsMadeLeavesNoMask) {
    HookPool small(512);
    std::vector<int> h(4, 0);
    std::unique_ptr<ground> g(new ground(&small, 1, 1, h.data(), h.data(), 128, 0, 0));
    g->add_tile_blended(0, 0, Covering(128).arrays(), 0, 0, true);
    const u32 before = allocatedmemory::allocated_size;
    small.on_collect = [] { toolkit::m_pInstance = nullptr; };
    tk->set_shadow_resolution(2);  // 64 x 64 cells: more than the pool holds
    ExpectThrows<IllegalStateException>([&] { g->getshadow(0, 0, nullptr); });
    toolkit::m_pInstance = tk;
    EXPECT_EQ(allocatedmemory::allocated_size, before);
    EXPECT_FALSE(g->busy());
}

TEST_F(Shadows, TrianglesOutsideTheMaskStayInside) {
    // Vertices far outside the rectangle: rows clip to it, columns to its width.
    shadow s(&pool, 6, 4);
    s.setbounds(0, 0, 6, 4);
    s.rastertriangle(-100, -100, 100, -50, 300, -50);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(s.mask[i], 1);
    // A rectangle larger than the mask is refused before anything is written.
    s.setbounds(0, 0, 8, 8);
    ExpectThrows<IllegalStateException>([&] { s.rastertriangle(0, 0, 8, 0, 8, 0); });
}

// ---- The shadow map ----------------------------------------------------------------------

class ShadowMap : public Shadows {
protected:
    // A w x h mask of ones at origin (ox, oz).
    std::unique_ptr<shadow> Ones(int w, int h, int ox = 0, int oz = 0) {
        std::unique_ptr<shadow> s(new shadow(&pool, w, h));
        s->setbounds(ox, oz, ox + w, oz + h);
        std::memset(s->mask.elements(), 1, (size_t)w * h);
        return s;
    }
    static int Count(const shadow_map& m, int column, int row) { return m.counts[row * m.width + column]; }
    static int Marked(ground* g) {
        int n = 0;
        for (int x = 0; x < g->width; ++x)
            for (int z = 0; z < g->length; ++z) n += g->get_shadow_tex_dirty(x, z);
        return n;
    }
};

TEST_F(ShadowMap, AMaskIsClippedToTheMapWithoutItsBorder) {
    ground* g = make(2, 128, {}, GF_SHADOWMAP);
    shadow_map& m = *g->shadowmap;
    ASSERT_EQ(m.width, 34);
    std::unique_ptr<shadow> s = Ones(4, 4, -2, -2);
    m.addshadow(*s, 0, 0);
    int total = 0;
    for (int i = 0; i < 34 * 34; ++i) total += m.counts[i];
    EXPECT_EQ(total, 4);
    for (int c = 1; c <= 2; ++c)
        for (int r = 1; r <= 2; ++r) EXPECT_EQ(Count(m, c, r), 1);
    EXPECT_TRUE(g->get_shadow_tex_dirty(0, 0));
    EXPECT_EQ(Marked(g), 1);

    // The far edges: the last map column and row are never written.
    std::unique_ptr<shadow> edge = Ones(5, 5);
    m.addshadow(*edge, 30, 30);  // map cells 31..35
    EXPECT_EQ(Count(m, 32, 32), 1);
    EXPECT_EQ(Count(m, 33, 32), 0);
    EXPECT_EQ(Count(m, 32, 33), 0);
    EXPECT_TRUE(g->get_shadow_tex_dirty(1, 1));
    // Wholly outside: nothing changes, nothing is marked.
    g->set_shadow_tex_dirty(0, 0, false);
    g->set_shadow_tex_dirty(1, 1, false);
    m.addshadow(*edge, 40, 0);
    m.addshadow(*edge, -6, 3);
    m.addshadow(*edge, INT32_MAX, INT32_MIN);
    EXPECT_EQ(Marked(g), 0);
}

TEST_F(ShadowMap, CastersAreMovedAlongTheSun) {
    ground* g = make(4, 128, {}, GF_SHADOWMAP);
    tk->m_ShadowSkewX = 128;  // the sun's x over y is 0.5
    tk->m_ShadowSkewZ = 0;
    std::unique_ptr<shadow> one = Ones(1, 1);
    g->addshadow(one.get(), 64, -256, 64, 0, false);
    EXPECT_EQ(Count(*g->shadowmap, 25, 9), 1);  // cell (24, 8)
    g->addshadow(one.get(), 64, 0, 64, 0, false);
    EXPECT_EQ(Count(*g->shadowmap, 9, 9), 1);  // cell (8, 8)
    g->delshadow(one.get(), 64, -256, 64, 0, false);
    EXPECT_EQ(Count(*g->shadowmap, 25, 9), 0);
    g->addshadow(nullptr, 0, 0, 0, 0, false);  // nothing
}

TEST_F(ShadowMap, CountsWrapInEightBits) {
    ground* g = make(2, 128, {}, GF_SHADOWMAP);
    shadow_map& m = *g->shadowmap;
    std::unique_ptr<shadow> s = Ones(2, 1);
    m.addshadow(*s, 3, 3);
    m.addshadow(*s, 3, 3);
    m.delshadow(*s, 3, 3);
    EXPECT_EQ(Count(m, 4, 4), 1);
    EXPECT_EQ(Count(m, 5, 4), 1);
    m.delshadow(*s, 10, 10);  // never placed
    EXPECT_EQ(Count(m, 11, 11), 255);
    std::unique_ptr<shadow> one = Ones(1, 1);
    for (int i = 0; i < 256; ++i) m.addshadow(*one, 20, 20);
    EXPECT_EQ(Count(m, 21, 21), 0);
}

TEST_F(ShadowMap, ByteLoopsMatchAScalarReference) {
    std::mt19937 rnd(7);
    for (int width : {1, 3, 4, 7, 9, 16}) {
        std::vector<u8> counts(40 * 5), mask(12 * 5), want;
        for (u8& c : counts) c = (u8)rnd();
        for (u8& c : mask) c = (u8)rnd();
        for (int add = 0; add < 2; ++add) {
            want = counts;
            const int mapskip = 40 - width, maskskip = 12 - width;
            for (int r = 0; r < 4; ++r)
                for (int i = 0; i < width; ++i) {
                    u8& c = want[3 + r * 40 + i];
                    const u8 v = mask[1 + r * 12 + i];
                    c = (u8)(add ? c + v : c - v);
                }
            if (add)
                shadow_map::addshadow(counts.data(), mask.data(), 1, 3, width, 4, mapskip, maskskip);
            else
                shadow_map::delshadow(counts.data(), mask.data(), 1, 3, width, 4, mapskip, maskskip);
            EXPECT_EQ(counts, want) << width << (add ? " add" : " del");
        }
    }
}

TEST_F(ShadowMap, TilesAreMarkedByTheMapsOwnCells) {
    tk->set_shadow_resolution(16);  // 8 cells a tile
    ground* g = make(4, 128, {}, GF_SHADOWMAP);
    std::unique_ptr<shadow> s = Ones(3, 2);
    g->shadowmap->addshadow(*s, 7, 8);  // cells 7..9 along x, 8..9 along z
    EXPECT_EQ(Marked(g), 2);
    EXPECT_TRUE(g->get_shadow_tex_dirty(0, 1));
    EXPECT_TRUE(g->get_shadow_tex_dirty(1, 1));
    // Up to the far edge: the last tile, never one past the grid.
    std::unique_ptr<shadow> wide = Ones(40, 40);
    g->shadowmap->addshadow(*wide, 0, 0);
    EXPECT_EQ(Marked(g), 16);
}

TEST_F(ShadowMap, TileTexturesCountShadowedNeighbours) {
    ground* g = make(2, 128, {}, GF_SHADOWMAP);  // 16 cells a tile
    g->add_tile_blended(1, 0, Covering(128).arrays(), 0, 0, true);
    genericground* t = g->tile(1, 0);
    t->update_shadow_tex(*g, 1, 0);
    EXPECT_EQ(t->shadow_tex_data, nullptr);  // never marked: no texture
    shadow_map& m = *g->shadowmap;
    // Ground cells of tile (1, 0) are 16..31 along x, 0..15 along z.
    std::unique_ptr<shadow> one = Ones(1, 1), plus = Ones(3, 3);
    m.addshadow(*one, 20, 5);
    m.addshadow(*plus, 25, 9);  // covers 25..27, 9..11
    EXPECT_TRUE(g->get_shadow_tex_dirty(1, 0));
    t->update_shadow_tex(*g, 1, 0);
    EXPECT_FALSE(g->get_shadow_tex_dirty(1, 0));
    ASSERT_NE(t->shadow_tex_data, nullptr);
    EXPECT_EQ(t->shadow_tex_column, 4);
    EXPECT_EQ(t->shadow_tex_shift, 3u);  // 128 coordinate units over 16 cells
    auto texel = [&](int cx, int cz) { return (int)t->shadow_tex_data[cz * 256 + (cx - 16)]; };
    EXPECT_EQ(texel(0 + 16, 0), 255);
    EXPECT_EQ(texel(20, 5), 246);  // the shadowed cell alone
    EXPECT_EQ(texel(21, 5), 246);  // beside it
    EXPECT_EQ(texel(21, 6), 255);  // diagonal: not a neighbour
    EXPECT_EQ(texel(26, 10), 210); // all five
    EXPECT_EQ(texel(25, 9), 228);  // itself, right and below
    EXPECT_EQ(texel(26, 9), 219);  // and left
    // Clean again: only the pointer and shift are set; a new mark rebuilds in place.
    m.delshadow(*one, 20, 5);
    t->update_shadow_tex(*g, 1, 0);
    EXPECT_EQ(t->shadow_tex_column, 4);
    EXPECT_EQ(texel(20, 5), 255);
    // A change of the toolkit's shadow resolution leaves the texture's shift alone.
    tk->set_shadow_resolution(64);
    g->set_shadow_tex_dirty(1, 0, true);
    t->update_shadow_tex(*g, 1, 0);
    EXPECT_EQ(t->shadow_tex_shift, 3u);
}

TEST_F(ShadowMap, TexturePoolBlocksAreSharedByColumns) {
    struct Case {
        int resolution, tilesize, tiles;
        std::vector<int> columns;
    } cases[] = {
        {8, 128, 16, {4, 20, 36, 52, 68, 84, 100, 116, 132, 148, 164, 180, 196, 212, 228, 4}},
        {8, 512, 4, {4, 68, 132, 4}},
    };
    for (const Case& c : cases) {
        tk->set_shadow_resolution(c.resolution);
        ground* g = make(4, c.tilesize, {}, GF_SHADOWMAP);
        std::vector<sharedarray<unsigned char>> texes(c.tiles);
        const u8* first = nullptr;
        for (int i = 0; i < c.tiles; ++i) {
            int column = -1;
            g->allocate_shadow_tex(texes[i], column);
            EXPECT_EQ(column, c.columns[i]) << i;
            if (i == 0) first = texes[0].elements();
            EXPECT_EQ(texes[i].elements() == first, i + 1 < c.tiles) << i;
        }
        EXPECT_EQ(texes[0].count(), g->shadowmap->tilecells * 256 + 1);
        texes.clear();
        grounds.clear();
    }
}

}  // namespace
