#pragma once
// Bodies of the sprite drawing family and its per-pixel arithmetic. Included only by the
// files that instantiate the family (Sprite_render_*.cpp).
//
// Byte arithmetic is unsigned and exact: products are floored after >> 8, the two terms of
// a fade or an alpha blend are floored one by one, additions and subtractions saturate.
// Every byte of a pixel, alpha included, goes through the same arithmetic.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

// Float to integer by truncation toward zero, in 64 bits; NaN and values beyond the range
// give INT64_MIN (the SSE rule), which every caller treats as out of range.
inline s64 trunc64(float f) {
#if defined(__x86_64__)
    return _mm_cvttss_si64(_mm_set_ss(f));
#else
    // 32-bit x86 has no 64-bit conversion instruction: the same rule by hand. Within the
    // range the compiler's conversion is exact.
    if (!(f >= -9223372036854775808.0f && f < 9223372036854775808.0f)) return INT64_MIN;
    return (s64)f;
#endif
}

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

// One source group s over destination d: the colour operation, then the blend mode.
// AlphaBase picks the form: 256 for a group of four pixels, 255 for one pixel in the low
// word, whose upper pixels are then not computed.
template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode, int AlphaBase>
inline __m128i shade(__m128i s, __m128i d, const Colour_s& k) {
    constexpr bool one = AlphaBase == 255;
    if constexpr (Op == Sprite_c::ColourOp_Add) s = _mm_adds_epu8(s, k.Bytes);
    if constexpr (Op == Sprite_c::ColourOp_Subtract) s = _mm_subs_epu8(s, k.Bytes);
    constexpr bool byLane = Op == Sprite_c::ColourOp_Modulate || Op == Sprite_c::ColourOp_Fade;
    if constexpr (Mode == Sprite_c::BlendMode_Alpha) {
        __m128i lo = alpha_lanes<AlphaBase>(colour_lanes<Op>(widen_lo(s), k), widen_lo(d));
        if constexpr (one) return _mm_packus_epi16(lo, lo);
        __m128i hi = alpha_lanes<AlphaBase>(colour_lanes<Op>(widen_hi(s), k), widen_hi(d));
        return _mm_packus_epi16(lo, hi);
    } else {
        if constexpr (byLane && one) {
            __m128i lo = colour_lanes<Op>(widen_lo(s), k);
            s = _mm_packus_epi16(lo, lo);
        } else if constexpr (byLane) {
            s = _mm_packus_epi16(colour_lanes<Op>(widen_lo(s), k), colour_lanes<Op>(widen_hi(s), k));
        }
        if constexpr (Mode == Sprite_c::BlendMode_Add) return _mm_adds_epu8(d, s);
        return s;
    }
}

inline s64 max3(s64 a, s64 b, s64 c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
inline s64 min3(s64 a, s64 b, s64 c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
inline s64 max2(s64 a, s64 b) { return a > b ? a : b; }
inline s64 min2(s64 a, s64 b) { return a < b ? a : b; }

// Where the source pixels of one run come from. quad(i) gives run pixels i to i + 3 (only
// sources with Quads), single(i) run pixel i; next() follows every group of four, drawn or
// skipped.
struct RowSource_s {  // consecutive stored pixels
    static constexpr bool Quads = true;
    const u32* p;
    __m128i quad(s32 i) const { return load4(p + i); }
    __m128i single(s32 i) const { return load1(p + i); }
    void next() {}
};

// One stored row stretched, through a table of the stored columns that every row shares.
struct ColumnSource_s {
    static constexpr bool Quads = true;
    const u32* row;   // stored row at the draw's first column
    const s32* cols;  // stored column of each run pixel, counted from row
    __m128i quad(s32 i) const {
        return _mm_setr_epi32((int)row[cols[i]], (int)row[cols[i + 1]], (int)row[cols[i + 2]], (int)row[cols[i + 3]]);
    }
    __m128i single(s32 i) const { return load1(row + cols[i]); }
    void next() {}
};

// The parallelogram's image walk: run pixel k samples 20.12 position (U + k dU, V + k dV),
// which the run solve keeps inside the image.
struct AffineSource_s {
    static constexpr bool Quads = false;
    const u32* pixels;
    s64 pitch, U, V, dU, dV;
    __m128i quad(s32) const { return _mm_setzero_si128(); }
    __m128i single(s32 k) const {
        s64 u = U + k * dU, v = V + k * dV;
        return load1(pixels + (v >> Sprite_c::pp_scaleshift) * pitch + (u >> Sprite_c::pp_scaleshift));
    }
    void next() {}
};

// Keeps, per 32-bit pixel, v where pass is all ones and d elsewhere.
inline __m128i select(__m128i pass, __m128i v, __m128i d) {
    return _mm_or_si128(_mm_and_si128(pass, v), _mm_andnot_si128(pass, d));
}

// A run of n destination pixels: groups of four from its first pixel in the quad form, the
// rest one at a time in the single-pixel form (a source without Quads takes the single form
// throughout). With ZTest a pixel is drawn only where z <= its depth, which is never
// written; a group whose four pixels all fail is skipped before its source is read. The
// plain copy of consecutive pixels moves the words as they are.
template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode, bool ZTest, class Source>
inline void shade_run(Source src, u32* dst, const float* depth, float z, s32 n, const Colour_s& k) {
    if constexpr (std::is_same_v<Source, RowSource_s> && !ZTest && Op == Sprite_c::ColourOp_None &&
                  Mode == Sprite_c::BlendMode_Replace) {
        std::memmove(dst, src.p, (size_t)n * 4);
    } else {
        s32 i = 0;
        if constexpr (Source::Quads) {
            const __m128 zq = _mm_set1_ps(z);
            for (; i + 4 <= n; i += 4, src.next()) {
                __m128i d = load4(dst + i);
                if constexpr (ZTest) {
                    __m128i pass = _mm_castps_si128(_mm_cmple_ps(zq, _mm_loadu_ps(depth + i)));
                    if (_mm_movemask_epi8(pass) == 0) continue;
                    store4(dst + i, select(pass, shade<Op, Mode, 256>(src.quad(i), d, k), d));
                } else {
                    store4(dst + i, shade<Op, Mode, 256>(src.quad(i), d, k));
                }
            }
        }
        for (; i < n; ++i) {
            if constexpr (ZTest)
                if (!(z <= depth[i])) continue;
            store1(dst + i, shade<Op, Mode, 255>(src.single(i), load1(dst + i), k));
        }
    }
}

// The unscaled draw with its stored pixels placed at (x, y): 64 bits, since positions and
// trims are any Java ints and a tiled copy lies further on.
template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode>
void render_unscaled(const Sprite_c& s, s64 x, s64 y, const Colour_s& k, const Sprite_c::Target_s& t) {
    s64 cx = max2(x, t.ClipLeft), cy = max2(y, t.ClipTop);
    s64 w = min2(s.m_Width - (cx - x), t.ClipRight - cx);
    s64 h = min2(s.m_Height - (cy - y), t.ClipBottom - cy);
    if (w <= 0 || h <= 0) return;
    const u32* src = s.m_pPixels + (cy - y) * s.m_Stride + (cx - x);
    u32* dst = t.pColour + cy * t.Pitch + cx;
    for (s64 r = 0; r < h; ++r, src += s.m_Stride, dst += t.Pitch)
        shade_run<Op, Mode, false>(RowSource_s{src}, dst, nullptr, 0.0f, (s32)w, k);
}

template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode>
void render_masked(const Sprite_c& s, const Sprite_c::RenderParams_s& p, const Colour_s& k,
                   const Sprite_c::Target_s& t) {
    const s64 x = (s64)p.X + s.m_OffsetX, y = (s64)p.Y + s.m_OffsetY;
    const clippingmask& mask = *p.pMask;
    // Rows the mask can answer for: never past either of its arrays.
    s64 rows = min3(mask.height, mask.starts.count(), mask.lengths.count());
    s64 L = max3(t.ClipLeft, p.MaskX, x), T = max3(t.ClipTop, p.MaskY, y);
    s64 R = min2(t.ClipRight, (s64)p.MaskX + mask.width), B = min2(t.ClipBottom, (s64)p.MaskY + rows);
    s64 w = min2(s.m_Width - (L - x), R - L);
    s64 h = min2(s.m_Height - (T - y), B - T);
    if (w <= 0 || h <= 0) return;
    const int* starts = mask.starts.elements();
    const int* lengths = mask.lengths.elements();
    const s64 m = L - p.MaskX;  // mask column of screen column L
    const u32* src = s.m_pPixels + (T - y) * s.m_Stride + (L - x);
    u32* dst = t.pColour + T * t.Pitch + L;
    for (s64 i = 0, r = T - p.MaskY; i < h; ++i, ++r, src += s.m_Stride, dst += t.Pitch) {
        s64 skip = max2(0, starts[r] - m);
        s64 n = min2((s64)lengths[r] - max2(0, m - starts[r]), w - skip);
        if (n > 0) shade_run<Op, Mode, false>(RowSource_s{src + skip}, dst + skip, nullptr, 0.0f, (s32)n, k);
    }
}

// The scaled draw: the full size stretched to Width x Height at (X, Y), trims included, by
// nearest-neighbour sampling. Scales and steps are single-precision floats, each operation
// rounded on its own; placements are integers in 64 bits, where the trims and sizes from
// Java can take them.
template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode, bool ZTest>
void render_scaled(const Sprite_c& s, const Sprite_c::RenderParams_s& p, const Colour_s& k,
                   const Sprite_c::Target_s& t) {
    const s64 sw = s.m_Width, sh = s.m_Height;
    const s64 fw = (s64)s.m_OffsetX + sw + s.m_PadRight, fh = (s64)s.m_OffsetY + sh + s.m_PadBottom;
    // Nothing to stretch, or nowhere to: the scales below would divide by zero.
    if (sw <= 0 || sh <= 0 || fw <= 0 || fh <= 0 || p.Width <= 0 || p.Height <= 0) return;
    if (!t.pColour || (ZTest && !t.pDepth)) return;

    const float scaleX = (float)p.Width / (float)fw, scaleY = (float)p.Height / (float)fh;
    const s64 tx = trunc64((float)s.m_OffsetX * scaleX), ty = trunc64((float)s.m_OffsetY * scaleY);
    const s64 x0 = p.X + tx, y0 = p.Y + ty;
    const s64 dw = p.Width - tx - trunc64((float)s.m_PadRight * scaleX);
    const s64 dh = p.Height - ty - trunc64((float)s.m_PadBottom * scaleY);
    if (dw <= 0 || dh <= 0) return;
    const float Dx = (float)dw / (float)sw, Dy = (float)dh / (float)sh;
    const float rx = 1.0f / Dx, ry = 1.0f / Dy;

    const s64 cx = max2(x0, t.ClipLeft), cy = max2(y0, t.ClipTop);
    const s64 w = min2(dw - (cx - x0), t.ClipRight - cx);
    const s64 h = min2(dh - (cy - y0), t.ClipBottom - cy);
    if (w <= 0 || h <= 0) return;

    // The clipped start is sampled anew and the rest follows from it, not from the
    // unclipped position.
    const s64 c0 = min2(trunc64((float)(cx - x0) / Dx), sw - 1);
    const s64 r0 = trunc64((float)(cy - y0) / Dy);
    // Columns do not depend on the row: they are found once per pass of up to Chunk columns
    // and shared by its rows. Groups of four take four accumulated float lanes, the leftover
    // pixels j a division; single-precision rounding of either can reach the sprite's width,
    // so columns are clamped to the last.
    const s64 last = sw - 1 - c0, quads = w / 4 * 4;
    auto clamp = [last](s64 c) { return (s32)(c < 0 || c > last ? last : c); };  // < 0: SSE overflow
    const __m128 step = _mm_set1_ps(4.0f * rx);
    __m128 lanes = _mm_mul_ps(_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f), _mm_set1_ps(rx));
    const s32 Chunk = 1024;  // a multiple of four, so that passes keep the groups
    alignas(16) s32 cols[Chunk];
    ColumnSource_s src;
    src.cols = cols;
    for (s64 first = 0; first < w; first += Chunk) {
        const s32 n = (s32)min2(Chunk, w - first);
        s32 j = 0;
        for (; first + j < quads && j < n; j += 4, lanes = _mm_add_ps(lanes, step)) {
            alignas(16) s32 c[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(c), _mm_cvttps_epi32(lanes));
            for (int q = 0; q < 4; ++q) cols[j + q] = clamp(c[q]);
        }
        for (; j < n; ++j) cols[j] = clamp(_mm_cvttss_si32(_mm_set_ss((float)(first + j) / Dx)));

        u32* dst = t.pColour + cy * t.Pitch + cx + first;
        const float* depth = ZTest ? t.pDepth + cy * t.Pitch + cx + first : nullptr;
        float a = 0.0f;  // rows advance by an accumulated sum, as the columns do
        for (s64 i = 0; i < h; ++i, a += ry, dst += t.Pitch) {
            src.row = s.m_pPixels + min2(r0 + trunc64(a), sh - 1) * s.m_Stride + c0;
            shade_run<Op, Mode, ZTest>(src, dst, depth, p.Z, n, k);
            if constexpr (ZTest) depth += t.Pitch;
        }
    }
}

// Floor and ceiling of a / b for b != 0 (C++ division truncates toward zero).
inline s64 floor_div(s64 a, s64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
inline s64 ceil_div(s64 a, s64 b) { return a / b + (a % b != 0 && (a < 0) == (b < 0)); }

// Narrows [lo, hi) to the k with 0 <= c + k*step < limit: one range, the position being
// linear in k. Terms stay below 2^62: starts and steps are bounded by the caller.
inline void solve_run(s64 c, s64 step, s64 limit, s64& lo, s64& hi) {
    if (step > 0) {
        lo = max2(lo, c >= 0 ? 0 : ceil_div(-c, step));
        hi = min2(hi, ceil_div(limit - c, step));
    } else if (step < 0) {
        lo = max2(lo, c < limit ? 0 : floor_div(c - limit, -step) + 1);
        hi = min2(hi, floor_div(c, -step) + 1);
    } else if (c < 0 || c >= limit) {
        hi = lo;
    }
}

// A float truncated into a 32-bit range, false when it leaves it (NaN and infinities too).
inline bool trunc32(float f, s64& out) {
    out = trunc64(f);
    return out >= INT32_MIN && out <= INT32_MAX;
}

// The sprite's stored pixels mapped onto the parallelogram p0, p1, p2 (p3 = p1 + p2 - p0).
// Floats are single precision in the order written; 20.12 positions, their steps and the
// grid offsets are 32-bit values kept in 64 bits, so that the start products and per-row
// solves cannot overflow.
template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode, bool Masked>
void render_parallelogram(const Sprite_c& s, const Sprite_c::ParallelogramRenderParams_s& p, const Colour_s& k,
                          const Sprite_c::Target_s& t) {
    const s64 W = s.m_Width, H = s.m_Height;
    if (W <= 0 || H <= 0 || !t.pColour) return;
    float X0 = p.X[0], X1 = p.X[1], X2 = p.X[2], Y0 = p.Y[0], Y1 = p.Y[1], Y2 = p.Y[2];

    // Trims: move the corners from the full size onto the stored pixels.
    const s64 fullW = (s64)s.m_OffsetX + W + s.m_PadRight, fullH = (s64)s.m_OffsetY + H + s.m_PadBottom;
    if (fullW != W || fullH != H) {
        const float fw = (float)fullW, fh = (float)fullH;
        const float ox = (float)s.m_OffsetX, oy = (float)s.m_OffsetY;
        const float pr = (float)s.m_PadRight, pb = (float)s.m_PadBottom;
        const float ex = (X1 - X0) / fw, ey = (Y1 - Y0) / fw;  // one full-size column along the top
        const float fx = (X2 - X0) / fh, fy = (Y2 - Y0) / fh;  // one full-size row along the left
        X0 += (ox * ex + oy * fx);
        Y0 += (ox * ey + oy * fy);
        X1 += (oy * fx - pr * ex);
        Y1 += (oy * fy - pr * ey);
        X2 += (ox * ex - pb * fx);
        Y2 += (ox * ey - pb * fy);
    }
    if (!std::isfinite(X0) || !std::isfinite(X1) || !std::isfinite(X2) || !std::isfinite(Y0) ||
        !std::isfinite(Y1) || !std::isfinite(Y2))
        return;

    // The bounding box cut to the clip.
    const float X3 = (X1 - X0) + X2, Y3 = (Y2 - Y0) + Y1;
    const float xs = std::max((float)t.ClipLeft, std::min(std::min(X0, X1), std::min(X2, X3)));
    const float xe = std::min((float)t.ClipRight, std::max(std::max(X0, X1), std::max(X2, X3)));
    const float ys = std::max((float)t.ClipTop, std::min(std::min(Y0, Y1), std::min(Y2, Y3)));
    const float ye = std::min((float)t.ClipBottom, std::max(std::max(Y0, Y1), std::max(Y2, Y3)));
    if (xs - xe >= 0 || ys - ye >= 0) return;
    const s64 x0 = trunc64(xs), n = trunc64(xe - xs), y0 = trunc64(ys), rows = trunc64(ye - ys);
    // The clip again in integers: far from the origin the float edges are not exact.
    const s64 kmin = max2(0, t.ClipLeft - x0), kmax = min2(n, t.ClipRight - x0);
    const s64 rmin = max2(0, t.ClipTop - y0), rmax = min2(rows, t.ClipBottom - y0);
    if (kmin >= kmax || rmin >= rmax) return;

    // Inverse mapping: steps of the image position per screen pixel, in 1/4096 stored pixel.
    // A zero area divides by zero; that, like a step past 32 bits, draws nothing.
    const float det = (X1 - X0) * (Y2 - Y0) - (Y1 - Y0) * (X2 - X0);
    const float ndet = (Y1 - Y0) * (X2 - X0) - (X1 - X0) * (Y2 - Y0);
    const float fW = (float)W, fH = (float)H, one = (float)(1 << Sprite_c::pp_scaleshift);
    s64 dudx, dvdx, dudy, dvdy, ax, ay;
    if (!trunc32((Y2 - Y0) * one * fW / det, dudx) || !trunc32((Y1 - Y0) * one * fH / ndet, dvdx) ||
        !trunc32((X2 - X0) * one * fW / ndet, dudy) || !trunc32((X1 - X0) * one * fH / det, dvdy))
        return;

    // The grid: the centre of the parallelogram maps to the corner of stored pixel
    // (W >> 1, H >> 1); the first column and row sample xs + 0.5 and ys + 0.5. Offsets in
    // sixteenths of a pixel.
    const float sixteen = (float)(1 << Sprite_c::pp_shift), half = (float)Sprite_c::pp_round;
    if (!trunc32((xs * sixteen + half) + ((X0 + X1 + X2 + X3) * 0.25f) * -sixteen, ax) ||
        !trunc32((ys * sixteen + half) + ((Y0 + Y1 + Y2 + Y3) * 0.25f) * -sixteen, ay))
        return;
    const s64 u = ((W >> 1) << Sprite_c::pp_scaleshift) + ((ay * dudy) >> Sprite_c::pp_shift) +
                  ((ax * dudx) >> Sprite_c::pp_shift);
    const s64 v = ((H >> 1) << Sprite_c::pp_scaleshift) + ((ay * dvdy) >> Sprite_c::pp_shift) +
                  ((ax * dvdx) >> Sprite_c::pp_shift);
    const s64 limitU = W << Sprite_c::pp_scaleshift, limitV = H << Sprite_c::pp_scaleshift;

    s64 maskRows = 0;
    if constexpr (Masked) maskRows = min3(p.pMask->height, p.pMask->starts.count(), p.pMask->lengths.count());
    for (s64 r = rmin; r < rmax; ++r) {
        const s64 ur = u + r * dudy, vr = v + r * dvdy;
        s64 lo = kmin, hi = kmax;
        if constexpr (Masked) {
            const s64 m = y0 + r - p.MaskY;
            if (m < 0) continue;
            if (m >= maskRows) break;
            const s64 start = (s64)p.MaskX + p.pMask->starts.elements()[m] - x0;
            lo = max2(lo, start);
            hi = min2(hi, start + p.pMask->lengths.elements()[m]);
        }
        solve_run(ur, dudx, limitU, lo, hi);
        solve_run(vr, dvdx, limitV, lo, hi);
        if (lo >= hi) continue;
        AffineSource_s src{s.m_pPixels, W, ur + lo * dudx, vr + lo * dvdx, dudx, dvdx};
        shade_run<Op, Mode, false>(src, t.pColour + (y0 + r) * t.Pitch + x0 + lo, nullptr, 0.0f, (s32)(hi - lo), k);
    }
}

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
    static_assert(Scaled || (ColourWrite && !ZTest), "unscaled draws write colour and test no depth");
    static_assert(!Masked || (!Scaled && Op == ColourOp_None && Mode == BlendMode_Alpha),
                  "the masked draw is unscaled and blends by alpha");
    static_assert(ColourWrite || ZTest, "a draw writes colour or tests depth");
    if constexpr (!ColourWrite) {
        return;  // sprites never write depth: without colour a draw has nothing to change
    } else if constexpr (Scaled) {
        render_scaled<Op, Mode, ZTest>(*this, p, Colour_s(p.Colour), t);
    } else if constexpr (Masked) {
        render_masked<Op, Mode>(*this, p, Colour_s(p.Colour), t);
    } else {
        render_unscaled<Op, Mode>(*this, (s64)p.X + m_OffsetX, (s64)p.Y + m_OffsetY, Colour_s(p.Colour), t);
    }
}

template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode>
void Sprite_c::RenderTiled(const RenderParams_s& p) const {
    using namespace SpritePixel_n;
    const s64 fw = (s64)m_OffsetX + m_Width + m_PadRight, fh = (s64)m_OffsetY + m_Height + m_PadBottom;
    if (fw <= 0 || fh <= 0) return;  // copies cannot be counted
    toolkit& tk = toolkit::instance();
    int saved[4];
    tk.getclipping(saved);
    auto to_int = [](s64 v) { return (int)max2(INT32_MIN, min2(INT32_MAX, v)); };
    tk.setsubclipping(saved[0], saved[1], to_int((s64)p.X + p.Width), to_int((s64)p.Y + p.Height));
    const Target_s t = Target_s::of(tk);
    const Colour_s k(p.Colour);

    // Copies counted in 64 bits; only those whose stored pixels meet the clip are visited,
    // in the same order, so a small sprite over a huge area costs what the clip holds.
    const s64 columns = (fw + p.Width - 1) / fw, rows = (fh + p.Height - 1) / fh;
    const s64 left = (s64)p.X + m_OffsetX, top = (s64)p.Y + m_OffsetY;  // stored pixels of copy 0
    const s64 c0 = max2(0, floor_div(t.ClipLeft - left - m_Width, fw) + 1);
    const s64 c1 = min2(columns, ceil_div(t.ClipRight - left, fw));
    const s64 r0 = max2(0, floor_div(t.ClipTop - top - m_Height, fh) + 1);
    const s64 r1 = min2(rows, ceil_div(t.ClipBottom - top, fh));
    if (m_Width > 0 && m_Height > 0 && t.pColour)
        for (s64 r = r0; r < r1; ++r)
            for (s64 c = c0; c < c1; ++c) render_unscaled<Op, Mode>(*this, left + c * fw, top + r * fh, k, t);
    tk.setclipping(saved[0], saved[1], saved[2], saved[3]);
}

template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode, bool Masked>
void Sprite_c::RenderParallelogram(const ParallelogramRenderParams_s& p) const {
    RenderParallelogram<Op, Mode, Masked>(p, Target_s::of(toolkit::instance()));
}

template <Sprite_c::ColourOp_e Op, Sprite_c::BlendMode_e Mode, bool Masked>
void Sprite_c::RenderParallelogram(const ParallelogramRenderParams_s& p, const Target_s& t) const {
    static_assert(!Masked || Op == ColourOp_None, "the masked members copy or blend the stored pixels");
    SpritePixel_n::render_parallelogram<Op, Mode, Masked>(*this, p, SpritePixel_n::Colour_s(p.Colour), t);
}

// The fifteen pairs of colour operation and blend mode, each handed to X with the rest.
#define VANTREL_SPRITE_PAIRS(X, ...)                  \
    X(ColourOp_Modulate, BlendMode_Replace, __VA_ARGS__) \
    X(ColourOp_Modulate, BlendMode_Alpha, __VA_ARGS__)   \
    X(ColourOp_Modulate, BlendMode_Add, __VA_ARGS__)     \
    X(ColourOp_None, BlendMode_Replace, __VA_ARGS__)     \
    X(ColourOp_None, BlendMode_Alpha, __VA_ARGS__)       \
    X(ColourOp_None, BlendMode_Add, __VA_ARGS__)         \
    X(ColourOp_Fade, BlendMode_Replace, __VA_ARGS__)     \
    X(ColourOp_Fade, BlendMode_Alpha, __VA_ARGS__)       \
    X(ColourOp_Fade, BlendMode_Add, __VA_ARGS__)         \
    X(ColourOp_Add, BlendMode_Replace, __VA_ARGS__)      \
    X(ColourOp_Add, BlendMode_Alpha, __VA_ARGS__)        \
    X(ColourOp_Add, BlendMode_Add, __VA_ARGS__)          \
    X(ColourOp_Subtract, BlendMode_Replace, __VA_ARGS__) \
    X(ColourOp_Subtract, BlendMode_Alpha, __VA_ARGS__)   \
    X(ColourOp_Subtract, BlendMode_Add, __VA_ARGS__)

// Explicit instantiation of both forms of one member of the family.
#define VANTREL_SPRITE_RENDER(Op, Mode, Scaled, Masked, ColourWrite, ZTest)                                    \
    template void Sprite_c::Render<Sprite_c::Op, Sprite_c::Mode, Scaled, Masked, ColourWrite, ZTest>(          \
        const Sprite_c::RenderParams_s&) const;                                                               \
    template void Sprite_c::Render<Sprite_c::Op, Sprite_c::Mode, Scaled, Masked, ColourWrite, ZTest>(          \
        const Sprite_c::RenderParams_s&, const Sprite_c::Target_s&) const;

#define VANTREL_SPRITE_TILED(Op, Mode, ...) \
    template void Sprite_c::RenderTiled<Sprite_c::Op, Sprite_c::Mode>(const Sprite_c::RenderParams_s&) const;

#define VANTREL_SPRITE_PARALLELOGRAM(Op, Mode, Masked)                                                         \
    template void Sprite_c::RenderParallelogram<Sprite_c::Op, Sprite_c::Mode, Masked>(                         \
        const Sprite_c::ParallelogramRenderParams_s&) const;                                                  \
    template void Sprite_c::RenderParallelogram<Sprite_c::Op, Sprite_c::Mode, Masked>(                         \
        const Sprite_c::ParallelogramRenderParams_s&, const Sprite_c::Target_s&) const;
