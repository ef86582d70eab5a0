#pragma once
// The triangle template's spans: the rows of a half triangle, each cut into aligned quads,
// the running values stepped quad by quad and each quad shaded by RasterizerShading.h.
#include "raster/RasterizerShading.h"

namespace Rasterizer_n {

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

// A span's start within its first quad, by the lane `back` of its first pixel: that lane as a
// float and as a 16-bit word in every lane, and the first quad's mask by back and by the end
// e = min(back + count, 4) of the span in that quad (lanes back to e - 1), so that a span's
// start costs loads rather than conversions, broadcasts and a choice between two masks.
struct alignas(16) LaneMask_s {
    s32 Lane[4];
};
struct alignas(16) QuadStarts_s {
    float Back[4][4];
    s16 BackWords[4][8];
    LaneMask_s FirstMask[4][5];
};
constexpr QuadStarts_s MakeQuadStarts() {
    QuadStarts_s q{};
    for (int b = 0; b < 4; ++b) {
        for (int k = 0; k < 4; ++k) q.Back[b][k] = (float)b;
        for (int k = 0; k < 8; ++k) q.BackWords[b][k] = (s16)b;
        for (int e = 0; e < 5; ++e)
            for (int k = 0; k < 4; ++k) q.FirstMask[b][e].Lane[k] = k >= b && k < e ? -1 : 0;
    }
    return q;
}
inline constexpr QuadStarts_s kQuadStarts = MakeQuadStarts();
alignas(16) inline constexpr float kFours[4] = {4.0f, 4.0f, 4.0f, 4.0f};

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
    const __m128i backs = _mm_load_si128(reinterpret_cast<const __m128i*>(kQuadStarts.BackWords[back]));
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

        alignas(16) static const s32 TailMasks[4][4] = {
            {-1, -1, -1, -1}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};
        // The first quad always takes its own mask (lanes back to the span's end in it, all
        // lanes when the span starts on a boundary and passes the quad) and the last one the
        // tail mask (all lanes when it ends on one): a quad merged through a full mask is the
        // quad stored whole, and the branches on the span's alignment go. first and last are
        // the same quad when the span ends inside it.
        const s32 end = back + count;  // lanes from the first quad's lane 0, at least 1
        const __m128 firstMask =
            _mm_load_ps(reinterpret_cast<const float*>(kQuadStarts.FirstMask[back][SSEMath::min_s32(end, 4)].Lane));
        // All lanes set when the span starts on a boundary (lane 0 of the first quad is then
        // drawn): the first pixel's values are then the first quad's as they are, otherwise
        // they are extrapolated back (chosen by mask, not by a branch on the alignment).
        const __m128 aligned = _mm_shuffle_ps(firstMask, firstMask, 0);

        HLineIterationData_s it;
        QuadSteps_s q;
        if constexpr (T::Depth || T::TexCoords) {
            // Lane 0 of the first quad: depth and texture coordinates of the first pixel, or of
            // the pixel `back` steps before it, all in one vector (z, u/z, v/z in lanes 1-3).
            const __m128 behind = _mm_sub_ps(line.Start, _mm_mul_ps(_mm_load_ps(kQuadStarts.Back[back]), line.Step));
            const __m128 base = SSEMath::select(aligned, line.Start, behind);
            if constexpr (T::Depth) {
                const __m128 dz = SSEMath::broadcast_lane<1>(line.Step);
                it.Z = _mm_add_ps(SSEMath::broadcast_lane<1>(base), _mm_mul_ps(dz, _mm_load_ps(ZeroOneTwoThree)));
                q.Z = _mm_mul_ps(_mm_load_ps(kFours), dz);
            }
            if constexpr (T::TexCoords) {
                const __m128 d = _mm_movehl_ps(line.Step, line.Step);  // (du, dv) twice
                const __m128 uv = _mm_movehl_ps(base, base);
                it.TexCoord01 = _mm_add_ps(uv, _mm_movelh_ps(_mm_setzero_ps(), d));
                it.TexCoord23 = _mm_add_ps(it.TexCoord01, _mm_mul_ps(_mm_set1_ps(2.0f), d));
                q.TexCoord = _mm_mul_ps(_mm_load_ps(kFours), d);
            }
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

        const __m128 tailMask = _mm_load_ps(reinterpret_cast<const float*>(TailMasks[end & 3]));
        const ptrdiff_t last = (ptrdiff_t)((end - 1) & ~3);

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
// are started together, first thing in the set-up, before the first row waits for its own.
// Rows from the highest vertex's down to the lowest's, within [top, bottom), at the leftmost
// and the rightmost vertex column; found from the vertices as the record holds them, so the
// hints do not wait for the sort. Larger triangles leave the rows past the first few to the
// rows' own prefetches.
constexpr s64 kPrefetchTriangleRows = 8;

template <bool Colour, bool Depth>
VANTREL_INLINE void PrefetchTriangle(const Triangle_s& t, s32 top, s32 bottom) {
    const __m128 p0 = _mm_load_ps(&t.Position[0].x), p1 = _mm_load_ps(&t.Position[1].x),
                 p2 = _mm_load_ps(&t.Position[2].x);
    const __m128 lo = _mm_min_ps(_mm_min_ps(p0, p1), p2), hi = _mm_max_ps(_mm_max_ps(p0, p1), p2);
    // Left and right column, first and last row, truncated (NaN and out of range: INT_MIN).
    alignas(16) s32 b[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(b), _mm_cvttps_epi32(_mm_unpacklo_ps(lo, hi)));
    const s64 first = SSEMath::max_s32(b[2], top);
    s64 end = SSEMath::min_s32(b[3], bottom);
    if (end - first > kPrefetchTriangleRows) end = first + kPrefetchTriangleRows;
    if (end <= first) return;
    // Columns clamped to the pitch.
    const s32 last = m_ScreenPitch > 0 ? m_ScreenPitch - 1 : 0;
    const s32 xl = SSEMath::min_s32(SSEMath::max_s32(b[0], 0), last);
    const s32 xr = SSEMath::min_s32(SSEMath::max_s32(b[1], 0), last);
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
        // The upper half's rows, then the lower half's in the same call.
        const s32 upperRows = h.RowCount > 0 ? h.RowCount : 0;
        const s32 lowerRows = h.LowerRowCount > 0 ? h.LowerRowCount : 0;
        if (upperRows + lowerRows == 0) return;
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
                const u32 shift = (u32)_mm_cvtsi128_si32(h.ShadowMapShift);
                const bool tile = T::TriTexture || h.ShadowMapTile;
                line.ShadowLast = _mm_set1_epi16((short)(!tile ? 255 : shift < 7 ? 127 >> shift : 0));
            }
        }

        // The edges in two vectors, left (xL, zL, uL/z, vL/z) and right (xR, zR, uR/z, vR/z),
        // each stepped by one addition a row: the lanes that the record pairs by side are
        // paired by quantity here, so one subtraction and one multiply give every per-pixel
        // step of a span. Instances without texture coordinates carry the record's (xL, zL,
        // xR, zR) alone and take the right pair out of it.
        __m128 left4, right4 = _mm_setzero_ps(), leftSteps, rightSteps = _mm_setzero_ps();
        if constexpr (T::TexCoords) {
            left4 = _mm_movelh_ps(h.Edges, h.TexCoordEdges);
            right4 = _mm_movehl_ps(h.TexCoordEdges, h.Edges);
            leftSteps = _mm_movelh_ps(h.EdgeSteps, h.TexCoordEdgeSteps);
            rightSteps = _mm_movehl_ps(h.TexCoordEdgeSteps, h.EdgeSteps);
        } else {
            left4 = h.Edges;
            leftSteps = h.EdgeSteps;
        }
        const auto rightOf = [&](__m128 l, __m128 r) __attribute__((always_inline)) {
            if constexpr (T::TexCoords) return r;
            else return _mm_movehl_ps(l, l);
        };
        // Held in locals: the record may alias the buffers that the spans store to.
        __m128i colours = h.Colours, fog = h.FogAdd;
        __m128i colourSteps = h.ColourSteps, fogSteps = h.FogAddSteps;
        __m128 weights = h.WeightEdges;
        __m128 weightSteps = h.WeightEdgeSteps;
        u32* const colourBuffer = m_pColourBuffer;
        float* const depthBuffer = m_pDepthBuffer;
        ptrdiff_t rowIndex = (ptrdiff_t)h.Row * pitch;

        // A row's span: its ends and the reciprocal estimate of its width (formed even when it
        // draws nothing). In textured instances each row's is found before the row ahead of it
        // is drawn: the chain from the edges through the two conversions to the estimate then
        // does not wait for that row's quads, whose texel fetches make each row's own chain
        // long. Other instances find it at the row, which costs fewer instructions.
        struct RowSpan_s {
            s32 Left, First, End;
            __m128 Inv;
        };
        const auto spanOf = [&](__m128 l, __m128 r) __attribute__((always_inline)) {
            RowSpan_s span;
            const s32 xl = _mm_cvtss_si32(l), xr = _mm_cvtss_si32(r);
            span.Left = xl;
            span.First = SSEMath::max_s32(xl, left);
            span.End = SSEMath::min_s32(xr, right);
            // 64-bit difference: the rounded ends of a wild edge may lie 2^32 apart.
            span.Inv = SSEMath::broadcast_lane<0>(SSEMath::rcp_estimate_low(SSEMath::int_to_float_low((s64)xr - (s64)xl)));
            return span;
        };

        constexpr bool Ahead = T::TexCoords;
        s32 rows = upperRows;
        for (bool lower = false;;) {
            RowSpan_s next;
            if constexpr (Ahead) next = spanOf(left4, rightOf(left4, right4));
            for (s32 i = 0; i < rows; ++i, rowIndex += pitch) {
                const RowSpan_s span = Ahead ? next : spanOf(left4, rightOf(left4, right4));
                const bool clipped = span.Left < left;
                const float skip = clipped ? leftF - (float)span.Left : 0.0f;
                if constexpr (T::Depth || T::TexCoords) {
                    // (dx, dz, du, dv) = (right - left) x inv; the first pixel's values.
                    line.Step = _mm_mul_ps(_mm_sub_ps(rightOf(left4, right4), left4), span.Inv);
                    line.Start = _mm_add_ps(left4, _mm_mul_ps(_mm_set1_ps(skip), line.Step));
                }
                const __m128i rowColours = colours, rowFog = fog;
                const __m128 rowWeights = weights;
                left4 = _mm_add_ps(left4, leftSteps);
                if constexpr (T::TexCoords) right4 = _mm_add_ps(right4, rightSteps);
                if constexpr (T::Colours) colours = _mm_add_epi16(colours, colourSteps);
                if constexpr (T::FogTerm) fog = _mm_add_epi16(fog, fogSteps);
                if constexpr (T::Weights) weights = _mm_add_ps(weights, weightSteps);
                if constexpr (Ahead) next = spanOf(left4, rightOf(left4, right4));  // past the last row: unused
                if (span.End > span.First) {
                    const ptrdiff_t index = rowIndex + span.First;
                    line.Count = span.End - span.First;
                    if constexpr (ColourWrite) line.pColour = colourBuffer + index;
                    if constexpr (ZTest) line.pDepth = depthBuffer + index;
                    if constexpr (T::Writes) {
                        if (i + kPrefetchRows < rows) {
                            if constexpr (ColourWrite) PrefetchPixel(colourBuffer, index + kPrefetchRows * pitch);
                            if constexpr (ZTest) PrefetchPixel(depthBuffer, index + kPrefetchRows * pitch);
                        }
                    }
                    if constexpr (T::Lanes16) {
                        line.Inv = span.Inv;
                        line.Skip = _mm_set1_ps(skip);
                        line.Clipped = clipped;
                        line.ColourPair = rowColours;
                        line.FogPair = rowFog;
                        if constexpr (T::Weights) line.WeightPair = rowWeights;
                    }
                    RenderHLine<VANTREL_RASTER_ARGS>(line);
                }
            }
            if (lower || lowerRows == 0) break;
            // The lower half: the long edge's side goes on from where the upper half ends, the
            // other restarts; every pair takes the lower half's steps.
            lower = true;
            rows = lowerRows;
            const __m128 keep = h.LowerKeep;
            const __m128i keepLanes = _mm_castps_si128(keep);
            if constexpr (T::TexCoords) {
                left4 = SSEMath::select(SSEMath::broadcast_lane<0>(keep), left4,
                                        _mm_movelh_ps(h.LowerEdges, h.LowerTexCoordEdges));
                right4 = SSEMath::select(SSEMath::broadcast_lane<2>(keep), right4,
                                         _mm_movehl_ps(h.LowerTexCoordEdges, h.LowerEdges));
                leftSteps = _mm_movelh_ps(h.LowerEdgeSteps, h.LowerTexCoordEdgeSteps);
                rightSteps = _mm_movehl_ps(h.LowerTexCoordEdgeSteps, h.LowerEdgeSteps);
            } else {
                left4 = SSEMath::select(keep, left4, h.LowerEdges);
                leftSteps = h.LowerEdgeSteps;
            }
            if constexpr (T::Colours) {
                colours = SSEMath::select(keepLanes, colours, h.LowerColours);
                colourSteps = h.LowerColourSteps;
            }
            if constexpr (T::FogTerm) {
                fog = SSEMath::select(keepLanes, fog, h.LowerFogAdd);
                fogSteps = h.LowerFogAddSteps;
            }
            if constexpr (T::Weights) {
                weights = SSEMath::select(keep, weights, h.LowerWeightEdges);
                weightSteps = h.LowerWeightEdgeSteps;
            }
        }
        h.Row += upperRows + lowerRows;
        h.Edges = T::TexCoords ? _mm_movelh_ps(left4, right4) : left4;
        if constexpr (T::Colours) h.Colours = colours;
        if constexpr (T::FogTerm) h.FogAdd = fog;
        if constexpr (T::TexCoords) h.TexCoordEdges = _mm_movehl_ps(right4, left4);
        if constexpr (T::Weights) h.WeightEdges = weights;
    }
}

}  // namespace Rasterizer_n
