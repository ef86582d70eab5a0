// Height and distance fog of Gouraud and textured triangles.
#include <limits>

#include "rasterizer_fixture.h"

using namespace rasterizer_test;

namespace {

using Fog = RasterizerTest;

// The fog mode is a template argument, so the switch turns the table's runtime value into one of
// four instances. All of them test and write depth and write colour.
void DrawGouraud(FogMode_e fog, const Triangle_s& t) {
    switch (fog) {
        case FogMode_None: Gouraud<true, true, true, FogMode_None>(t); break;
        case FogMode_Height: Gouraud<true, true, true, FogMode_Height>(t); break;
        case FogMode_Distance: Gouraud<true, true, true, FogMode_Distance>(t); break;
        case FogMode_HeightAndDistance: Gouraud<true, true, true, FogMode_HeightAndDistance>(t); break;
    }
}

template <FogMode_e F, bool ZT>
void Textured(const Triangle_s& t) {
    // Z-write is requested in both forms, but depth is stored only when ZT is set, which the last
    // test relies on.
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_Textured).fog(F).zwrite().ztest(ZT));
    draw(t);
}
// Same mapping as DrawGouraud, with the z-test on; the caller must have set pTexels[0].
void DrawTextured(FogMode_e fog, const Triangle_s& t) {
    switch (fog) {
        case FogMode_None: Textured<FogMode_None, true>(t); break;
        case FogMode_Height: Textured<FogMode_Height, true>(t); break;
        case FogMode_Distance: Textured<FogMode_Distance, true>(t); break;
        case FogMode_HeightAndDistance: Textured<FogMode_HeightAndDistance, true>(t); break;
    }
}

// Lies wholly inside the 48 x 36 targets used below and has an area of about 409 pixels.
const float kXY[6] = {6.0f, 5.0f, 40.0f, 9.0f, 14.0f, 30.0f};

// One texel value everywhere; the page is 128 rows of 256 texels.
std::vector<u32> Texture(u32 texel) { return std::vector<u32>(256 * 128, texel); }

// A triangle whose three vertices are alike: one colour byte in every channel, one height
// factor, one depth, so every pixel gets the vertex values.
Triangle_s Uniform(u32 channel, float h, float z, u32 heightFog) {
    // Multiplying by 0x01010101 repeats the byte in every channel: 0xC0 gives 0xC0C0C0C0.
    Triangle_s t = MakeTriangle(kXY, 0x01010101u * channel, z);
    // The first three components are the height factors of vertices 0, 1 and 2, not a vector
    // belonging to one vertex.
    t.FogFactors = {h, h, h, 0.0f};
    ColourToFogLanes(heightFog, &t.FogColour.x);
    t.TexCoord[0] = t.TexCoord[1] = t.TexCoord[2] = {10.5f, 20.5f, 0.0f, 0.0f};
    return t;
}

// Every pixel the triangle covers has this byte in all four channels.
void ExpectUniform(Target& t, const Triangle_s& tri, u32 byte, const char* what) {
    // The reference supplies the covered positions and its colours are ignored. It reads the
    // current viewport, so the target must still be bound as it was for the draw.
    const std::vector<RefPixel> ref = ReferenceOf(tri, t.pitch);
    // Keeps the loop from passing on an empty list.
    ASSERT_GT(ref.size(), 300u);
    for (const RefPixel& p : ref) ASSERT_EQ(t.c(p.x, p.y), 0x01010101u * byte) << what << " " << p.x << "," << p.y;
}

// The expected byte is worked out by hand from the lanes, so the fog arithmetic is checked without
// a second implementation of it.
struct FogCase {
    const char* what;
    FogMode_e mode;
    u32 channel;      // vertex colour byte (lane = byte x 256)
    float h, z;
    float start;      // distance-fog start; 1.0 with inverse range 0 is the state at load
    bool recompute;   // false: keep start 1.0 and inverse range 0
    u32 heightFog, distanceFog;
    u32 gouraud;      // expected byte
};

// First row: 0xC000 is 49152, and 49152 x 0.75 + 25600 x 0.25 = 43264, or 169 after dividing by
// 256. For start 0.5 and z 0.75 the factor is 0.25 x 2 = 0.5, so 65280 becomes 32640, byte 127.
// With both fogs, height applies first: 8192 x 0.5 + 32768 x 0.5 = 20480, byte 0x50. A NaN factor
// counts as no fog, and factors beyond 1 as 1.
const FogCase kCases[] = {
    {"height: 0xC000, h 0.25, fog 100", FogMode_Height, 0xC0, 0.25f, 0.5f, 1.0f, false, 0x64646464u, 0, 169},
    {"distance: start 0.5, z 0.75 halves", FogMode_Distance, 0xFF, 0.0f, 0.75f, 0.5f, true, 0, 0, 127},
    {"distance: start 0.5, z 0.75, fog 0x80", FogMode_Distance, 0xFF, 0.0f, 0.75f, 0.5f, true, 0, 0x80808080u, 191},
    {"distance: at the start, no fog", FogMode_Distance, 0xFF, 0.0f, 0.5f, 0.5f, true, 0, 0x10101010u, 255},
    {"distance: depth 1.0, only fog", FogMode_Distance, 0xFF, 0.0f, 1.0f, 0.5f, true, 0, 0x10101010u, 0x10},
    {"distance: beyond 1.0, only fog", FogMode_Distance, 0xFF, 0.0f, 2.0f, 0.5f, true, 0, 0x10101010u, 0x10},
    {"distance: state at load, finite depth", FogMode_Distance, 0xFF, 0.0f, 5.0f, 1.0f, false, 0, 0x10101010u, 255},
    {"distance: start 1.0, depth 1.0 (NaN factor)", FogMode_Distance, 0xFF, 0.0f, 1.0f, 1.0f, true, 0, 0x10101010u, 255},
    {"distance: start 1.0, beyond", FogMode_Distance, 0xFF, 0.0f, 1.5f, 1.0f, true, 0, 0x10101010u, 0x10},
    {"both: 0xFF00, h 1, d 0.5, 0x20 and 0x80", FogMode_HeightAndDistance, 0xFF, 1.0f, 0.75f, 0.5f, true, 0x20202020u,
     0x80808080u, 0x50},
    {"both: d 1 gives the distance colour", FogMode_HeightAndDistance, 0xFF, 0.3f, 1.0f, 0.5f, true, 0x20202020u,
     0x90909090u, 0x90},
    {"both: d 0 is height fog alone", FogMode_HeightAndDistance, 0xC0, 0.25f, 0.5f, 0.5f, true, 0x64646464u, 0x90909090u,
     169},
    {"height: factor 1 gives the fog colour", FogMode_Height, 0xC0, 1.0f, 0.5f, 1.0f, false, 0x37373737u, 0, 0x37},
};

void SetDistanceFog(const FogCase& c) {
    if (c.recompute) {
        RecomputeDistanceFogParams(c.start, c.distanceFog);
    } else {
        // Written directly, because this pair is the state before any recomputation: with inverse
        // range 0 every finite depth gives factor 0. The fixture restores the values after the
        // test.
        m_DistanceFogStart = 1.0f;
        m_InvDistanceFogRange = 0.0f;
        ColourToFogLanes(c.distanceFog, m_DistanceFogColour);
    }
}

TEST_F(Fog, GouraudWorkedValues) {
    for (const FogCase& c : kCases) {
        Target t(48, 36);
        Bind(t, {0, 0, 48, 36, 0.0f, 1.0f});
        // Distance fog is global state, so it has to be set before the draw; height fog travels in
        // the triangle itself.
        SetDistanceFog(c);
        const Triangle_s tri = Uniform(c.channel, c.h, c.z, c.heightFog);
        DrawGouraud(c.mode, tri);
        ExpectUniform(t, tri, c.gouraud, c.what);
    }
}

// Textured: C = c (1 - f) modulates the texel, the fog term F adds after: (t C >> 16) + (F >> 8).
TEST_F(Fog, TexturedWorkedValues) {
    // Row one: C = 49152 x 0.75 = 36864, and 200 x 36864 >> 16 = 112; the fog term is 6400 >> 8 =
    // 25, giving 137. Without fog, 200 x 65280 >> 16 = 199, one below the texel because full
    // colour is 0xFF00 and not 0x10000.
    struct Case {
        const char* what;
        FogMode_e mode;
        u32 channel, texel;
        float h;
        u32 heightFog, want;
    } cases[] = {
        {"height: texel 200 under 0xC000, h 0.25, fog 100", FogMode_Height, 0xC0, 200, 0.25f, 0x64646464u, 137},
        {"height: factor 1, the texel has no effect", FogMode_Height, 0xC0, 200, 1.0f, 0x37373737u, 0x37},
        {"height: black texel, 0.5, fog 0x80", FogMode_Height, 0xFF, 0, 0.5f, 0x80808080u, 0x40},
        {"height: factor 0 is no fog", FogMode_Height, 0xFF, 200, 0.0f, 0x80808080u, 199},
        {"no fog", FogMode_None, 0xFF, 200, 0.5f, 0x80808080u, 199},
    };
    for (const Case& c : cases) {
        Target t(48, 36);
        Bind(t, {0, 0, 48, 36, 0.0f, 1.0f});
        // The triangle holds a bare pointer into this vector, so it must live until the draw has
        // returned.
        const std::vector<u32> tex = Texture(0x01010101u * c.texel);
        Triangle_s tri = Uniform(c.channel, c.h, 1.0f, c.heightFog);
        tri.pTexels[0] = tex.data();
        DrawTextured(c.mode, tri);
        ExpectUniform(t, tri, c.want, c.what);
    }
}

// Factors 0 everywhere give exactly the pixels of the fogless instance; fog varies over the
// triangle in screen space when one vertex carries it.
TEST_F(Fog, FactorsInterpolateInScreenSpace) {
    const u32 colours[3] = {0xFF2080C0u, 0x80FF4010u, 0x40106090u};
    const float depths[3] = {0.3f, 0.45f, 0.6f};
    // No fog, fog at one vertex, and unequal factors at two vertices; the first set takes the
    // exact comparison with the fogless image.
    const float factors[][3] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.7f, 0.2f}};
    for (const auto& f : factors) {
        Target t(48, 36), plain(48, 36);
        Triangle_s tri = MakeTriangle(kXY, colours, depths);
        tri.FogFactors = {f[0], f[1], f[2], 0.0f};
        ColourToFogLanes(0x11FF0088u, &tri.FogColour.x);
        Bind(plain, {0, 0, 48, 36, 0.0f, 1.0f});
        Gouraud<true, true, true, FogMode_None>(tri);
        Bind(t, {0, 0, 48, 36, 0.0f, 1.0f});
        Gouraud<true, true, true, FogMode_Height>(tri);
        if (f[0] == 0.0f && f[1] == 0.0f && f[2] == 0.0f) {
            // Colours and depths must match bit for bit, so a factor of 0 may not cost even a
            // rounding step.
            EXPECT_TRUE(SameAs(t, Snapshot(plain)));
            continue;
        }
        // Reference: each vertex's colour becomes c (1 - h) + h H, then plain Gouraud.
        RefVertex v[3];
        for (int i = 0; i < 3; ++i) {
            v[i] = RefOf(tri, i);
            const float H[4] = {tri.FogColour.x, tri.FogColour.y, tri.FogColour.z, tri.FogColour.w};
            // For vertex 1 with factor 0.7, blue is 4096 x 0.3 + 34816 x 0.7 = 25600, byte 100.
            // Blending at the vertices works as a reference because the fogged colour then varies
            // linearly over the screen.
            for (int k = 0; k < 4; ++k) v[i].c[k] = v[i].c[k] * (1.0f - f[i]) + f[i] * H[k];
        }
        // Copied from the fogless image for its depths, which fog must not change; the colours are
        // cleared and filled from the reference.
        Snapshot want(plain);
        std::fill(want.colour.begin(), want.colour.end(), kSentinel);
        for (const RefPixel& p : ReferenceTriangle(v, 0, 0, 48, 36, 48)) want.c(p.x, p.y) = PixelOfLanes(p.lanes);
        EXPECT_TRUE(SameAs(t, want)) << f[0] << " " << f[1] << " " << f[2];
    }
}

TEST_F(Fog, DepthTestDoesNotChangeTheFog) {
    Target a(48, 36), b(48, 36);
    // With start 0.25 and vertex depths 0.3 to 0.9 the factor runs from about 0.07 to 0.87, so no
    // pixel is wholly clear or wholly fog. Both draws use this one setting.
    RecomputeDistanceFogParams(0.25f, 0x80402010u);
    const std::vector<u32> tex = Texture(0xC0A08060u);
    Triangle_s tri = MakeTriangle(kXY, {0xFF808080u, 0xFFFFFFFFu, 0xFF404040u}, {0.3f, 0.6f, 0.9f});
    for (auto& tc : tri.TexCoord) tc = {3.5f, 7.5f, 0.0f, 0.0f};
    tri.pTexels[0] = tex.data();
    Bind(a, {0, 0, 48, 36, 0.0f, 1.0f});
    Textured<FogMode_Distance, true>(tri);
    Bind(b, {0, 0, 48, 36, 0.0f, 1.0f});
    // Every depth passes against kFar in the first draw, so both instances cover the same pixels
    // and their colours can be compared directly.
    Textured<FogMode_Distance, false>(tri);
    Snapshot want(b);
    want.depth = Snapshot(a).depth;  // only the z-tested instance writes depth
    EXPECT_TRUE(SameAs(a, want));
    std::vector<u32> shades(want.colour);  // the fog varies with depth over the triangle
    // Sorting comes first because std::unique merges adjacent equal values only. The count
    // includes the sentinel, and more than ten shades shows that the compared images are not flat.
    std::sort(shades.begin(), shades.end());
    EXPECT_GT(std::unique(shades.begin(), shades.end()) - shades.begin(), 10);
}

}  // namespace
