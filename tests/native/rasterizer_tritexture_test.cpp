// Three-texture triangles: every instance against a scalar reference of the set-up (weights
// by vertex index, fog at the vertices) and of the span (three weighted texels, the texture
// transform per pixel, the shadow map at the untransformed coordinates, the fog term); the
// worked values of the blend; wild input.
#include <algorithm>
#include <limits>
#include <string>

#include "rasterizer_fixture.h"

using namespace rasterizer_test;

namespace {

using TriTexture = RasterizerTest;

template <bool TT, FogMode_e F, bool SM, bool ZT>
void Tri(const Triangle_s& t) {
    constexpr TriangleFn draw =
        Require(Variant_s(ShadeMode_TriTexture).transform(TT).shadow(SM).fog(F).zwrite().ztest(ZT));
    draw(t);
}
// FE: the span adds a fog term, as under every fog.
template <bool TT, bool FE, bool SM, bool ZT = true>
void TriHalf(HalfTriangle_s& h) {
    constexpr HalfFn half = RequireHalf(Variant_s(ShadeMode_TriTexture).transform(TT).shadow(SM).zwrite().ztest(ZT).fog(
        FE ? FogMode_Distance : FogMode_None));
    half(h);
}

struct Instance {
    std::string name;
    void (*draw)(const Triangle_s&);
    bool tt, sm, zt;
    FogMode_e fog;
};

template <bool TT, bool SM, bool ZT>
void AddFogModes(std::vector<Instance>& out) {
    const std::string base = std::string(TT ? "transform" : "tile scale") + (SM ? ", shadow map" : "") +
                             (ZT ? ", depth" : ", colour only");
    out.push_back({base + ", no fog", Tri<TT, FogMode_None, SM, ZT>, TT, SM, ZT, FogMode_None});
    out.push_back({base + ", height fog", Tri<TT, FogMode_Height, SM, ZT>, TT, SM, ZT, FogMode_Height});
    out.push_back({base + ", distance fog", Tri<TT, FogMode_Distance, SM, ZT>, TT, SM, ZT, FogMode_Distance});
    out.push_back({base + ", both fogs", Tri<TT, FogMode_HeightAndDistance, SM, ZT>, TT, SM, ZT,
                   FogMode_HeightAndDistance});
}

// All 32 set-ups (and through them the 16 spans).
std::vector<Instance> AllInstances() {
    std::vector<Instance> out;
    AddFogModes<true, true, true>(out);
    AddFogModes<true, true, false>(out);
    AddFogModes<true, false, true>(out);
    AddFogModes<true, false, false>(out);
    AddFogModes<false, true, true>(out);
    AddFogModes<false, true, false>(out);
    AddFogModes<false, false, true>(out);
    AddFogModes<false, false, false>(out);
    return out;
}

// ---- Scalar reference ----------------------------------------------------------------------

const float kIJ[3][2] = {{65535.0f, 0.0f}, {0.0f, 65535.0f}, {0.0f, 0.0f}};

struct Scene {
    const u32* texels[3];
    const u8* map;
    u32 shift;
    float scale[3][4], offset[3][4];
};

// One vertex as the set-up sees it: position, colour (lanes 0..3) and fog term (4..7) after
// the fog of the instance, u/z and v/z, weights.
WalkVertex VertexOf(const Triangle_s& t, int i, FogMode_e fog) {
    WalkVertex v = {};
    v.x = t.Position[i].x;
    v.y = t.Position[i].y;
    v.z = t.Position[i].z;
    alignas(16) u16 lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), t.Colour[i]);
    const float h = (&t.FogFactors.x)[i];
    float d = (v.z - m_DistanceFogStart) * m_InvDistanceFogRange;
    d = d > 0.0f ? d : 0.0f;  // NaN gives 0
    d = d < 1.0f ? d : 1.0f;
    float* const c = v.c;
    float* const f = v.c + 4;
    for (int k = 0; k < 4; ++k) {
        const float cf = (float)lanes[k], H = (&t.FogColour.x)[k], D = m_DistanceFogColour[k];
        switch (fog) {
            case FogMode_None: c[k] = cf, f[k] = 0.0f; break;
            case FogMode_Height: c[k] = cf * (1.0f - h), f[k] = h * H; break;
            case FogMode_Distance: c[k] = cf * (1.0f - d), f[k] = d * D; break;
            case FogMode_HeightAndDistance: {
                const float faded = cf * (1.0f - h), term = h * H;
                c[k] = faded * (1.0f - d);
                f[k] = term * (1.0f - d) + D * d;
                break;
            }
        }
    }
    const float r = Rcp(v.z);
    v.q[0] = t.TexCoord[i].x * r;
    v.q[1] = t.TexCoord[i].y * r;
    v.w[0] = kIJ[i][0];
    v.w[1] = kIJ[i][1];
    return v;
}

// What the instance draws: every pixel's colour and depth in the snapshot.
void Reference(const Triangle_s& t, const Instance& in, const Scene& sc, Snapshot& want) {
    const WalkVertex v[3] = {VertexOf(t, 0, in.fog), VertexOf(t, 1, in.fog), VertexOf(t, 2, in.fog)};
    const Viewport_s& vp = m_Viewport;
    const s32 left = std::max(vp.X, 0), right = std::min(std::min(vp.X + vp.Width, m_TargetWidth), m_ScreenPitch);
    const s32 top = std::max(vp.Y, 0), bottom = std::min(vp.Y + vp.Height, m_TargetHeight);
    WalkTriangle(v, left, top, right, bottom, want.pitch, [&](const WalkPixel& p) {
        const s32 x = p.x, row = p.y, k = p.lane;
        const float z = p.z;
        if (in.zt && !(z <= want.z(x, row))) return;
        const float ub = p.q[0] * z, vb = p.q[1] * z;
        const s32 u = _mm_cvttss_si32(_mm_set_ss(ub)), v = _mm_cvttss_si32(_mm_set_ss(vb));
        u32 texel[3];
        for (int tx = 0; tx < 3; ++tx) {
            s32 tu = u, tv = v;
            if (in.tt) {
                const int e = (k & 1) * 2;  // odd pixels take the second pair
                tu = _mm_cvttss_si32(_mm_set_ss(ub * sc.scale[tx][e] + sc.offset[tx][e]));
                tv = _mm_cvttss_si32(_mm_set_ss(vb * sc.scale[tx][e + 1] + sc.offset[tx][e + 1]));
            }
            texel[tx] = sc.texels[tx][(tu & 127) + 256 * (tv & 127)];
        }
        u32 m = 255;
        if (in.sm) {
            // The tile's own square of 128 >> s cells: column and row 0..127 >> s.
            const s32 last = sc.shift < 7 ? 127 >> sc.shift : 0;
            const s32 col = std::min(last, std::max(0, u >> sc.shift)), rw = std::min(last, std::max(0, v >> sc.shift));
            m = sc.map[col + 256 * rw];
        }
        const u32 I = p.w[0], J = p.w[1];
        const u32 K = Wrap16(0xFFFF - (s64)I - J);
        u32 pixel = 0;
        for (int ch = 0; ch < 4; ++ch) {
            const u32 t0 = texel[0] >> (8 * ch) & 0xFF, t1 = texel[1] >> (8 * ch) & 0xFF,
                      t2 = texel[2] >> (8 * ch) & 0xFF;
            const u32 s = (t0 * I >> 16) + (t1 * J >> 16) + (t2 * K >> 16);
            u32 c = p.c[ch];
            if (in.sm) c = c * (m << 8) >> 16;
            const u32 g = p.c[4 + ch];
            const u32 out = std::min<u32>(255, (s * c >> 16) + (in.fog != FogMode_None ? g >> 8 : 0));
            pixel |= out << (8 * ch);
        }
        want.c(x, row) = pixel;
        if (in.zt) want.z(x, row) = z;
    });
}

// ---- Scenes ----------------------------------------------------------------------------------

// Three texture pages whose texels tell texture, column and row apart, and a map whose bytes
// vary with both coordinates.
struct Textures {
    std::vector<u32> page[3];
    std::vector<u8> map;
    Textures() : map(256 * 256) {
        for (u32 k = 0; k < 3; ++k) {
            page[k].resize(256 * 128);
            for (u32 r = 0; r < 128; ++r)
                for (u32 c = 0; c < 256; ++c)
                    page[k][r * 256 + c] = (0xC0u + 0x1Fu * k) << 24 | (c * 2 + k * 40) % 256 << 16 |
                                           (r * 2 + k * 70) % 256 << 8 | ((c ^ r) + k * 90) % 256;
        }
        for (u32 i = 0; i < map.size(); ++i) map[i] = (u8)(i * 7 + (i >> 8) * 13);
    }
};

Scene SceneOf(const Textures& tx, Triangle_s& t) {
    Scene s;
    const float scales[3] = {1.0f, 0.5f, 3.25f}, offsets[3][2] = {{0.0f, 0.0f}, {17.5f, -3.0f}, {-40.25f, 99.0f}};
    for (int k = 0; k < 3; ++k) {
        s.texels[k] = tx.page[k].data();
        t.pTexels[k] = s.texels[k];
        t.TexScale[k] = {scales[k], scales[k], scales[k], scales[k]};
        t.TexOffset[k] = {offsets[k][0], offsets[k][1], offsets[k][0], offsets[k][1]};
        for (int e = 0; e < 4; ++e) {
            s.scale[k][e] = scales[k];
            s.offset[k][e] = offsets[k][e & 1];
        }
    }
    s.map = tx.map.data();
    s.shift = 1;
    t.pShadowMap = s.map;
    t.ShadowMapShift = _mm_cvtsi32_si128((int)s.shift);
    t.FogFactors = {0.25f, 0.0f, 0.75f, 0.0f};
    t.FogColour = {100.0f * 256, 150.0f * 256, 200.0f * 256, 255.0f * 256};
    return s;
}

constexpr s32 kPitch = 72, kRows = 56;
const Viewport_s kViewport = {5, 4, 60, 46, 0.0f, 1.0f};

struct Shape {
    const char* name;
    float xy[6];
    float z[3];
    u32 colour[3];
};

const Shape kShapes[] = {
    {"vertex 0 on top", {30.3f, 6.2f, 58.7f, 40.6f, 9.1f, 31.4f}, {0.2f, 0.5f, 0.8f}, {0xFFFFFFFFu, 0xFF80C0FFu, 0x80FFFFFFu}},
    {"vertex 1 on top", {9.1f, 31.4f, 30.3f, 6.2f, 58.7f, 40.6f}, {0.8f, 0.2f, 0.5f}, {0x80FFFFFFu, 0xFFFFFFFFu, 0xFF80C0FFu}},
    {"vertex 2 on top", {58.7f, 40.6f, 9.1f, 31.4f, 30.3f, 6.2f}, {0.5f, 0.8f, 0.2f}, {0xFF80C0FFu, 0x80FFFFFFu, 0xFFFFFFFFu}},
    {"other winding", {30.3f, 6.2f, 9.1f, 31.4f, 58.7f, 40.6f}, {0.2f, 0.8f, 0.5f}, {0xFFFFFFFFu, 0x80FFFFFFu, 0xFF80C0FFu}},
    {"flat top", {12.0f, 8.0f, 50.5f, 8.9f, 30.0f, 44.0f}, {0.3f, 0.6f, 0.9f}, {0xFFFFFFFFu, 0xFFFF8000u, 0xFF0080FFu}},
    {"flat bottom", {31.0f, 7.0f, 55.2f, 40.0f, 8.7f, 40.5f}, {0.9f, 0.3f, 0.6f}, {0xFFFFFFFFu, 0xFFFF8000u, 0xFF0080FFu}},
    {"clipped on every side", {-20.0f, -9.0f, 90.0f, 20.0f, 15.0f, 80.0f}, {0.1f, 0.9f, 0.4f}, {0xFFFFFFFFu, 0xFF00FF00u, 0xFF0000FFu}},
    {"middle vertex above the viewport", {40.0f, -30.0f, 10.0f, -2.0f, 50.0f, 30.0f}, {0.4f, 0.4f, 0.7f}, {0xFFFFFFFFu, 0xFF808080u, 0xFF4080C0u}},
    {"middle vertex below the viewport", {20.0f, 10.0f, 60.0f, 70.0f, 8.0f, 90.0f}, {0.4f, 0.6f, 0.7f}, {0xFFFFFFFFu, 0xFF808080u, 0xFF4080C0u}},
    {"colour from 0 to 255 in one row", {10.0f, 20.0f, 40.0f, 21.0f, 10.0f, 21.5f}, {0.5f, 0.5f, 0.5f}, {0x00000000u, 0xFFFFFFFFu, 0x00000000u}},
    {"thin sliver", {6.0f, 5.0f, 6.9f, 45.0f, 7.4f, 20.0f}, {0.5f, 0.5f, 0.5f}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
    {"within one quad", {21.0f, 12.0f, 23.4f, 14.0f, 20.6f, 16.0f}, {0.5f, 0.5f, 0.5f}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
};

// Texture coordinates past the page on purpose: repeat addressing and the transform both
// wrap them; the map index follows the untransformed coordinates (within 0..127 here).
const float kTexCoords[3][2] = {{3.5f, 120.25f}, {126.75f, 2.0f}, {60.0f, 64.5f}};

Triangle_s TriangleOf(const Shape& s) {
    Triangle_s t = MakeTriangle(s.xy, s.colour, s.z);
    for (int i = 0; i < 3; ++i) t.TexCoord[i] = {kTexCoords[i][0], kTexCoords[i][1], 0.0f, 0.0f};
    return t;
}

TEST_F(TriTexture, EveryInstanceMatchesTheReference) {
    const Textures tx;
    const std::vector<Instance> instances = AllInstances();
    ASSERT_EQ(instances.size(), 32u);
    for (const Shape& shape : kShapes)
        for (const Instance& in : instances) {
            // The stored depth varies, so the test rejects some pixels of each quad.
            Target t(kPitch, kRows);
            for (s32 y = 0; y < kRows; ++y)
                for (s32 x = 0; x < kPitch; ++x) t.z(x, y) = (x * 7 + y * 3) % 5 == 0 ? 0.45f : kFar;
            Bind(t, kViewport);
            SetTargetSize(kPitch - 9, kRows - 8);  // the target cuts the viewport's right and bottom
            RecomputeDistanceFogParams(0.4f, 0xFF204060u);
            Triangle_s tri = TriangleOf(shape);
            const Scene sc = SceneOf(tx, tri);
            Snapshot want(t);
            Reference(tri, in, sc, want);
            in.draw(tri);
            EXPECT_TRUE(SameAs(t, want)) << shape.name << " / " << in.name;
        }
}

// ---- Worked values of the span ---------------------------------------------------------------

// One row of 16 pixels at depth 1 with the same coordinates, weights and colour throughout.
HalfTriangle_s UniformSpan(float i, float j, u16 colour, const u32* const (&texels)[3]) {
    HalfTriangle_s h;
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    h.RowCount = 1;
    h.Edges = _mm_setr_ps(0.0f, 1.0f, 16.0f, 1.0f);
    h.Colours = _mm_set1_epi16((short)colour);
    h.TexCoordEdges = _mm_setr_ps(5.0f, 9.0f, 5.0f, 9.0f);
    h.WeightEdges = _mm_setr_ps(i, j, i, j);
    for (int k = 0; k < 3; ++k) h.pTexels[k] = texels[k];
    return h;
}

TEST_F(TriTexture, WeightedTexelSumTimesColour) {
    struct Case {
        const char* name;
        float i, j;
        u32 texel[3];
        u16 colour;
        u32 want;
    } cases[] = {
        {"texture 0 alone at vertex 0", 65535, 0, {0xFFFFFFFFu, 0x11111111u, 0x22222222u}, 0xFF00, 0xFDFDFDFDu},
        {"texel 0 gives 0", 65535, 0, {0x00000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0xFFFF, 0x00000000u},
        {"texture 1 alone", 0, 65535, {0x11111111u, 0xFF804020u, 0x22222222u}, 0xFFFF, 0xFD7E3E1Eu},
        {"texture 2 alone at vertex 2", 0, 0, {0x11111111u, 0x22222222u, 0xFFFFFFFFu}, 0xFFFF, 0xFDFDFDFDu},
        // I + J = 0x10000: K wraps to 0xFFFF and texture 2 adds its full share; the byte clamps.
        {"third weight unclamped", 32768, 32768, {0x80808080u, 0x80808080u, 0xFFFFFFFFu}, 0xFFFF, 0xFFFFFFFFu},
        {"third weight unclamped, small", 32768, 32768, {0x00000000u, 0x00000000u, 0x40404040u}, 0xFFFF, 0x3E3E3E3Eu},
        {"colour 0x8000 halves", 65535, 0, {0xFFFFFFFFu, 0, 0}, 0x8000, 0x7F7F7F7Fu},
        {"an even split", 21845, 21845, {0xFF000000u, 0x00FF0000u, 0x0000FF00u}, 0xFFFF, 0x53535300u},
    };
    for (const Case& c : cases) {
        std::vector<u32> pages[3];
        const u32* ptr[3];
        for (int k = 0; k < 3; ++k) {
            pages[k].assign(256 * 128, c.texel[k]);
            ptr[k] = pages[k].data();
        }
        Target t(16, 1);
        Bind(t, {0, 0, 16, 1, 0.0f, 1.0f});
        HalfTriangle_s h = UniformSpan(c.i, c.j, c.colour, ptr);
        TriHalf<false, false, false>(h);
        for (s32 x = 0; x < 16; ++x) EXPECT_EQ(t.c(x, 0), c.want) << c.name << " x " << x;
    }
}

TEST_F(TriTexture, ShadowByteScalesTheColourAndFogIsAddedAfter) {
    struct Case {
        const char* name;
        u8 byte;
        u16 fog;  // every lane of the fog term
        bool fogged;
        u32 want;
    } cases[] = {
        {"map byte 0", 0, 0, false, 0x00000000u},
        {"map byte 0 shows the fog term alone", 0, 0x3456, true, 0x34343434u},
        {"map byte 255", 255, 0, false, 0xFDFDFDFDu},  // floor(255 x 0xFFFF / 256) = 0xFEFF
        {"map byte 128", 128, 0, false, 0x7E7E7E7Eu},  // 0x7FFF
        {"fog below one byte adds nothing", 255, 0x00FF, true, 0xFDFDFDFDu},
        {"fog of 0xFF00 saturates", 128, 0xFF00, true, 0xFFFFFFFFu},
    };
    const std::vector<u32> page(256 * 128, 0xFFFFFFFFu);
    const u32* const ptr[3] = {page.data(), page.data(), page.data()};
    for (const Case& c : cases) {
        std::vector<u8> map(256 * 256, 0x55);
        map[(5 >> 2) + 256 * (9 >> 2)] = c.byte;
        Target t(16, 1);
        Bind(t, {0, 0, 16, 1, 0.0f, 1.0f});
        HalfTriangle_s h = UniformSpan(65535, 0, 0xFFFF, ptr);
        h.pShadowMap = map.data();
        h.ShadowMapShift = _mm_cvtsi32_si128(2);
        h.FogAdd = _mm_set1_epi16((short)c.fog);
        if (c.fogged)
            TriHalf<false, true, true>(h);
        else
            TriHalf<false, false, true>(h);
        for (s32 x = 0; x < 16; ++x) EXPECT_EQ(t.c(x, 0), c.want) << c.name << " x " << x;
    }
}

// A tile's map is its own square of n = 128 >> s cells at a column of a block of n rows of 256
// bytes and a spare byte, beside other tiles' squares. Coordinates past the tile on any side
// read the square's edge: drawn through the block, whose other bytes are 0, every pixel is
// what it is through a map holding the square with its edge repeated over 256 x 256 cells.
TEST_F(TriTexture, ShadowMapReadsStayInTheTilesSquare) {
    const Textures tx;
    const float coords[3][2] = {{-50.0f, -40.0f}, {300.0f, 20.0f}, {100.0f, 280.0f}};
    std::vector<Instance> shadowed;
    for (const Instance& in : AllInstances())
        if (in.sm) shadowed.push_back(in);
    ASSERT_EQ(shadowed.size(), 16u);
    for (u32 shift : {0u, 3u, 4u, 7u}) {
        const u32 n = 128 >> shift, column = n == 128 ? 4 : 256 - n;
        const auto cell = [](u32 c, u32 r) { return (u8)(1 + (c * 7 + r * 13) % 254); };
        // Room past the block for what a read outside it would find: 0.
        std::vector<u8> block(256 * 256 + 256, 0), edge(256 * 256);
        for (u32 r = 0; r < 256; ++r)
            for (u32 c = 0; c < 256; ++c) {
                if (r < n && c < n) block[r * 256 + column + c] = cell(c, r);
                edge[r * 256 + c] = cell(std::min(c, n - 1), std::min(r, n - 1));
            }
        for (const Shape& shape : kShapes)
            for (const Instance& in : shadowed) {
                Triangle_s tri = TriangleOf(shape);
                for (int i = 0; i < 3; ++i) tri.TexCoord[i] = {coords[i][0], coords[i][1], 0.0f, 0.0f};
                SceneOf(tx, tri);
                tri.ShadowMapShift = _mm_cvtsi32_si128((int)shift);
                RecomputeDistanceFogParams(0.4f, 0xFF204060u);
                Target a(kPitch, kRows), b(kPitch, kRows);
                Bind(a, kViewport);
                tri.pShadowMap = block.data() + column;
                in.draw(tri);
                Bind(b, kViewport);
                tri.pShadowMap = edge.data();
                in.draw(tri);
                EXPECT_TRUE(SameAs(a, Snapshot(b))) << "shift " << shift << " / " << shape.name << " / " << in.name;
            }
    }
}

// Scales of the three textures move their texels apart; the map stays at the untransformed
// coordinates.
TEST_F(TriTexture, TransformPerTextureMapAtTheBaseCoordinates) {
    // Texture k is 255 in channel k at one texel, the one that its transform takes the
    // base coordinates (5, 9) to, and 0 elsewhere; the weights are equal thirds.
    std::vector<u32> pages[3];
    const u32* ptr[3];
    const float scale[3] = {1.0f, 2.0f, 3.0f}, offset[3] = {0.0f, 7.0f, -2.0f};
    const u32 column[3] = {5, 5 * 2 + 7, 5 * 3 - 2};
    for (int k = 0; k < 3; ++k) {
        pages[k].assign(256 * 128, 0);
        pages[k][column[k] + 256 * 9] = 0xFFu << (8 * k);
        ptr[k] = pages[k].data();
    }
    std::vector<u8> map(256 * 256, 0);
    map[5 + 256 * 9] = 255;  // only the untransformed coordinates find a lit byte
    Target t(16, 1);
    Bind(t, {0, 0, 16, 1, 0.0f, 1.0f});
    HalfTriangle_s h = UniformSpan(21845, 21845, 0xFFFF, ptr);
    for (int k = 0; k < 3; ++k) {
        h.TexScale[k] = _mm_setr_ps(scale[k], 1.0f, scale[k], 1.0f);
        h.TexOffset[k] = _mm_setr_ps(offset[k], 0.0f, offset[k], 0.0f);
    }
    h.pShadowMap = map.data();
    h.ShadowMapShift = _mm_setzero_si128();
    TriHalf<true, false, true>(h);
    // (255 x 21845 >> 16) = 84 per texture; colour floor(255 x 0xFFFF / 256) = 0xFEFF.
    for (s32 x = 0; x < 16; ++x) EXPECT_EQ(t.c(x, 0), 0x00535353u) << x;
}

// After n rows the record holds its entry values plus n steps (floats added row by row,
// 16-bit lanes modulo 2^16), drawn rows or not.
TEST_F(TriTexture, HalvesLeaveTheRecordAdvanced) {
    const std::vector<u32> page(256 * 128, 0xFFFFFFFFu);
    const u32* const ptr[3] = {page.data(), page.data(), page.data()};
    Target t(16, 8);
    Bind(t, {0, 0, 16, 8, 0.0f, 1.0f});
    HalfTriangle_s h = UniformSpan(100.0f, 200.0f, 0xFFF0, ptr);
    h.RowCount = 5;
    h.WeightEdgeSteps = _mm_setr_ps(0.5f, -1.25f, 3.0f, 7.0f);
    h.ColourSteps = _mm_set1_epi16(7);
    h.FogAdd = _mm_set1_epi16((short)0xFFF0);
    h.FogAddSteps = _mm_set1_epi16(9);
    __m128 w = h.WeightEdges;
    for (int i = 0; i < 5; ++i) w = _mm_add_ps(w, h.WeightEdgeSteps);
    TriHalf<true, true, false>(h);
    alignas(16) float got[4], want[4];
    _mm_store_ps(got, h.WeightEdges);
    _mm_store_ps(want, w);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bits_of(got[i]), bits_of(want[i])) << i;
    alignas(16) u16 c[8], f[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(c), h.Colours);
    _mm_store_si128(reinterpret_cast<__m128i*>(f), h.FogAdd);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c[i], (u16)(0xFFF0 + 35));
        EXPECT_EQ(f[i], (u16)(0xFFF0 + 45));
    }
    EXPECT_EQ(h.Row, 5);
}

// A face whose depths all lie before the fog start draws as the unfogged instance does.
TEST_F(TriTexture, DistanceFogBeforeItsStartChangesNothing) {
    const Textures tx;
    for (const Shape& shape : kShapes) {
        Target a(kPitch, kRows), b(kPitch, kRows);
        Triangle_s tri = TriangleOf(shape);
        SceneOf(tx, tri);
        for (Vector4_s& p : tri.Position) p.z = 0.3f;
        RecomputeDistanceFogParams(0.5f, 0xFF204060u);
        Bind(a, kViewport);
        Tri<true, FogMode_Distance, true, true>(tri);
        Tri<false, FogMode_HeightAndDistance, false, true>(tri);
        Bind(b, kViewport);
        Tri<true, FogMode_None, true, true>(tri);
        Tri<false, FogMode_Height, false, true>(tri);
        EXPECT_TRUE(SameAs(a, Snapshot(b))) << shape.name;
    }
}

// Fogged vertex values past the 16 bits: the value truncated, less 32768 (wrapping),
// saturated to s16, plus 32768. NaN, 2^31 and more, and anything below -2^31 + 32768 give
// 65535. One row whose vertices share their values: no step moves them (and no reciprocal
// estimate shows), so each pixel is its fog term >> 8 in every channel, over a faded colour
// of 0.
TEST_F(TriTexture, FoggedVertexValuesBeyondSixteenBits) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float term;
        u32 byte;
    } cases[] = {
        {nan, 0xFF}, {inf, 0xFF}, {-inf, 0xFF}, {2147483648.0f, 0xFF}, {3e9f, 0xFF}, {-3e9f, 0xFF},
        {-2147483648.0f, 0xFF}, {-2147483520.0f, 0xFF}, {-2147450880.0f, 0x00}, {-1.0f, 0x00},
        {1000.5f, 0x03}, {65535.9f, 0xFF}, {70000.0f, 0xFF}, {2147483520.0f, 0xFF},
    };
    const Textures tx;
    const float xy[6] = {10.0f, 10.2f, 40.0f, 10.5f, 20.0f, 11.0f};  // row 10 alone, x 10 to 40
    for (const Instance& in : AllInstances()) {
        if (in.fog == FogMode_None) continue;
        for (const auto& c : cases) {
            Triangle_s tri = MakeTriangle(xy, 0xFFFFFFFFu, 2.0f);
            SceneOf(tx, tri);
            // Height fog: factor 1, colour = the term. Distance fog: depth 2 is past the fog's
            // end, colour = the term; with both, the height fog's share is 0.
            tri.FogFactors = {1.0f, 1.0f, 1.0f, 0.0f};
            const bool distance = in.fog != FogMode_Height;
            tri.FogColour = distance ? Vector4_s{0, 0, 0, 0} : Vector4_s{c.term, c.term, c.term, c.term};
            RecomputeDistanceFogParams(0.5f, 0);
            for (float& l : m_DistanceFogColour) l = distance ? c.term : 0.0f;
            Target t(kPitch, kRows);
            Bind(t, kViewport);
            in.draw(tri);
            for (s32 y = 0; y < kRows; ++y)
                for (s32 x = 0; x < kPitch; ++x) {
                    const u32 want = y == 10 && x >= 10 && x < 40 ? c.byte * 0x01010101u : kSentinel;
                    ASSERT_EQ(t.c(x, y), want) << c.term << " / " << in.name << " at " << x << "," << y;
                }
        }
    }
    // The faded colour likewise: a factor that is not a number gives 65535 for it and for
    // the term; factors far from 0..1 put it past the int range, where it is as 0xFFFF lanes
    // unfaded are.
    for (const Instance& in : AllInstances()) {
        if (in.fog != FogMode_Height) continue;
        const auto draw = [&](Target& t, __m128i colour, float factor) {
            Triangle_s tri = MakeTriangle(xy, 0xFFFFFFFFu, 0.5f);
            SceneOf(tx, tri);
            for (__m128i& l : tri.Colour) l = colour;
            tri.FogFactors = {factor, factor, factor, 0.0f};
            tri.FogColour = {0, 0, 0, 0};
            Bind(t, kViewport);
            in.draw(tri);
        };
        Target full(kPitch, kRows);
        draw(full, _mm_set1_epi16(-1), 0.0f);
        for (float factor : {-1e6f, 1e6f}) {
            Target t(kPitch, kRows);
            draw(t, ColourToLanes(0xFFFFFFFFu), factor);
            EXPECT_TRUE(SameAs(t, Snapshot(full))) << factor << " / " << in.name;
        }
        Target t(kPitch, kRows);
        draw(t, ColourToLanes(0xFFFFFFFFu), nan);
        for (s32 x = 10; x < 40; ++x) ASSERT_EQ(t.c(x, 10), 0xFFFFFFFFu) << in.name << " at " << x;
    }
}

// Positions from Java as floats: wild vertices touch nothing outside the viewport, and every
// texel and map read stays inside the three pages and the map, a tile's square of 128 x 128
// cells whose last row ends the memory.
TEST_F(TriTexture, WildCoordinatesStayInsideBuffersTexturesAndMap) {
    const size_t mapBytes = 127 * 256 + 128;
    GuardedBytes p0(256 * 128 * 4), p1(256 * 128 * 4), p2(256 * 128 * 4), map(mapBytes);
    for (GuardedBytes* g : {&p0, &p1, &p2}) std::memset(g->data, 0x7F, 256 * 128 * 4);
    std::memset(map.data, 200, mapBytes);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float big = 2147483520.0f;
    const float wild[] = {nan, inf, -inf, big, -big, 3e9f, -3e9f, 1e30f, -1e30f, 0.0f};
    const float sane[6] = {10.0f, 6.0f, 50.0f, 20.0f, 25.0f, 38.0f};
    const Viewport_s vp = {5, 4, 52, 38, 0.0f, 1.0f};
    const std::vector<Instance> instances = AllInstances();
    for (float w : wild)
        for (int vertex = 0; vertex < 3; ++vertex)
            for (int field = 0; field < 4; ++field) {  // x, y, z, texture coordinate
                Triangle_s tri = MakeTriangle(sane, 0xFFFFFFFFu, 0.5f);
                float* p = &tri.Position[vertex].x;
                if (field < 3) p[field] = w;
                tri.TexCoord[vertex] = {field == 3 ? w : 1.0f, field == 3 ? -w : 2.0f, 0, 0};
                tri.pTexels[0] = reinterpret_cast<const u32*>(p0.data);
                tri.pTexels[1] = reinterpret_cast<const u32*>(p1.data);
                tri.pTexels[2] = reinterpret_cast<const u32*>(p2.data);
                for (int k = 0; k < 3; ++k) {
                    tri.TexScale[k] = {1.5f, 1.5f, 1.5f, 1.5f};
                    tri.TexOffset[k] = {3.0f * k, 3.0f, 3.0f * k, 3.0f};
                }
                tri.pShadowMap = map.data;
                tri.ShadowMapShift = _mm_setzero_si128();
                tri.FogFactors = {w, 0.5f, 0.5f, 0.0f};
                RecomputeDistanceFogParams(0.25f, 0xFF808080u);
                for (const Instance& in : instances) {
                    Target t(64, 48);
                    Bind(t, vp);
                    in.draw(tri);
                    for (s32 y = 0; y < 48; ++y)
                        for (s32 x = 0; x < 64; ++x) {
                            if (x >= vp.X && x < vp.X + vp.Width && y >= vp.Y && y < vp.Y + vp.Height) continue;
                            ASSERT_EQ(t.c(x, y), kSentinel) << w << " " << in.name << " " << x << "," << y;
                            ASSERT_EQ(t.z(x, y), kFar) << w << " " << in.name << " " << x << "," << y;
                        }
                }
            }
}

}  // namespace
