#pragma once
// The triangle template's shading: the values a span carries and the pixel rules of each
// shade mode (texel addressing and fetch, shadow maps, blending, three-texture weighting),
// a quad of four pixels at a time. Formats in RasterizerTemplate.h.
#include <cstddef>
#include <cstring>

#include "core/SSEMath.h"
#include "raster/Rasterizer.h"

namespace Rasterizer_n {

#define VANTREL_RASTER_PARAMS                                                                      \
    ShadeMode_e S, TexAddressMode_e U, TexAddressMode_e V, bool TexTransform, bool FogEnabled,    \
        BlendMode_e Blend, bool ColourKey, bool ShadowMap, bool ZWrite, bool ColourWrite, bool ZTest
#define VANTREL_RASTER_ARGS \
    S, U, V, TexTransform, FogEnabled, Blend, ColourKey, ShadowMap, ZWrite, ColourWrite, ZTest

// ---- A span and its values ------------------------------------------------------------------

// One span: its first pixel, length and the per-pixel values; the constants of the half
// triangle ride along so the quad loop keeps them in registers. The 16-bit lanes are set up
// from the row's edge pairs only when the span draws a quad (SpanLanes).
struct alignas(16) HorizontalLine_s {
    u32* pColour;
    float* pDepth;
    s32 Count;
    bool Clipped;             // the span's left end lies left of the viewport
    __m128 Start;             // (x, z, u/z, v/z) at the first pixel; x is not used
    __m128 Step;              // their steps per pixel
    __m128 Inv, Skip;         // reciprocal estimate of the span's width, pixels cut on the left
    __m128i ColourPair;       // 8.8 lanes of the left and the right edge
    __m128i FogPair;          // fog term, like the colour
    __m128 WeightPair;        // three textures: weights I, J of the left edge, then of the right
    // Constant over a half triangle.
    __m128i FlatColour;       // broadcast 0xAARRGGBB
    __m128i SourceWeight;     // constant alpha: a (Gouraud) or a * 256 (textured) per lane
    __m128i DestWeight;       // 256 - a per lane
    __m128i ShadowShift;      // shift count zero-extended to 64 bits
    __m128i ShadowLast;       // the map's last column and row: 127 >> shift in a tile's square, else 255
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

// A tile's own map, 128 >> s cells square inside a shared block (three textures always, one
// texture where its caller says so): its column and row are clamped to 0..127 >> s, so that
// coordinates past the tile (a perspective overshoot, a vertex outside it) read its edge and
// not the next tile's columns or rows past the block. Other maps of one texture keep the
// reach of 256 cells, a clamp to 255 that changes no index. Negative words are left to the
// unsigned pack to bytes, which makes them 0.
VANTREL_INLINE __m128i TileShadowMapWords(const HorizontalLine_s& line, __m128 p01, __m128 p23) {
    return _mm_min_epi16(ShadowMapWords(line, p01, p23), line.ShadowLast);
}

// Four 32-bit texels at the 16-bit indices in words 0-3 of w, each index taken out by one
// word extraction and each texel loaded straight into a vector lane.
VANTREL_INLINE __m128i GatherTexels(const u32* tex, __m128i w) {
    const __m128i t0 = _mm_cvtsi32_si128((int)tex[_mm_extract_epi16(w, 0)]);
    const __m128i t1 = _mm_cvtsi32_si128((int)tex[_mm_extract_epi16(w, 1)]);
    const __m128i t2 = _mm_cvtsi32_si128((int)tex[_mm_extract_epi16(w, 2)]);
    const __m128i t3 = _mm_cvtsi32_si128((int)tex[_mm_extract_epi16(w, 3)]);
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(t0, t1), _mm_unpacklo_epi32(t2, t3));
}

// The same from the four indices held in a general register: three textures take each set of
// indices out of its vector once and read up to three textures with it.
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
    if constexpr (ShadowMap) mapWords = TileShadowMapWords(line, p01, p23);
    const __m128i indices = _mm_packus_epi16(texWords, mapWords);
    const __m128i texels = GatherTexels(line.pTexels[0], indices);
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

// ---- A quad --------------------------------------------------------------------------------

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

}  // namespace Rasterizer_n
