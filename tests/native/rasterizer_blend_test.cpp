// Constant-alpha blending and the order of the per-pixel steps of the fullest instance.
#include "rasterizer_fixture.h"

using namespace rasterizer_test;

namespace {

using Blending = RasterizerTest;

constexpr u32 kAlpha155 = 0x009B009Bu;

template <bool ZT>
void GouraudAlpha(const Triangle_s& t) {
    Gouraud<false, true, ZT, FogMode_None, BlendMode_ConstantAlpha>(t);
}
template <bool TT, bool SM, FogMode_e F, BlendMode_e B, bool ZW, bool ZT>
void Textured(const Triangle_s& t) {
    constexpr TriangleFn draw =
        Require(Variant_s(ShadeMode_Textured).transform(TT).shadow(SM).fog(F).blend(B).zwrite(ZW).ztest(ZT));
    draw(t);
}
// Translucent ground faces: kind 2 (own transform, writes depth) and kind 3 (no depth write).
void Kind2(const Triangle_s& t) { Textured<true, false, FogMode_None, BlendMode_ConstantAlpha, true, true>(t); }
void Kind3(const Triangle_s& t) { Textured<false, false, FogMode_None, BlendMode_ConstantAlpha, false, true>(t); }
void Fullest(const Triangle_s& t) { Textured<true, true, FogMode_Distance, BlendMode_ConstantAlpha, true, true>(t); }

const float kXY[6] = {6.0f, 3.0f, 40.0f, 9.0f, 14.0f, 30.0f};

Triangle_s Lanes(u16 b, u16 g, u16 r, u16 a, u32 alpha, float z = 0.5f) {
    Triangle_s t = MakeTriangle(kXY, 0, z);
    t.Colour[0] = t.Colour[1] = t.Colour[2] = _mm_setr_epi16((short)b, (short)g, (short)r, (short)a, 0, 0, 0, 0);
    t.Alpha = alpha;
    t.TexCoord[0] = t.TexCoord[1] = t.TexCoord[2] = {10.5f, 20.5f, 0.0f, 0.0f};
    t.TexScale[0] = {1.0f, 1.0f, 1.0f, 1.0f};
    return t;
}

// Every covered pixel holds want; the others hold the destination.
void ExpectCovered(Target& t, const Triangle_s& tri, u32 want, u32 dst, const char* what) {
    Snapshot expect(t);
    std::fill(expect.colour.begin(), expect.colour.end(), dst);
    const std::vector<RefPixel> ref = ReferenceOf(tri, t.pitch);
    ASSERT_GT(ref.size(), 300u);
    for (const RefPixel& p : ref) expect.c(p.x, p.y) = want;
    expect.depth.assign(t.depth, t.depth + expect.depth.size());
    EXPECT_TRUE(SameAs(t, expect)) << what;
}

TEST_F(Blending, GouraudWorkedValues) {
    struct Case {
        const char* what;
        u16 b, g, r, a;
        u32 dst, want;
    } cases[] = {
        // B 255 over 255, G 100 over 200, R 0 over 255, A 255 over 0: 254, 138, 100, 154
        {"a 155 channel pairs", 0xFF00, 0x6400, 0x0000, 0xFF00, 0x00FFC8FFu, 0x9A648AFEu},
        // 0x6480 (100.5) over 200: 25728 x 155 >> 16 = 60, plus 200 x 101 >> 8 = 78
        {"fraction of the 8.8 lane", 0x6480, 0x6480, 0x6480, 0x6480, 0xC8C8C8C8u, 0x8A8A8A8Au},
    };
    for (const Case& c : cases) {
        Target t(48, 36, c.dst);
        Bind(t, {0, 0, 48, 36, 0.0f, 1.0f});
        const Triangle_s tri = Lanes(c.b, c.g, c.r, c.a, kAlpha155);
        GouraudAlpha<true>(tri);
        ExpectCovered(t, tri, c.want, c.dst, c.what);
    }
}

TEST_F(Blending, FullOverFullIs254ForEveryWeight) {
    const std::vector<u32> black(256 * 128, 0x00000000u);
    for (u32 a = 1; a <= 255; ++a) {
        Target t(8, 1, 0xFFFFFFFFu);
        Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
        HalfTriangle_s h;
        std::memset(static_cast<void*>(&h), 0, sizeof h);
        h.RowCount = 1;
        h.Edges = _mm_setr_ps(0.0f, 0.5f, 4.0f, 0.5f);
        h.Colours = _mm_set1_epi16((short)0xFF00);
        h.Alpha = a * 0x10001u;
        constexpr HalfFn gouraud = RequireHalf(Variant_s(ShadeMode_Gouraud).blend(BlendMode_ConstantAlpha).ztest());
        gouraud(h);
        // Textured: a black texel and a fog term of 255 give the source 255.
        h.Row = 0;
        h.Edges = _mm_setr_ps(4.0f, 0.5f, 8.0f, 0.5f);
        h.TexCoordEdges = _mm_setr_ps(1.5f, 1.5f, 1.5f, 1.5f);
        h.FogAdd = _mm_set1_epi16((short)0xFF00);
        h.pTexels[0] = black.data();
        constexpr HalfFn textured =
            RequireHalf(Variant_s(ShadeMode_Textured).blend(BlendMode_ConstantAlpha).ztest().fog(FogMode_Distance));
        textured(h);
        for (s32 x = 0; x < 8; ++x) ASSERT_EQ(t.c(x, 0), 0xFEFEFEFEu) << "a " << a << " x " << x;
    }
}

TEST_F(Blending, TexturedSourceIsTheModulatedTexel) {
    const std::vector<u32> tex(256 * 128, 0xFFFFFFFFu);
    Target t(48, 36, 0x00000000u);
    Bind(t, {0, 0, 48, 36, 0.0f, 1.0f});
    Triangle_s tri = Lanes(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, kAlpha155);
    tri.pTexels[0] = tex.data();
    Kind3(tri);
    ExpectCovered(t, tri, 0x99999999u, 0x00000000u, "254 over black");  // 254 x 155 >> 8 = 153
}

// Weight 0 keeps the colour buffer, and the kind-2 instance still writes depth.
TEST_F(Blending, WeightZeroKeepsColourAndStillWritesDepth) {
    const std::vector<u32> tex(256 * 128, 0xFF123456u);
    Target t(48, 36, 0x80402010u);
    Bind(t, {0, 0, 48, 36, 0.0f, 1.0f});
    Triangle_s tri = Lanes(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0.5f);
    tri.pTexels[0] = tex.data();
    Kind2(tri);
    Snapshot want(t);
    std::fill(want.colour.begin(), want.colour.end(), 0x80402010u);
    std::fill(want.depth.begin(), want.depth.end(), kFar);
    for (const RefPixel& p : ReferenceOf(tri, t.pitch)) want.z(p.x, p.y) = 0.5f;
    EXPECT_TRUE(SameAs(t, want));
}

// Which translucent instances write depth: kind 2 does, kind 3 and untextured faces do not.
TEST_F(Blending, DepthWritesOfTheTranslucentInstances) {
    const std::vector<u32> tex(256 * 128, 0xFF808080u);
    struct Case {
        const char* what;
        void (*draw)(const Triangle_s&);
        bool writesDepth;
    } cases[] = {{"kind 2", Kind2, true}, {"kind 3", Kind3, false}, {"Gouraud", GouraudAlpha<true>, false}};
    for (const Case& c : cases) {
        Target t(48, 36, 0xFF000000u);
        Bind(t, {0, 0, 48, 36, 0.0f, 1.0f});
        Triangle_s tri = Lanes(0xFF00, 0xFF00, 0xFF00, 0xFF00, kAlpha155, 0.25f);
        tri.pTexels[0] = tex.data();
        c.draw(tri);
        int written = 0;
        for (s32 i = 0; i < 48 * 36; ++i) written += t.depth[i] == 0.25f;
        EXPECT_EQ(written > 300, c.writesDepth) << c.what;
    }
}

// Without a depth test the span blends every pixel and never touches a depth buffer: the
// one bound here is unreadable.
TEST_F(Blending, WithoutDepthTestEveryPixelBlendsAndNoDepthIsTouched) {
    GuardedBytes depth(48 * 36 * 4);
    depth.forbid();
    Target t(48, 36, 0x00FFC8FFu);
    Bind(t, {0, 0, 48, 36, 0.0f, 1.0f});
    m_pDepthBuffer = reinterpret_cast<float*>(depth.data);
    const Triangle_s tri = Lanes(0xFF00, 0x6400, 0x0000, 0xFF00, kAlpha155);
    GouraudAlpha<false>(tri);
    Snapshot want(t);
    std::fill(want.colour.begin(), want.colour.end(), 0x00FFC8FFu);
    for (const RefPixel& p : ReferenceOf(tri, t.pitch)) want.c(p.x, p.y) = 0x9A648AFEu;
    EXPECT_TRUE(SameAs(t, want));
}

// A quad whose pixels all fail the depth test reads nothing: colour buffer, texels and map
// are unreadable here.
TEST_F(Blending, HiddenQuadsReadNothing) {
    GuardedBytes colour(48 * 36 * 4), texels(256 * 128 * 4), map(256 * 256);
    colour.forbid();
    texels.forbid();
    map.forbid();
    Target t(48, 36, kSentinel, 0.25f);
    Bind(t, {0, 0, 48, 36, 0.0f, 1.0f});
    m_pColourBuffer = reinterpret_cast<u32*>(colour.data);
    RecomputeDistanceFogParams(0.1f, 0xFF808080u);
    Triangle_s tri = Lanes(0xFF00, 0xFF00, 0xFF00, 0xFF00, kAlpha155, 0.5f);
    tri.pTexels[0] = reinterpret_cast<const u32*>(texels.data);
    tri.pShadowMap = map.data;
    tri.ShadowMapShift = _mm_setzero_si128();
    GouraudAlpha<true>(tri);
    Fullest(tri);
    for (s32 i = 0; i < 48 * 36; ++i) ASSERT_EQ(t.depth[i], 0.25f);
}

// The fullest instance in steps: distance fog splits the colour (C = 51200 x 0.5 = 25600,
// F = 0.5 x 0x80 x 256 = 16384), the map scales C (x 210/256 = 21000), the texel multiplies
// ((21000 x 255) >> 16 = 81), the fog term adds (81 + 64 = 145) and the blend with 155
// over 200 gives (145 x 155 >> 8) + (200 x 101 >> 8) = 87 + 78 = 165. The opaque twin
// writes 145. Scale and offset move the texel only.
TEST_F(Blending, OrderOfThePerPixelStepsInTheFullestInstance) {
    const std::vector<u32> tex(256 * 128, 0xFFFFFFFFu);
    const std::vector<u8> map(256 * 256, 210);
    struct Case {
        const char* what;
        void (*draw)(const Triangle_s&);
        u32 want;
    } cases[] = {
        {"constant alpha", Fullest, 0xA5A5A5A5u},
        {"opaque", Textured<true, true, FogMode_Distance, BlendMode_Opaque, true, true>, 0x91919191u},
    };
    for (const Case& c : cases) {
        Target t(48, 36, 0xC8C8C8C8u);
        Bind(t, {0, 0, 48, 36, 0.0f, 1.0f});
        RecomputeDistanceFogParams(0.5f, 0x80808080u);
        Triangle_s tri = Lanes(51200, 51200, 51200, 51200, kAlpha155, 0.75f);
        tri.TexScale[0] = {2.0f, 2.0f, 2.0f, 2.0f};
        tri.TexOffset[0] = {5.0f, 9.0f, 5.0f, 9.0f};
        tri.pTexels[0] = tex.data();
        tri.pShadowMap = map.data();
        tri.ShadowMapShift = _mm_setzero_si128();
        c.draw(tri);
        Snapshot want(t);
        std::fill(want.colour.begin(), want.colour.end(), 0xC8C8C8C8u);
        std::fill(want.depth.begin(), want.depth.end(), kFar);
        const std::vector<RefPixel> ref = ReferenceOf(tri, t.pitch);
        ASSERT_GT(ref.size(), 300u);
        for (const RefPixel& p : ref) {
            want.c(p.x, p.y) = c.want;
            want.z(p.x, p.y) = 0.75f;
        }
        EXPECT_TRUE(SameAs(t, want)) << c.what;
    }
}

// Partial quads at the span ends and pixels that fail the depth test keep colour and depth.
TEST_F(Blending, OnlyCoveredPassingPixelsBlend) {
    const u32 dst = 0x40302010u;
    Target t(48, 36, dst);
    for (s32 i = 0; i < 48 * 36; ++i) t.depth[i] = (i % 3) ? kFar : 0.1f;
    Bind(t, {0, 0, 48, 36, 0.0f, 1.0f});
    const u32 colours[3] = {0xFF0000FFu, 0x80FF8000u, 0x2000FF40u};
    Triangle_s tri = MakeTriangle(kXY, colours, {0.5f, 0.5f, 0.5f});
    tri.Alpha = 0x00640064u;  // a = 100
    GouraudAlpha<true>(tri);
    Snapshot want(t);
    std::fill(want.colour.begin(), want.colour.end(), dst);
    for (s32 i = 0; i < 48 * 36; ++i) want.depth[i] = (i % 3) ? kFar : 0.1f;
    for (const RefPixel& p : ReferenceOf(tri, t.pitch)) {
        if (((size_t)p.y * 48 + p.x) % 3 == 0) continue;
        u32 out = 0;
        for (int k = 0; k < 4; ++k) {
            const u32 d = dst >> (8 * k) & 0xFF;
            const u32 r = (u32)p.lanes[k] * 100 / 65536 + d * 156 / 256;
            out |= std::min(r, 255u) << (8 * k);
        }
        want.c(p.x, p.y) = out;
    }
    EXPECT_TRUE(SameAs(t, want));
}

}  // namespace
