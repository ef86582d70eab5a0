// The depth test decides which pixels are written and nothing else: a pixel that passes gets
// exactly the colour and depth it gets when every pixel passes, whatever the test did to the
// quads before it in its span (runs of hidden quads, hidden head quads, hidden rows).
#include <limits>

#include "rasterizer_fixture.h"

using namespace rasterizer_test;

namespace {

using HiddenQuads = RasterizerTest;

constexpr s32 kPitch = 96, kRows = 40;
const Viewport_s kViewport = {3, 2, 89, 36, 0.0f, 1.0f};
const float kNear = 0.0f;  // stored depth that every drawn pixel fails against

template <ShadeMode_e S, bool TT, bool SM, FogMode_e F, BlendMode_e B, bool ZW>
void Draw(const Triangle_s& t) {
    constexpr TriangleFn draw = Require(Variant_s(S).transform(TT).shadow(SM).fog(F).blend(B).zwrite(ZW).ztest());
    draw(t);
}

struct Instance {
    const char* name;
    void (*draw)(const Triangle_s&);
    bool zwrite;
};

const Instance kInstances[] = {
    {"Gouraud", Draw<ShadeMode_Gouraud, false, false, FogMode_None, BlendMode_Opaque, true>, true},
    {"Gouraud, no depth write", Draw<ShadeMode_Gouraud, false, false, FogMode_None, BlendMode_Opaque, false>, false},
    {"Gouraud, distance fog", Draw<ShadeMode_Gouraud, false, false, FogMode_Distance, BlendMode_Opaque, true>, true},
    {"Gouraud, constant alpha", Draw<ShadeMode_Gouraud, false, false, FogMode_None, BlendMode_ConstantAlpha, false>,
     false},
    {"textured", Draw<ShadeMode_Textured, false, false, FogMode_None, BlendMode_Opaque, true>, true},
    {"textured, height fog", Draw<ShadeMode_Textured, false, false, FogMode_Height, BlendMode_Opaque, true>, true},
    {"textured, shadow map", Draw<ShadeMode_Textured, false, true, FogMode_None, BlendMode_Opaque, true>, true},
    {"textured, transform, shadow map, distance fog, constant alpha",
     Draw<ShadeMode_Textured, true, true, FogMode_Distance, BlendMode_ConstantAlpha, true>, true},
};

// Which stored depths hide a pixel; every pattern leaves the other pixels far.
struct Pattern {
    const char* name;
    bool (*hidden)(s32 x, s32 y);
};

const Pattern kPatterns[] = {
    // Runs of one to four hidden quads between runs of drawn ones, shifting from row to row.
    {"runs of whole quads", [](s32 x, s32 y) { return ((x >> 2) * 3 + y) % 7 < ((y >> 1) % 4) + 1; }},
    // Whole quads hidden at random, and some single pixels inside drawn quads.
    {"scattered quads and pixels",
     [](s32 x, s32 y) {
         const u32 q = ((u32)(x >> 2) * 2654435761u) ^ ((u32)y * 40503u);
         return (q >> 7) % 3 == 0 || ((u32)x * 7919u + (u32)y * 104729u) % 11 == 0;
     }},
    // Everything left of a slanted line: each row's head and its first quads are hidden.
    {"hidden left of a slant", [](s32 x, s32 y) { return x < 20 + y; }},
    // Every other row wholly hidden.
    {"hidden rows", [](s32, s32 y) { return y % 2 == 0; }},
    // One quad drawn in a span of hidden ones.
    {"one drawn quad per row", [](s32 x, s32 y) { return (x >> 2) != 10 + (y % 5); }},
};

struct Case {
    const char* name;
    float xy[6];
    u32 colours[3];
    float z[3];
};

const Case kTriangles[] = {
    {"wide", {4.2f, 3.1f, 90.6f, 9.7f, 30.3f, 37.8f}, {0xFF0000FFu, 0x8000FF00u, 0x20FF0000u}, {0.2f, 0.5f, 0.9f}},
    // Colour steps of thousands per pixel: the head quad's lanes, extrapolated back, wrap.
    {"steep colours", {40.0f, 2.5f, 52.0f, 20.0f, 41.0f, 37.0f}, {0x00000000u, 0xFFFFFFFFu, 0x00FF00FFu},
     {0.3f, 0.3f, 0.7f}},
    // Left of the viewport: every span starts clipped, its lanes advanced to column X.
    {"left clipped", {-30.0f, 4.0f, 70.0f, 12.0f, -5.0f, 36.0f}, {0xFF102030u, 0xFFF0E0D0u, 0xFF80FF00u},
     {0.1f, 0.6f, 0.4f}},
};

std::vector<u32> Texture() {
    std::vector<u32> tex(256 * 128);
    for (u32 i = 0; i < tex.size(); ++i) tex[i] = 0xFF000000u ^ (i * 2654435761u);
    return tex;
}

TEST_F(HiddenQuads, PassingPixelsAreShadedAsIfNothingWereHidden) {
    const std::vector<u32> tex = Texture();
    std::vector<u8> map(256 * 256);
    for (u32 i = 0; i < map.size(); ++i) map[i] = (u8)(200 + i % 56);
    RecomputeDistanceFogParams(0.25f, 0xFF8090A0u);
    for (const Case& c : kTriangles) {
        Triangle_s tri = MakeTriangle(c.xy, c.colours, c.z);
        for (int i = 0; i < 3; ++i) tri.TexCoord[i] = {c.xy[2 * i] * 1.7f, c.xy[2 * i + 1] * 2.3f, 0.0f, 0.0f};
        tri.TexScale[0] = {1.5f, 0.75f, 1.5f, 0.75f};
        tri.TexOffset[0] = {3.0f, 5.0f, 3.0f, 5.0f};
        tri.ShadowMapShift = _mm_cvtsi32_si128(1);
        tri.FogFactors = {0.25f, 0.5f, 0.75f, 0.0f};
        tri.FogColour = {8192.0f, 16384.0f, 24576.0f, 32768.0f};
        tri.Alpha = 0x009B009Bu;
        tri.pTexels[0] = tex.data();
        tri.pShadowMap = map.data();
        std::vector<bool> covered((size_t)kPitch * kRows);
        {
            Target t(kPitch, kRows);
            Bind(t, kViewport);
            for (const RefPixel& px : ReferenceOf(tri, kPitch)) covered[(size_t)px.y * kPitch + px.x] = true;
        }
        for (const Instance& in : kInstances) {
            // Every pixel passes: the colours and depths that the patterns must reproduce.
            Target open(kPitch, kRows, 0xFF404040u, kFar);
            Bind(open, kViewport);
            in.draw(tri);
            const Snapshot shaded(open);
            for (const Pattern& p : kPatterns) {
                Target t(kPitch, kRows, 0xFF404040u, kFar);
                for (s32 y = 0; y < kRows; ++y)
                    for (s32 x = 0; x < kPitch; ++x)
                        if (p.hidden(x, y)) t.z(x, y) = kNear;
                Snapshot want(t);
                int drawn = 0, hidden = 0;
                for (s32 y = 0; y < kRows; ++y)
                    for (s32 x = 0; x < kPitch; ++x) {
                        if (!covered[(size_t)y * kPitch + x]) continue;
                        if (p.hidden(x, y)) {
                            ++hidden;
                            continue;
                        }
                        ++drawn;
                        want.c(x, y) = shaded.colour[(size_t)y * kPitch + x];
                        if (in.zwrite) want.z(x, y) = shaded.depth[(size_t)y * kPitch + x];
                    }
                ASSERT_GT(drawn, 30) << c.name << " / " << p.name;
                ASSERT_GT(hidden, 30) << c.name << " / " << p.name;
                Bind(t, kViewport);
                in.draw(tri);
                EXPECT_TRUE(SameAs(t, want)) << c.name << " / " << in.name << " / " << p.name;
            }
        }
    }
}

// The Gouraud pixels that pass are the scalar reference's, lanes wrapping included.
TEST_F(HiddenQuads, GouraudPixelsAfterHiddenRunsMatchTheReference) {
    for (const Case& c : kTriangles) {
        const Triangle_s tri = MakeTriangle(c.xy, c.colours, c.z);
        const std::vector<RefPixel> ref = [&] {
            Target t(kPitch, kRows);
            Bind(t, kViewport);
            return ReferenceOf(tri, kPitch);
        }();
        for (const Pattern& p : kPatterns) {
            Target t(kPitch, kRows);
            for (s32 y = 0; y < kRows; ++y)
                for (s32 x = 0; x < kPitch; ++x)
                    if (p.hidden(x, y)) t.z(x, y) = kNear;
            Bind(t, kViewport);
            Snapshot want(t);
            for (const RefPixel& px : ref) {
                if (p.hidden(px.x, px.y)) continue;
                want.c(px.x, px.y) = PixelOfLanes(px.lanes);
                want.z(px.x, px.y) = px.z;
            }
            Draw<ShadeMode_Gouraud, false, false, FogMode_None, BlendMode_Opaque, true>(tri);
            EXPECT_TRUE(SameAs(t, want)) << c.name << " / " << p.name;
        }
    }
}

}  // namespace
