// Cutting a tile's faces along one diagonal.
#include <cmath>

#include "terrain/splitground.h"
#include "terrain_fixture.h"

using namespace terrain_test;

namespace {

// Fixture that cuts tiles directly, without a light. The base fixture owns the grounds and made
// owns the split tiles, so a test may use the pointer from cut() until it ends.
class Split : public TerrainTest {
protected:
    // Tile (0, 0) of a 2 x 2 ground built from f; the split tile made from it.
    splitground* cut(Faces& f, bool diagonal, ground** out = nullptr) {
        ground* g = make(2, 128);
        g->add_tile_blended(0, 0, f.arrays(), 1, 0x00ABCDEF, false);
        if (out) *out = g;
        made.emplace_back(new splitground(*g, 0.0f, 0.0f, *tile(g, 0, 0), diagonal));
        made.back()->source = nullptr;  // the ground keeps the source
        return made.back().get();
    }
    static std::vector<std::pair<float, float>> corners_of(const complexground& t, int f) {
        std::vector<std::pair<float, float>> v;
        // Faces hold vertex indices, so this looks the positions up in pc. Comparing positions in
        // corner order checks both the winding and the starting corner of each piece.
        for (int k = 0; k < 3; ++k) v.push_back({t.pc[t.faces[f].v[k]].x, t.pc[t.faces[f].v[k]].z});
        return v;
    }
    void TearDown() override {
        // The split tiles go first, while the grounds they were built from still exist.
        made.clear();
        TerrainTest::TearDown();
    }
    std::vector<std::unique_ptr<splitground>> made;
};

using P = std::pair<float, float>;
using Corners = std::vector<P>;

// For diagonal false the cut is x = z, with right meaning z >= x and left x >= z. For true it is x
// + z = 128: (100, 10) adds up to 110 and is left only, (100, 30) to 130 and is right only. A
// point on the cut belongs to both sides, and NaN fails every comparison.
TEST_F(Split, SideTestsAreExactAndHoldOnTheCut) {
    struct {
        float x, z;
        bool diagonal, right, left, edge;
    } cases[] = {
        {10, 10, false, true, true, true}, {10, 11, false, true, false, false}, {11, 10, false, false, true, false},
        {64, 64, true, true, true, true},  {100, 10, true, false, true, false}, {100, 30, true, true, false, false},
        {NAN, 0, false, false, false, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(splitground::isright(c.x, c.z, c.diagonal), c.right) << c.x << "," << c.z;
        EXPECT_EQ(splitground::isleft(c.x, c.z, c.diagonal), c.left) << c.x << "," << c.z;
        EXPECT_EQ(splitground::onedge(c.x, c.z, c.diagonal), c.edge) << c.x << "," << c.z;
    }
}

// Both faces have two corners on x = z. Those count for either side, so neither face crosses the
// cut and the four tile corners remain the only vertices.
TEST_F(Split, FacesOnOneSideAreCopied) {
    Faces f;
    f.face(0, 0, 128, 0, 128, 128).face(0, 0, 128, 128, 0, 128);
    splitground* s = cut(f, false);
    EXPECT_EQ(s->drawnfaces(), 2);
    EXPECT_EQ(s->vertexcount(), 4);
}

// Corner (0, 0) lies on the cut, so only the opposite edge is cut, at (64, 64). That one point
// joins the tile's four, giving five vertices and two pieces.
TEST_F(Split, AFaceWithACornerOnTheCutIsCutInTwo) {
    Faces f;
    f.face(0, 0, 128, 0, 0, 128);
    splitground* s = cut(f, false);
    ASSERT_EQ(s->drawnfaces(), 2);
    ASSERT_EQ(s->vertexcount(), 5);
    EXPECT_EQ(corners_of(*s, 0), (Corners{{0, 0}, {128, 0}, {64, 64}}));
    EXPECT_EQ(corners_of(*s, 1), (Corners{{64, 64}, {0, 128}, {0, 0}}));
}

// Corner (100, 100) adds up to 200 and stands alone beyond x + z = 128. Its edges are cut at (64,
// 64) and (100, 28). The four-sided rest is divided from (10, 10) to (100, 28), which gives three
// pieces with the winding kept.
TEST_F(Split, AFaceWithACornerAloneIsCutInThree) {
    Faces f;
    f.face(100, 100, 10, 10, 100, 10);
    splitground* s = cut(f, true);
    ASSERT_EQ(s->drawnfaces(), 3);
    EXPECT_EQ(s->vertexcount(), tile(grounds.back().get(), 0, 0)->vertexcount() + 2);
    EXPECT_EQ(corners_of(*s, 0), (Corners{{10, 10}, {100, 10}, {100, 28}}));
    EXPECT_EQ(corners_of(*s, 1), (Corners{{100, 28}, {100, 100}, {64, 64}}));
    EXPECT_EQ(corners_of(*s, 2), (Corners{{64, 64}, {10, 10}, {100, 28}}));
}

TEST_F(Split, TextureIdsAreRotatedWithThePieces) {
    Faces f;
    f.face3({100, 10, 100}, {10, 100, 100}, {0x1234, 0x1234, 0x1234}, {7, 8, 9});  // kind 1
    // Corner 2 alone on the x + z >= 128 side: edge 0-1 does not cross, first = 0.
    splitground* s = cut(f, true);
    // Three pieces with three ids each make the nine entries read below, so the count has to hold
    // before the copy.
    ASSERT_EQ(s->facecount[1], 3);
    std::vector<u16> ids(s->vertex_tex.elements(), s->vertex_tex.elements() + 9);
    EXPECT_EQ(ids, (std::vector<u16>{7, 8, 9, 8, 9, 7, 9, 7, 8}));
}

TEST_F(Split, SplitPointsInterpolateColourWdAndTextureCoordinates) {
    Faces f;
    f.face3({0, 128, 0}, {0, 0, 128}, {0x1234, 0x1234, 0x1234}, {5, 5, 5});
    f.wd = {20, 4, 9};
    f.withWd = true;
    splitground* s = cut(f, false);
    const complexground* src = tile(grounds.back().get(), 0, 0);
    ASSERT_TRUE(s->wd.handle.block);
    // The point halfway between corners 1 (wd 4) and 2 (wd 9): 4 + trunc(2.5).
    EXPECT_EQ(s->wd[4], 6);
    const u32 a = src->vertex_rgba[1], b = src->vertex_rgba[2];
    // With equal colours at both ends the interpolated colour must equal them too, which leaves
    // the top byte as the only difference to check.
    ASSERT_EQ(a, b);
    EXPECT_EQ(s->vertex_rgba[2], a & 0xFFFFFF);  // the top byte of a split colour is 0
    // Corner 2 of the first piece is the split point: u halfway from 127 to 0.
    EXPECT_FLOAT_EQ(s->uvs[0].u2, 63.5f);
}

// Corners of a 64 unit tile reach at most x + z = 128, so the cut can only touch its far corner.
// The face is copied whole, and the texture scales are shared with the source instead of being
// duplicated.
TEST_F(Split, A64UnitTileIsNotCutByTheSecondDiagonal) {
    ground* g = make(2, 64);
    Faces f;
    f.face(0, 0, 64, 0, 0, 64);
    g->add_tile_blended(0, 0, f.arrays(), 0, 0, false);
    splitground s(*g, 0.0f, 0.0f, *tile(g, 0, 0), true);
    s.source = nullptr;
    EXPECT_EQ(s.drawnfaces(), 1);
    EXPECT_EQ(s.tex_scale.handle.block, tile(g, 0, 0)->tex_scale.handle.block);
}

TEST_F(Split, ASplitTileKeepsItsShadowTexture) {
    toolkit::m_pInstance->set_shadow_resolution(16);
    ground* g = make(2, 128, {}, GF_SHADOWMAP);
    Faces f;
    f.face(0, 0, 128, 0, 0, 128);
    g->add_tile_blended(1, 1, f.arrays(), 0, 0, true);
    // Only a marked tile builds a shadow texture. Without the mark the block would be null, and
    // comparing it after the split would prove nothing.
    g->set_shadow_tex_dirty(1, 1, true);
    tile(g, 1, 1)->update_shadow_tex(*g, 1, 1);
    const auto block = tile(g, 1, 1)->shadow_tex.handle.block;
    ASSERT_NE(block, nullptr);
    std::vector<int> mask(9, 2);
    g->add_pointlight(1, 192, -50, 192, 200, 0, mask.data(), 9);
    // The light replaces the tile object, so the tile is fetched again instead of reusing a
    // pointer from before the call.
    splitground* s = dynamic_cast<splitground*>(g->tile(1, 1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->shadow_tex.handle.block, block);
    EXPECT_EQ(s->shadow_tex_column, 4);
}

// n thin faces each crossing x = z with one corner alone: every face is cut in three, adding
// two points. 3n distinct corners plus the tile's four.
Faces crossing(int n) {
    // Corner 0 has x > z and the other two have z > x. The last two differ by one unit, so the two
    // cut points differ as well: face 0 is cut at (10, 10) and near (10.24, 10.24). With n = 80
    // the largest coordinate is 100, still inside a 128 unit tile.
    Faces f;
    for (int k = 0; k < n; ++k) f.face(k + 20, k, k, k + 20, k, k + 21);
    return f;
}

TEST_F(Split, ACutPastTheVertexLimitIsRefusedAndTheTileKept) {
    ground* g = make(2, 128);
    Faces many = crossing(80), few = crossing(40);  // 244 + 160 points; 124 + 80
    g->add_tile_blended(0, 0, many.arrays(), 0, 0, false);
    g->add_tile_blended(1, 0, few.arrays(), 0, 0, false);
    complexground* whole = tile(g, 0, 0);
    const auto faces = whole->faces.handle.block;
    {
        // First the cut alone, which reports the overflow through a flag and does not raise. The
        // light below then has to act on that flag and keep the whole tile.
        splitground s(*g, 0.0f, 0.0f, *whole, false);
        s.source = nullptr;
        EXPECT_TRUE(s.overflowed());
    }
    // Its square: tiles -1..2 along x, -1..1 along z.
    std::vector<int> mask(12, 2);
    g->add_pointlight(1, 128, -50, 64, 200, 0, mask.data(), 12);
    EXPECT_EQ(g->tile(0, 0), whole);
    EXPECT_EQ(dynamic_cast<splitground*>(g->tile(0, 0)), nullptr);
    EXPECT_EQ(whole->faces.handle.block, faces);
    EXPECT_EQ(whole->drawnfaces(), 80);
    // Still lit where its faces lie in one half: none does, so none is marked.
    ASSERT_NE(whole->pldata.handle.block, nullptr);
    EXPECT_EQ(whole->pldata[whole->pldata_index].count, 1);
    for (int i = 0; i < 80; ++i) EXPECT_EQ(whole->facegridmask[i], 1) << i;
    // The neighbour stays below the limit with 204 points, so the same light does split it: 40
    // faces become 120.
    splitground* cut = dynamic_cast<splitground*>(g->tile(1, 0));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->drawnfaces(), 120);
    g->del_pointlight(1);
}

}  // namespace
