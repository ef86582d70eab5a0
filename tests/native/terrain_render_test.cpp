// Tiles drawn through ground::rendertile against a reference: each face's triangle built
// here from the tile's records by the face rules (projection, corner colours, texture
// coordinates and scales, translucency, fog, shadow texture) and handed to the rasterizer
// instance that the face's kind and mode call for. Both must give the same bits in colour and
// depth, over patterned textures, so that a wrong instance, a wrong scale or a wrong fog
// shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "rasterizer_fixture.h"
#include "terrain_fixture.h"
#include "terrain/complexground.h"
#include "terrain/ground.h"
#include "terrain/shadow_map.h"
#include "fake_jni.h"
#include "toolkit/texturecache.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"
#include "util/memorymanager/memorymanager.h"

namespace {

using namespace rasterizer_test;

constexpr int Size = 64;
constexpr u32 Background = 0xFF000000u;
typedef void (*Instance)(const Triangle_s&);

template <ShadeMode_e S, bool TT, FogMode_e F, BlendMode_e B, bool SM, bool ZW, bool CW, bool ZT>
void Draw(const Triangle_s& t) {
    constexpr TriangleFn draw =
        Require(Variant_s(S).transform(TT).fog(F).blend(B).shadow(SM).zwrite(ZW).colour(CW).ztest(ZT));
    draw(t);
}

// Texels that differ along u and v, so that coordinates, scales and offsets all show.
std::vector<jint> Pattern(u32 seed) {
    std::vector<jint> t(texturecache::TexelCount);
    for (int v = 0; v < 128; ++v)
        for (int u = 0; u < 128; ++u)
            t[v * 128 + u] = (jint)(0xFF000000u | ((u * 2 + seed) & 0xFF) << 16 | ((v * 2) & 0xFF) << 8 |
                                    ((u * 5 + v * 3 + seed) & 0xFF));
    return t;
}

class TileDrawing : public RasterizerTest {
protected:
    void SetUp() override {
        RasterizerTest::SetUp();
        pinned_jintArrayRW::env = &fake.env;
        tk = new toolkit(&fake.env, reinterpret_cast<jobject>(0x100), reinterpret_cast<jobject>(0x200), 64);
        toolkit::m_pInstance = tk;
        // Java answers a request by uploading a pattern of the id; type 4 for ids from 20.
        fakejni::rec().onRequest = [this](jshort id) {
            fakejni::IntArray a{Pattern((u32)id * 37)};
            pinned_jintArrayRW pinned(fakejni::wrap(a));
            texturemetrics m{};
            m.type = id >= 20 ? 4 : 3;
            tk->upload_texture((u16)id, pinned, m);
            return true;
        };
        Bind(a, Viewport_s{0, 0, Size, Size, 0.0f, 1.0f});
        // World z to screen x, x to screen y, y to depth: a tile 32 pixels, depth 0.5 + y / 128.
        const float camera[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
        const float projection[16] = {1.0f / 128, 0, 0, 0, 0, 1.0f / 128, 0, 0, 0, 0, 1.0f / 64, 0, -1, -1, 0, 1};
        tk->set_camera(Matrix_c(camera));
        tk->set_projection(Matrix_c(projection));
        tk->set_globalsun(0xFFE0C0, 1.0f, 0.5f, 0.3f, -1.0f, 0.2f);
        tk->set_globalambient(0.25f);
        tk->set_fog(0x204080, 0);
        tr.reset(new threadresource(*tk, 0, 0));
        std::vector<int> h(16, 0), light(16, 0);
        light[5] = 40;  // corner (1, 1) raised for light: the tile's corner normals differ
        g.reset(new ground(&pool, 3, 3, h.data(), light.data(), 128, 0, GF_TRANSLUCENT | GF_SHADOWMAP));
    }
    void TearDown() override {
        g.reset();
        tr.reset();
        delete tk;
        fakejni::rec().onRequest = [](jshort) { return false; };
        RasterizerTest::TearDown();
    }

    // Two faces covering tile (1, 0), of textures t (three a face), scales s (none: empty),
    // corner colours that differ and heights that tilt it in depth.
    // Reversed: wound the other way, so that both faces are culled.
    void Build(std::array<int, 3> t, std::array<int, 3> s, bool reversed = false) {
        terrain_test::Faces f;
        if (!reversed) {
            f.face3({0, 128, 128}, {0, 0, 128}, {0x7F7F, 0x3F40, 0x12A0}, t, {0, 6, -9}, s);
            f.face3({0, 128, 0}, {0, 128, 128}, {0x7F7F, 0x12A0, 0x2C60}, t, {0, -9, 12}, s);
        } else {
            f.face3({0, 128, 128}, {0, 128, 0}, {0x7F7F, 0x3F40, 0x12A0}, t, {0, 6, -9}, s);
            f.face3({0, 0, 128}, {0, 128, 128}, {0x7F7F, 0x12A0, 0x2C60}, t, {0, -9, 12}, s);
        }
        f.withVy = true;
        f.withScale = s[0] != 0;
        g->add_tile_blended(1, 0, f.arrays(), 0, 0x12345678, false);
        tile = static_cast<complexground*>(g->tile(1, 0));
    }

    // Screen position of a tile vertex: camera-projection, the division by w with the sign of
    // z kept, the viewport map.
    Vector4_s Project(const Vector4_s& v, float y) const {
        const Matrix_c& P = tk->m_CameraProjection;
        float c[4], q[4], out[4];
        for (int l = 0; l < 4; ++l) c[l] = ((v.x * P.m[0][l] + y * P.m[1][l]) + v.z * P.m[2][l]) + P.m[3][l];
        for (int l = 0; l < 4; ++l) q[l] = c[l] / c[3];
        if (c[2] < 0.0f) q[2] = -std::fabs(q[2]);
        for (int l = 0; l < 4; ++l) out[l] = q[l] * m_ViewportMul[l] + m_ViewportAdd[l];
        return {out[0], out[1], out[2], out[2]};
    }

    struct Mode {
        Instance instance;
        bool heightFog = false, translucent = false;
        const tile_pldata* lights = nullptr;  // the tile's record, faces of mask 1
        const u8* map = nullptr;  // a 256 x 256 map in place of the tile's own
    };

    // A corner's sun-lit colour with the record's lights added (16-bit terms interpolated
    // at local (lx, lz), w = term x intensity / 256, channel += light x colour x w / 65536),
    // each channel then clamped to 4..252.
    static u32 AddLights(u32 lit, const tile_pldata& r, s32 lx, s32 lz) {
        s32 sum[3];
        for (int ch = 0; ch < 3; ++ch) sum[ch] = (s32)((lit >> (8 * ch)) & 0xFF);
        for (int i = 0; i < r.count; ++i) {
            const u32 I = r.light[i]->intensity;
            if (I == 0 || r.mask[i] != 1) continue;
            const s32 T0 = (u16)r.term[0][i], T1 = (u16)r.term[1][i], T2 = (u16)r.term[2][i], T3 = (u16)r.term[3][i];
            const s32 P = (u16)(T0 + (((s64)(T3 - T0) * lx) >> 7)), Q = (u16)(T1 + (((s64)(T2 - T1) * lx) >> 7));
            const u32 T = (u16)(P + (((s64)(Q - P) * lz) >> 7)), w = (u16)((T * I) >> 8);
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += (s32)((((r.light[i]->colour >> (8 * ch)) & 0xFF) * ((lit >> (8 * ch)) & 0xFF) * w) >> 16);
        }
        u32 out = lit & 0xFF000000u;
        for (int ch = 0; ch < 3; ++ch) out |= (u32)(sum[ch] > 252 ? 252 : sum[ch] < 4 ? 4 : sum[ch]) << (8 * ch);
        return out;
    }

    // The tile's faces (all of one kind) through the given instance into b.
    void Reference(int kind, const Mode& mode) {
        const u32* cb = m_pColourBuffer;
        float* db = m_pDepthBuffer;
        m_pColourBuffer = cb ? b.colour : nullptr;
        m_pDepthBuffer = db ? b.depth : nullptr;
        const int T = 128;
        int tex = 0, scale = 0;
        for (int f = 0; f < tile->facecount[kind]; ++f) {
            Triangle_s t;
            const corners c = tile->faces[f];
            for (int k = 0; k < 3; ++k) {
                const Vector4_s& v = tile->pc[c.v[k]];
                t.Position[k] = Project(v, v.y);
                // Offsets from the tile's corner (128, 0) modulo 2^16; a tile corner has its own
                // normal, any other point the corners' interpolated.
                const s32 lx = (u16)((s32)v.x - 128), lz = (u16)(s32)v.z;
                const Vector4_s &n00 = g->normals[4], &n01 = g->normals[5], &n10 = g->normals[8],
                                &n11 = g->normals[9];
                Vector4_s n;
                if ((lx == 0 || lx == T) && (lz == 0 || lz == T)) {
                    n = g->normals[(1 + lx / T) * 4 + lz / T];
                } else {
                    const float fx = (float)lx / (float)T, fz = (float)lz / (float)T;
                    auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
                    const float ax = mix(n00.x, n10.x, fx), ay = mix(n00.y, n10.y, fx), az = mix(n00.z, n10.z, fx);
                    const float bx = mix(n01.x, n11.x, fx), by = mix(n01.y, n11.y, fx), bz = mix(n01.z, n11.z, fx);
                    n = {mix(ax, bx, fz), mix(ay, by, fz), mix(az, bz, fz), 1.0f};
                }
                u32 lit = ground::light_getlitrgb(tile->vertex_rgba[3 * f + k], n, 255, 1.0f);
                if (mode.lights) lit = AddLights(lit, *mode.lights, lx, lz);
                t.Colour[k] = ColourToLanes(lit);
            }
            if (kind <= 3) {
                const uv_data& uv = tile->uvs[f];
                const float us[3] = {uv.u0, uv.u1, uv.u2}, vs[3] = {uv.v0, uv.v1, uv.v2};
                for (int k = 0; k < 3; ++k) t.TexCoord[k] = {us[k], vs[k], us[k], vs[k]};
                const int n = kind <= 1 ? 3 : 1;
                for (int k = 0; k < n; ++k) {
                    const cachedtexture* e = tk->m_pTextureCache->gettex(tile->vertex_tex[tex + k]);
                    t.pTexels[k] = e ? e->texels : nullptr;  // none: the untextured instance
                }
                if (kind == 0 || kind == 2)
                    for (int k = 0; k < n; ++k) {
                        const scale_data& sd = tile->tex_scale[scale + k];
                        t.TexScale[k] = {sd.scale, sd.scale, sd.scale, sd.scale};
                        t.TexOffset[k] = {sd.uoffset, sd.voffset, sd.uoffset, sd.voffset};
                    }
                tex += n;
                scale += kind == 0 ? 3 : kind == 2 ? 1 : 0;
                t.ShadowMapShift = _mm_cvtsi32_si128((int)tile->shadow_tex_shift);
                t.pShadowMap = mode.map ? mode.map : tile->shadow_tex_data;
            }
            if (mode.translucent) t.Alpha = 0x009B009B;
            if (mode.heightFog) {
                auto factor = [](float y) {
                    const float v = y * (1.0f / 2048.0f);
                    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
                };
                const float y0 = tile->pc[c.v[0]].y, y1 = tile->pc[c.v[1]].y, y2 = tile->pc[c.v[2]].y;
                t.FogFactors = {factor(y0), factor(y1), factor(y2), 1.0f / 2048.0f};
                t.FogColour = {1.0f, 0.0f, 0.0f, 1.0f};
            }
            mode.instance(t);
        }
        m_pColourBuffer = const_cast<u32*>(cb);
        m_pDepthBuffer = db;
    }

    void Clear() {
        for (int i = 0; i < Size * Size; ++i) {
            a.colour[i] = b.colour[i] = Background;
            a.depth[i] = b.depth[i] = kFar;
        }
    }

    // The tile drawn into a against its reference in b: the same bits, and something drawn.
    void ExpectSameAsReference(int kind, const Mode& mode, const char* what) {
        Clear();
        g->rendertile(*tr, 1, 0);
        Reference(kind, mode);
        int drawn = 0;
        for (int i = 0; i < Size * Size; ++i) {
            ASSERT_EQ(a.colour[i], b.colour[i]) << what << ": pixel " << i % Size << "," << i / Size;
            ASSERT_EQ(bits_of(a.depth[i]), bits_of(b.depth[i])) << what << ": depth " << i % Size << "," << i / Size;
            drawn += a.colour[i] != Background || a.depth[i] != kFar;
        }
        EXPECT_GT(drawn, 700) << what;
    }

    fakejni::Env fake;
    toolkit* tk = nullptr;
    memorymanager pool{1 << 20};
    std::unique_ptr<threadresource> tr;
    std::unique_ptr<ground> g;
    complexground* tile = nullptr;
    Target a{Size, Size}, b{Size, Size};
};

using namespace Rasterizer_n;

// Kinds and the instances the face table gives them, with a colour and a depth buffer.
TEST_F(TileDrawing, EachKindCallsItsInstance) {
    struct Case {
        const char* what;
        std::array<int, 3> textures, scales;
        int kind;
        Mode mode;
    } cases[] = {
        {"kind 0", {1, 2, 3}, {64, 128, 32}, 0, {Draw<ShadeMode_TriTexture, true, FogMode_None, BlendMode_Opaque, false, true, true, true>}},
        {"kind 1", {1, 2, 3}, {0, 0, 0}, 1, {Draw<ShadeMode_TriTexture, false, FogMode_None, BlendMode_Opaque, false, true, true, true>}},
        {"kind 2", {4, 4, 4}, {64, 64, 64}, 2, {Draw<ShadeMode_Textured, true, FogMode_None, BlendMode_Opaque, false, true, true, true>}},
        {"kind 3", {4, 4, 4}, {0, 0, 0}, 3, {Draw<ShadeMode_Textured, false, FogMode_None, BlendMode_Opaque, false, true, true, true>}},
        {"kind 4", {-1, -1, -1}, {0, 0, 0}, 4, {Draw<ShadeMode_Gouraud, false, FogMode_None, BlendMode_Opaque, false, true, true, true>}},
        {"kind 0, translucent textures: opaque", {20, 21, 22}, {64, 128, 32}, 0,
         {Draw<ShadeMode_TriTexture, true, FogMode_None, BlendMode_Opaque, false, true, true, true>}},
        {"kind 2 translucent: depth written", {20, 20, 20}, {64, 64, 64}, 2,
         {Draw<ShadeMode_Textured, true, FogMode_None, BlendMode_ConstantAlpha, false, true, true, true>, false, true}},
        {"kind 3 translucent: depth tested only", {20, 20, 20}, {0, 0, 0}, 3,
         {Draw<ShadeMode_Textured, false, FogMode_None, BlendMode_ConstantAlpha, false, false, true, true>, false, true}},
        {"kind 0 with a missing texture: Gouraud", {1, 63, 3}, {64, 128, 32}, 0,
         {Draw<ShadeMode_Gouraud, false, FogMode_None, BlendMode_Opaque, false, true, true, true>}},
    };
    fakejni::rec().onRequest = [this, inner = fakejni::rec().onRequest](jshort id) {
        return id != 63 && inner(id);
    };
    for (const Case& c : cases) {
        Build(c.textures, c.scales);
        ASSERT_EQ(tile->facecount[c.kind], 2) << c.what;
        ExpectSameAsReference(c.kind, c.mode, c.what);
    }
}

// Fog and shadow choose among the instances per face; without a depth buffer nothing
// touches depth; with only one, the flat depth pass.
TEST_F(TileDrawing, FogShadowAndTargetsChooseTheInstance) {
    Build({1, 2, 3}, {64, 128, 32});
    // Distance fog from about depth 0.375, nearer than the tile: every face is fogged.
    tk->set_fog(0x204080, 80);
    ASSERT_GT(m_DistanceFogStart, 0.3f);
    ASSERT_LT(m_DistanceFogStart, 0.42f);
    ExpectSameAsReference(0, {Draw<ShadeMode_TriTexture, true, FogMode_Distance, BlendMode_Opaque, false, true, true, true>},
                          "distance fog");
    tk->set_fog(0x204080, 0);

    // A shadow over the tile's cells: its texture is rebuilt and modulates.
    std::unique_ptr<shadow> s(new shadow(&pool, 16, 16));
    s->setbounds(0, 0, 16, 16);
    for (int i = 0; i < 256; i += 3) s->mask[i] = 1;
    g->addshadow(s.get(), 128 + 40, 0, 20, 0, false);
    Clear();
    g->rendertile(*tr, 1, 0);  // makes the texture
    ASSERT_NE(tile->shadow_tex_data, nullptr);
    ExpectSameAsReference(0, {Draw<ShadeMode_TriTexture, true, FogMode_None, BlendMode_Opaque, true, true, true, true>},
                          "shadowed kind 0");
    Build({5, 5, 5}, {0, 0, 0});
    g->set_shadow_tex_dirty(1, 0, true);
    Clear();
    g->rendertile(*tr, 1, 0);
    ExpectSameAsReference(3, {Draw<ShadeMode_Textured, false, FogMode_None, BlendMode_Opaque, true, true, true, true>},
                          "shadowed kind 3");

    // Colour only, and depth only.
    m_pDepthBuffer = nullptr;
    ExpectSameAsReference(3, {Draw<ShadeMode_Textured, false, FogMode_None, BlendMode_Opaque, true, true, true, false>},
                          "colour only");
    m_pDepthBuffer = a.depth;
    m_pColourBuffer = nullptr;
    Clear();
    g->rendertile(*tr, 1, 0);
    m_pColourBuffer = a.colour;
    std::vector<float> depthOnly(a.depth, a.depth + Size * Size);
    m_pColourBuffer = nullptr;
    Reference(3, {Draw<ShadeMode_Flat, false, FogMode_None, BlendMode_Opaque, false, true, false, true>});
    m_pColourBuffer = a.colour;
    for (int i = 0; i < Size * Size; ++i) {
        ASSERT_EQ(a.colour[i], Background) << i;
        ASSERT_EQ(bits_of(depthOnly[i]), bits_of(b.depth[i])) << i;
    }
}

// Faces of one texture whose coordinates reach past the tile read the edge of the tile's own
// shadow square, never the bytes beside or below it in the shared block: drawn as the
// reference draws them over a 256 x 256 map that holds the square with its edge repeated.
TEST_F(TileDrawing, ShadowReadsPastTheTileStayInItsSquare) {
    struct Case {
        const char* what;
        std::array<int, 3> textures, scales;
        int kind;
        Mode mode;
    } cases[] = {
        {"kind 2", {4, 4, 4}, {64, 64, 64}, 2, {Draw<ShadeMode_Textured, true, FogMode_None, BlendMode_Opaque, true, true, true, true>}},
        {"kind 3", {5, 5, 5}, {0, 0, 0}, 3, {Draw<ShadeMode_Textured, false, FogMode_None, BlendMode_Opaque, true, true, true, true>}},
    };
    std::unique_ptr<shadow> s(new shadow(&pool, 16, 16));
    s->setbounds(0, 0, 16, 16);
    for (int i = 0; i < 256; i += 3) s->mask[i] = 1;
    g->addshadow(s.get(), 128 + 40, 0, 20, 0, false);
    for (Case& c : cases) {
        Build(c.textures, c.scales);
        ASSERT_EQ(tile->facecount[c.kind], 2) << c.what;
        g->set_shadow_tex_dirty(1, 0, true);
        Clear();
        g->rendertile(*tr, 1, 0);  // makes the texture
        ASSERT_NE(tile->shadow_tex_data, nullptr);
        const u32 n = 128u >> tile->shadow_tex_shift;
        std::vector<u8> edge(256 * 256);
        for (u32 r = 0; r < 256; ++r)
            for (u32 col = 0; col < 256; ++col)
                edge[r * 256 + col] = tile->shadow_tex_data[std::min(r, n - 1) * 256 + std::min(col, n - 1)];
        // The map's edge must differ from what lies past it for the test to tell them apart.
        ASSERT_NE(edge[n], tile->shadow_tex_data[n]) << c.what;
        for (int f = 0; f < 2; ++f) {
            uv_data& uv = tile->uvs.elements()[f];
            uv.u0 = -60.0f;
            uv.v0 = 20.0f;
            uv.u1 = 300.0f;
            uv.v1 = -30.0f;
            uv.u2 = 90.0f;
            uv.v2 = 290.0f;
        }
        c.mode.map = edge.data();
        ExpectSameAsReference(c.kind, c.mode, c.what);
    }
}

// Underwater: the height-fog instances with the fixed fog colour and factors y / 2048 of the
// stored heights, and the toolkit's height-fog values overwritten by every drawn face.
TEST_F(TileDrawing, UnderwaterFacesUseHeightFog) {
    Build({1, 2, 3}, {64, 128, 32});
    tk->underwatermode_enable(500, 0x00FF00, 300, 0);
    ExpectSameAsReference(0, {Draw<ShadeMode_TriTexture, true, FogMode_Height, BlendMode_Opaque, false, true, true, true>, true},
                          "underwater kind 0");
    EXPECT_EQ(tk->m_UnderwaterLevel, 0.0f);
    EXPECT_EQ(tk->m_UnderwaterScale, 1.0f / 2048.0f);
    for (int l = 0; l < 4; ++l) EXPECT_EQ(m_HeightFogColour[l], l == 0 || l == 3 ? 1.0f : 0.0f) << l;
    tk->set_fog(0x204080, 80);
    ExpectSameAsReference(0, {Draw<ShadeMode_TriTexture, true, FogMode_HeightAndDistance, BlendMode_Opaque, false, true, true, true>, true},
                          "underwater with distance fog");
    tk->set_fog(0x204080, 0);
    Build({20, 20, 20}, {0, 0, 0});
    ExpectSameAsReference(3, {Draw<ShadeMode_Textured, false, FogMode_Height, BlendMode_Opaque, false, true, true, true>, true},
                          "underwater translucent texture: opaque");

    // Faces all culled (wound the other way): the tile's colour stays.
    tk->underwatermode_adjust(500, 0x00FF00, 300, 0);
    Build({-1, -1, -1}, {0, 0, 0}, true);
    Clear();
    g->rendertile(*tr, 1, 0);
    for (int i = 0; i < Size * Size; ++i) ASSERT_EQ(a.colour[i], Background);
    const float want[4] = {0x78 * 256.0f, 0x56 * 256.0f, 0x34 * 256.0f, 0x12 * 256.0f};
    for (int l = 0; l < 4; ++l) EXPECT_EQ(m_HeightFogColour[l], want[l]) << l;
    tk->underwatermode_disable();
}

// The tile's point lights: each term interpolated to the corner, weighed by its intensity,
// adding light colour x sun-lit colour; lights of intensity 0, or of another half's mask,
// add nothing; the clamp to 4..252 holds either way. Underwater no light is added.
TEST_F(TileDrawing, PointLightsBrightenTheCorners) {
    Build({-1, -1, -1}, {0, 0, 0});
    pointlight* L = g->lights;
    L[0].intensity = 256, L[0].colour = 0x00FFFFFF;
    L[1].intensity = 200, L[1].colour = 0x00FF4000;
    L[2].intensity = 0, L[2].colour = 0x00FFFFFF;
    L[3].intensity = 256, L[3].colour = 0x00FFFFFF;
    tile->pldata = sharedarray<tile_pldata>(&pool, 1);
    tile->pldata_index = 0;
    tile_pldata& r = tile->pldata[0];
    r = tile_pldata{};
    r.count = 4;
    const s16 terms[4][4] = {{256, 40, 256, 256}, {128, 90, 256, 256}, {64, 250, 256, 256}, {0, 0, 256, 256}};
    std::memcpy(r.term, terms, sizeof terms);
    for (int i = 0; i < 4; ++i) r.light[i] = &L[i];
    const u8 masks[4] = {1, 1, 1, 3};  // the fourth lights another half
    std::memcpy(r.mask, masks, sizeof masks);
    const tile_pldata copy = r;
    ExpectSameAsReference(4, {Draw<ShadeMode_Gouraud, false, FogMode_None, BlendMode_Opaque, false, true, true, true>,
                              false, false, &copy},
                          "lit");
    // The worked value: a corner lit 100 with a white light of term 256, intensity 256.
    tile_pldata one{};
    one.count = 1;
    for (int c = 0; c < 4; ++c) one.term[c][0] = 256;
    one.light[0] = &L[0];
    one.mask[0] = 1;
    EXPECT_EQ(AddLights(0xFF646464u, one, 0, 0), 0xFFC7C7C7u);  // 100 + (255 x 100 x 256 >> 16) = 199
    tk->underwatermode_enable(500, 0x00FF00, 300, 0);
    ExpectSameAsReference(4, {Draw<ShadeMode_Gouraud, false, FogMode_Height, BlendMode_Opaque, false, true, true, true>, true},
                          "underwater: no lights");
    tk->underwatermode_disable();
}

// A vertex one unit before both low edges of the tile lies at local offsets 65535 (modulo
// 2^16): the 16-bit interpolation of the terms meets differences near 65535 there, whose
// products with the offset pass 2^31.
TEST_F(TileDrawing, PointLightsAtAVertexOutsideTheTile) {
    terrain_test::Faces f;
    f.face3({-1, 128, 128}, {-1, 0, 128}, {0x7F7F, 0x3F40, 0x12A0}, {-1, -1, -1});
    f.face3({-1, 128, 0}, {-1, 128, 128}, {0x7F7F, 0x12A0, 0x2C60}, {-1, -1, -1});
    g->add_tile_blended(1, 0, f.arrays(), 0, 0x12345678, false);
    tile = static_cast<complexground*>(g->tile(1, 0));
    ASSERT_EQ(tile->vertexcount(), 5);
    pointlight* L = g->lights;
    L[0].intensity = 256, L[0].colour = 0x00FFFFFF;
    tile->pldata = sharedarray<tile_pldata>(&pool, 1);
    tile->pldata_index = 0;
    tile_pldata& r = tile->pldata[0];
    r = tile_pldata{};
    r.count = 1;
    // Corners (x, z), (x, z+1), (x+1, z+1), (x+1, z): at lx = 65535 the two edges' terms are
    // 65534 and 258.
    const s16 terms[4] = {0, 256, 0, 256};
    for (int c = 0; c < 4; ++c) r.term[c][0] = terms[c];
    r.light[0] = &L[0];
    r.mask[0] = 1;
    const tile_pldata copy = r;
    ExpectSameAsReference(4, {Draw<ShadeMode_Gouraud, false, FogMode_None, BlendMode_Opaque, false, true, true, true>,
                              false, false, &copy},
                          "vertex outside the tile");
}

// A tile of map-view faces only is not drawn: nothing projected, nothing changed.
TEST_F(TileDrawing, ATileOfMapFacesOnlyIsSkipped) {
    terrain_test::Faces f;
    f.face3({0, 128, 128}, {0, 0, 128}, {-1, -1, -1}, {-1, -1, -1});
    g->add_tile_blended(1, 0, f.arrays(), 0, 0x12345678, false);
    tk->underwatermode_enable(500, 0x00FF00, 300, 0);
    float before[4];
    std::memcpy(before, m_HeightFogColour, sizeof before);
    tr->scratch[0] = {7.0f, 7.0f, 7.0f, 7.0f};
    Clear();
    g->rendertile(*tr, 1, 0);
    EXPECT_EQ(std::memcmp(before, m_HeightFogColour, sizeof before), 0);
    EXPECT_EQ(tr->scratch[0].x, 7.0f);
    for (int i = 0; i < Size * Size; ++i) ASSERT_EQ(a.colour[i], Background);
    tk->underwatermode_disable();
}

// A ground without normals: the colour instances raise NullPointerException before lighting
// any corner; the depth-only ones need none.
TEST_F(TileDrawing, NoNormalsRaisesOnlyInColour) {
    Build({-1, -1, -1}, {0, 0, 0});
    g->normals = sharedarray<Vector4_s>();
    Clear();
    ExpectThrows<NullPointerException>([&] { g->rendertile(*tr, 1, 0); });
    for (int i = 0; i < Size * Size; ++i) ASSERT_EQ(a.colour[i], Background);
    m_pColourBuffer = nullptr;
    g->rendertile(*tr, 1, 0);
    m_pColourBuffer = a.colour;
    int written = 0;
    for (int i = 0; i < Size * Size; ++i) written += a.depth[i] != kFar;
    EXPECT_GT(written, 700);
}

}  // namespace
