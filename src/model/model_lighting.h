#pragma once
// The terms that light a model's corners on every draw: the sun through the corner's normal
// (one at a time, and its vector forms over the vertices and a face's corners), and the
// toolkit's point lights. The unlit colour they start from is cached in frgb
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

// The sun's light level into levels at each of count vertices through its normal N (the
// shared one where shared is given and its count is not 0) at weight: sun_level, four
// vertices at a time in the same order of operations.
inline void vertex_levels(s32* levels, const Vector4_s* N, const Vector4_s* shared, s32 count, const toolkit& tk,
                          float weight) {
    const __m128 sx = _mm_set1_ps(tk.m_SunDirection[0]), sy = _mm_set1_ps(tk.m_SunDirection[1]),
                 sz = _mm_set1_ps(tk.m_SunDirection[2]);
    const __m128 front = _mm_set1_ps(tk.m_SunFrontFactor), back = _mm_set1_ps(tk.m_SunBackFactor);
    const __m128 w = _mm_set1_ps(weight), ambient = _mm_set1_ps(tk.m_Ambient), scale = _mm_set1_ps(256.0f);
    s32 i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128 n[4];
        for (int k = 0; k < 4; ++k) {
            n[k] = _mm_load_ps(&N[i + k].x);
            if (shared) {
                const __m128 s = _mm_load_ps(&shared[i + k].x);
                n[k] = SSEMath::select(_mm_cmpneq_ps(SSEMath::broadcast_lane<3>(s), _mm_setzero_ps()), s, n[k]);
            }
        }
        _MM_TRANSPOSE4_PS(n[0], n[1], n[2], n[3]);
        const __m128 d = _mm_div_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, n[0]), _mm_mul_ps(sy, n[1])), _mm_mul_ps(sz, n[2])), n[3]);
        const __m128 factor = SSEMath::select(_mm_cmpgt_ps(d, _mm_setzero_ps()), front, back);
        const __m128 level = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(d, factor), w), ambient), scale);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&levels[i]), _mm_cvttps_epi32(level));
    }
    for (; i < count; ++i) {
        const Vector4_s& n = shared && shared[i].w != 0.0f ? shared[i] : N[i];
        levels[i] = sun_level(tk, n, weight);
    }
}

// The sun's channel rule (sun_apply) on three corner colours at their light
// levels, alpha 255: ((c sun) >> 8) level >> 8 within 4..252. Levels within s16, as the
// sun's make them, run in 16-bit lanes: k <= 254, so the products fit 32 bits and a shifted
// product fits s16; others take the scalar rule.
class sunchannels_c {
public:
    explicit sunchannels_c(const toolkit& tk)
        : m_Tk(&tk),
          m_Sun(_mm_setr_epi16(tk.m_SunColour[2], tk.m_SunColour[1], tk.m_SunColour[0], 0, tk.m_SunColour[2],
                               tk.m_SunColour[1], tk.m_SunColour[0], 0)) {}

    VANTREL_INLINE void apply(u32 (&c)[3], s32 la, s32 lb, s32 lc) const {
        const s32 lo = la < lb ? (la < lc ? la : lc) : (lb < lc ? lb : lc);
        const s32 hi = la > lb ? (la > lc ? la : lc) : (lb > lc ? lb : lc);
        if (lo < -32768 || hi > 32767) {
            c[0] = sun_apply(*m_Tk, c[0], la, 255);
            c[1] = sun_apply(*m_Tk, c[1], lb, 255);
            c[2] = sun_apply(*m_Tk, c[2], lc, 255);
            return;
        }
        const __m128i zero = _mm_setzero_si128();
        // Lanes B, G, R, A of corner a and then b; of c alone.
        const __m128i ab = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)c[0]), _mm_cvtsi32_si128((int)c[1])), zero);
        const __m128i cc = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c[2]), zero);
        const __m128i kab = _mm_srli_epi16(_mm_mullo_epi16(ab, m_Sun), 8);
        const __m128i kc = _mm_srli_epi16(_mm_mullo_epi16(cc, m_Sun), 8);
        const __m128i lab = _mm_setr_epi16((short)la, (short)la, (short)la, (short)la, (short)lb, (short)lb, (short)lb,
                                           (short)lb);
        const __m128i lcc = _mm_set1_epi16((short)lc);
        auto shifted = [](__m128i k, __m128i l) {
            const __m128i lo16 = _mm_mullo_epi16(k, l), hi16 = _mm_mulhi_epi16(k, l);
            return _mm_packs_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo16, hi16), 8),
                                   _mm_srai_epi32(_mm_unpackhi_epi16(lo16, hi16), 8));
        };
        const __m128i low = _mm_set1_epi16(4), high = _mm_set1_epi16(252);
        const __m128i vab = _mm_min_epi16(_mm_max_epi16(shifted(kab, lab), low), high);
        const __m128i vc = _mm_min_epi16(_mm_max_epi16(shifted(kc, lcc), low), high);
        const __m128i bytes = _mm_packus_epi16(vab, vc);
        c[0] = (u32)_mm_cvtsi128_si32(bytes) | 0xFF000000u;
        c[1] = (u32)_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)) | 0xFF000000u;
        c[2] = (u32)_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)) | 0xFF000000u;
    }

private:
    const toolkit* m_Tk;
    __m128i m_Sun;  // the sun's blue, green, red, 0, twice
};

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
