// The tile builder: shared vertices, face kinds and the grouped layout, corner colours, and
// input it rejects before anything changes; tiles built in a pool that compacts under them.
#include <cstring>
#include <functional>

#include "terrain_fixture.h"
#include "util/colourutils.h"

using namespace terrain_test;

namespace {

using TileBuilder = TerrainTest;

// Tile (0, 0) is a square cut into two triangles that share the diagonal, so six face corners must
// come down to four vertices. The raised corner shows that a vertex takes its y from the height
// grid.
TEST_F(TileBuilder, CornersAndSharedPointsAreStoredOnce) {
    ground* g = make(2, 128, {0, 0, 0, 0, 40, 0, 0, 0, 0});  // corner (1, 1) at 40
    Faces two;
    two.face(0, 0, 128, 0, 128, 128).face(0, 0, 128, 128, 0, 128);
    g->add_tile_blended(0, 0, two.arrays(), 0, 0, false);
    complexground* t = tile(g, 0, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->pc.count(), 4);
    const float want[4][3] = {{0, 0, 0}, {128, 0, 0}, {128, 40, 128}, {0, 0, 128}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(t->pc[v].x, want[v][0]);
        EXPECT_EQ(t->pc[v].y, want[v][1]);
        EXPECT_EQ(t->pc[v].z, want[v][2]);
        EXPECT_EQ(t->pc[v].w, 1.0f);
    }
    EXPECT_EQ(t->facecount[FACE_GOURAUD], 2);
    // The second triangle reuses vertices 0 and 2, the ends of the diagonal, instead of adding its
    // own.
    const u8 corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(t->faces[f].v[k], corners[f][k]);

    // A fan around (64, 64) on tile (1, 0): the centre is one vertex with the first offset.
    Faces fan;
    fan.withVy = true;
    fan.face3({0, 128, 64}, {0, 0, 64}, {1, 1, 1}, {-1, -1, -1}, {0, 0, 5})
        .face3({128, 128, 64}, {0, 128, 64}, {1, 1, 1}, {-1, -1, -1}, {0, 3, 9})
        .face3({128, 0, 64}, {128, 128, 64}, {1, 1, 1}, {-1, -1, -1}, {0, 0, 11});
    g->add_tile_blended(1, 0, fan.arrays(), 0, 0, false);
    complexground* f = tile(g, 1, 0);
    // The centre is met third, after only two corners, yet it lands in slot 4: the tile's four
    // corners hold slots 0 to 3 whatever order the faces name them in.
    ASSERT_EQ(f->pc.count(), 5);
    EXPECT_EQ(f->pc[4].x, 192.0f);
    EXPECT_EQ(f->pc[4].z, 64.0f);
    // The bilinear height at the middle of tile (1, 0), whose one raised corner is 40, halves
    // twice: 40, 20, 10. With the first offset, 5, the vertex is at 15; the later offsets 9 and 11
    // would give 19 and 21.
    EXPECT_EQ(f->pc[4].y, (float)(g->getavh(192, 64) + 5));
    // Corner (128, 128) was named twice: the last face's offset (0) holds, not the 3.
    EXPECT_EQ(f->pc[PC_CORNER_TT].y, (float)g->getavh(256, 128));
    EXPECT_EQ(f->faces[2].v[2], 4);
}

// One face as input and what the tile must hold for it: its kind, the texture ids kept (one for a
// uniform face, three for a per-corner one) and the scales kept, as factors.
struct KindCase {
    std::array<int, 3> colours, textures, scales;
    bool withScale;
    int kind;
    std::vector<u16> ids;
    std::vector<float> scaleValues;
};

TEST_F(TileBuilder, FacesAreSortedIntoTheSixKinds) {
    // A kept scale is 128 divided by the given one, so 64 becomes 2.0, and 0 counts as 1.0. A
    // uniform 128 changes nothing and falls back to the plain kind. Differing textures with a
    // scale array, even one of zeros, go to the scaled per-corner kind; without the array they go
    // to the unscaled one. One corner of texture -1 makes the whole face untextured, and it takes
    // colour -1 on all three corners to leave it to the map.
    const KindCase cases[] = {
        {{1, 1, 1}, {7, 7, 7}, {0, 0, 0}, false, FACE_TEXTURE, {7}, {}},
        {{1, 1, 1}, {7, 8, 7}, {0, 0, 0}, false, FACE_TEXTURE_PER_CORNER, {7, 8, 7}, {}},
        {{1, 1, 1}, {7, 7, 7}, {64, 64, 64}, true, FACE_TEXTURE_SCALE, {7}, {2.0f}},
        {{1, 1, 1}, {7, 7, 7}, {64, 128, 64}, true, FACE_TEXTURE_SCALE_PER_CORNER, {7, 7, 7}, {2.0f, 1.0f, 2.0f}},
        {{1, 1, 1}, {7, 7, 7}, {128, 128, 128}, true, FACE_TEXTURE, {7}, {}},
        {{1, 1, 1}, {7, 8, 9}, {0, 0, 0}, true, FACE_TEXTURE_SCALE_PER_CORNER, {7, 8, 9}, {1.0f, 1.0f, 1.0f}},
        {{1, 1, 1}, {7, -1, 7}, {0, 0, 0}, false, FACE_GOURAUD, {}, {}},
        {{-1, -1, -1}, {7, 7, 7}, {0, 0, 0}, false, FACE_MAP_ONLY, {}, {}},
        {{-1, 5, -1}, {-1, -1, -1}, {0, 0, 0}, false, FACE_GOURAUD, {}, {}},
    };
    for (const KindCase& c : cases) {
        ground* g = make(4, 128);
        Faces f;
        f.withScale = c.withScale;
        f.face3({0, 128, 128}, {0, 0, 128}, c.colours, c.textures, {0, 0, 0}, c.scales);
        // A tile away from the origin, with x and z different, so that the offsets checked below
        // are neither zero nor interchangeable.
        g->add_tile_blended(3, 1, f.arrays(), 0, 0, false);
        complexground* t = tile(g, 3, 1);
        ASSERT_NE(t, nullptr);
        for (int k = 0; k < FACE_KINDS; ++k) EXPECT_EQ(t->facecount[k], k == c.kind ? 1 : 0) << "kind " << c.kind;
        const bool hidden = c.kind == FACE_MAP_ONLY;
        EXPECT_EQ(t->tileflags, hidden ? TF_HIDDEN : 0);
        EXPECT_EQ(t->vertex_rgba.count(), hidden ? 0 : 3);
        // The kinds up to FACE_TEXTURE are the textured ones, so the comparison also says whether
        // the face needs a uv record.
        EXPECT_EQ(t->uvs.count(), c.kind <= FACE_TEXTURE ? 1 : 0);
        ASSERT_EQ(t->vertex_tex.count(), (s32)c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(t->vertex_tex[(s32)i], c.ids[i]);
        ASSERT_EQ(t->tex_scale.count(), (s32)c.scaleValues.size());
        for (size_t i = 0; i < c.scaleValues.size(); ++i) {
            const scale_data& s = t->tex_scale[(s32)i];
            EXPECT_EQ(s.scale, c.scaleValues[i]);
            // Offsets are the tile's corner in world units times the scale: for tile (3, 1) at
            // scale 2.0, u is 384 * 2 = 768 and v is 128 * 2 = 256.
            EXPECT_EQ(s.uoffset, (float)(3 << 7) * c.scaleValues[i]);
            EXPECT_EQ(s.voffset, (float)(1 << 7) * c.scaleValues[i]);
        }
        grounds.clear();
    }
}

TEST_F(TileBuilder, FaceDataIsGroupedByKind) {
    ground* g = make(1, 128);
    Faces f;
    f.withScale = true;
    // Met in the order kind 2, 0, 4, 0.
    f.face3({0, 128, 128}, {0, 0, 128}, {0x100, 0x101, 0x102}, {5, 5, 5}, {0, 0, 0}, {64, 64, 64})
        .face3({0, 128, 0}, {0, 128, 128}, {0x200, 0x201, 0x202}, {1, 2, 3}, {0, 0, 0}, {32, 64, 0})
        .face3({0, 64, 0}, {0, 0, 64}, {0x300, 0x301, 0x302}, {-1, 4, 4})
        .face3({64, 128, 64}, {0, 0, 64}, {0x400, 0x401, 0x402}, {6, 6, 6}, {0, 0, 0}, {128, 128, 64});
    // The last argument marks the tile as a caster, which shows up as TF_CASTER in its flags.
    g->add_tile_blended(0, 0, f.arrays(), 0, 0, true);
    complexground* t = tile(g, 0, 0);
    EXPECT_EQ(t->facecount[0], 2);
    EXPECT_EQ(t->facecount[2], 1);
    EXPECT_EQ(t->facecount[4], 1);
    EXPECT_EQ(t->tileflags, TF_CASTER);
    // Ids: both kind-0 faces (3 each), then the kind-2 face's one.
    const u16 ids[7] = {1, 2, 3, 6, 6, 6, 5};
    ASSERT_EQ(t->vertex_tex.count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(t->vertex_tex[i], ids[i]);
    // The second face's scales 32, 64, 0 become 4, 2, 1, the fourth's 128, 128, 64 become 1, 1, 2,
    // and the first keeps a single 2. Faces of one kind stay in the order they were met.
    const float scales[7] = {4.0f, 2.0f, 1.0f, 1.0f, 1.0f, 2.0f, 2.0f};
    ASSERT_EQ(t->tex_scale.count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(t->tex_scale[i].scale, scales[i]) << i;
    // Faces and their colour triples in the grouped order: kind 0 (second, fourth), kind 2, kind 4.
    const int order[4] = {1, 3, 0, 2};
    ASSERT_EQ(t->faces.count(), 4);
    // Three records for four faces: the untextured one has none and comes last, so the uv index
    // still equals the face index for the others.
    ASSERT_EQ(t->uvs.count(), 3);
    for (int F = 0; F < 4; ++F)
        for (int k = 0; k < 3; ++k) {
            const int src = 3 * order[F] + k;
            const u32 hsl = (u32)f.colour[src];
            // The lightnesses here are 0 to 2, and 2 * 74 >> 7 is 1, so each is raised to 2. It is
            // the bits above the low seven, 0x100 to 0x400, that tell which face a triple came
            // from.
            const u32 L = ((hsl & 0x7F) * 74) >> 7;
            const u32 want = colourutils::hsl_2_rgb((hsl & 0xFF80) | (L < 2 ? 2 : L));
            EXPECT_EQ(t->vertex_rgba[3 * F + k], want) << F << "," << k;
        }
    // uv of the kind-2 face (third in the order): corners (0,0), (128,0), (128,128), reversed.
    const uv_data& uv = t->uvs[2];
    // Coordinates are scaled by 127 / 128, so the far edge at 128 gives 127. The first corner
    // fills u0, the last u2.
    EXPECT_EQ(uv.u2, 127.0f);
    EXPECT_EQ(uv.u1, 127.0f);
    EXPECT_EQ(uv.u0, 0.0f);
    EXPECT_EQ(uv.v2, 127.0f);
    EXPECT_EQ(uv.v1, 0.0f);
}

TEST_F(TileBuilder, UvAndScaleRecords) {
    ground* g = make(4, 128);
    uv_data uv;
    // After the leading 0 come three x values and three z values: x of 128, 64, 0 gives u0 = 127,
    // u1 = 63.5, u2 = 0. The factor 127 / 128 is exact in a float, so the results can be compared
    // for equality.
    g->add_uv(0, 128, 64, 0, 1, 2, 3, uv);
    EXPECT_EQ(uv.u2, 0.0f);
    EXPECT_EQ(uv.u1, 63.5f);
    EXPECT_EQ(uv.u0, 127.0f);
    EXPECT_EQ(uv.v0, 1.0f * (127.0f / 128.0f));
    EXPECT_EQ(uv.v2, 3.0f * (127.0f / 128.0f));
    // add_scale writes into this static array, which a build would normally have sized; called on
    // its own, it needs room for the two records first.
    ground::tex_scale = sharedarray<scale_data>(&pool, 2);
    g->add_scale(3, 2, 0, 0, 0, 0);
    // Record 1, scale 64: the factor is 128 / 64 = 2, so tile (3, 2) has offsets 384 * 2 = 768 and
    // 256 * 2 = 512.
    g->add_scale(3, 2, 1, 0, 0, 64);
    EXPECT_EQ(ground::tex_scale[0].scale, 1.0f);
    EXPECT_EQ(ground::tex_scale[0].uoffset, 384.0f);
    EXPECT_EQ(ground::tex_scale[1].scale, 2.0f);
    EXPECT_EQ(ground::tex_scale[1].uoffset, 768.0f);
    EXPECT_EQ(ground::tex_scale[1].voffset, 512.0f);
    // The array is static and the pool belongs to the fixture, so the block must go back before
    // the pool is destroyed.
    ground::tex_scale = sharedarray<scale_data>();
}

TEST_F(TileBuilder, CornerColoursAreDarkenedBySoftShadows) {
    struct Case {
        int lightness, softshadow;  // soft shadow of corner (0, 0); the point is (64, 64)
        // Expected lightness, (lightness * k) >> 7 with k = 74 - s and at least 2. For s = 10 that
        // is 127 * 64 >> 7 = 63, for s = 63 it is 127 * 11 >> 7 = 10.
        u32 L;
    } cases[] = {
        {127, 0, 73},   // (127 * 74) >> 7
        {1, 0, 2},      // clamped up
        {127, 40, 63},  // s at the centre: 40 - 20, then 20 - 10 = 10; k = 64
        {127, 255, 10}, // s = 127 - 64 = 63 at the centre, k = 11
    };
    for (const Case& c : cases) {
        ground* g = make(1, 128);
        // The shadow has to be in place before the tile is added, because the build stores
        // finished colours.
        g->add_soft_shadow(0, 0, c.softshadow);
        Faces f;
        // The low seven bits of 0x2A80 are zero, so the lightness can be put in with an or.
        const int hsl = 0x2A80 | c.lightness;
        f.face3({0, 128, 64}, {0, 0, 64}, {hsl, hsl, hsl}, {-1, -1, -1});
        g->add_tile_blended(0, 0, f.arrays(), 0, 0, false);
        const u32 want = colourutils::hsl_2_rgb(0x2A80 | c.L);
        EXPECT_EQ(tile(g, 0, 0)->vertex_rgba[2], want) << c.lightness << " " << c.softshadow;
        grounds.clear();
    }
    // Strengths past 74 darken fully (lightness 2), not to the brightest lightness.
    ground* g = make(1, 128);
    // With all four corners at 200 the interpolated strength is 200 over the whole tile, and 74 -
    // 200 = -126. Taken as unsigned, that would be a huge factor instead of none.
    for (int x = 0; x <= 1; ++x)
        for (int z = 0; z <= 1; ++z) g->add_soft_shadow(x, z, 200);
    Faces f;
    f.face3({0, 128, 64}, {0, 0, 64}, {0x2AFF, 0x2AFF, 0x2AFF}, {-1, -1, -1});
    g->add_tile_blended(0, 0, f.arrays(), 0, 0, false);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(tile(g, 0, 0)->vertex_rgba[k], colourutils::hsl_2_rgb(0x2A82));
}

TEST_F(TileBuilder, MapColoursAreLitByTheSun) {
    // A white sun along x. The 0.75 weighs surfaces that face it and the 1.5 those turned away,
    // which therefore fall below the ambient light.
    tk->set_globalsun(0xFFFFFF, 0.75f, 1.5f, 1.0f, 0.0f, 0.0f);
    tk->set_globalambient(0.5f);
    struct Case {
        u32 rgb;
        Vector4_s normal;
        u8 alpha;
        // The alpha goes into the top byte unchanged. Each channel is first multiplied by the
        // sun's 255 and shifted by 8, then by L: 0xC8 is 200, 200 * 255 >> 8 = 199, and 199 * 128
        // >> 8 = 99 = 0x63. The result is held between 4 and 252.
        u32 want;
    } cases[] = {
        // The sun perpendicular to the normal: ambient alone, L = 128.
        {0xC86432, {0, -1, 0, 1}, 255, 0xFF633118},
        {0x020202, {0, -1, 0, 1}, 0, 0x00040404},  // clamped up to 4
        // Facing the sun: L = (1 * 0.75 + 0.5) * 256 = 320.
        {0xFFFFFF, {1, 0, 0, 1}, 7, 0x07FCFCFC},   // 254 * 320 >> 8 = 317, clamped to 252
        {0x404040, {1, 0, 0, 1}, 7, 0x074E4E4E},   // 63 * 320 >> 8 = 78
        // Away from it: back factor, L = (-1 * 1.5 + 0.5) * 256 = -256.
        {0xFFFFFF, {-1, 0, 0, 1}, 0, 0x00040404},
    };
    for (const Case& c : cases) {
        u32 got = ground::light_getlitrgb(c.rgb, c.normal, c.alpha, 1.0f);
        EXPECT_EQ(got, c.want) << std::hex << c.rgb;
    }
}

// A valid tile is built first. After each refused build the pool's size, that tile's address and
// the shared vertex array are compared, so a check that came after the first allocation or after
// the old tile was freed would show.
TEST_F(TileBuilder, InputBeyondTheTileIsRejectedAndChangesNothing) {
    ground* g = make(2, 128);
    Faces ok;
    ok.face(0, 0, 128, 0, 128, 128);
    g->add_tile_blended(1, 1, ok.arrays(), 0, 0, false);
    const u32 before = allocatedmemory::allocated_size;
    genericground* kept = g->tile(1, 1);

    // These faces use three points between them, so the number of faces is the sole ground for
    // refusal: 86 * 3 = 258 corners, where 85 give 255.
    Faces many;  // 86 faces
    for (int i = 0; i < 86; ++i) many.face(0, 0, 128, 0, 128, 128);
    Faces points;  // 85 faces of distinct points: 4 corners + 255 points > 256
    for (int i = 0; i < 85; ++i) points.face(1 + i, 1, 1 + i, 2, 1 + i, 3);
    Faces four;
    four.face(0, 0, 128, 0, 128, 128).face(0, 0, 128, 128, 0, 128);

    struct Case {
        const char* what;
        // Alters the views handed to the builder, not the vectors behind them, so `four` can serve
        // many cases.
        std::function<void(tile_arrays&)> spoil;
        const Faces* faces;
        int x;
        int kind;  // 0 AIOOBE, 1 IAE, 2 NPE
        // The index the exception must carry: the first element a short array lacks, so length 5
        // gives 5, or the tile coordinate outside the grid. An array that is present but of length
        // 0 is short at 0, unlike one left out.
        int index;
    } cases[] = {
        {"vx not in threes", [](tile_arrays& a) { a.vx.length = 4; a.vz.length = 4; }, &four, 1, 1, -1},
        {"short colour", [](tile_arrays& a) { a.colour.length = 5; }, &four, 1, 0, 5},
        {"short texture", [](tile_arrays& a) { a.texture.length = 2; }, &four, 1, 0, 2},
        {"short vy", [&](tile_arrays& a) { a.vy = {four.vy.data(), 3}; }, &four, 1, 0, 3},
        {"short scale", [&](tile_arrays& a) { a.scale = {four.scale.data(), 0}; }, &four, 1, 0, 0},
        {"null vz", [](tile_arrays& a) { a.vz.data = nullptr; }, &four, 1, 2, -1},
        {"null colour", [](tile_arrays& a) { a.colour.data = nullptr; }, &four, 1, 2, -1},
        {"null texture", [](tile_arrays& a) { a.texture.data = nullptr; }, &four, 1, 2, -1},
        {"86 faces", [](tile_arrays&) {}, &many, 1, 1, -1},
        {"259 vertices", [](tile_arrays&) {}, &points, 1, 1, -1},
        {"x past the grid", [](tile_arrays&) {}, &four, 2, 0, 2},
        {"x negative", [](tile_arrays&) {}, &four, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tile_arrays a = c.faces->arrays();
        c.spoil(a);
        auto build = [&] { g->add_tile_blended(c.x, 1, a, 0, 0, false); };
        if (c.kind == 0) ExpectThrows<ArrayIndexOutOfBoundsException>(build, c.index);
        if (c.kind == 1) ExpectThrows<IllegalArgumentException>(build);
        if (c.kind == 2) ExpectThrows<NullPointerException>(build);
        EXPECT_EQ(allocatedmemory::allocated_size, before);
        EXPECT_EQ(g->tile(1, 1), kept);
        // The vertex array is static and so shared by all grounds; a refused build must leave
        // nothing in it for the next one.
        EXPECT_EQ(ground::pc.count(), 0);
    }
    ExpectThrows<ArrayIndexOutOfBoundsException>([&] { g->add_tile_blended(0, 2, four.arrays(), 0, 0, false); }, 2);
    // No vx: nothing is built and nothing changes.
    tile_arrays none;
    // Tile (1, 1) exists already, so this also shows that an empty input does not clear a tile. A
    // null vz or colour beside a given vx is an error instead.
    g->add_tile_blended(1, 1, none, 0, 0, false);
    EXPECT_EQ(g->tile(1, 1), kept);
    // 85 faces over 256 vertices exactly (4 corners and 252 points) are a tile.
    Faces full;
    for (int i = 0; i < 84; ++i) full.face(1 + i, 1, 1 + i, 2, 1 + i, 3);
    full.face(0, 0, 128, 0, 128, 128);
    g->add_tile_blended(0, 0, full.arrays(), 0, 0, false);
    // The largest tile accepted: its highest vertex index is 255.
    EXPECT_EQ(tile(g, 0, 0)->pc.count(), 256);
}

// Texture ids are checked whole against the descriptions (64 here) before they are cut to the
// 16 bits that a tile keeps: -1 and 0..63 build; anything else is refused with the id, on any
// corner of any face, and changes nothing.
TEST_F(TileBuilder, TextureIdsAreCheckedWholeBeforeTheyAreCut) {
    delete tk;
    // The fixture's toolkit is replaced by one with 64 descriptions, and the static instance
    // pointer is moved to it before any ground is made or tile built.
    tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), reinterpret_cast<jobject>(8), 64);
    toolkit::m_pInstance = tk;
    ground* g = make(2, 128);
    Faces ok;
    // Holds the lowest and highest valid ids and the -1. The second face has a corner without
    // texture and is stored untextured, so its 5s are not kept and the tile's ids are just 0, 63,
    // 0.
    ok.face3({0, 128, 128}, {0, 0, 128}, {1, 1, 1}, {0, 63, 0}).face3({0, 128, 0}, {0, 128, 128}, {1, 1, 1}, {-1, 5, 5});
    g->add_tile_blended(1, 1, ok.arrays(), 0, 0, false);
    genericground* kept = g->tile(1, 1);
    const sharedarray<unsigned short>& ids = tile(g, 1, 1)->vertex_tex;
    EXPECT_EQ(std::vector<u16>(ids.elements(), ids.elements() + ids.count()), (std::vector<u16>{0, 63, 0}));
    const u32 before = allocatedmemory::allocated_size;

    const struct {
        const char* what;
        std::array<int, 3> colours, textures;
        // The id as given, not its low 16 bits. Cut first, 65537 and -2147483647 would both pass
        // as texture 1, 65536 as 0 and 65535 as no texture. The last two cases have faces that
        // keep no ids at all, and are refused all the same.
        int bad;
    } cases[] = {
        {"past the descriptions", {1, 1, 1}, {64, 64, 64}, 64},
        {"below -1", {1, 1, 1}, {-2, -2, -2}, -2},
        {"no texture in 16 bits", {1, 1, 1}, {65535, 65535, 65535}, 65535},
        {"texture 1 in 16 bits, last corner", {1, 1, 1}, {1, 1, 65537}, 65537},
        {"texture 1 in 16 bits, negative", {1, 1, 1}, {-2147483647, 1, 1}, -2147483647},
        {"beside no texture", {1, 1, 1}, {-1, 65537, 1}, 65537},
        {"on a face of map colours only", {-1, -1, -1}, {65536, 65536, 65536}, 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Faces f;
        f.face3({0, 128, 128}, {0, 0, 128}, c.colours, c.textures);
        // The index of a negative id too, which ExpectThrows leaves unchecked.
        try {
            g->add_tile_blended(1, 1, f.arrays(), 0, 0, false);
            ADD_FAILURE() << "nothing thrown";
        } catch (Exception* e) {
            // Exceptions are thrown as pointers, so the handler owns this one: it reads the index
            // and message first and deletes it afterwards.
            auto* x = dynamic_cast<ArrayIndexOutOfBoundsException*>(e);
            EXPECT_TRUE(x && x->index() == c.bad) << (e->message() ? e->message() : "");
            delete e;
        }
        EXPECT_EQ(allocatedmemory::allocated_size, before);
        EXPECT_EQ(g->tile(1, 1), kept);
        EXPECT_EQ(ground::pc.count(), 0);
    }
}

TEST_F(TileBuilder, RebuildingATileFreesTheOldOne) {
    ground* g = make(2, 128);
    Faces f;
    // Plan colours and a mix of textured and untextured faces make the tile fill more of its
    // arrays, so more blocks have to be returned on each rebuild.
    f.withPlan = true;
    f.face(0, 0, 128, 0, 64, 64, 0x1111, 4).face(0, 0, 64, 64, 0, 128);
    g->add_tile_blended(1, 0, f.arrays(), 0, 0, false);
    const u32 once = allocatedmemory::allocated_size;
    for (int i = 0; i < 5; ++i) g->add_tile_blended(1, 0, f.arrays(), 0, 0, false);
    // A single block left behind per rebuild would add up over the five rounds.
    EXPECT_EQ(allocatedmemory::allocated_size, once);
}

// The pool is small enough that the outer build makes it collect, and the hook then starts a
// second build while the first is halfway through the static arrays the two would share.
TEST_F(TileBuilder, ABuildFromInsideABuildIsRefused) {
    HookPool small(2048);
    std::vector<int> h(10, 0);
    std::unique_ptr<ground> g(new ground(&small, 2, 2, h.data(), h.data(), 128, 0, 0));
    Faces f;
    // Eighty faces need 240 colours of four bytes, 960 bytes out of a pool of 2048, before uvs and
    // ids.
    for (int i = 0; i < 80; ++i) f.face(0, 0, 128, 0, 128, 128, 0x10, 3);
    int refused = 0;
    // Set after the ground is made, so that its constructor cannot trigger it. The exception is
    // caught inside the hook and does not unwind through the pool and the outer build.
    small.on_collect = [&] {
        try {
            g->add_tile_blended(0, 1, f.arrays(), 0, 0, false);
        } catch (Exception* e) {
            refused += dynamic_cast<IllegalStateException*>(e) != nullptr;
            delete e;
        }
        // The refused build must not clear the mark of the one still running, or the next
        // collection would let a nested build in.
        EXPECT_TRUE(g->busy());
    };
    g->add_tile_blended(1, 1, f.arrays(), 0, 0, false);
    // Without this the test would also pass if the pool never collected and the hook never ran.
    EXPECT_GT(refused, 0);
    EXPECT_NE(g->tile(1, 1), nullptr);
    EXPECT_EQ(g->tile(0, 1), nullptr);
    EXPECT_FALSE(g->busy());
}

// What a tile holds, for comparison between grounds.
void ExpectSameTile(const complexground* a, const complexground* b) {
    ASSERT_EQ(a->pc.count(), b->pc.count());
    EXPECT_EQ(std::memcmp(a->pc.elements(), b->pc.elements(), sizeof(Vector4_s) * a->pc.count()), 0);
    ASSERT_EQ(a->faces.count(), b->faces.count());
    EXPECT_EQ(std::memcmp(a->faces.elements(), b->faces.elements(), sizeof(corners) * a->faces.count()), 0);
    ASSERT_EQ(a->vertex_rgba.count(), b->vertex_rgba.count());
    EXPECT_EQ(std::memcmp(a->vertex_rgba.elements(), b->vertex_rgba.elements(), 4 * a->vertex_rgba.count()), 0);
    ASSERT_EQ(a->vertex_tex.count(), b->vertex_tex.count());
    EXPECT_EQ(std::memcmp(a->vertex_tex.elements(), b->vertex_tex.elements(), 2 * a->vertex_tex.count()), 0);
    ASSERT_EQ(a->uvs.count(), b->uvs.count());
    EXPECT_EQ(std::memcmp(a->uvs.elements(), b->uvs.elements(), sizeof(uv_data) * a->uvs.count()), 0);
}

TEST_F(TileBuilder, TilesSurviveAPoolThatCompactsUnderThem) {
    const int n = 8;
    std::vector<int> h((n + 1) * (n + 1));
    // 37 and 101 have no common factor and there are 81 corners, so all heights differ and data
    // from a wrong place cannot match by chance.
    for (size_t i = 0; i < h.size(); ++i) h[i] = (int)(i * 37 % 101);
    HookPool small(4096);
    std::unique_ptr<ground> moving(new ground(&small, n, n, h.data(), h.data(), 128, 0, 0));
    // The same ground in the fixture's far larger pool, as the standard to compare with.
    ground* reference = make(n, 128, h, 0, h);
    auto faces = [](int x, int z) {
        Faces f;
        f.withVy = true;
        // The four faces are of four kinds: one texture, untextured, a texture per corner and map
        // colours only. The colours and the centre's offset vary with x and z, so tiles mixed up
        // with one another would differ.
        f.face3({0, 128, 64}, {0, 0, 64}, {0x1000 + x, 0x1001, 0x1002}, {3, 3, 3}, {0, 0, x})
            .face3({128, 128, 64}, {0, 128, 64}, {0x2000, 0x2001 + z, 0x2002}, {-1, 5, 5})
            .face3({128, 0, 64}, {128, 128, 64}, {0x3000, 0x3001, 0x3002}, {4, 5, 6})
            .face3({0, 0, 64}, {128, 0, 64}, {-1, -1, -1}, {2, 2, 2});
        return f;
    };
    for (int x = 0; x < n; ++x)
        for (int z = 0; z < n; ++z) {
            // The views point into a temporary Faces, which lives until the call has returned.
            moving->add_tile_blended(x, z, faces(x, z).arrays(), 0, 0, x & 1);
            reference->add_tile_blended(x, z, faces(x, z).arrays(), 0, 0, x & 1);
        }
    const u32 built = allocatedmemory::allocated_size;
    // Kept as an address to compare with and never read through, since the block may have moved by
    // then.
    const Vector4_s* lastBefore = moving->tile(n - 1, n - 1)->pc.elements();
    const int compactionsBefore = small.compactions;
    // Rebuilding frees blocks below the last tile's; compaction moves it down.
    for (int round = 0; round < 3; ++round)
        for (int x = 0; x < n - 1; ++x)
            for (int z = 0; z < n; ++z) moving->add_tile_blended(x, z, faces(x, z).arrays(), 0, 0, x & 1);
    EXPECT_GT(small.compactions, compactionsBefore);
    EXPECT_NE(moving->tile(n - 1, n - 1)->pc.elements(), lastBefore);
    // The size counter is static and covers both grounds; as the reference is not touched after
    // `built` was taken, a difference would come from the rebuilds.
    EXPECT_EQ(allocatedmemory::allocated_size, built);
    for (int x = 0; x < n; ++x)
        for (int z = 0; z < n; ++z) {
            SCOPED_TRACE(testing::Message() << x << "," << z);
            ExpectSameTile(static_cast<complexground*>(moving->tile(x, z)), tile(reference, x, z));
        }
    // The grid's own heights must come through the compactions as well, since later builds read
    // them for the vertices.
    for (int i = 0; i < (n + 1) * (n + 1); ++i) ASSERT_EQ(moving->heights[i], h[i]);
}

}  // namespace
