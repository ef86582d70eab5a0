#pragma once
// Bodies of the sprite drawing family and its per-pixel arithmetic. Included only by the
// files that instantiate the family (Sprite_render_*.cpp).
//
// Byte arithmetic is unsigned and exact: products are floored after >> 8, the two terms of
// a fade or an alpha blend are floored one by one, additions and subtractions saturate.
// Every byte of a pixel, alpha included, goes through the same arithmetic.
#include <emmintrin.h>

#include <cstring>

#include "sprite/Sprite.h"
#include "toolkit/clippingmask.h"
#include "toolkit/toolkit.h"

namespace SpritePixel_n {

// Four pixels' bytes as 16-bit lanes: pixels 0 and 1 in the low register, 2 and 3 in the high.
inline __m128i widen_lo(__m128i bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }
inline __m128i widen_hi(__m128i bytes) { return _mm_unpackhi_epi8(bytes, _mm_setzero_si128()); }

// (x * y) >> 8 exactly for x <= 255 and y <= 256: the high half of the 16 x 16 product of
// x << 8 (at most 65280) and y.
inline __m128i mul_floor(__m128i x, __m128i y) { return _mm_mulhi_epu16(_mm_slli_epi16(x, 8), y); }

// Each pixel's alpha lane (lane 3 of its four) copied to all four of its lanes.
inline __m128i spread_alpha(__m128i lanes) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
}

inline __m128i load4(const u32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store4(u32* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i load1(const u32* p) { return _mm_cvtsi32_si128((int)*p); }
inline void store1(u32* p, __m128i v) { *p = (u32)_mm_cvtsi128_si32(v); }

// What a draw derives from its colour, once, before the pixel loops.
struct Colour_s {
    __m128i Bytes;     // the colour word in each of four pixels
    __m128i Lanes;     // its bytes B, G, R, A as 16-bit lanes, twice
    __m128i Weight;    // fade: the colour's alpha a in every lane
    __m128i FadeTerm;  // fade: (c * (255 - a)) >> 8 per byte, as lanes, twice

    explicit Colour_s(u32 colour) {
        Bytes = _mm_set1_epi32((int)colour);
        Lanes = widen_lo(Bytes);
        u32 a = colour >> 24;
        Weight = _mm_set1_epi16((short)a);
        short t[4];
        for (int i = 0; i < 4; ++i) t[i] = (short)((((colour >> (8 * i)) & 0xFF) * (255 - a)) >> 8);
        FadeTerm = _mm_setr_epi16(t[0], t[1], t[2], t[3], t[0], t[1], t[2], t[3]);
    }
};

// The colour operation on source lanes (modulate, fade); the byte-wise ones act earlier.
template <Sprite_c::ColourOp_e Op>
inline __m128i colour_lanes(__m128i s, const Colour_s& k) {
    if constexpr (Op == Sprite_c::ColourOp_Modulate) return mul_floor(s, k.Lanes);
    if constexpr (Op == Sprite_c::ColourOp_Fade) return _mm_add_epi16(mul_floor(s, k.Weight), k.FadeTerm);
    return s;
}

// Alpha blend of source lanes over destination lanes. The destination weight is
// AlphaBase - A: 256 in the quad form, 255 in the single-pixel form.
template <int AlphaBase>
inline __m128i alpha_lanes(__m128i s, __m128i d) {
    __m128i a = spread_alpha(s);
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(AlphaBase), a);
    return _mm_add_epi16(mul_floor(s, a), mul_floor(d, inv));
}

// One source group s over destination d (four pixels, or one in the low word): the colour
// operation, then the blend mode; AlphaBase picks the form of the alpha blend.
template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode, int AlphaBase>
inline __m128i shade(__m128i s, __m128i d, const Colour_s& k) {
    if constexpr (Op == Sprite_c::ColourOp_Add) s = _mm_adds_epu8(s, k.Bytes);
    if constexpr (Op == Sprite_c::ColourOp_Subtract) s = _mm_subs_epu8(s, k.Bytes);
    constexpr bool byLane = Op == Sprite_c::ColourOp_Modulate || Op == Sprite_c::ColourOp_Fade;
    if constexpr (Mode == Sprite_c::BlendMode_Alpha) {
        __m128i lo = colour_lanes<Op>(widen_lo(s), k), hi = colour_lanes<Op>(widen_hi(s), k);
        lo = alpha_lanes<AlphaBase>(lo, widen_lo(d));
        hi = alpha_lanes<AlphaBase>(hi, widen_hi(d));
        return _mm_packus_epi16(lo, hi);
    } else {
        if constexpr (byLane)
            s = _mm_packus_epi16(colour_lanes<Op>(widen_lo(s), k), colour_lanes<Op>(widen_hi(s), k));
        if constexpr (Mode == Sprite_c::BlendMode_Add) return _mm_adds_epu8(d, s);
        return s;
    }
}

// A run of n pixels: groups of four from its first pixel in the quad form, the last n mod 4
// one at a time in the single-pixel form. The plain copy moves the words as they are.
template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode>
inline void shade_run(const u32* src, u32* dst, s32 n, const Colour_s& k) {
    if constexpr (Op == Sprite_c::ColourOp_None && Mode == Sprite_c::BlendMode_Replace) {
        std::memmove(dst, src, (size_t)n * 4);
    } else {
        s32 i = 0;
        for (; i + 4 <= n; i += 4) store4(dst + i, shade<Op, Mode, 256>(load4(src + i), load4(dst + i), k));
        for (; i < n; ++i) store1(dst + i, shade<Op, Mode, 255>(load1(src + i), load1(dst + i), k));
    }
}

inline s64 max3(s64 a, s64 b, s64 c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
inline s64 min3(s64 a, s64 b, s64 c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
inline s64 max2(s64 a, s64 b) { return a > b ? a : b; }
inline s64 min2(s64 a, s64 b) { return a < b ? a : b; }

}  // namespace SpritePixel_n

template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode, bool Scaled, bool Masked, bool ColourWrite,
          bool ZTest>
void Sprite_c::Render(const RenderParams_s& p) const {
    Render<Op, Mode, Scaled, Masked, ColourWrite, ZTest>(p, Target_s::of(toolkit::instance()));
}

template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode, bool Scaled, bool Masked, bool ColourWrite,
          bool ZTest>
void Sprite_c::Render(const RenderParams_s& p, const Target_s& t) const {
    using namespace SpritePixel_n;
    static_assert(!Scaled && ColourWrite && !ZTest, "unscaled draws write colour and test no depth");
    static_assert(!Masked || (Op == ColourOp_None && Mode == BlendMode_Alpha), "the masked draw blends by alpha");
    // Positions in 64 bits: trims and positions are any Java ints.
    const s64 x = (s64)p.X + m_OffsetX, y = (s64)p.Y + m_OffsetY;
    const Colour_s k(p.Colour);

    if constexpr (!Masked) {
        s64 cx = max2(x, t.ClipLeft), cy = max2(y, t.ClipTop);
        s64 w = min2(m_Width - (cx - x), t.ClipRight - cx);
        s64 h = min2(m_Height - (cy - y), t.ClipBottom - cy);
        if (w <= 0 || h <= 0) return;
        const u32* src = m_pPixels + (cy - y) * m_Stride + (cx - x);
        u32* dst = t.pColour + cy * t.Pitch + cx;
        for (s64 r = 0; r < h; ++r, src += m_Stride, dst += t.Pitch) shade_run<Op, Mode>(src, dst, (s32)w, k);
    } else {
        const clippingmask& mask = *p.pMask;
        // Rows the mask can answer for: never past either of its arrays.
        s64 rows = min3(mask.height, mask.starts.count(), mask.lengths.count());
        s64 L = max3(t.ClipLeft, p.MaskX, x), T = max3(t.ClipTop, p.MaskY, y);
        s64 R = min2(t.ClipRight, (s64)p.MaskX + mask.width), B = min2(t.ClipBottom, (s64)p.MaskY + rows);
        s64 w = min2(m_Width - (L - x), R - L);
        s64 h = min2(m_Height - (T - y), B - T);
        if (w <= 0 || h <= 0) return;
        const int* starts = mask.starts.elements();
        const int* lengths = mask.lengths.elements();
        const s64 m = L - p.MaskX;  // mask column of screen column L
        const u32* src = m_pPixels + (T - y) * m_Stride + (L - x);
        u32* dst = t.pColour + T * t.Pitch + L;
        for (s64 i = 0, r = T - p.MaskY; i < h; ++i, ++r, src += m_Stride, dst += t.Pitch) {
            s64 skip = max2(0, starts[r] - m);
            s64 n = min2((s64)lengths[r] - max2(0, m - starts[r]), w - skip);
            if (n > 0) shade_run<Op, Mode>(src + skip, dst + skip, (s32)n, k);
        }
    }
}

// Explicit instantiation of both forms of one member of the family.
#define VANTREL_SPRITE_RENDER(Op, Mode, Scaled, Masked, ColourWrite, ZTest)                                    \
    template void Sprite_c::Render<Sprite_c::Op, Sprite_c::Mode, Scaled, Masked, ColourWrite, ZTest>(          \
        const Sprite_c::RenderParams_s&) const;                                                               \
    template void Sprite_c::Render<Sprite_c::Op, Sprite_c::Mode, Scaled, Masked, ColourWrite, ZTest>(          \
        const Sprite_c::RenderParams_s&, const Sprite_c::Target_s&) const;
