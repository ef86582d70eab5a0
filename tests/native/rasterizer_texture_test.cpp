// Single-texture shading: repeat addressing, modulation and perspective; the texture
// transform; shadow-map modulation and where the map is read.
#include <limits>
#include <string>
#include <utility>

#include "rasterizer_fixture.h"

using namespace rasterizer_test;

namespace {

using Texturing = RasterizerTest;

// FE: the span adds a fog term, as under every fog.
template <bool TT, bool SM, bool FE = false, bool ZT = true>
void TexHalf(HalfTriangle_s& h) {
    constexpr HalfFn half = RequireHalf(Variant_s(ShadeMode_Textured).transform(TT).shadow(SM).zwrite().ztest(ZT).fog(
        FE ? FogMode_Distance : FogMode_None));
    half(h);
}

template <bool TT, bool SM, FogMode_e F = FogMode_None, BlendMode_e B = BlendMode_Opaque, bool ZW = true,
          bool ZT = true>
void Textured(const Triangle_s& t) {
    constexpr TriangleFn draw =
        Require(Variant_s(ShadeMode_Textured).transform(TT).shadow(SM).fog(F).blend(B).zwrite(ZW).ztest(ZT));
    draw(t);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Texel (column, row) = 0xFFFF0000 | (row + 1) << 8 | (column + 1): under colour lanes
// 0xFFFF each byte loses one, so a pixel reads 0xFEFE0000 | row << 8 | column.
std::vector<u32> CoordinateTexture() {
    std::vector<u32> tex(256 * 128);
    for (u32 r = 0; r < 128; ++r)
        for (u32 c = 0; c < 256; ++c) tex[r * 256 + c] = 0xFFFF0000u | (r + 1) << 8 | (c + 1);
    return tex;
}
u32 Sampled(u32 column, u32 row) { return 0xFEFE0000u | row << 8 | column; }

TEST_F(Texturing, RepeatAddressingTruncatesTowardZero) {
    struct Case {
        float u, v;
        u32 column, row;
    } cases[] = {
        {0.5f, 0.5f, 0, 0},       {0.999f, -0.999f, 0, 0},   // (-1, 1) is column 0
        {-1.0f, 5.5f, 127, 5},    {128.5f, -128.5f, 0, 0},
        {-129.5f, 127.9f, 127, 127}, {300.25f, 77.9f, 44, 77},
        {kInf, 3.5f, 0, 3},       {kNaN, -kInf, 0, 0},       // not finite: 0
        {3e9f, -3e9f, 0, 0},
    };
    const std::vector<u32> tex = CoordinateTexture();
    for (const Case& c : cases) {
        Target t(8, 1);
        Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
        HalfTriangle_s h = UniformSpan(c.u, c.v, 0xFFFF, tex.data());
        TexHalf<false, false>(h);
        for (s32 x = 0; x < 8; ++x) EXPECT_EQ(t.c(x, 0), Sampled(c.column, c.row)) << c.u << "," << c.v << " x " << x;
    }
}

TEST_F(Texturing, TexelTimesColourLane) {
    struct Case {
        u32 texel;
        u16 lane;
        u32 want;
    } cases[] = {
        {0xFFFFFFFFu, 0xFF00, 0xFEFEFEFEu}, {0xFFFFFFFFu, 0xFFFF, 0xFEFEFEFEu}, {0xFF804021u, 0x8000, 0x7F402010u},
        {0xFFFFFFFFu, 0x0100, 0x00000000u}, {0x00FFFFFFu, 0xFFFF, 0x00FEFEFEu},  // texel alpha 0
    };
    for (const Case& c : cases) {
        const std::vector<u32> tex(256 * 128, c.texel);
        Target t(8, 1);
        Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
        HalfTriangle_s h = UniformSpan(2.5f, 2.5f, c.lane, tex.data());
        TexHalf<false, false>(h);
        EXPECT_EQ(t.c(3, 0), c.want) << std::hex << c.texel << " " << c.lane;
    }
}

// Equal u at both ends of an edge with depths 1 and 3: half way down, u/z is
// (10 + 10/3) / 2 and z is 2, so the pixel samples 13.3.
TEST_F(Texturing, CoordinatesAreCorrectedForPerspective) {
    const std::vector<u32> tex = CoordinateTexture();
    Target t(40, 24);
    Bind(t, {0, 0, 40, 24, 0.0f, 10.0f});
    Triangle_s tri = MakeTriangle({8.0f, 0.0f, 30.0f, 0.0f, 8.0f, 20.0f}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
                                  {1.0f, 1.0f, 3.0f});
    tri.Colour[0] = tri.Colour[1] = tri.Colour[2] = _mm_set1_epi16((short)0xFFFF);
    for (auto& tc : tri.TexCoord) tc = {10.0f, 0.5f, 0.0f, 0.0f};
    tri.pTexels[0] = tex.data();
    Textured<false, false>(tri);
    EXPECT_EQ(t.c(8, 10), Sampled(13, 0));
    EXPECT_EQ(t.c(8, 5), Sampled(12, 0));   // (10 - 6.67 / 4) x 1.5 = 12.5
    EXPECT_EQ(t.c(8, 15), Sampled(12, 0));  // (10 - 6.67 x 3 / 4) x 2.5 = 12.5
}

// A quad that fails the depth test everywhere reads no texel: the texels here are unreadable.
TEST_F(Texturing, HiddenQuadsReadNoTexel) {
    GuardedBytes texels(256 * 128 * 4);
    texels.forbid();
    Target t(40, 24, kSentinel, 0.25f);
    Bind(t, {0, 0, 40, 24, 0.0f, 1.0f});
    Triangle_s tri = MakeTriangle({2.0f, 1.0f, 38.0f, 3.0f, 10.0f, 22.0f}, 0xFFFFFFFFu, 0.5f);
    tri.pTexels[0] = reinterpret_cast<const u32*>(texels.data);
    Textured<false, false>(tri);
    Textured<true, true, FogMode_Distance, BlendMode_ConstantAlpha>(tri);
    for (s32 i = 0; i < 40 * 24; ++i) ASSERT_EQ(t.colour[i], kSentinel);
}

// ---- Texture transform ----------------------------------------------------------------

TEST_F(Texturing, IdentityTransformEqualsNoTransform) {
    const std::vector<u32> tex = CoordinateTexture();
    Triangle_s tri = MakeTriangle({3.3f, 2.2f, 37.1f, 9.9f, 12.4f, 22.8f}, {0xFFFFFFFFu, 0xFF808080u, 0xFFC0C0C0u},
                                  {0.5f, 1.5f, 3.0f});
    tri.TexCoord[0] = {-20.0f, 7.0f, 0, 0};
    tri.TexCoord[1] = {150.0f, 90.0f, 0, 0};
    tri.TexCoord[2] = {40.0f, -60.0f, 0, 0};
    tri.TexScale[0] = {1.0f, 1.0f, 1.0f, 1.0f};
    tri.TexOffset[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    tri.pTexels[0] = tex.data();
    Target plain(40, 24), transformed(40, 24);
    Bind(plain, {0, 0, 40, 24, 0.0f, 10.0f});
    Textured<false, false>(tri);
    Bind(transformed, {0, 0, 40, 24, 0.0f, 10.0f});
    Textured<true, false>(tri);
    EXPECT_TRUE(SameAs(transformed, Snapshot(plain)));
    std::vector<u32> texelsSeen(plain.colour, plain.colour + 40 * 24);
    std::sort(texelsSeen.begin(), texelsSeen.end());
    EXPECT_GT(std::unique(texelsSeen.begin(), texelsSeen.end()) - texelsSeen.begin(), 100);
}

TEST_F(Texturing, OffsetIsAddedBeforeTruncation) {
    struct Case {
        float u, offset;
        u32 column;
    } cases[] = {
        {5.5f, 0.0f, 5}, {5.5f, 128.0f, 5}, {-0.5f, 0.0f, 0}, {-0.5f, 128.0f, 127}, {-1.5f, 0.0f, 127},
        {-1.5f, 128.0f, 126},
    };
    const std::vector<u32> tex = CoordinateTexture();
    for (const Case& c : cases) {
        for (int shadowed = 0; shadowed < 2; ++shadowed) {
            const std::vector<u8> map(256 * 256, 255);
            Target t(8, 1);
            Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
            HalfTriangle_s h = UniformSpan(c.u, 0.5f, 0xFFFF, tex.data());
            h.TexOffset[0] = _mm_setr_ps(c.offset, 0.0f, c.offset, 0.0f);
            h.TexScale[0] = _mm_set1_ps(1.0f);
            h.pShadowMap = map.data();
            h.ShadowMapShift = _mm_setzero_si128();
            if (shadowed)
                TexHalf<true, true>(h);
            else
                TexHalf<true, false>(h);
            // Blue carries column + 1, which either colour (0xFFFF, or 0xFEFF after the map
            // byte 255) brings down to the column.
            EXPECT_EQ(t.c(4, 0) & 0xFFu, c.column) << c.u << " + " << c.offset << (shadowed ? " with map" : "");
        }
    }
}

TEST_F(Texturing, ZeroScaleSamplesOneTexel) {
    const std::vector<u32> tex = CoordinateTexture();
    Target t(40, 24);
    Bind(t, {0, 0, 40, 24, 0.0f, 10.0f});
    Triangle_s tri = MakeTriangle({3.3f, 2.2f, 37.1f, 9.9f, 12.4f, 22.8f}, 0xFFFFFFFFu, 0.7f);
    tri.Colour[0] = tri.Colour[1] = tri.Colour[2] = _mm_set1_epi16((short)0xFFFF);
    tri.TexCoord[0] = {-20.0f, 7.0f, 0, 0};
    tri.TexCoord[1] = {150.0f, 90.0f, 0, 0};
    tri.TexCoord[2] = {40.0f, -60.0f, 0, 0};
    tri.TexScale[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    tri.TexOffset[0] = {37.7f, 300.2f, 37.7f, 300.2f};
    tri.pTexels[0] = tex.data();
    Textured<true, false>(tri);
    int drawn = 0;
    for (s32 i = 0; i < 40 * 24; ++i)
        if (t.colour[i] != kSentinel) {
            ASSERT_EQ(t.colour[i], Sampled(37, 300 & 127));
            ++drawn;
        }
    EXPECT_GT(drawn, 200);
}

// The z and w lanes of the offset serve the second and fourth pixel of every quad.
TEST_F(Texturing, OffsetLanesServeAlternatePixels) {
    const std::vector<u32> tex = CoordinateTexture();
    Target t(8, 1);
    Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
    HalfTriangle_s h = UniformSpan(10.5f, 20.5f, 0xFFFF, tex.data());
    h.TexOffset[0] = _mm_setr_ps(0.0f, 0.0f, 1.0f, 2.0f);
    TexHalf<true, false>(h);
    for (s32 x = 0; x < 8; ++x) EXPECT_EQ(t.c(x, 0), x & 1 ? Sampled(11, 22) : Sampled(10, 20)) << x;
}

// ---- Shadow map --------------------------------------------------------------------------

struct ShadowSpan {
    std::vector<u32> tex;
    std::vector<u8> map;
    ShadowSpan(u32 texel, u8 mapByte) : tex(256 * 128, texel), map(256 * 256, mapByte) {}
};

TEST_F(Texturing, ShadowMapScalesTheColourBeforeTheTexel) {
    struct Case {
        u16 lane;
        u8 map;
        u32 texel, want, wantWithoutMap;
    } cases[] = {
        {0xFF00, 255, 0xFFFFFFFFu, 0xFDFDFDFDu, 0xFEFEFEFEu},  // 253 against 254
        {51200, 210, 0xFFFFFFFFu, 0xA3A3A3A3u, 0xC7C7C7C7u},   // 163 against 199
        {0xFF00, 0, 0xFFFFFFFFu, 0x00000000u, 0xFEFEFEFEu},    // black
        {0xFF00, 128, 0x80FFFFFFu, 0x3F7F7F7Fu, 0x7FFEFEFEu},  // the alpha lane too
    };
    for (const Case& c : cases) {
        ShadowSpan s(c.texel, c.map);
        for (int withMap = 0; withMap < 2; ++withMap) {
            Target t(8, 1);
            Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
            HalfTriangle_s h = UniformSpan(10.5f, 20.5f, c.lane, s.tex.data());
            h.pShadowMap = s.map.data();
            h.ShadowMapShift = _mm_setzero_si128();
            if (withMap)
                TexHalf<false, true>(h);
            else
                TexHalf<false, false>(h);
            EXPECT_EQ(t.c(5, 0), withMap ? c.want : c.wantWithoutMap) << c.lane << " map " << (int)c.map;
        }
    }
}

// The map scales only the modulating colour: under fog a black map leaves the fog term.
TEST_F(Texturing, FogTermIsNotShadowed) {
    ShadowSpan s(0xFFFFFFFFu, 0);
    Target t(8, 1);
    Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
    HalfTriangle_s h = UniformSpan(10.5f, 20.5f, 0x8000, s.tex.data());
    h.pShadowMap = s.map.data();
    h.ShadowMapShift = _mm_setzero_si128();
    h.FogAdd = _mm_set1_epi16(0x4000);
    TexHalf<false, true, true>(h);
    EXPECT_EQ(t.c(2, 0), 0x40404040u);
}

TEST_F(Texturing, MapIndexIsTheShiftedCoordinateSaturated) {
    struct Case {
        float u;
        u32 shift[4];
        u32 column;
    } cases[] = {
        {100.5f, {3, 0, 0, 0}, 12},       {127.5f, {3, 0, 0, 0}, 15},
        {300.5f, {0, 0, 0, 0}, 255},      // no wrap at 128, unlike the texel
        {5000.5f, {16, 0, 0, 0}, 0},      // a shift of 16 or more reads the first byte
        {5000.5f, {0x80000000u, 0, 0, 0}, 0}, {5000.5f, {0xFFFFFFFFu, 0, 0, 0}, 0},
        {100.5f, {3, 0xFFFFFFFFu, 7, 9}, 12},  // the upper bits are never read
        {-50.5f, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        ShadowSpan s(0xFFFFFFFFu, 0);
        s.map[c.column] = 255;  // row 0: v = 0.5
        Target t(8, 1);
        Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
        HalfTriangle_s h = UniformSpan(c.u, 0.5f, 0xFF00, s.tex.data());
        h.pShadowMap = s.map.data();
        h.ShadowMapShift = _mm_setr_epi32((int)c.shift[0], (int)c.shift[1], (int)c.shift[2], (int)c.shift[3]);
        TexHalf<false, true>(h);
        EXPECT_EQ(t.c(1, 0), 0xFDFDFDFDu) << c.u << " >> " << c.shift[0];
    }
}

// The map follows the untransformed coordinates: doubling the scale moves the texel and
// leaves the shadow where it was.
TEST_F(Texturing, TransformMovesTheTextureNotTheShadow) {
    const std::vector<u32> tex = CoordinateTexture();
    std::vector<u8> map(256 * 256, 0);
    map[50] = 255;  // column 50, row 0
    Target t(8, 1);
    Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
    HalfTriangle_s h = UniformSpan(50.25f, 0.5f, 0xFFFF, tex.data());
    h.TexScale[0] = _mm_set1_ps(2.0f);
    h.TexOffset[0] = _mm_setzero_ps();
    h.pShadowMap = map.data();
    h.ShadowMapShift = _mm_setzero_si128();
    TexHalf<true, true>(h);
    // texel column 100, row 1 (v 0.5 x 2); colour 0xFFFF x 255/256 = 0xFEFF, then the texel
    const u32 lane = (0xFFFFu * (255u << 8)) >> 16;
    auto mod = [&](u32 t8) { return (lane * t8) >> 16; };
    const u32 want = mod(0xFF) << 24 | mod(0xFF) << 16 | mod(2) << 8 | mod(101);
    EXPECT_EQ(t.c(6, 0), want);
}

// Lanes of the first and last quad that lie outside the span carry coordinates extrapolated
// past the triangle; they read no map byte. The map here is 16 rows and its end abuts an
// inaccessible page; the lane after the span would ask for row 16.
TEST_F(Texturing, MapIsReadOnlyForWrittenPixels) {
    GuardedBytes map(16 * 256);
    std::memset(map.data, 255, 16 * 256);
    const std::vector<u32> tex(256 * 128, 0xFFFFFFFFu);
    Target t(16, 1);
    Bind(t, {0, 0, 16, 1, 0.0f, 1.0f});
    HalfTriangle_s h;
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    h.RowCount = 1;
    h.Edges = _mm_setr_ps(1.0f, 1.0f, 15.0f, 1.0f);
    h.Colours = _mm_set1_epi16((short)0xFF00);
    h.TexCoordEdges = _mm_setr_ps(0.5f, 2.5f, 0.5f, 16.5f);  // v = x + 1.5
    h.pTexels[0] = tex.data();
    h.pShadowMap = map.data;
    h.ShadowMapShift = _mm_setzero_si128();
    TexHalf<false, true>(h);
    for (s32 x = 0; x < 16; ++x) EXPECT_EQ(t.c(x, 0), x >= 1 && x < 15 ? 0xFDFDFDFDu : kSentinel) << x;
}

// Every instance with a shadow map, by index into the list that compiles them.
std::vector<std::pair<std::string, TriangleFn>> ShadowInstances() {
    std::vector<std::pair<std::string, TriangleFn>> out;
    for (std::size_t i = 0; i < TexturedInstances.size(); ++i) {
        const Variant_s& v = TexturedInstances[i];
        if (!v.ShadowMap) continue;
        out.push_back({std::string(v.TexTransform ? "kind 2" : "kind 3") + (v.ZTest ? " ztest" : "") +
                           (v.Blend == BlendMode_ConstantAlpha ? " translucent" : "") + " fog " +
                           std::to_string((int)v.Fog),
                       FunctionsOfList<TexturedInstances>[i]});
    }
    return out;
}

// A tile's map (ShadowMapTile, as the terrain draws it) is its own square of n = 128 >> s cells
// at a column of a block of n rows of 256 bytes and a spare byte, beside other tiles' squares.
// Coordinates past the tile on any side read the square's edge: drawn through the block,
// whose other bytes are 0, every pixel is what it is through a map holding the square with
// its edge repeated over 256 x 256 cells. Inside the tile the clamp changes no pixel.
TEST_F(Texturing, TileShadowMapReadsStayInTheTilesSquare) {
    const std::vector<u32> tex = CoordinateTexture();
    const std::vector<std::pair<std::string, TriangleFn>> shadowed = ShadowInstances();
    ASSERT_EQ(shadowed.size(), 24u);
    const float xy[6] = {4.0f, 3.0f, 60.0f, 9.0f, 20.0f, 45.0f};
    const float outside[3][2] = {{-50.0f, -40.0f}, {300.0f, 20.0f}, {100.0f, 280.0f}};
    const float inside[3][2] = {{2.5f, 2.5f}, {120.0f, 6.0f}, {60.0f, 120.0f}};
    const Viewport_s vp = {0, 0, 64, 48, 0.0f, 1.0f};
    for (u32 shift : {0u, 3u, 4u, 7u}) {
        const u32 n = 128 >> shift, column = n == 128 ? 4 : 256 - n;
        const auto cell = [](u32 c, u32 r) { return (u8)(1 + (c * 7 + r * 13) % 254); };
        // Room past the block for what a read outside it would find: 0.
        std::vector<u8> block(256 * 256 + 256, 0), edge(256 * 256), whole(256 * 256);
        for (u32 r = 0; r < 256; ++r)
            for (u32 c = 0; c < 256; ++c) {
                if (r < n && c < n) block[r * 256 + column + c] = cell(c, r);
                edge[r * 256 + c] = cell(std::min(c, n - 1), std::min(r, n - 1));
                whole[r * 256 + c] = cell(c, r);
            }
        for (const auto& in : shadowed)
            for (const auto* coords : {outside, inside}) {
                Triangle_s tri = MakeTriangle(xy, {0xFFFFFFFFu, 0xFF80C040u, 0xC0408020u}, {0.3f, 0.6f, 0.45f});
                for (int i = 0; i < 3; ++i) tri.TexCoord[i] = {coords[i][0], coords[i][1], 0.0f, 0.0f};
                tri.TexScale[0] = {1.5f, 1.5f, 1.5f, 1.5f};
                tri.TexOffset[0] = {3.0f, 5.0f, 3.0f, 5.0f};
                tri.Alpha = 0x009B009Bu;
                tri.pTexels[0] = tex.data();
                tri.ShadowMapShift = _mm_cvtsi32_si128((int)shift);
                RecomputeDistanceFogParams(0.4f, 0xFF204060u);
                Target a(64, 48), b(64, 48);
                Bind(a, vp);
                tri.ShadowMapTile = true;
                tri.pShadowMap = block.data() + column;
                in.second(tri);
                Bind(b, vp);
                if (coords == inside) {
                    // The map's own reach over a map that holds the tile's square where it is read.
                    tri.ShadowMapTile = false;
                    tri.pShadowMap = whole.data();
                } else {
                    tri.pShadowMap = edge.data();
                }
                in.second(tri);
                EXPECT_TRUE(SameAs(a, Snapshot(b)))
                    << "shift " << shift << " / " << in.first << (coords == inside ? " inside" : " outside");
            }
    }
}

// The same reads against a tile's square whose last cell ends the memory: wild coordinates
// from Java and coordinates past the tile read nothing beyond it, at every shift.
TEST_F(Texturing, TileShadowMapReadsEndAtTheSquaresLastCell) {
    const std::vector<std::pair<std::string, TriangleFn>> shadowed = ShadowInstances();
    GuardedBytes texels(256 * 128 * 4);
    std::memset(texels.data, 0x7F, 256 * 128 * 4);
    const float big = 2147483520.0f;
    const float wild[] = {kNaN, kInf, -kInf, big, -big, 3e9f, 1e30f, -1e30f, 300.0f, 255.9f, 128.0f};
    const float sane[6] = {10.0f, 6.0f, 50.0f, 20.0f, 25.0f, 38.0f};
    const Viewport_s vp = {5, 4, 52, 38, 0.0f, 1.0f};
    for (u32 shift = 0; shift <= 7; ++shift) {
        const u32 n = 128 >> shift;
        const size_t mapBytes = (n - 1) * 256 + n;
        GuardedBytes map(mapBytes);
        std::memset(map.data, 200, mapBytes);
        for (float w : wild)
            for (int vertex = 0; vertex < 3; ++vertex)
                for (const auto& in : shadowed) {
                    Triangle_s tri = MakeTriangle(sane, 0xFFFFFFFFu, 0.5f);
                    for (int i = 0; i < 3; ++i) tri.TexCoord[i] = {120.0f, 125.0f, 0, 0};
                    tri.TexCoord[vertex] = {w, w, 0, 0};
                    tri.TexScale[0] = {1.5f, 1.5f, 1.5f, 1.5f};
                    tri.TexOffset[0] = {3.0f, 3.0f, 3.0f, 3.0f};
                    tri.Alpha = 0x009B009Bu;
                    tri.pTexels[0] = reinterpret_cast<const u32*>(texels.data);
                    tri.pShadowMap = map.data;
                    tri.ShadowMapShift = _mm_cvtsi32_si128((int)shift);
                    tri.ShadowMapTile = true;
                    Target t(64, 48);
                    Bind(t, vp);
                    RecomputeDistanceFogParams(0.25f, 0xFF808080u);
                    in.second(tri);
                }
    }
}

// Positions from Java as floats: wild vertices touch nothing outside the viewport, and every
// texel and map read stays inside the texture page and the 256 x 256 map.
TEST_F(Texturing, WildCoordinatesStayInsideBuffersTextureAndMap) {
    GuardedBytes texels(256 * 128 * 4), map(256 * 256);
    std::memset(texels.data, 0x7F, 256 * 128 * 4);
    std::memset(map.data, 200, 256 * 256);
    const float big = 2147483520.0f;
    const float wild[] = {kNaN, kInf, -kInf, big, -big, 3e9f, 1e30f, -1e30f, 0.0f};
    const float sane[6] = {10.0f, 6.0f, 50.0f, 20.0f, 25.0f, 38.0f};
    const Viewport_s vp = {5, 4, 52, 38, 0.0f, 1.0f};
    for (float w : wild)
        for (int vertex = 0; vertex < 3; ++vertex)
            for (int field = 0; field < 4; ++field) {  // x, y, z, texture coordinate
                Triangle_s tri = MakeTriangle(sane, 0xFFFFFFFFu, 0.5f);
                float* p = &tri.Position[vertex].x;
                if (field < 3) p[field] = w;
                tri.TexCoord[vertex] = {field == 3 ? w : 1.0f, field == 3 ? -w : 2.0f, 0, 0};
                tri.TexScale[0] = {1.5f, 1.5f, 1.5f, 1.5f};
                tri.TexOffset[0] = {3.0f, 3.0f, 3.0f, 3.0f};
                tri.Alpha = 0x009B009Bu;
                tri.pTexels[0] = reinterpret_cast<const u32*>(texels.data);
                tri.pShadowMap = map.data;
                tri.ShadowMapShift = _mm_setzero_si128();
                Target t(64, 48);
                Bind(t, vp);
                RecomputeDistanceFogParams(0.25f, 0xFF808080u);
                Textured<true, true, FogMode_Distance, BlendMode_ConstantAlpha>(tri);
                Textured<false, true, FogMode_HeightAndDistance>(tri);
                for (s32 y = 0; y < 48; ++y)
                    for (s32 x = 0; x < 64; ++x) {
                        if (x >= vp.X && x < vp.X + vp.Width && y >= vp.Y && y < vp.Y + vp.Height) continue;
                        ASSERT_EQ(t.c(x, y), kSentinel) << w << " " << x << "," << y;
                        ASSERT_EQ(t.z(x, y), kFar) << w << " " << x << "," << y;
                    }
            }
}

}  // namespace
