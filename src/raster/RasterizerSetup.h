#pragma once
// The triangle template's set-up: the triangle sorted, clipped to the rows it may fill, its
// edges and the values along them prepared for the two half triangles (RasterizerSpans.h).
#include "raster/RasterizerSpans.h"

namespace Rasterizer_n {

// ---- Clipping ----------------------------------------------------------------------------
// Rows [top, bottom) that triangles may fill: the viewport's rows within the target.
VANTREL_INLINE void RowBounds(s32& top, s32& bottom) {
    const s64 t = m_Viewport.Y > 0 ? m_Viewport.Y : 0;
    s64 b = (s64)m_Viewport.Y + m_Viewport.Height;
    if (b > m_TargetHeight) b = m_TargetHeight;
    top = (s32)t;
    bottom = (s32)(b > t ? b : t);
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

// The three edges' RowReciprocal in one estimate: the estimate is taken lane by lane, and the
// maximum keeps a count that is greater than 1e-6, as the comparison above does.
VANTREL_INLINE void RowReciprocals(s64 upper, s64 longRows, s64 lower, __m128& kU, __m128& kL, __m128& kW) {
    const __m128 n = _mm_setr_ps((float)upper, (float)longRows, (float)lower, 1.0f);
    const __m128 k = SSEMath::rcp_estimate(_mm_max_ps(n, _mm_set1_ps(1e-6f)));
    kU = SSEMath::broadcast_lane<0>(k);
    kL = SSEMath::broadcast_lane<1>(k);
    kW = SSEMath::broadcast_lane<2>(k);
}

// The vertices by ascending y, of equal y the higher index first (three equal y give 2, 1,
// 0), as the decision tree over y1 > y0, y2 > y1 and y2 > y0 orders them; a comparison with
// NaN is false. Indexed by the three comparisons as bits 0, 1 and 2, so that the order costs
// no branch.
struct VertexOrder_s {
    u8 Top, Mid, Bottom;
};
inline constexpr VertexOrder_s kVertexOrder[8] = {
    {2, 1, 0},  // not y1 > y0, not y2 > y1, not y2 > y0
    {2, 0, 1},  // y1 > y0, not y2 > y1, not y2 > y0
    {1, 2, 0},  // not y1 > y0, y2 > y1, not y2 > y0
    {0, 1, 2},  // y1 > y0, y2 > y1
    {1, 0, 2},  // not y1 > y0, y2 > y0
    {0, 2, 1},  // y1 > y0, not y2 > y1, y2 > y0
    {1, 0, 2},  // not y1 > y0, y2 > y0
    {0, 1, 2},  // y1 > y0, y2 > y1
};

// The long edge's side of a half triangle as a lane mask over a left/right pair: all ones
// in the lanes of the long edge's side (0-1 of four floats, 0-3 of eight 16-bit lanes, when
// it is on the left; the others when it is on the right). Pairs are then chosen by masks: a
// triangle's long edge lies as often left as right, which no branch predicts.
struct Sides_s {
    __m128 Long;
};

// longLeft: lane 0 all ones when the long edge is on the left, zero otherwise.
VANTREL_INLINE Sides_s SidesOf(__m128 longLeft) {
    const __m128 rightHalf = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, -1));
    return {_mm_xor_ps(SSEMath::broadcast_lane<0>(longLeft), rightHalf)};
}
VANTREL_INLINE Sides_s SidesOf(bool longLeft) {
    return SidesOf(_mm_castsi128_ps(_mm_cvtsi32_si128(longLeft ? -1 : 0)));
}

// A pair of two float quantities (a, b), each vertex value and each step held as (a, b, a, b).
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

// Upper half: values at the first drawn row, skip rows below the top vertex; the long edge's
// step on its side, the upper edge's on the other.
VANTREL_INLINE void StartPair(const PairEdges_s& e, Sides_s sides, __m128 skip, __m128& values, __m128& steps) {
    steps = SSEMath::select(sides.Long, e.Long, e.Upper);
    values = _mm_add_ps(e.Top, _mm_mul_ps(skip, steps));
}

// Lower half: the side that is not the long edge restarts at the middle vertex, m rows on.
VANTREL_INLINE __m128 RestartValues(const PairEdges_s& e, __m128 m) { return _mm_add_ps(e.Mid, _mm_mul_ps(m, e.Lower)); }
VANTREL_INLINE void RestartPair(const PairEdges_s& e, Sides_s sides, __m128 m, __m128& values, __m128& steps) {
    const __m128 restart = RestartValues(e, m);
    values = SSEMath::select(sides.Long, values, restart);
    steps = SSEMath::select(sides.Long, steps, e.Lower);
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
VANTREL_INLINE void StartLanes(const LaneEdges_s& e, Sides_s sides, s64 skip, __m128i& values, __m128i& steps) {
    steps = SSEMath::select(_mm_castps_si128(sides.Long), e.Long, e.Upper);
    values = _mm_add_epi16(e.Top, _mm_mullo_epi16(_mm_set1_epi16((short)(u16)skip), steps));
}
VANTREL_INLINE void StartLanes(const LaneEdges_s& e, bool longLeft, s64 skip, __m128i& values, __m128i& steps) {
    StartLanes(e, SidesOf(longLeft), skip, values, steps);
}

VANTREL_INLINE __m128i RestartValues(const LaneEdges_s& e, s64 m) {
    return _mm_add_epi16(e.Mid, _mm_mullo_epi16(_mm_set1_epi16((short)(u16)m), e.Lower));
}
VANTREL_INLINE void RestartLanes(const LaneEdges_s& e, Sides_s sides, s64 m, __m128i& values, __m128i& steps) {
    const __m128i restart = RestartValues(e, m);
    const __m128i keep = _mm_castps_si128(sides.Long);
    values = SSEMath::select(keep, values, restart);
    steps = SSEMath::select(keep, steps, e.Lower);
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
    __m128 h[3] = {}, d[3] = {};
    if constexpr (Height) {
        const __m128 factors = _mm_load_ps(&t.FogFactors.x);
        h[0] = SSEMath::broadcast_lane<0>(factors);
        h[1] = SSEMath::broadcast_lane<1>(factors);
        h[2] = SSEMath::broadcast_lane<2>(factors);
    }
    if constexpr (Distance) {
        const __m128 z = _mm_setr_ps(t.Position[0].z, t.Position[1].z, t.Position[2].z, 0.0f);
        __m128 dz = _mm_mul_ps(_mm_sub_ps(z, _mm_set1_ps(m_DistanceFogStart)), _mm_set1_ps(m_InvDistanceFogRange));
        dz = _mm_min_ps(_mm_max_ps(dz, _mm_setzero_ps()), one);
        d[0] = SSEMath::broadcast_lane<0>(dz);
        d[1] = SSEMath::broadcast_lane<1>(dz);
        d[2] = SSEMath::broadcast_lane<2>(dz);
    }
    const __m128 H = _mm_load_ps(&t.FogColour.x);
    const __m128 D = _mm_load_ps(m_DistanceFogColour);
    for (int i = 0; i < 3; ++i) {
        if constexpr (Fog == FogMode_Height) {
            c[i] = _mm_mul_ps(c[i], _mm_sub_ps(one, h[i]));
            f[i] = _mm_mul_ps(h[i], H);
        } else if constexpr (Fog == FogMode_Distance) {
            c[i] = _mm_mul_ps(c[i], _mm_sub_ps(one, d[i]));
            f[i] = _mm_mul_ps(d[i], D);
        } else if constexpr (Fog == FogMode_HeightAndDistance) {
            const __m128 keep = _mm_sub_ps(one, d[i]);
            c[i] = _mm_mul_ps(_mm_mul_ps(c[i], _mm_sub_ps(one, h[i])), keep);
            f[i] = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(h[i], H), keep), _mm_mul_ps(d[i], D));
        }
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

    s32 top, bottom;
    RowBounds(top, bottom);
    if constexpr (T::Writes) PrefetchTriangle<ColourWrite, ZTest>(t, top, bottom);

    // 1. Sort by ascending y; of equal y the higher index comes first. NaN compares false.
    const float y0 = t.Position[0].y, y1 = t.Position[1].y, y2 = t.Position[2].y;
    const VertexOrder_s order = kVertexOrder[(int)(y1 > y0) | (int)(y2 > y1) << 1 | (int)(y2 > y0) << 2];
    const int it = order.Top, im = order.Mid, ib = order.Bottom;
    const __m128 pt = _mm_load_ps(&t.Position[it].x);
    const __m128 pm = _mm_load_ps(&t.Position[im].x);
    const __m128 pb = _mm_load_ps(&t.Position[ib].x);

    // 2. Rows by truncation (NaN and out of range give INT_MIN); counts in 64 bits.
    const s64 rt = SSEMath::truncate_to_int(t.Position[it].y);
    const s64 rm = SSEMath::truncate_to_int(t.Position[im].y);
    const s64 rb = SSEMath::truncate_to_int(t.Position[ib].y);

    // 3-4. Edge steps per row.
    __m128 kU, kL, kW;
    RowReciprocals(rm - rt, rb - rt, rb - rm, kU, kL, kW);
    const __m128 sU = _mm_mul_ps(_mm_sub_ps(pm, pt), kU);
    const __m128 sL = _mm_mul_ps(_mm_sub_ps(pb, pt), kL);
    const __m128 sW = _mm_mul_ps(_mm_sub_ps(pb, pm), kW);

    // 5. Vertical clip of the upper half.
    const s64 first = rt < top ? top : rt;
    const s64 skip = first - rt;
    const s64 upperRows = (rm < bottom ? rm : (s64)bottom) - first;

    // 6. Sides of the upper half: only the x steps decide (an ordered comparison: NaN gives
    // the upper edge the left).
    const Sides_s sides = SidesOf(_mm_cmpgt_ss(sU, sL));
    const __m128 skipF = _mm_set1_ps((float)skip);
    alignas(16) HalfTriangle_s h;
    h.Row = (s32)first;
    PairEdges_s xz;
    xz.Top = _mm_shuffle_ps(pt, pt, _MM_SHUFFLE(2, 0, 2, 0));
    xz.Mid = _mm_shuffle_ps(pm, pm, _MM_SHUFFLE(2, 0, 2, 0));
    xz.Upper = _mm_shuffle_ps(sU, sU, _MM_SHUFFLE(2, 0, 2, 0));
    xz.Long = _mm_shuffle_ps(sL, sL, _MM_SHUFFLE(2, 0, 2, 0));
    xz.Lower = _mm_shuffle_ps(sW, sW, _MM_SHUFFLE(2, 0, 2, 0));
    StartPair(xz, sides, skipF, h.Edges, h.EdgeSteps);

    // 7. Colours and features.
    [[maybe_unused]] LaneEdges_s colourEdges, fogEdges;
    [[maybe_unused]] PairEdges_s texEdges, weightEdges;
    // The record's per-vertex values are formed in record order, where their loads do not
    // wait for the sort, and then taken in sorted order.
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
            StartLanes(colourEdges, sides, skip, h.Colours, h.ColourSteps);
        }
        if constexpr (T::FogTerm) {
            fogEdges = LaneEdges<Biased>(f[it], f[im], f[ib], kU, kL, kW);
            StartLanes(fogEdges, sides, skip, h.FogAdd, h.FogAddSteps);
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
            if constexpr (T::SingleTexture) h.ShadowMapTile = t.ShadowMapTile;
        }
        // (u, v) x reciprocal estimate of z per vertex, in record order. One texture without a
        // shadow map takes its scale here; three textures are transformed per pixel.
        const __m128 r = SSEMath::rcp_estimate(_mm_setr_ps(t.Position[0].z, t.Position[1].z, t.Position[2].z, 1.0f));
        const auto uv = [&](int vertex, __m128 rz) __attribute__((always_inline)) {
            const __m128 tc = _mm_load_ps(&t.TexCoord[vertex].x);
            __m128 q = _mm_movelh_ps(tc, tc);
            if constexpr (T::SingleTexture && TexTransform && !ShadowMap) {
                const __m128 scale = _mm_load_ps(&t.TexScale[0].x);
                q = _mm_mul_ps(q, _mm_movelh_ps(scale, scale));
            }
            return _mm_mul_ps(q, rz);
        };
        const __m128 uvs[3] = {uv(0, SSEMath::broadcast_lane<0>(r)), uv(1, SSEMath::broadcast_lane<1>(r)),
                               uv(2, SSEMath::broadcast_lane<2>(r))};
        texEdges = PairEdges(uvs[it], uvs[im], uvs[ib], kU, kL, kW);
        StartPair(texEdges, sides, skipF, h.TexCoordEdges, h.TexCoordEdgeSteps);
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
        StartPair(weightEdges, sides, skipF, h.WeightEdges, h.WeightEdgeSteps);
    }

    // 8. Upper half. When it has no rows inside the viewport, the lower half skips the
    // rows of its own that lie above the viewport.
    s64 m = 0;
    s64 upper = upperRows;
    if (upperRows <= 0) {
        m = -upperRows;
        upper = 0;
    }

    // 9. Lower half rows, bounded by the viewport's bottom (so never more than its height).
    const s64 lowerRows = (rb - rm) - m;
    const s64 lowerFirst = h.Row + upper;
    s64 count = (s64)bottom - lowerFirst < lowerRows ? (s64)bottom - lowerFirst : lowerRows;
    if (count < 0) count = 0;

    // 10. The long edge keeps its side. A flat top has no upper edge to speak of, so there
    // the side of step 6 is kept: the pairs that stay are then always the long edge's.
    // Without upper rows the pairs restart here. Otherwise the values to restart at and the
    // lower half's steps go with the record, and the rows of the upper half are followed by
    // the lower half's in the same call (byte masks: in a second call).
    constexpr bool OneCall = S != ShadeMode_ByteMask;
    const auto restart = [&](bool now) __attribute__((always_inline)) {
        const __m128 flatTop = _mm_castsi128_ps(_mm_set1_epi32(rt == rm ? -1 : 0));
        const Sides_s lower = {SSEMath::select(flatTop, sides.Long, SidesOf(_mm_cmpgt_ss(sL, sW)).Long)};
        const __m128 mF = _mm_set1_ps((float)m);
        if (now) {
            RestartPair(xz, lower, mF, h.Edges, h.EdgeSteps);
            if constexpr (T::Colours) RestartLanes(colourEdges, lower, m, h.Colours, h.ColourSteps);
            if constexpr (T::FogTerm) RestartLanes(fogEdges, lower, m, h.FogAdd, h.FogAddSteps);
            if constexpr (T::TexCoords) RestartPair(texEdges, lower, mF, h.TexCoordEdges, h.TexCoordEdgeSteps);
            if constexpr (T::TriTexture) RestartPair(weightEdges, lower, mF, h.WeightEdges, h.WeightEdgeSteps);
            return;
        }
        // The call selects the lanes that go on from where the upper half ends, and the
        // restarted ones from these (the choice RestartPair and RestartLanes make).
        const __m128 keep = lower.Long;
        const __m128i keepLanes = _mm_castps_si128(keep);
        h.LowerKeep = keep;
        h.LowerEdges = RestartValues(xz, mF);
        h.LowerEdgeSteps = SSEMath::select(keep, h.EdgeSteps, xz.Lower);
        if constexpr (T::Colours) {
            h.LowerColours = RestartValues(colourEdges, m);
            h.LowerColourSteps = SSEMath::select(keepLanes, h.ColourSteps, colourEdges.Lower);
        }
        if constexpr (T::FogTerm) {
            h.LowerFogAdd = RestartValues(fogEdges, m);
            h.LowerFogAddSteps = SSEMath::select(keepLanes, h.FogAddSteps, fogEdges.Lower);
        }
        if constexpr (T::TexCoords) {
            h.LowerTexCoordEdges = RestartValues(texEdges, mF);
            h.LowerTexCoordEdgeSteps = SSEMath::select(keep, h.TexCoordEdgeSteps, texEdges.Lower);
        }
        if constexpr (T::TriTexture) {
            h.LowerWeightEdges = RestartValues(weightEdges, mF);
            h.LowerWeightEdgeSteps = SSEMath::select(keep, h.WeightEdgeSteps, weightEdges.Lower);
        }
    };

    // 11.
    if constexpr (OneCall) {
        if (upper > 0) {
            h.RowCount = (s32)upper;
            h.LowerRowCount = (s32)count;
            if (count > 0) restart(false);
        } else {
            if (count == 0) return;
            h.RowCount = (s32)count;
            restart(true);
        }
        Half::RenderHalfTriangle(h);
    } else {
        if (upper > 0) {
            h.RowCount = (s32)upper;
            Half::RenderHalfTriangle(h);
        }
        if (count == 0) return;
        h.RowCount = (s32)count;
        restart(true);
        Half::RenderHalfTriangle(h);
    }
}

}  // namespace Rasterizer_n
