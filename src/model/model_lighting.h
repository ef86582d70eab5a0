#pragma once
// The terms that light a model's corners on every draw: the sun through the corner's normal,
// and the toolkit's point lights. The unlit colour they start from is cached in frgb
// (model_lighting.cpp); these are never cached.
#include <emmintrin.h>

#include "core/SSEMath.h"
#include "model/model.h"
#include "toolkit/toolkit.h"

namespace modellight_n {

// The light level of the sun's term through normal n at weight: trunc(((d F) weight +
// ambient) 256), d = S.n / n.w and F the front factor for d > 0, else the back factor. 256
// leaves a channel as the sun's colour makes it.
VANTREL_INLINE s32 sun_level(const toolkit& tk, const Vector4_s& n, float weight) {
    // Dividing by w turns a sum of shared normals into their mean.
    const float d = (tk.m_SunDirection[0] * n.x + tk.m_SunDirection[1] * n.y + tk.m_SunDirection[2] * n.z) / n.w;
    const float f = d > 0.0f ? tk.m_SunFrontFactor : tk.m_SunBackFactor;
    return SSEMath::truncate_to_int(((d * f) * weight + tk.m_Ambient) * 256.0f);
}

// A colour under the sun at a light level: each channel ((c sun) >> 8) level >> 8 within
// 4..252, the given alpha on top.
VANTREL_INLINE u32 sun_apply(const toolkit& tk, u32 colour, s32 level, u8 alpha) {
    const u32 c[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
    u32 out = (u32)alpha << 24;
    for (int i = 0; i < 3; ++i) {
        const u32 k = (c[i] * tk.m_SunColour[i]) >> 8;  // 0..254
        // The product wraps as 32-bit ints do; the shift is arithmetic.
        const s32 v = (s32)((u32)level * k) >> 8;
        out |= (u32)(v > 252 ? 252 : v < 4 ? 4 : v) << (16 - 8 * i);
    }
    return out;
}

}  // namespace modellight_n

inline u32 model::light_getsunlitrgb(u32 colour, const Vector4_s& n, u8 alpha, float weight) {
    const toolkit& tk = toolkit::instance();
    return modellight_n::sun_apply(tk, colour, modellight_n::sun_level(tk, n, weight), alpha);
}

inline u32 model::light_getpointlitrgb(u32 colour, const Vector4_s& p, const Vector4_s& n) const {
    const toolkit& tk = toolkit::instance();
    const s32 count = tk.m_PointLightCount < 4 ? tk.m_PointLightCount : 4;
    if (count <= 0) return colour;
    const __m128i zero = _mm_setzero_si128();
    // The four bytes of a colour as float lanes: blue, green, red, top byte.
    auto lanes = [&](u32 c) {
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c), zero), zero));
    };
    const __m128 base = lanes(colour);
    const __m128 scaled = _mm_mul_ps(base, _mm_set1_ps(1.0f / 65535.0f));
    __m128 acc = base;
    for (s32 i = 0; i < count; ++i) {
        const float lx = lightpos[i].x - p.x, ly = lightpos[i].y - p.y, lz = lightpos[i].z - p.z;
        const float q = lx * lx + ly * ly + lz * lz;
        // A light at the corner itself has no direction to it: it adds nothing.
        if (q == 0.0f) continue;
        const float dot = lx * n.x + ly * n.y + lz * n.z;
        // r * s is about 1 / |L|^3: the cosine and the fall-off with the square of the distance.
        const float t = ((dot > 0.0f ? dot : 0.0f) * tk.m_PointLightIntensities[i]) *
                        (SSEMath::rcp_estimate(q) * SSEMath::rsqrt_estimate(q));
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_mul_ps(scaled, lanes(tk.m_PointLightColours[i])), _mm_set1_ps(t)));
    }
    // To the nearest integer, each lane clamped to 0..255 (NaN to 0).
    const __m128i words = _mm_packs_epi32(_mm_cvtps_epi32(acc), zero);
    return (u32)_mm_cvtsi128_si32(_mm_packus_epi16(words, zero));
}
