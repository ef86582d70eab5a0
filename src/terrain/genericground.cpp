#include "terrain/genericground.h"

#include "core/SSEMath.h"
#include "raster/Instances.h"
#include "raster/Rasterizer.h"
#include "terrain/ground.h"
#include "terrain/shadow.h"
#include "terrain/shadow_map.h"
#include "toolkit/aftercallback.h"
#include "toolkit/texturecache.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/colourutils.h"
#include "util/exception.h"
#include "util/mymath.h"

genericground::genericground(u8 flags)
    : shadow_tex_column(0), shadow_tex_data(nullptr), shadow_tex_shift(0), tileflags(flags), pldata_index(0) {}

// The arrays let go of their blocks in reverse order of declaration.
genericground::~genericground() {}

shadow* genericground::getshadow(ground& g, int x, int z, shadow* reuse) {
    if (tileflags == 0) return nullptr;
    const s32 s = toolkit::instance().m_ShadowShift;
    const s32 d = s >= 0 && s < 31 ? g.tilesize >> s : 0;
    shadow* m;
    if (reuse && reuse->canreuse(d, d)) {
        reuse->clear();
        m = reuse;
    } else {
        m = new shadow(g.manager, d, d);
    }
    m->setbounds(0, 0, d, d);
    try {
        generateshadow(g, x, z, m);
    } catch (...) {
        // The toolkit went while the pool asked Java for room: no mask is left behind.
        if (m != reuse) delete m;
        throw;
    }
    return m;
}

void genericground::update_shadow_tex(ground& g, int x, int z) {
    const shadow_map* map = g.shadowmap;
    // Texture coordinates 0..127 across the tile, shifted, run over the tile's n cells. The
    // shift follows the map's cells, fixed when the ground was built, so a later change of
    // the toolkit's shadow resolution cannot sample outside the texture.
    if (!g.get_shadow_tex_dirty(x, z)) {
        if (shadow_tex.elements() && map) {
            shadow_tex_data = shadow_tex.elements() + shadow_tex_column;
            shadow_tex_shift = (u32)(7 - mymath::floor_log2(map->tilecells));
        } else {
            shadow_tex_data = nullptr;
            shadow_tex_shift = 0;
        }
        return;
    }
    g.check_pool();
    inuse_c::hold_c inuse(g.in_use);
    g.set_shadow_tex_dirty(x, z, false);
    if (!shadow_tex.handle.block) {
        // A failed call for space leaves the texture to be made by the next draw.
        try {
            g.allocate_shadow_tex(shadow_tex, shadow_tex_column);
        } catch (...) {
            g.set_shadow_tex_dirty(x, z, true);
            throw;
        }
    }
    const s32 n = map->tilecells;
    shadow_tex_shift = (u32)(7 - mymath::floor_log2(n));
    shadow_tex_data = shadow_tex.elements() + shadow_tex_column;

    // Texel = 255 - 9 k, k the shadowed cells among the one under it and its four edge
    // neighbours; the map's border makes every neighbour a cell of the map.
    const u8* C = map->counts.elements();
    const s32 W = map->width;
    for (s32 i = 0; i < n; ++i)
        for (s32 j = 0; j < n; ++j) {
            const s32 m = (z * n + 1 + i) * W + (x * n + 1 + j);
            const s32 k = (C[m] != 0) + (C[m - 1] != 0) + (C[m + 1] != 0) + (C[m - W] != 0) + (C[m + W] != 0);
            shadow_tex_data[i * 256 + j] = (u8)(255 - 9 * k);
        }
}

// ---- Face rendering ------------------------------------------------------------------

namespace {
using namespace Rasterizer_n;

// The instances of one kind of face by distance fog, and by shadow texture where the face
// may have one; the rest is fixed by the caller.
struct FaceInstances_s {
    TriangleFn Draw[2][2];  // [shadow texture][distance fog]
};

constexpr FaceInstances_s FaceInstances(const Variant_s& face, bool heightFog, bool shadows) {
    FaceInstances_s f{};
    for (bool sm : {false, true})
        for (bool fog : {false, true})
            if (shadows || !sm) f.Draw[sm][fog] = Require(face.shadow(sm).fog(FogModeOf(heightFog, fog)));
    return f;
}

// Trivial reject in 16-bit lanes against the viewport's right, bottom and depth bounds
// (left and top at 0; the rasterizer clips the rest): true when the face may be visible.
VANTREL_INLINE bool inside_bounds(const Vector4_s& a, const Vector4_s& b, const Vector4_s& c) {
    const __m128 scale = _mm_set_ps(32767.0f, 32767.0f, 1.0f, 1.0f);
    auto pack = [&](const Vector4_s& v) { return _mm_cvttps_epi32(_mm_mul_ps(_mm_load_ps(&v.x), scale)); };
    // Lanes x, y, z, z of a and b, then of c twice, saturated to s16.
    const __m128i ab = _mm_packs_epi32(pack(a), pack(b));
    const __m128i cc = _mm_packs_epi32(pack(c), pack(c));
    alignas(16) s16 p[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(p), ab);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 8), cc);
    const s16* C = m_TriangleCuller;
    const s16 *P0 = p, *P1 = p + 4, *P2 = p + 8;
    if (!(P0[3] > C[3] && P1[3] > C[3] && P2[3] > C[3])) return false;
    for (int l = 0; l < 3; ++l) {
        if (P0[l] > C[l] && P1[l] > C[l] && P2[l] > C[l]) return false;
        if (P0[l] < 0 && P1[l] < 0 && P2[l] < 0) return false;
    }
    return true;
}

VANTREL_INLINE float lerp(float a, float b, float t) { return a + (b - a) * t; }

// The four bytes of a colour word as u16 lanes, B, G, R, A; the upper lanes are 0.
VANTREL_INLINE __m128i channel_lanes(u32 colour) { return SSEMath::widen_low_u8(_mm_cvtsi32_si128((int)colour)); }
}  // namespace

template <int Kind, bool HeightFog, bool ColourWrite, bool DepthWrite>
void genericground::renderface(threadresource& tr, ground& g, int x, int z, int face, corners c, int texIndex,
                               int scaleIndex, const uv_data* uv, const tile_pldata* rec, unsigned char facemask) {
    static_assert(Kind >= 0 && Kind <= 4, "faces of kinds 0-4 are drawn");
    const Vector4_s& p0 = tr.scratch[c.v[0]];
    const Vector4_s& p1 = tr.scratch[c.v[1]];
    const Vector4_s& p2 = tr.scratch[c.v[2]];
    if (!inside_bounds(p0, p1, p2)) return;
    if (!((p0.x - p1.x) * (p2.y - p1.y) > (p0.y - p1.y) * (p2.x - p1.x))) return;

    Triangle_s t;
    t.Position[0] = p0;
    t.Position[1] = p1;
    t.Position[2] = p2;
    if constexpr (!ColourWrite) {
        constexpr TriangleFn depth = Require(Variant_s(ShadeMode_Flat).zwrite().colour(false).ztest());
        depth(t);
        return;
    } else {
        toolkit& tk = *tr.m_pToolkit;
        const aftercallback_c after(m_pColourBuffer, m_pDepthBuffer);
        // The coordinates by value: a texture request may let the pool move their block.
        uv_data coords{};
        if constexpr (Kind <= 3) coords = *uv;

        // Textures. Without a texture cache every face is drawn untextured.
        texturecache* cache = tk.m_pTextureCache;
        bool textured = false, translucent = false;
        if constexpr (Kind <= 3) {
            if (cache) {
                constexpr int n = Kind <= 1 ? 3 : 1;
                // Read before Java is asked for any: a request may release the pool. Ids
                // beyond the cache's descriptions (a tile built under another toolkit) raise
                // ArrayIndexOutOfBoundsException.
                u16 ids[n];
                for (int k = 0; k < n; ++k) {
                    ids[k] = vertex_tex[texIndex + k];
                    cache->getmetrics(ids[k]);
                }
                textured = true;
                for (int k = 0; k < n; ++k) {
                    const cachedtexture* e = cache->gettex(ids[k]);
                    if (!e) {
                        textured = false;
                        continue;  // all are fetched, as the cache expects
                    }
                    t.pTexels[k] = e->texels;
                    if constexpr (Kind >= 2 && !HeightFog) translucent = g.rendertranslucent(e->metrics.type);
                }
                if (after.target_changed()) return;
            }
        }

        // No normals: none were made, or the pool was released from a texture request.
        if (!g.normals.elements()) throw new NullPointerException();
        if (3 * face + 2 >= vertex_rgba.count()) throw new ArrayIndexOutOfBoundsException(3 * face + 2, vertex_rgba.count());
        const s32 T = g.tilesize, S = g.tileshift, W1 = g.width + 1;
        const Vector4_s* N = g.normals.elements();
        const Vector4_s &n00 = N[x * W1 + z], &n01 = N[x * W1 + z + 1];
        const Vector4_s &n10 = N[(x + 1) * W1 + z], &n11 = N[(x + 1) * W1 + z + 1];
        const Vector4_s* P = pc.elements();
        const u32* rgba = vertex_rgba.elements() + 3 * face;
        // The lights that reach this face, in record order, read once for its three corners.
        struct reaching_light {
            __m128i L;  // the light's channels, one u16 lane each, B, G, R first
            s32 T0, T1, T2, T3;
            u32 I;
        } lights[4];
        int reaching = 0;
        if (!HeightFog && rec) {
            for (int i = 0; i < rec->count; ++i) {
                const u32 I = rec->light[i]->intensity;
                if (I == 0 || (rec->mask[i] != 1 && rec->mask[i] != facemask)) continue;
                lights[reaching++] = {channel_lanes(rec->light[i]->colour), (u16)rec->term[0][i], (u16)rec->term[1][i],
                                      (u16)rec->term[2][i], (u16)rec->term[3][i], I};
            }
        }
        for (int k = 0; k < 3; ++k) {
            const Vector4_s& v = P[c.v[k]];
            const u32 lx = (u16)((u32)SSEMath::truncate_to_int(v.x) - (u32)(x * T));
            const u32 lz = (u16)((u32)SSEMath::truncate_to_int(v.z) - (u32)(z * T));
            Vector4_s n;
            if (lx == 0 && lz == 0) n = n00;
            else if (lx == 0 && (s32)lz == T) n = n01;
            else if ((s32)lx == T && lz == 0) n = n10;
            else if ((s32)lx == T && (s32)lz == T) n = n11;
            else {
                const float fx = (float)lx / (float)T, fz = (float)lz / (float)T;
                const float ax = lerp(n00.x, n10.x, fx), ay = lerp(n00.y, n10.y, fx), az = lerp(n00.z, n10.z, fx);
                const float bx = lerp(n01.x, n11.x, fx), by = lerp(n01.y, n11.y, fx), bz = lerp(n01.z, n11.z, fx);
                n = {lerp(ax, bx, fz), lerp(ay, by, fz), lerp(az, bz, fz), 1.0f};
            }
            u32 lit = ground::light_getlitrgb(rgba[k], n, 255, 1.0f);
            if (!HeightFog && rec) {
                // Terms are 0..256 at the corners, interpolated in 16 bits; w = term x I / 256.
                // Per channel: sum = C + sum of (L x C x w) >> 16. L x C <= 255 x 255 fits a u16
                // lane and w is a u16, so the high half of their product is the shifted term
                // exactly; the sums (up to 4 x 65535 + 255) run in 32-bit lanes.
                const __m128i C = channel_lanes(lit);
                __m128i sum = SSEMath::widen_low_u16(C);
                for (int i = 0; i < reaching; ++i) {
                    const s32 T0 = lights[i].T0, T1 = lights[i].T1, T2 = lights[i].T2, T3 = lights[i].T3;
                    // Products in 64 bits: a 16-bit difference times a 16-bit offset (a vertex
                    // outside the tile) passes 2^31.
                    const s32 A = (u16)(T0 + (((s64)(T3 - T0) * lx) >> S));
                    const s32 B = (u16)(T1 + (((s64)(T2 - T1) * lx) >> S));
                    const u32 Tm = (u16)(A + (((s64)(B - A) * lz) >> S));
                    const u32 w = (u16)((Tm * lights[i].I) >> 8);
                    const __m128i LC = _mm_mullo_epi16(lights[i].L, C);
                    sum = _mm_add_epi32(sum, SSEMath::widen_low_u16(_mm_mulhi_epu16(LC, _mm_set1_epi16((short)w))));
                }
                // Sums are not negative: saturating to s16 keeps every one above 252 above it.
                __m128i v = SSEMath::saturate_s32_to_s16(sum, sum);
                v = _mm_max_epi16(_mm_min_epi16(v, _mm_set1_epi16(252)), _mm_set1_epi16(4));
                lit = (lit & 0xFF000000u) | ((u32)_mm_cvtsi128_si32(_mm_packus_epi16(v, v)) & 0x00FFFFFFu);
            }
            t.Colour[k] = ColourToLanes(lit);
        }

        const bool fog = tk.m_FogDistance > 0.0f &&
                         (p0.z > m_DistanceFogStart || p1.z > m_DistanceFogStart || p2.z > m_DistanceFogStart);
        if constexpr (HeightFog) {
            tk.m_UnderwaterLevel = 0.0f;
            tk.m_UnderwaterScale = 1.0f / 2048.0f;
            const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
            for (int l = 0; l < 4; ++l) m_HeightFogColour[l] = red[l];
            t.FogColour = {1.0f, 0.0f, 0.0f, 1.0f};
            auto f = [&](float y) {
                const float v = (y - tk.m_UnderwaterLevel) * tk.m_UnderwaterScale;
                return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
            };
            t.FogFactors = {f(P[c.v[0]].y), f(P[c.v[1]].y), f(P[c.v[2]].y), f(1.0f)};
        }
        constexpr bool Z = DepthWrite;
        if (!textured) {
            static constexpr FaceInstances_s untextured =
                FaceInstances(Variant_s(ShadeMode_Gouraud).zwrite().ztest(Z), HeightFog, false);
            untextured.Draw[0][fog](t);
            return;
        }
        for (int k = 0; k < 3; ++k)
            t.TexCoord[k] = {(&coords.u2)[2 - k], (&coords.v2)[2 - k], (&coords.u2)[2 - k], (&coords.v2)[2 - k]};
        // The texture's block where it is now.
        if (shadow_tex_data) {
            u8* block = shadow_tex.elements();
            shadow_tex_data = block ? block + shadow_tex_column : nullptr;
        }
        t.ShadowMapShift = _mm_cvtsi32_si128((int)shadow_tex_shift);
        t.pShadowMap = shadow_tex_data;
        t.ShadowMapTile = true;
        const bool sm = shadow_tex_data != nullptr;
        if constexpr (Kind == 0 || Kind == 2) {
            for (int k = 0; k < (Kind == 0 ? 3 : 1); ++k) {
                const scale_data& s = tex_scale[scaleIndex + k];
                t.TexScale[k] = {s.scale, s.scale, s.scale, s.scale};
                t.TexOffset[k] = {s.uoffset, s.voffset, s.uoffset, s.voffset};
            }
        }
        constexpr bool TT = Kind == 0 || Kind == 2;
        constexpr Variant_s face =
            Variant_s(Kind <= 1 ? ShadeMode_TriTexture : ShadeMode_Textured).transform(TT).zwrite().ztest(Z);
        if (!translucent) {
            static constexpr FaceInstances_s opaque = FaceInstances(face, HeightFog, true);
            opaque.Draw[sm][fog](t);
        } else if constexpr (Kind >= 2 && !HeightFog) {
            // Translucent faces of kind 2 write depth where they pass; those of kind 3 only test it.
            static constexpr FaceInstances_s translucentFaces =
                FaceInstances(face.blend(BlendMode_ConstantAlpha).zwrite(Kind == 2), false, true);
            t.Alpha = 0x009B009B;
            translucentFaces.Draw[sm][fog](t);
        }
    }
}

// Depth only, every kind; the height-fog ones draw as the others.
#define DEPTH(K)                                                                                             \
    template void genericground::renderface<K, false, false, true>(threadresource&, ground&, int, int, int, \
                                                                  corners, int, int, const uv_data*,        \
                                                                  const tile_pldata*, unsigned char);       \
    template void genericground::renderface<K, true, false, true>(threadresource&, ground&, int, int, int,  \
                                                                 corners, int, int, const uv_data*,         \
                                                                 const tile_pldata*, unsigned char);
#define COLOUR(K)                                                                                            \
    template void genericground::renderface<K, false, true, true>(threadresource&, ground&, int, int, int,  \
                                                                 corners, int, int, const uv_data*,         \
                                                                 const tile_pldata*, unsigned char);        \
    template void genericground::renderface<K, false, true, false>(threadresource&, ground&, int, int, int, \
                                                                  corners, int, int, const uv_data*,        \
                                                                  const tile_pldata*, unsigned char);       \
    template void genericground::renderface<K, true, true, true>(threadresource&, ground&, int, int, int,   \
                                                                corners, int, int, const uv_data*,          \
                                                                const tile_pldata*, unsigned char);         \
    template void genericground::renderface<K, true, true, false>(threadresource&, ground&, int, int, int,  \
                                                                 corners, int, int, const uv_data*,         \
                                                                 const tile_pldata*, unsigned char);
DEPTH(0)
DEPTH(1)
DEPTH(2)
DEPTH(3)
DEPTH(4)
COLOUR(0)
COLOUR(1)
COLOUR(2)
COLOUR(3)
COLOUR(4)
#undef COLOUR
#undef DEPTH

void genericground::renderface_plan(threadresource&, ground& g, int x, int z, int face, corners c, int texIndex,
                                    float X, float Y, float d) {
    const float T = (float)g.tilesize, bx = (float)x * T, bz = (float)z * T;
    Triangle_s t;
    const Vector4_s* P = pc.elements();
    for (int k = 0; k < 3; ++k) {
        const Vector4_s& v = P[c.v[k]];
        const float sx = ((v.x - bx) * d) / T + X, sy = Y - ((v.z - bz) * d) / T;
        t.Position[k] = {(float)SSEMath::truncate_to_int(sx), (float)SSEMath::truncate_to_int(sy), 0.0f, 1.0f};
    }
    // A face with a texture shows the texture's average colour, unless it is marked omitted;
    // otherwise its map colours. Without a texture cache only the map colours are known.
    const texturecache* cache = toolkit::m_pInstance ? toolkit::m_pInstance->m_pTextureCache : nullptr;
    const texturemetrics* m = nullptr;
    if (cache && texIndex >= 0 && texIndex < vertex_tex.count() && vertex_tex[texIndex] != 0xFFFF)
        m = const_cast<texturecache*>(cache)->getmetrics(vertex_tex[texIndex]);
    const sharedarray<unsigned int>& colours = vertex_planrgba.handle.block ? vertex_planrgba : vertex_rgba;
    // Faces of kind 5 built without map colours have neither: nothing to show.
    if (!(m && !m->omit) && !colours.handle.block) return;
    for (int k = 0; k < 3; ++k) {
        u32 colour;
        if (m && !m->omit) colour = colourutils::hsl_2_rgb(m->averagecolour);
        else colour = colours.at(3 * face + k);
        t.Colour[k] = ColourToLanes(colour);
    }
    constexpr TriangleFn plan = Require(Variant_s(ShadeMode_Gouraud));
    plan(t);
}
