#pragma once
// The triangle template: set-up, half triangles and spans of aligned quads. Only the files
// that compile instances include it; callers see the declarations in Rasterizer.h.
//
// Formats:
//   colour and fog-term lanes are u16 8.8 (channel byte x 256 plus a fraction); their steps
//   are truncated and saturated to s16, and running values wrap at 16 bits;
//   positions, depths and texture coordinates are floats; every reciprocal is the SSE
//   estimate (relative error <= 1.5 * 2^-12), never a division;
//   rows come from y by truncation and cover [row(top), row(bottom)); span ends come from x
//   by rounding to nearest even and cover [round(xL), round(xR)); byte masks truncate x.
#include <cstddef>
#include <cstring>

#include "raster/Rasterizer.h"
#include "raster/SSEMath.h"

namespace Rasterizer_n {

#define VANTREL_RASTER_PARAMS                                                                      \
    ShadeMode_e S, TexAddressMode_e U, TexAddressMode_e V, bool TexTransform, bool FogEnabled,    \
        BlendMode_e Blend, bool ColourKey, bool ShadowMap, bool ZWrite, bool ColourWrite, bool ZTest
#define VANTREL_RASTER_ARGS \
    S, U, V, TexTransform, FogEnabled, Blend, ColourKey, ShadowMap, ZWrite, ColourWrite, ZTest

// ---- Clipping ----------------------------------------------------------------------------
// Rows [top, bottom) that triangles may fill: the viewport's rows within the target.
VANTREL_INLINE void RowBounds(s32& top, s32& bottom) {
    const s64 t = m_Viewport.Y > 0 ? m_Viewport.Y : 0;
    s64 b = (s64)m_Viewport.Y + m_Viewport.Height;
    if (b > m_TargetHeight) b = m_TargetHeight;
    top = (s32)t;
    bottom = (s32)(b > t ? b : t);
}

// Columns [left, right) that spans may fill: the viewport's columns within the target and
// the pitch, so no quad that holds a drawn pixel lies outside a row of the buffers.
VANTREL_INLINE void ColumnBounds(s32& left, s32& right) {
    const s64 l = m_Viewport.X > 0 ? m_Viewport.X : 0;
    s64 r = (s64)m_Viewport.X + m_Viewport.Width;
    if (r > m_TargetWidth) r = m_TargetWidth;
    if (r > m_ScreenPitch) r = m_ScreenPitch;
    left = (s32)l;
    right = (s32)(r > l ? r : l);
}

// ---- Set-up helpers ------------------------------------------------------------------------
// Every interpolated quantity is carried as a left/right pair along the three edges: the
// upper edge (top to middle), the long edge (top to bottom) and the lower edge (middle to
// bottom). The upper half takes its sides from the upper and long edges; the lower half
// keeps the long edge's side and restarts the other at the middle vertex.

// Reciprocal estimate of an edge's row count, broadcast. An edge without rows gets about
// 1e6, so its steps are about 1e6 times its delta; they are never stepped.
VANTREL_INLINE __m128 RowReciprocal(s64 rows) {
    float f = (float)rows;
    const float tiny = 1e-6f;  // bits 0x358637BD
    return SSEMath::rcp_estimate(SSEMath::broadcast(f > tiny ? f : tiny));
}

// A pair of two float quantities (a, b), each vertex value held as (a, b, a, b).
struct PairEdges_s {
    __m128 Top, Mid;           // vertex values
    __m128 Upper, Long, Lower; // per-row steps of the three edges
};

VANTREL_INLINE PairEdges_s PairEdges(__m128 top, __m128 mid, __m128 bottom, __m128 kU, __m128 kL,
                                     __m128 kW) {
    PairEdges_s e;
    e.Top = top;
    e.Mid = mid;
    e.Upper = _mm_mul_ps(_mm_sub_ps(mid, top), kU);
    e.Long = _mm_mul_ps(_mm_sub_ps(bottom, top), kL);
    e.Lower = _mm_mul_ps(_mm_sub_ps(bottom, mid), kW);
    return e;
}

// Upper half: values at the first drawn row, skip rows below the top vertex.
VANTREL_INLINE void StartPair(const PairEdges_s& e, bool longLeft, __m128 skip, __m128& values,
                              __m128& steps) {
    steps = longLeft ? _mm_movelh_ps(e.Long, e.Upper) : _mm_movelh_ps(e.Upper, e.Long);
    values = _mm_add_ps(e.Top, _mm_mul_ps(skip, steps));
}

// Lower half: the side that is not the long edge restarts at the middle vertex, m rows on.
VANTREL_INLINE void RestartPair(const PairEdges_s& e, bool longLeft, __m128 m, __m128& values,
                                __m128& steps) {
    const __m128 restart = _mm_add_ps(e.Mid, _mm_mul_ps(m, e.Lower));
    if (longLeft) {
        values = _mm_shuffle_ps(values, restart, _MM_SHUFFLE(3, 2, 1, 0));
        steps = _mm_shuffle_ps(steps, e.Lower, _MM_SHUFFLE(3, 2, 1, 0));
    } else {
        values = _mm_shuffle_ps(restart, values, _MM_SHUFFLE(3, 2, 1, 0));
        steps = _mm_shuffle_ps(e.Lower, steps, _MM_SHUFFLE(3, 2, 1, 0));
    }
}

// Four 16-bit lanes (B, G, R, A) from float vertex values: each vertex's lanes are its value
// truncated and clamped to 0..65535 (Biased: by the biased pack, which gives 65535 for NaN
// and values past the int range where the clamp gives 0); each edge's step is (difference x
// reciprocal) truncated and saturated to s16. Every value is held twice (lanes 0-3 and 4-7).
struct LaneEdges_s {
    __m128i Top, Mid;
    __m128i Upper, Long, Lower;
};

VANTREL_INLINE __m128i LaneStep(__m128 from, __m128 to, __m128 k) {
    const __m128i i = SSEMath::truncate_to_int(_mm_mul_ps(_mm_sub_ps(to, from), k));
    return SSEMath::saturate_s32_to_s16(i, i);
}
template <bool Biased>
VANTREL_INLINE __m128i LaneValue(__m128 v) {
    const __m128i i = SSEMath::truncate_to_int(v);
    if constexpr (Biased) return SSEMath::biased_pack_s32_to_u16(i, i);
    else return SSEMath::saturate_s32_to_u16(i, i);
}

template <bool Biased>
VANTREL_INLINE LaneEdges_s LaneEdges(__m128 top, __m128 mid, __m128 bottom, __m128 kU, __m128 kL,
                                     __m128 kW) {
    LaneEdges_s e;
    e.Top = LaneValue<Biased>(top);
    e.Mid = LaneValue<Biased>(mid);
    e.Upper = LaneStep(top, mid, kU);
    e.Long = LaneStep(top, bottom, kL);
    e.Lower = LaneStep(mid, bottom, kW);
    return e;
}

// 16-bit multiplies keep the low 16 bits of the product: skipped rows wrap like the steps.
VANTREL_INLINE void StartLanes(const LaneEdges_s& e, bool longLeft, s64 skip, __m128i& values,
                               __m128i& steps) {
    steps = longLeft ? SSEMath::join64(e.Long, e.Upper) : SSEMath::join64(e.Upper, e.Long);
    values = _mm_add_epi16(e.Top, _mm_mullo_epi16(_mm_set1_epi16((short)(u16)skip), steps));
}

VANTREL_INLINE void RestartLanes(const LaneEdges_s& e, bool longLeft, s64 m, __m128i& values,
                                 __m128i& steps) {
    const __m128i restart = _mm_add_epi16(e.Mid, _mm_mullo_epi16(_mm_set1_epi16((short)(u16)m), e.Lower));
    if (longLeft) {
        values = SSEMath::join64(values, restart);
        steps = SSEMath::join64(steps, e.Lower);
    } else {
        values = SSEMath::join64(restart, values);
        steps = SSEMath::join64(e.Lower, steps);
    }
}

// Vertex colour widened to floats (exact).
VANTREL_INLINE __m128 ColourFloats(__m128i lanes) {
    return _mm_cvtepi32_ps(SSEMath::widen_low_u16(lanes));
}

// Fog of the three vertices in record order: c[i] becomes the modulating colour, f[i] the
// additive fog term. Each 1 - factor is formed first; a distance product that is not a
// number gives 0, because the maximum with 0 comes before the minimum with 1.
template <FogMode_e Fog>
VANTREL_INLINE void FogVertices(const Triangle_s& t, __m128* c, __m128* f) {
    constexpr bool Height = Fog == FogMode_Height || Fog == FogMode_HeightAndDistance;
    constexpr bool Distance = Fog == FogMode_Distance || Fog == FogMode_HeightAndDistance;
    const __m128 one = _mm_set1_ps(1.0f);
    alignas(16) float hf[4], df[4];
    if constexpr (Height) _mm_store_ps(hf, _mm_load_ps(&t.FogFactors.x));
    if constexpr (Distance) {
        const __m128 z = _mm_setr_ps(t.Position[0].z, t.Position[1].z, t.Position[2].z, 0.0f);
        __m128 d = _mm_mul_ps(_mm_sub_ps(z, _mm_set1_ps(m_DistanceFogStart)),
                              _mm_set1_ps(m_InvDistanceFogRange));
        d = _mm_min_ps(_mm_max_ps(d, _mm_setzero_ps()), one);
        _mm_store_ps(df, d);
    }
    const __m128 H = _mm_load_ps(&t.FogColour.x);
    const __m128 D = _mm_load_ps(m_DistanceFogColour);
    for (int i = 0; i < 3; ++i) {
        if constexpr (Fog == FogMode_Height) {
            const __m128 h = _mm_set1_ps(hf[i]);
            c[i] = _mm_mul_ps(c[i], _mm_sub_ps(one, h));
            f[i] = _mm_mul_ps(h, H);
        } else if constexpr (Fog == FogMode_Distance) {
            const __m128 d = _mm_set1_ps(df[i]);
            c[i] = _mm_mul_ps(c[i], _mm_sub_ps(one, d));
            f[i] = _mm_mul_ps(d, D);
        } else if constexpr (Fog == FogMode_HeightAndDistance) {
            const __m128 h = _mm_set1_ps(hf[i]);
            const __m128 d = _mm_set1_ps(df[i]);
            const __m128 keep = _mm_sub_ps(one, d);
            c[i] = _mm_mul_ps(_mm_mul_ps(c[i], _mm_sub_ps(one, h)), keep);
            f[i] = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(h, H), keep), _mm_mul_ps(d, D));
        }
    }
}

// ---- Spans -----------------------------------------------------------------------------------

// One span: its first pixel, length and the per-pixel values; the constants of the half
// triangle ride along so the quad loop keeps them in registers. The 16-bit lanes are set up
// from the row's edge pairs only when the span draws a quad (SpanLanes).
struct alignas(16) HorizontalLine_s {
    u32* pColour;
    float* pDepth;
    s32 Count;
    bool Clipped;             // the span's left end lies left of the viewport
    float Z, DZ;              // depth of the first pixel, step per pixel
    __m128 Inv, Skip;         // reciprocal estimate of the span's width, pixels cut on the left
    __m128i ColourPair;       // 8.8 lanes of the left and the right edge
    __m128i FogPair;          // fog term, like the colour
    __m128 TexCoord;          // (u/z, v/z) of the first pixel, twice
    __m128 TexCoordStep;      // (du, dv), twice
    __m128 WeightPair;        // three textures: weights I, J of the left edge, then of the right
    // Constant over a half triangle.
    __m128i FlatColour;       // broadcast 0xAARRGGBB
    __m128i SourceWeight;     // constant alpha: a (Gouraud) or a * 256 (textured) per lane
    __m128i DestWeight;       // 256 - a per lane
    __m128i ShadowShift;      // shift count zero-extended to 64 bits
    __m128i ShadowLast;       // three textures: the map's last column and row, 127 >> shift
    __m128 TexScale[3], TexOffset[3];  // one texture uses element 0
    const u32* pTexels[3];
    const u8* pShadowMap;
};

// Running values from quad to quad and the shaded quad.
struct alignas(16) HLineIterationData_s {
    __m128 Z;                      // depths of lanes 0-3
    __m128i Colour01, Colour23;    // 8.8 colour of pixels 0, 1 and 2, 3
    __m128i Fog01, Fog23;
    __m128 TexCoord01, TexCoord23; // (u/z, v/z) of pixels 0, 1 and 2, 3
    __m128i Weights;               // three textures: I of pixels 0-3, then J of pixels 0-3
    u32 MaskBits;                  // lanes written, one bit per lane
    __m128i Keyed;                 // colour key: all ones in the lanes whose texel is 0
    __m128i Shade01, Shade23;      // textured colour on the byte scale (up to 509), unblended
};

// Repeat-addressed texel indices of a quad, column + 256 x row as 16-bit words: the
// coordinates are masked to 7 bits (two's complement, so negatives wrap) and packed.
VANTREL_INLINE __m128i RepeatTexelWords(__m128 uv01, __m128 uv23) {
    const __m128i seven = _mm_set1_epi32(127);
    const __m128i a = _mm_and_si128(SSEMath::truncate_to_int(uv01), seven);
    const __m128i b = _mm_and_si128(SSEMath::truncate_to_int(uv23), seven);
    return _mm_packs_epi32(a, b);
}

// ---- Model-texture addressing ----------------------------------------------------------------
// Texel indices of a quad under an addressing mode: wrap computes exactly what repeat does;
// clamp limits each coordinate to 0..127 before truncation, max(u, 0) first with u as the
// first operand, which turns NaN into 0, then the min, so infinite and huge values stay
// inside the texture as well.
template <TexAddressMode_e Mode>
VANTREL_INLINE __m128i TexelWords(__m128 uv01, __m128 uv23) {
    if constexpr (Mode == TexAddress_Clamp) {
        const __m128 zero = _mm_setzero_ps(), last = _mm_set1_ps(127.0f);
        const __m128i a = SSEMath::truncate_to_int(_mm_min_ps(_mm_max_ps(uv01, zero), last));
        const __m128i b = SSEMath::truncate_to_int(_mm_min_ps(_mm_max_ps(uv23, zero), last));
        return _mm_packs_epi32(a, b);
    } else {
        return RepeatTexelWords(uv01, uv23);
    }
}

// Shadow-map indices of a quad at the untransformed coordinates: (coordinate >> s)
// saturated to 0..255 for column and row.
VANTREL_INLINE __m128i ShadowMapWords(const HorizontalLine_s& line, __m128 p01, __m128 p23) {
    const __m128i a = _mm_sra_epi32(SSEMath::truncate_to_int(p01), line.ShadowShift);
    const __m128i b = _mm_sra_epi32(SSEMath::truncate_to_int(p23), line.ShadowShift);
    return _mm_packs_epi32(a, b);
}

// Three textures read the tile's own map, 128 >> s cells square inside a shared block: its
// column and row are clamped to 0..127 >> s, so that coordinates past the tile (a perspective
// overshoot, a vertex outside it) read its edge and not the next tile's columns or rows past
// the block. One texture keeps the reach of 256 cells. Negative words are left to the
// unsigned pack to bytes, which makes them 0.
VANTREL_INLINE __m128i TileShadowMapWords(const HorizontalLine_s& line, __m128 p01, __m128 p23) {
    return _mm_min_epi16(ShadowMapWords(line, p01, p23), line.ShadowLast);
}

// Four 32-bit texels at the 16-bit indices of w, loaded straight into vector lanes.
VANTREL_INLINE __m128i GatherTexels(const u32* tex, u64 w) {
    using SSEMath::word;
    const __m128i t0 = _mm_cvtsi32_si128((int)tex[word<0>(w)]);
    const __m128i t1 = _mm_cvtsi32_si128((int)tex[word<1>(w)]);
    const __m128i t2 = _mm_cvtsi32_si128((int)tex[word<2>(w)]);
    const __m128i t3 = _mm_cvtsi32_si128((int)tex[word<3>(w)]);
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(t0, t1), _mm_unpacklo_epi32(t2, t3));
}

// The map bytes at the 16-bit indices of w, each shifted left by 8 and spread over the four
// lanes of its pixel. Lanes outside the quad's mask carry coordinates extrapolated past the
// triangle; their index is cleared so that they read the map's first byte, and no read
// leaves the map.
VANTREL_INLINE void GatherShadow(const u8* map, u64 w, u32 maskBits, __m128i& s01, __m128i& s23) {
    using SSEMath::word;
    static const u64 MaskWords[16] = {
        0x0000000000000000ull, 0x000000000000FFFFull, 0x00000000FFFF0000ull, 0x00000000FFFFFFFFull,
        0x0000FFFF00000000ull, 0x0000FFFF0000FFFFull, 0x0000FFFFFFFF0000ull, 0x0000FFFFFFFFFFFFull,
        0xFFFF000000000000ull, 0xFFFF00000000FFFFull, 0xFFFF0000FFFF0000ull, 0xFFFF0000FFFFFFFFull,
        0xFFFFFFFF00000000ull, 0xFFFFFFFF0000FFFFull, 0xFFFFFFFFFFFF0000ull, 0xFFFFFFFFFFFFFFFFull};
    w &= MaskWords[maskBits];  // maskBits < 16: a movemask of four lanes
    const u64 m = (u64)map[word<0>(w)] | (u64)map[word<1>(w)] << 16 | (u64)map[word<2>(w)] << 32 |
                  (u64)map[word<3>(w)] << 48;
    __m128i b = SSEMath::from64(m << 8);
    b = _mm_unpacklo_epi16(b, b);
    s01 = _mm_unpacklo_epi32(b, b);
    s23 = _mm_unpackhi_epi32(b, b);
}

// The colours of one quad of a textured span: perspective, shadow map, texture transform,
// texel fetch, shadow and texel multiplies, fog term.
template <ShadeMode_e S, TexAddressMode_e U, TexAddressMode_e V, bool TexTransform, bool FogEnabled,
          BlendMode_e Blend, bool ColourKey, bool ShadowMap>
VANTREL_INLINE void HLineIterationBody(const HorizontalLine_s& line, HLineIterationData_s& it) {
    static_assert(S == ShadeMode_Textured, "only the single-texture shade mode is textured here");
    static_assert(U == V, "both axes are addressed alike");
    const __m128 p01 = _mm_mul_ps(it.TexCoord01, _mm_unpacklo_ps(it.Z, it.Z));
    const __m128 p23 = _mm_mul_ps(it.TexCoord23, _mm_unpackhi_ps(it.Z, it.Z));
    __m128 t01 = p01, t23 = p23;
    if constexpr (TexTransform) {
        if constexpr (ShadowMap) {
            t01 = _mm_mul_ps(t01, line.TexScale[0]);
            t23 = _mm_mul_ps(t23, line.TexScale[0]);
        }
        t01 = _mm_add_ps(t01, line.TexOffset[0]);
        t23 = _mm_add_ps(t23, line.TexOffset[0]);
    }
    // Texel indices in the low half, map indices in the high half: one pack for both.
    const __m128i texWords = TexelWords<U>(t01, t23);
    __m128i mapWords = texWords;
    if constexpr (ShadowMap) mapWords = ShadowMapWords(line, p01, p23);
    const __m128i indices = _mm_packus_epi16(texWords, mapWords);
    const __m128i texels = GatherTexels(line.pTexels[0], SSEMath::low64(indices));
    if constexpr (ColourKey) it.Keyed = _mm_cmpeq_epi32(texels, _mm_setzero_si128());
    __m128i c01 = it.Colour01, c23 = it.Colour23;
    if constexpr (ShadowMap) {
        __m128i s01, s23;
        GatherShadow(line.pShadowMap, SSEMath::low64(_mm_unpackhi_epi64(indices, indices)), it.MaskBits, s01, s23);
        c01 = _mm_mulhi_epu16(c01, s01);
        c23 = _mm_mulhi_epu16(c23, s23);
    }
    const __m128i zero = _mm_setzero_si128();
    __m128i s01 = _mm_mulhi_epu16(c01, _mm_unpacklo_epi8(texels, zero));
    __m128i s23 = _mm_mulhi_epu16(c23, _mm_unpackhi_epi8(texels, zero));
    if constexpr (FogEnabled) {
        s01 = _mm_adds_epu16(s01, _mm_srli_epi16(it.Fog01, 8));
        s23 = _mm_adds_epu16(s23, _mm_srli_epi16(it.Fog23, 8));
    }
    it.Shade01 = s01;
    it.Shade23 = s23;
}

// ---- Model-texture blending ------------------------------------------------------------------
// Texel alpha: each pixel's alpha lane A of the shaded quad (up to 254, or 509 fogged) weighs
// it against the buffer, (s A + d (256 - A)) >> 8 per lane with the products and the sum
// modulo 2^16, alpha included. A pixel whose A << 16 is not positive (A = 0) is not drawn.
VANTREL_INLINE __m128 TexelAlphaBlend(__m128i s01, __m128i s23, const u32* pc, __m128 mask, __m128i& colour) {
    const __m128i dst = _mm_load_si128(reinterpret_cast<const __m128i*>(pc));
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    const __m128i a01 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s01, 0xFF), 0xFF);
    const __m128i a23 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s23, 0xFF), 0xFF);
    const __m128i d01 = _mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), _mm_sub_epi16(full, a01));
    const __m128i d23 = _mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), _mm_sub_epi16(full, a23));
    const __m128i r01 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s01, a01), d01), 8);
    const __m128i r23 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s23, a23), d23), 8);
    colour = _mm_packus_epi16(r01, r23);
    // The 32-bit lanes that hold A above R, one per pixel.
    const __m128i ar = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(s01), _mm_castsi128_ps(s23), _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i drawn = _mm_cmpgt_epi32(_mm_and_si128(ar, _mm_set1_epi32((int)0xFFFF0000u)), zero);
    return _mm_and_ps(mask, _mm_castsi128_ps(drawn));
}

// The colours of one quad of a three-texture span, like HLineIterationBody's; with the
// three-texture section below.
template <bool TexTransform, bool FogEnabled, bool ShadowMap>
VANTREL_INLINE void TriTextureBody(const HorizontalLine_s& line, HLineIterationData_s& it);

// The four pixels that a quad writes (colour), blended with the colour buffer where the
// blend says, and the lanes to write: mask, the lanes that passed the depth test and lie in
// the span, narrowed where the shading rejects a pixel after its texel fetch.
template <VANTREL_RASTER_PARAMS>
VANTREL_INLINE __m128 ShadeQuad(const HorizontalLine_s& line, HLineIterationData_s& it, const u32* pc, __m128 mask,
                                __m128i& colour) {
    if constexpr (S == ShadeMode_Flat) {
        colour = line.FlatColour;
    } else {
        __m128i s01, s23;
        if constexpr (S == ShadeMode_Gouraud) {
            s01 = it.Colour01;
            s23 = it.Colour23;
        } else if constexpr (S == ShadeMode_TriTexture) {
            TriTextureBody<TexTransform, FogEnabled, ShadowMap>(line, it);
            s01 = it.Shade01;
            s23 = it.Shade23;
        } else {
            HLineIterationBody<S, U, V, TexTransform, FogEnabled, Blend, ColourKey, ShadowMap>(line, it);
            s01 = it.Shade01;
            s23 = it.Shade23;
            if constexpr (ColourKey) mask = _mm_andnot_ps(_mm_castsi128_ps(it.Keyed), mask);
        }
        if constexpr (Blend == BlendMode_Opaque) {
            if constexpr (S == ShadeMode_Gouraud) {
                s01 = _mm_srli_epi16(s01, 8);
                s23 = _mm_srli_epi16(s23, 8);
            }
            colour = _mm_packus_epi16(s01, s23);
        } else if constexpr (Blend == BlendMode_TexelAlpha) {
            mask = TexelAlphaBlend(s01, s23, pc, mask, colour);
        } else {
            static_assert(Blend == BlendMode_ConstantAlpha, "blend mode not built here");
            // p = s * weight >> 16, q = (d << 8) * (256 - a) >> 16; the sum fits 16 bits.
            const __m128i dst = _mm_load_si128(reinterpret_cast<const __m128i*>(pc));
            const __m128i zero = _mm_setzero_si128();
            const __m128i r01 = _mm_add_epi16(_mm_mulhi_epu16(s01, line.SourceWeight),
                                              _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, dst), line.DestWeight));
            const __m128i r23 = _mm_add_epi16(_mm_mulhi_epu16(s23, line.SourceWeight),
                                              _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, dst), line.DestWeight));
            colour = _mm_packus_epi16(r01, r23);
        }
    }
    return mask;
}

// Writes one quad: Masked merges the lanes of mask into what the buffers hold, otherwise the
// quad is stored whole.
template <bool ZWrite, bool ColourWrite, bool Masked>
VANTREL_INLINE void PlotQuadMasked(u32* pc, float* pd, __m128i colour, __m128 mask, __m128 z) {
    if constexpr (ColourWrite) {
        if constexpr (Masked)
            SSEMath::store_quad_masked(pc, colour, _mm_castps_si128(mask));
        else
            _mm_store_si128(reinterpret_cast<__m128i*>(pc), colour);
    }
    if constexpr (ZWrite) {
        if constexpr (Masked)
            SSEMath::store_quad_masked(pd, z, mask);
        else
            _mm_store_ps(pd, z);
    }
}

// Which running values an instance carries.
template <VANTREL_RASTER_PARAMS>
struct SpanTraits {
    // Texture coordinates run over the span (perspective needs the depth); one texture, or
    // three blended by running weights.
    static constexpr bool TexCoords = S == ShadeMode_Textured || S == ShadeMode_TriTexture;
    static constexpr bool SingleTexture = S == ShadeMode_Textured;
    static constexpr bool TriTexture = S == ShadeMode_TriTexture;
    // The shading may drop lanes of a quad after its texel fetch; the quad is then stored
    // through the narrowed mask, colour and depth alike.
    static constexpr bool NarrowsMask = ColourKey || Blend == BlendMode_TexelAlpha;
    static constexpr bool Colours = ColourWrite && (S == ShadeMode_Gouraud || TexCoords);
    static constexpr bool FogTerm = FogEnabled && TexCoords;
    static constexpr bool DepthWrite = ZWrite && ZTest;
    static constexpr bool Writes = ColourWrite || DepthWrite;
    static constexpr bool Depth = Writes && (ZTest || TexCoords);
    // The 16-bit lanes are exact integers modulo 2^16, so a span that tests depth sets them
    // up at its first drawn quad and jumps over the rejected quads before it with one
    // multiply. Depths and texture coordinates are floats: they advance quad by quad.
    static constexpr bool Weights = TriTexture;  // 16-bit weights of textures 0 and 1
    static constexpr bool Lanes16 = Colours || FogTerm || Weights;
    static constexpr bool Lazy = ZTest && Lanes16;
    // Quads of a span share two call sites of the shading (head and tail; the quads between)
    // where the shading is large, so that it is inlined twice rather than three or four
    // times. A single texture's body is small enough that a call site per kind of quad runs
    // faster (some 4% fewer instructions per textured pixel).
    static constexpr bool SharedQuadSites = TriTexture;
};

// Per-quad increments, formed once per span.
struct alignas(16) QuadSteps_s {
    __m128 Z;
    __m128i Colour, Fog;
    __m128i Weights;
    __m128 TexCoord;
};

// A 16-bit quantity across one span: first pixel trunc(left + skip x d) clamped to 0..65535,
// step trunc(d) saturated to s16, with d = (right - left) x inv. Both ends are integers below
// 2^16, so their float difference is exact and d is finite (inv is about 1 at most); without
// a left clip the first pixel is therefore the left lanes themselves (left + 0 x d = left).
VANTREL_INLINE void SpanLanes(__m128i pair, __m128 inv, __m128 skip, bool clipped, __m128i& first, __m128i& step) {
    const __m128 l = _mm_cvtepi32_ps(SSEMath::widen_low_u16(pair));
    const __m128 r = _mm_cvtepi32_ps(SSEMath::widen_high_u16(pair));
    const __m128 d = _mm_mul_ps(_mm_sub_ps(r, l), inv);
    const __m128i di = SSEMath::truncate_to_int(d);
    step = SSEMath::saturate_s32_to_s16(di, di);
    if (clipped) {
        const __m128i ci = SSEMath::truncate_to_int(_mm_add_ps(l, _mm_mul_ps(skip, d)));
        first = SSEMath::saturate_s32_to_u16(ci, ci);
    } else {
        first = _mm_unpacklo_epi64(pair, pair);
    }
}

// Weights I and J of a span's first pixel and their per-pixel steps, I in words 0-3 and J in
// words 4-7: first = trunc(left + skip x d) clamped to 0..65535, step = trunc(d) saturated
// to s16, with d = (right - left) x inv. The edge weights are floats, so unlike the colour
// lanes the first pixel is always computed.
VANTREL_INLINE void SpanWeights(__m128 pair, __m128 inv, __m128 skip, __m128i& first, __m128i& step) {
    const __m128 d = _mm_mul_ps(_mm_sub_ps(_mm_movehl_ps(pair, pair), pair), inv);  // dI, dJ in lanes 0, 1
    const __m128i f = SSEMath::truncate_to_int(_mm_add_ps(pair, _mm_mul_ps(skip, d)));
    const __m128i di = SSEMath::truncate_to_int(d);
    // Words I, J, x, x, I, J, x, x: word 0 spread low, word 5 high.
    const __m128i f16 = SSEMath::saturate_s32_to_u16(f, f), d16 = SSEMath::saturate_s32_to_s16(di, di);
    first = _mm_shufflehi_epi16(_mm_shufflelo_epi16(f16, _MM_SHUFFLE(0, 0, 0, 0)), _MM_SHUFFLE(1, 1, 1, 1));
    step = _mm_shufflehi_epi16(_mm_shufflelo_epi16(d16, _MM_SHUFFLE(0, 0, 0, 0)), _MM_SHUFFLE(1, 1, 1, 1));
}

// Lanes (c, c + d) and (c + 2d, c + 3d) of a 16-bit quantity whose first lane is c.
VANTREL_INLINE void QuadLanes(__m128i c, __m128i d, __m128i& l01, __m128i& l23) {
    l01 = _mm_add_epi16(c, _mm_unpacklo_epi64(_mm_setzero_si128(), d));
    l23 = _mm_add_epi16(l01, _mm_add_epi16(d, d));
}

// The 16-bit lanes of the span's first quad, extrapolated back from the first pixel by
// `back` pixels when the span starts inside a quad.
template <VANTREL_RASTER_PARAMS>
VANTREL_INLINE void StartLanes16(const HorizontalLine_s& line, s32 back, HLineIterationData_s& it, QuadSteps_s& q) {
    using T = SpanTraits<VANTREL_RASTER_ARGS>;
    const __m128i backs = _mm_set1_epi16((short)back);
    __m128i first, step;
    if constexpr (T::Colours) {
        SpanLanes(line.ColourPair, line.Inv, line.Skip, line.Clipped, first, step);
        QuadLanes(_mm_sub_epi16(first, _mm_mullo_epi16(step, backs)), step, it.Colour01, it.Colour23);
        q.Colour = _mm_slli_epi16(step, 2);
    }
    if constexpr (T::FogTerm) {
        SpanLanes(line.FogPair, line.Inv, line.Skip, line.Clipped, first, step);
        QuadLanes(_mm_sub_epi16(first, _mm_mullo_epi16(step, backs)), step, it.Fog01, it.Fog23);
        q.Fog = _mm_slli_epi16(step, 2);
    }
    if constexpr (T::Weights) {
        __m128i c, d;
        SpanWeights(line.WeightPair, line.Inv, line.Skip, c, d);
        // Lanes k and 4 + k: pixel k of the quad.
        const __m128i k = _mm_sub_epi16(_mm_setr_epi16(0, 1, 2, 3, 0, 1, 2, 3), backs);
        it.Weights = _mm_add_epi16(c, _mm_mullo_epi16(d, k));
        q.Weights = _mm_slli_epi16(d, 2);
    }
}

// The 16-bit lanes n quads on: the product keeps its low 16 bits, as n wrapping additions do.
template <VANTREL_RASTER_PARAMS>
VANTREL_INLINE void SkipLanes16(HLineIterationData_s& it, const QuadSteps_s& q, s32 n) {
    using T = SpanTraits<VANTREL_RASTER_ARGS>;
    const __m128i k = _mm_set1_epi16((short)n);
    if constexpr (T::Colours) {
        const __m128i d = _mm_mullo_epi16(q.Colour, k);
        it.Colour01 = _mm_add_epi16(it.Colour01, d);
        it.Colour23 = _mm_add_epi16(it.Colour23, d);
    }
    if constexpr (T::FogTerm) {
        const __m128i d = _mm_mullo_epi16(q.Fog, k);
        it.Fog01 = _mm_add_epi16(it.Fog01, d);
        it.Fog23 = _mm_add_epi16(it.Fog23, d);
    }
    if constexpr (T::Weights) {
        it.Weights = _mm_add_epi16(it.Weights, _mm_mullo_epi16(q.Weights, k));
    }
}

template <VANTREL_RASTER_PARAMS>
VANTREL_INLINE void AdvanceFloats(HLineIterationData_s& it, const QuadSteps_s& q) {
    using T = SpanTraits<VANTREL_RASTER_ARGS>;
    if constexpr (T::Depth) it.Z = _mm_add_ps(it.Z, q.Z);
    if constexpr (T::TexCoords) {
        it.TexCoord01 = _mm_add_ps(it.TexCoord01, q.TexCoord);
        it.TexCoord23 = _mm_add_ps(it.TexCoord23, q.TexCoord);
    }
}

template <VANTREL_RASTER_PARAMS>
VANTREL_INLINE void AdvanceLanes16(HLineIterationData_s& it, const QuadSteps_s& q) {
    using T = SpanTraits<VANTREL_RASTER_ARGS>;
    if constexpr (T::Colours) {
        it.Colour01 = _mm_add_epi16(it.Colour01, q.Colour);
        it.Colour23 = _mm_add_epi16(it.Colour23, q.Colour);
    }
    if constexpr (T::FogTerm) {
        it.Fog01 = _mm_add_epi16(it.Fog01, q.Fog);
        it.Fog23 = _mm_add_epi16(it.Fog23, q.Fog);
    }
    if constexpr (T::Weights) {
        it.Weights = _mm_add_epi16(it.Weights, q.Weights);
    }
}

// ---- Three textures --------------------------------------------------------------------------

// Texel indices of texture k under its own transform: trunc(base x scale + offset).
VANTREL_INLINE __m128i TransformedTexelWords(const HorizontalLine_s& line, int k, __m128 p01, __m128 p23) {
    return RepeatTexelWords(_mm_add_ps(_mm_mul_ps(p01, line.TexScale[k]), line.TexOffset[k]),
                            _mm_add_ps(_mm_mul_ps(p23, line.TexScale[k]), line.TexOffset[k]));
}

// The colours of one quad of a three-texture span: perspective, texel indices (one set, or
// one per texture under the transform), the shadow map at the untransformed coordinates,
// then the order fixed for every channel: the weighted texel sum, times the colour (scaled
// by the map byte first), plus the fog term.
template <bool TexTransform, bool FogEnabled, bool ShadowMap>
VANTREL_INLINE void TriTextureBody(const HorizontalLine_s& line, HLineIterationData_s& it) {
    const __m128 p01 = _mm_mul_ps(it.TexCoord01, _mm_unpacklo_ps(it.Z, it.Z));
    const __m128 p23 = _mm_mul_ps(it.TexCoord23, _mm_unpackhi_ps(it.Z, it.Z));
    __m128i mapWords = _mm_setzero_si128();
    if constexpr (ShadowMap) mapWords = TileShadowMapWords(line, p01, p23);
    // Byte pairs (column, row) of four pixels: index column + 256 x row in each 16-bit word.
    u64 w0, w1, w2, wm;
    if constexpr (TexTransform) {
        const __m128i i01 =
            _mm_packus_epi16(TransformedTexelWords(line, 0, p01, p23), TransformedTexelWords(line, 1, p01, p23));
        const __m128i i2m = _mm_packus_epi16(TransformedTexelWords(line, 2, p01, p23), mapWords);
        w0 = SSEMath::low64(i01);
        w1 = SSEMath::low64(_mm_unpackhi_epi64(i01, i01));
        w2 = SSEMath::low64(i2m);
        wm = SSEMath::low64(_mm_unpackhi_epi64(i2m, i2m));
    } else {
        const __m128i indices = _mm_packus_epi16(RepeatTexelWords(p01, p23), mapWords);
        w0 = w1 = w2 = SSEMath::low64(indices);
        wm = SSEMath::low64(_mm_unpackhi_epi64(indices, indices));
    }
    const __m128i t0 = GatherTexels(line.pTexels[0], w0);
    const __m128i t1 = GatherTexels(line.pTexels[1], w1);
    const __m128i t2 = GatherTexels(line.pTexels[2], w2);
    // K = 0xFFFF - I - J modulo 2^16, unclamped: where I + J passes 0xFFFF texture 2 adds a
    // large share on top.
    // Each pixel's weights spread over its four channel words.
    const __m128i wi = _mm_unpacklo_epi16(it.Weights, it.Weights), wj = _mm_unpackhi_epi16(it.Weights, it.Weights);
    const __m128i i01 = _mm_unpacklo_epi32(wi, wi), i23 = _mm_unpackhi_epi32(wi, wi);
    const __m128i j01 = _mm_unpacklo_epi32(wj, wj), j23 = _mm_unpackhi_epi32(wj, wj);
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i k01 = _mm_xor_si128(_mm_add_epi16(i01, j01), ones);
    const __m128i k23 = _mm_xor_si128(_mm_add_epi16(i23, j23), ones);
    const __m128i zero = _mm_setzero_si128();
    // Each term is the high half of texel byte x weight; the sum is at most 762.
    __m128i s01 = _mm_add_epi16(
        _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(t0, zero), i01),
                      _mm_mulhi_epu16(_mm_unpacklo_epi8(t1, zero), j01)),
        _mm_mulhi_epu16(_mm_unpacklo_epi8(t2, zero), k01));
    __m128i s23 = _mm_add_epi16(
        _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(t0, zero), i23),
                      _mm_mulhi_epu16(_mm_unpackhi_epi8(t1, zero), j23)),
        _mm_mulhi_epu16(_mm_unpackhi_epi8(t2, zero), k23));
    __m128i c01 = it.Colour01, c23 = it.Colour23;
    if constexpr (ShadowMap) {
        __m128i m01, m23;
        GatherShadow(line.pShadowMap, wm, it.MaskBits, m01, m23);
        c01 = _mm_mulhi_epu16(c01, m01);
        c23 = _mm_mulhi_epu16(c23, m23);
    }
    s01 = _mm_mulhi_epu16(s01, c01);
    s23 = _mm_mulhi_epu16(s23, c23);
    if constexpr (FogEnabled) {
        s01 = _mm_adds_epu16(s01, _mm_srli_epi16(it.Fog01, 8));
        s23 = _mm_adds_epu16(s23, _mm_srli_epi16(it.Fog23, 8));
    }
    it.Shade01 = s01;
    it.Shade23 = s23;
}

// Shades and writes one quad; the caller steps the lanes. mask (movemask bits) selects the
// lanes that lie in the span and pass the depth test; the shading may narrow it, and the
// colour store, the depth write and the choice of storing the quad whole all follow the
// narrowed mask. whole: every lane passed, so the quad is stored whole unless the shading
// dropped a lane.
template <VANTREL_RASTER_PARAMS>
VANTREL_INLINE void RenderQuad(const HorizontalLine_s& line, HLineIterationData_s& it, u32* pc, float* pd,
                               __m128 mask, int bits, bool whole) {
    using T = SpanTraits<VANTREL_RASTER_ARGS>;
    it.MaskBits = (u32)bits;
    __m128i colour = _mm_setzero_si128();
    if constexpr (ColourWrite) mask = ShadeQuad<VANTREL_RASTER_ARGS>(line, it, pc, mask, colour);
    if constexpr (T::NarrowsMask) whole = whole && _mm_movemask_ps(mask) == 15;
    if (whole)
        PlotQuadMasked<T::DepthWrite, ColourWrite, false>(pc, pd, colour, mask, it.Z);
    else
        PlotQuadMasked<T::DepthWrite, ColourWrite, true>(pc, pd, colour, mask, it.Z);
}

// Fills one span in aligned quads: a head quad up to the first 16-byte boundary, whole
// quads, a tail quad. Every lane value is taken from the first pixel; the head quad's lanes
// are extrapolated back from it. A quad that fails the depth test in every lane costs its
// test and the advance of the float lanes only.
//
// Where the shading is large (T::SharedQuadSites) it is inlined at two call sites: one for
// the head and the tail quad, one for the quads between them, whole or partly hidden.
// Elsewhere each kind of quad (head, whole, partly hidden, tail) keeps a call site of its
// own, with its position and whether it is stored whole known at compile time.
template <VANTREL_RASTER_PARAMS>
VANTREL_INLINE void RenderHLine(const HorizontalLine_s& line) {
    using T = SpanTraits<VANTREL_RASTER_ARGS>;
    if constexpr (!T::Writes) {
        return;  // depth test alone: nothing is written
    } else {
        alignas(16) static const float ZeroOneTwoThree[4] = {0.0f, 1.0f, 2.0f, 3.0f};
        uintptr_t address;
        if constexpr (ColourWrite)
            address = (uintptr_t)line.pColour;
        else
            address = (uintptr_t)line.pDepth;
        // The lane of the first pixel in its quad; the buffers share alignment.
        const s32 back = (s32)((u32)(address >> 2) & 3u);
        const s32 count = line.Count;

        alignas(16) static const s32 HeadMasks[4][4] = {
            {-1, -1, -1, -1}, {0, -1, -1, -1}, {0, 0, -1, -1}, {0, 0, 0, -1}};
        alignas(16) static const s32 TailMasks[4][4] = {
            {-1, -1, -1, -1}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};
        const __m128 headMask = _mm_load_ps(reinterpret_cast<const float*>(HeadMasks[back]));
        // All lanes set when the span starts on a boundary: the first pixel's values are then
        // the first quad's as they are, otherwise they are extrapolated back (chosen by mask,
        // not by a branch on the alignment).
        const __m128 aligned = _mm_shuffle_ps(headMask, headMask, 0);

        HLineIterationData_s it;
        QuadSteps_s q;
        if constexpr (T::Depth) {
            const __m128 z0 = _mm_set1_ps(line.Z), dz = _mm_set1_ps(line.DZ);
            const __m128 z = SSEMath::select(aligned, z0, _mm_sub_ps(z0, _mm_mul_ps(_mm_set1_ps((float)back), dz)));
            it.Z = _mm_add_ps(z, _mm_mul_ps(dz, _mm_load_ps(ZeroOneTwoThree)));
            q.Z = _mm_set1_ps(4.0f * line.DZ);
        }
        if constexpr (T::TexCoords) {
            const __m128 behind = _mm_mul_ps(_mm_set1_ps((float)back), line.TexCoordStep);
            const __m128 uv = SSEMath::select(aligned, line.TexCoord, _mm_sub_ps(line.TexCoord, behind));
            it.TexCoord01 = _mm_add_ps(uv, _mm_movelh_ps(_mm_setzero_ps(), line.TexCoordStep));
            it.TexCoord23 = _mm_add_ps(it.TexCoord01, _mm_mul_ps(_mm_set1_ps(2.0f), line.TexCoordStep));
            q.TexCoord = _mm_mul_ps(_mm_set1_ps(4.0f), line.TexCoordStep);
        }
        if constexpr (T::Lanes16 && !T::Lazy) StartLanes16<VANTREL_RASTER_ARGS>(line, back, it, q);

        // Quads are addressed by their offset o in pixels from the first quad, in both buffers
        // (only those an instance touches). Lazy lanes are set up at the first drawn quad and
        // are then current at offset `current`.
        u32* const pc = ColourWrite ? line.pColour - back : nullptr;
        float* const pd = ZTest ? line.pDepth - back : nullptr;
        bool started = false;
        ptrdiff_t current = 0;
        const auto catchUp = [&](ptrdiff_t o) __attribute__((always_inline)) {
            if constexpr (T::Lazy) {
                if (!started) {
                    StartLanes16<VANTREL_RASTER_ARGS>(line, back, it, q);
                    started = true;
                }
                if (o != current) SkipLanes16<VANTREL_RASTER_ARGS>(it, q, (s32)((o - current) >> 2));
            }
        };
        const auto quad = [&](ptrdiff_t o, __m128 mask, int bits, bool whole) __attribute__((always_inline)) {
            RenderQuad<VANTREL_RASTER_ARGS>(line, it, ColourWrite ? pc + o : nullptr, ZTest ? pd + o : nullptr, mask,
                                            bits, whole);
        };
        const auto advance = [&]() __attribute__((always_inline)) {
            AdvanceFloats<VANTREL_RASTER_ARGS>(it, q);
            AdvanceLanes16<VANTREL_RASTER_ARGS>(it, q);
        };
        // Depth mask of the quad at o (ordered: NaN on either side fails).
        const auto depthTest = [&](ptrdiff_t o, __m128& mask) __attribute__((always_inline)) {
            mask = _mm_cmple_ps(it.Z, _mm_load_ps(pd + o));
            return _mm_movemask_ps(mask);
        };

        // The first quad always takes the head mask (all lanes when the span starts on a
        // boundary) and the last one the tail mask (all lanes when it ends on one): a quad
        // merged through a full mask is the quad stored whole, and the branches on the span's
        // alignment go. first and last are the same quad when the span ends inside it.
        const s32 end = back + count;  // lanes from the first quad's lane 0
        const __m128 tailMask = _mm_load_ps(reinterpret_cast<const float*>(TailMasks[end & 3]));
        const ptrdiff_t last = (ptrdiff_t)((end - 1) & ~3);
        const __m128 firstMask = last == 0 ? _mm_and_ps(headMask, tailMask) : headMask;

        // One pass per end of the span: the quad at o under edgeMask, and after the head the
        // quads up to the tail. False once the span is done; nothing is stepped after the tail.
        const auto pass = [&](ptrdiff_t o, __m128 edgeMask) __attribute__((always_inline)) {
            __m128 mask = edgeMask;
            if constexpr (ZTest) {
                depthTest(o, mask);
                mask = _mm_and_ps(mask, edgeMask);
            }
            const int bits = _mm_movemask_ps(mask);
            const bool drawn = !ZTest || bits != 0;
            if (drawn) {
                catchUp(o);
                quad(o, mask, bits, false);
            }
            if (o == last) return false;
            if (drawn) {
                advance();
                current = o + 4;
            } else {
                AdvanceFloats<VANTREL_RASTER_ARGS>(it, q);
            }
            o += 4;
            if constexpr (ZTest) {
                // Runs of rejected quads, which step the float lanes alone, and runs of drawn
                // quads, which keep every lane current by addition.
                while (o < last) {
                    int bits = depthTest(o, mask);
                    if (bits == 0) {
                        AdvanceFloats<VANTREL_RASTER_ARGS>(it, q);
                        o += 4;
                        continue;
                    }
                    catchUp(o);
                    if constexpr (T::SharedQuadSites) {
                        for (;;) {
                            quad(o, mask, bits, bits == 15);
                            advance();
                            o += 4;
                            if (o == last) break;
                            bits = depthTest(o, mask);
                            if (bits == 0) break;
                        }
                    } else {
                        // Quads that pass in every lane loop on their own.
                        for (;;) {
                            while (bits == 15) {
                                quad(o, mask, 15, true);
                                advance();
                                o += 4;
                                if (o == last) goto run_end;
                                bits = depthTest(o, mask);
                            }
                            if (bits == 0) break;
                            quad(o, mask, bits, false);
                            advance();
                            o += 4;
                            if (o == last) break;
                            bits = depthTest(o, mask);
                        }
                    run_end:;
                    }
                    current = o;
                }
            } else {
                const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
                for (; o < last; o += 4) {
                    quad(o, all, 15, true);
                    advance();
                }
            }
            return true;
        };
        if constexpr (T::SharedQuadSites) {
            ptrdiff_t o = 0;
            __m128 edgeMask = firstMask;
            while (pass(o, edgeMask)) {
                o = last;
                edgeMask = tailMask;
            }
        } else {
            if (pass(0, firstMask)) pass(last, tailMask);
        }
    }
}

// Byte masks: truncated ends, clamped to the mask's width (the viewport width and pitch
// while a mask is drawn), one byte fill per row.
inline void ByteMaskRows(HalfTriangle_s& h) {
    const s32 rows = h.RowCount;
    if (rows <= 0) return;
    s32 limit = SSEMath::min_s32(m_Viewport.Width, m_ScreenPitch);
    if (limit < 0) limit = 0;
    u8* const mask = reinterpret_cast<u8*>(m_pColourBuffer);
    const ptrdiff_t pitch = m_ScreenPitch;
    __m128 edges = h.Edges;
    const __m128 steps = h.EdgeSteps;
    for (s32 i = 0; i < rows; ++i) {
        s32 xl = SSEMath::truncate_to_int(SSEMath::lane<0>(edges));
        s32 xr = SSEMath::truncate_to_int(SSEMath::lane<2>(edges));
        xl = SSEMath::min_s32(SSEMath::max_s32(xl, 0), limit);
        xr = SSEMath::min_s32(SSEMath::max_s32(xr, 0), limit);
        if (xr > xl) std::memset(mask + ((ptrdiff_t)(h.Row + i) * pitch + xl), 1, (size_t)(xr - xl));
        edges = _mm_add_ps(edges, steps);
    }
    h.Row += rows;
    h.Edges = edges;
}

// Each row prefetches the first pixel of the row kPrefetchRows below it, at its own column:
// spans of neighbouring rows start close together, and a row of a large span takes about as
// long as a miss to the last-level cache.
constexpr s32 kPrefetchRows = 2;

// The address is formed as an integer: a hint need not name an element of the buffer.
template <typename Pixel>
VANTREL_INLINE void PrefetchPixel(const Pixel* buffer, ptrdiff_t index) {
    _mm_prefetch(reinterpret_cast<const char*>((uintptr_t)buffer + (uintptr_t)index * sizeof(Pixel)), _MM_HINT_T0);
}

// A small triangle's pixels lie in a few rows of one or two cache lines each: their misses
// are started together at set-up, before the first row waits for its own. Rows [first, end)
// at the leftmost and the rightmost vertex column; larger triangles leave the rows past the
// first few to the rows' own prefetches.
constexpr s64 kPrefetchTriangleRows = 8;

template <bool Colour, bool Depth>
VANTREL_INLINE void PrefetchTriangle(__m128 p0, __m128 p1, __m128 p2, s64 first, s64 end) {
    if (end - first > kPrefetchTriangleRows) end = first + kPrefetchTriangleRows;
    if (end <= first) return;
    // Columns clamped to the pitch (NaN and out-of-range x convert to INT_MIN).
    const __m128 lo = _mm_min_ps(_mm_min_ps(p0, p1), p2), hi = _mm_max_ps(_mm_max_ps(p0, p1), p2);
    const __m128i x = _mm_cvtps_epi32(_mm_unpacklo_ps(lo, hi));
    const s32 last = m_ScreenPitch > 0 ? m_ScreenPitch - 1 : 0;
    const s32 xl = SSEMath::min_s32(SSEMath::max_s32(_mm_cvtsi128_si32(x), 0), last);
    const s32 xr = SSEMath::min_s32(SSEMath::max_s32(_mm_cvtsi128_si32(_mm_srli_si128(x, 8)), 0), last);
    const ptrdiff_t pitch = m_ScreenPitch;
    for (ptrdiff_t row = (ptrdiff_t)first * pitch, stop = (ptrdiff_t)end * pitch; row < stop; row += pitch) {
        if constexpr (Colour) {
            PrefetchPixel(m_pColourBuffer, row + xl);
            PrefetchPixel(m_pColourBuffer, row + xr);
        }
        if constexpr (Depth) {
            PrefetchPixel(m_pDepthBuffer, row + xl);
            PrefetchPixel(m_pDepthBuffer, row + xr);
        }
    }
}

template <VANTREL_RASTER_PARAMS>
__attribute__((noinline)) void RenderHalfTriangle_c<VANTREL_RASTER_ARGS>::RenderHalfTriangle(HalfTriangle_s& h) {
    if constexpr (S == ShadeMode_ByteMask) {
        ByteMaskRows(h);
    } else {
        using T = SpanTraits<VANTREL_RASTER_ARGS>;
        const s32 rows = h.RowCount;
        if (rows <= 0) return;
        s32 left, right;
        ColumnBounds(left, right);
        const float leftF = (float)left;
        const ptrdiff_t pitch = m_ScreenPitch;

        HorizontalLine_s line;
        if constexpr (S == ShadeMode_Flat && ColourWrite) line.FlatColour = _mm_set1_epi32((int)h.FlatColour);
        if constexpr (Blend == BlendMode_ConstantAlpha) {
            const u32 a = h.Alpha;
            line.SourceWeight = _mm_set1_epi32((int)(T::TexCoords ? a << 8 : a));
            line.DestWeight = _mm_set1_epi32((int)(0x01000100u - a));
        }
        if constexpr (T::SingleTexture) {
            line.pTexels[0] = h.pTexels[0];
            if constexpr (TexTransform) {
                line.TexOffset[0] = h.TexOffset[0];
                if constexpr (ShadowMap) line.TexScale[0] = h.TexScale[0];
            }
        }
        if constexpr (T::TriTexture) {
            for (int k = 0; k < 3; ++k) {
                line.pTexels[k] = h.pTexels[k];
                if constexpr (TexTransform) {
                    line.TexScale[k] = h.TexScale[k];
                    line.TexOffset[k] = h.TexOffset[k];
                }
            }
        }
        if constexpr (T::TexCoords) {
            if constexpr (ShadowMap) {
                line.pShadowMap = h.pShadowMap;
                line.ShadowShift = _mm_cvtsi32_si128(_mm_cvtsi128_si32(h.ShadowMapShift));
                if constexpr (T::TriTexture) {
                    const u32 shift = (u32)_mm_cvtsi128_si32(h.ShadowMapShift);
                    line.ShadowLast = _mm_set1_epi16((short)(shift < 7 ? 127 >> shift : 0));
                }
            }
        }

        __m128 edges = h.Edges;
        const __m128 edgeSteps = h.EdgeSteps;
        __m128i colours = h.Colours, fog = h.FogAdd;
        __m128 tex = h.TexCoordEdges;
        __m128 weights = h.WeightEdges;
        ptrdiff_t rowIndex = (ptrdiff_t)h.Row * pitch;

        for (s32 i = 0; i < rows; ++i, rowIndex += pitch) {
            const s32 xl = SSEMath::round_to_int(SSEMath::lane<0>(edges));
            const s32 xr = SSEMath::round_to_int(SSEMath::lane<2>(edges));
            const s32 first = SSEMath::max_s32(xl, left);
            const s32 end = SSEMath::min_s32(xr, right);
            if (end > first) {
                // 64-bit difference: the rounded ends of a wild edge may lie 2^32 apart.
                const float inv = SSEMath::rcp_estimate((float)((s64)xr - (s64)xl));
                const bool clipped = xl < left;
                const float skip = clipped ? leftF - (float)xl : 0.0f;
                const ptrdiff_t index = rowIndex + first;
                line.Count = end - first;
                if constexpr (ColourWrite) line.pColour = m_pColourBuffer + index;
                if constexpr (ZTest) line.pDepth = m_pDepthBuffer + index;
                if constexpr (T::Writes) {
                    if (i + kPrefetchRows < rows) {
                        if constexpr (ColourWrite) PrefetchPixel(m_pColourBuffer, index + kPrefetchRows * pitch);
                        if constexpr (ZTest) PrefetchPixel(m_pDepthBuffer, index + kPrefetchRows * pitch);
                    }
                }
                if constexpr (T::Depth) {
                    const float zl = SSEMath::lane<1>(edges), zr = SSEMath::lane<3>(edges);
                    line.DZ = (zr - zl) * inv;
                    line.Z = zl + skip * line.DZ;
                }
                const __m128 inv4 = _mm_set1_ps(inv), skip4 = _mm_set1_ps(skip);
                if constexpr (T::Lanes16) {
                    line.Inv = inv4;
                    line.Skip = skip4;
                    line.Clipped = clipped;
                    line.ColourPair = colours;
                    line.FogPair = fog;
                    if constexpr (T::Weights) line.WeightPair = weights;
                }
                if constexpr (T::TexCoords) {
                    __m128 d = _mm_mul_ps(_mm_sub_ps(_mm_movehl_ps(tex, tex), tex), inv4);
                    d = _mm_movelh_ps(d, d);
                    line.TexCoordStep = d;
                    line.TexCoord = _mm_add_ps(_mm_movelh_ps(tex, tex), _mm_mul_ps(skip4, d));
                }
                RenderHLine<VANTREL_RASTER_ARGS>(line);
            }
            edges = _mm_add_ps(edges, edgeSteps);
            if constexpr (T::Colours) colours = _mm_add_epi16(colours, h.ColourSteps);
            if constexpr (T::FogTerm) fog = _mm_add_epi16(fog, h.FogAddSteps);
            if constexpr (T::TexCoords) tex = _mm_add_ps(tex, h.TexCoordEdgeSteps);
            if constexpr (T::Weights) weights = _mm_add_ps(weights, h.WeightEdgeSteps);
        }
        h.Row += rows;
        h.Edges = edges;
        if constexpr (T::Colours) h.Colours = colours;
        if constexpr (T::FogTerm) h.FogAdd = fog;
        if constexpr (T::TexCoords) h.TexCoordEdges = tex;
        if constexpr (T::Weights) h.WeightEdges = weights;
    }
}

// ---- Set-up ----------------------------------------------------------------------------------

template <ShadeMode_e S, TexAddressMode_e U, TexAddressMode_e V, bool TexTransform, FogMode_e Fog,
          BlendMode_e Blend, bool ColourKey, bool ShadowMap, bool ZWrite, bool ColourWrite, bool ZTest>
void RenderTriangle(const Triangle_s& t) {
    constexpr bool FogEnabled = Fog != FogMode_None;
    using Half = RenderHalfTriangle_c<S, U, V, TexTransform, FogEnabled, Blend, ColourKey, ShadowMap, ZWrite,
                                      ColourWrite, ZTest>;
    using T = SpanTraits<S, U, V, TexTransform, FogEnabled, Blend, ColourKey, ShadowMap, ZWrite, ColourWrite, ZTest>;
    static_assert(S >= ShadeMode_ByteMask && S <= ShadeMode_TriTexture, "shade mode not built here");
    static_assert(!T::TriTexture || (U == TexAddress_Repeat && Blend == BlendMode_Opaque && ZWrite),
                  "three textures are drawn opaque with repeat addressing, writing depth where they test it");
    static_assert(U == V, "both axes are addressed alike");
    static_assert(T::SingleTexture || (!ColourKey && Blend != BlendMode_TexelAlpha),
                  "colour key and texel alpha are built for one texture");
    static_assert(T::TexCoords || (U == TexAddress_Repeat && !TexTransform && !ShadowMap),
                  "texture features need a textured shade mode");
    static_assert(S == ShadeMode_Gouraud || T::TexCoords || (Fog == FogMode_None && Blend == BlendMode_Opaque),
                  "flat and byte-mask triangles take no fog and no blend");
    static_assert(!T::TexCoords || ColourWrite, "textured triangles write colour");

    // 1. Sort by ascending y; of equal y the higher index comes first. NaN compares false.
    const float y0 = t.Position[0].y, y1 = t.Position[1].y, y2 = t.Position[2].y;
    int it, im, ib;
    if (y1 > y0) {
        if (y2 > y1) { it = 0; im = 1; ib = 2; }
        else if (y2 > y0) { it = 0; im = 2; ib = 1; }
        else { it = 2; im = 0; ib = 1; }
    } else {
        if (y2 > y0) { it = 1; im = 0; ib = 2; }
        else if (y2 > y1) { it = 1; im = 2; ib = 0; }
        else { it = 2; im = 1; ib = 0; }
    }
    const __m128 pt = _mm_load_ps(&t.Position[it].x);
    const __m128 pm = _mm_load_ps(&t.Position[im].x);
    const __m128 pb = _mm_load_ps(&t.Position[ib].x);

    // 2. Rows by truncation (NaN and out of range give INT_MIN); counts in 64 bits.
    const s64 rt = SSEMath::truncate_to_int(t.Position[it].y);
    const s64 rm = SSEMath::truncate_to_int(t.Position[im].y);
    const s64 rb = SSEMath::truncate_to_int(t.Position[ib].y);

    // 3-4. Edge steps per row.
    const __m128 kU = RowReciprocal(rm - rt), kL = RowReciprocal(rb - rt), kW = RowReciprocal(rb - rm);
    const __m128 sU = _mm_mul_ps(_mm_sub_ps(pm, pt), kU);
    const __m128 sL = _mm_mul_ps(_mm_sub_ps(pb, pt), kL);
    const __m128 sW = _mm_mul_ps(_mm_sub_ps(pb, pm), kW);

    // 5. Vertical clip of the upper half.
    s32 top, bottom;
    RowBounds(top, bottom);
    const s64 first = rt < top ? top : rt;
    const s64 skip = first - rt;
    const s64 upperRows = (rm < bottom ? rm : (s64)bottom) - first;
    if constexpr (T::Writes) PrefetchTriangle<ColourWrite, ZTest>(pt, pm, pb, first, rb < bottom ? rb : (s64)bottom);

    // 6. Sides of the upper half: only the x steps decide.
    const bool longLeft = SSEMath::lane<0>(sU) > SSEMath::lane<0>(sL);
    const __m128 skipF = _mm_set1_ps((float)skip);
    alignas(16) HalfTriangle_s h;
    h.Row = (s32)first;
    PairEdges_s xz;
    xz.Top = _mm_shuffle_ps(pt, pt, _MM_SHUFFLE(2, 0, 2, 0));
    xz.Mid = _mm_shuffle_ps(pm, pm, _MM_SHUFFLE(2, 0, 2, 0));
    xz.Upper = _mm_shuffle_ps(sU, sU, _MM_SHUFFLE(2, 0, 2, 0));
    xz.Long = _mm_shuffle_ps(sL, sL, _MM_SHUFFLE(2, 0, 2, 0));
    xz.Lower = _mm_shuffle_ps(sW, sW, _MM_SHUFFLE(2, 0, 2, 0));
    StartPair(xz, longLeft, skipF, h.Edges, h.EdgeSteps);

    // 7. Colours and features.
    [[maybe_unused]] LaneEdges_s colourEdges, fogEdges;
    [[maybe_unused]] PairEdges_s texEdges, weightEdges;
    if constexpr (T::Colours || T::FogTerm) {
        __m128 c[3], f[3];
        for (int i = 0; i < 3; ++i) c[i] = ColourFloats(t.Colour[i]);
        if constexpr (FogEnabled) {
            FogVertices<Fog>(t, c, f);
            if constexpr (S == ShadeMode_Gouraud)
                for (int i = 0; i < 3; ++i) c[i] = _mm_add_ps(c[i], f[i]);
        }
        // Three textures take their fogged vertex values by the biased pack, the other
        // families by the clamp.
        constexpr bool Biased = T::TriTexture;
        if constexpr (T::Colours) {
            colourEdges = LaneEdges<Biased>(c[it], c[im], c[ib], kU, kL, kW);
            if constexpr (!FogEnabled) {
                // Unfogged lanes are used as stored: truncating and clamping their exact float
                // copies gives them back, so they are taken directly.
                colourEdges.Top = _mm_unpacklo_epi64(t.Colour[it], t.Colour[it]);
                colourEdges.Mid = _mm_unpacklo_epi64(t.Colour[im], t.Colour[im]);
            }
            StartLanes(colourEdges, longLeft, skip, h.Colours, h.ColourSteps);
        }
        if constexpr (T::FogTerm) {
            fogEdges = LaneEdges<Biased>(f[it], f[im], f[ib], kU, kL, kW);
            StartLanes(fogEdges, longLeft, skip, h.FogAdd, h.FogAddSteps);
        }
    }
    if constexpr (S == ShadeMode_Flat && ColourWrite) h.FlatColour = t.FlatColour;
    if constexpr (Blend == BlendMode_ConstantAlpha) h.Alpha = t.Alpha;
    if constexpr (T::SingleTexture) {
        h.pTexels[0] = t.pTexels[0];
        if constexpr (TexTransform) {
            h.TexOffset[0] = _mm_load_ps(&t.TexOffset[0].x);
            if constexpr (ShadowMap) h.TexScale[0] = _mm_load_ps(&t.TexScale[0].x);
        }
    }
    if constexpr (T::TexCoords) {
        if constexpr (ShadowMap) {
            h.pShadowMap = t.pShadowMap;
            h.ShadowMapShift = t.ShadowMapShift;
        }
        // (u, v) x reciprocal estimate of z per vertex. One texture without a shadow map takes
        // its scale here; three textures are transformed per pixel.
        const __m128 r = SSEMath::rcp_estimate(_mm_setr_ps(t.Position[0].z, t.Position[1].z, t.Position[2].z, 1.0f));
        alignas(16) float rz[4];
        _mm_store_ps(rz, r);
        __m128 uv[3];
        for (int i = 0; i < 3; ++i) {
            const __m128 tc = _mm_load_ps(&t.TexCoord[i].x);
            uv[i] = _mm_movelh_ps(tc, tc);
            if constexpr (T::SingleTexture && TexTransform && !ShadowMap) {
                const __m128 scale = _mm_load_ps(&t.TexScale[0].x);
                uv[i] = _mm_mul_ps(uv[i], _mm_movelh_ps(scale, scale));
            }
            uv[i] = _mm_mul_ps(uv[i], _mm_set1_ps(rz[i]));
        }
        texEdges = PairEdges(uv[it], uv[im], uv[ib], kU, kL, kW);
        StartPair(texEdges, longLeft, skipF, h.TexCoordEdges, h.TexCoordEdgeSteps);
    }
    if constexpr (T::TriTexture) {
        for (int k = 0; k < 3; ++k) {
            h.pTexels[k] = t.pTexels[k];
            if constexpr (TexTransform) {
                h.TexScale[k] = _mm_load_ps(&t.TexScale[k].x);
                h.TexOffset[k] = _mm_load_ps(&t.TexOffset[k].x);
            }
        }
        // Weights (I, J, I, J) of textures 0 and 1 by vertex index: texture k has its full
        // weight at vertex k, whatever the order of the vertices on the screen.
        alignas(16) static const float IJ[3][4] = {
            {65535.0f, 0.0f, 65535.0f, 0.0f}, {0.0f, 65535.0f, 0.0f, 65535.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
        weightEdges = PairEdges(_mm_load_ps(IJ[it]), _mm_load_ps(IJ[im]), _mm_load_ps(IJ[ib]), kU, kL, kW);
        StartPair(weightEdges, longLeft, skipF, h.WeightEdges, h.WeightEdgeSteps);
    }

    // 8. Upper half. When it has no rows inside the viewport, the lower half skips the
    // rows of its own that lie above the viewport.
    s64 m = 0;
    if (upperRows > 0) {
        h.RowCount = (s32)upperRows;
        Half::RenderHalfTriangle(h);
    } else {
        m = -upperRows;
    }

    // 9. Lower half rows, bounded by the viewport's bottom (so never more than its height).
    const s64 lowerRows = (rb - rm) - m;
    const s64 count = (s64)bottom - h.Row < lowerRows ? (s64)bottom - h.Row : lowerRows;
    if (count <= 0) return;
    h.RowCount = (s32)count;

    // 10. The long edge keeps its side. A flat top has no upper edge to speak of, so there
    // the side of step 6 is kept: the pairs that stay are then always the long edge's.
    const bool lowerLongLeft = rt == rm ? longLeft : SSEMath::lane<0>(sL) > SSEMath::lane<0>(sW);
    const __m128 mF = _mm_set1_ps((float)m);
    RestartPair(xz, lowerLongLeft, mF, h.Edges, h.EdgeSteps);
    if constexpr (T::Colours) RestartLanes(colourEdges, lowerLongLeft, m, h.Colours, h.ColourSteps);
    if constexpr (T::FogTerm) RestartLanes(fogEdges, lowerLongLeft, m, h.FogAdd, h.FogAddSteps);
    if constexpr (T::TexCoords) RestartPair(texEdges, lowerLongLeft, mF, h.TexCoordEdges, h.TexCoordEdgeSteps);
    if constexpr (T::TriTexture) RestartPair(weightEdges, lowerLongLeft, mF, h.WeightEdges, h.WeightEdgeSteps);

    // 11.
    Half::RenderHalfTriangle(h);
}

}  // namespace Rasterizer_n
