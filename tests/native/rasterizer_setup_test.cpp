// The set-up's fixed-point conversions and the SSE2 stand-ins they rest on.
#include <gtest/gtest.h>

#include <limits>

#include "raster/RasterizerTemplate.h"

using namespace Rasterizer_n;

namespace {

u16 Lane0(__m128i v) { return (u16)_mm_extract_epi16(v, 0); }

// Unsigned 16-bit saturation without SSE4: INT_MIN (the SSE rule's NaN) must clamp to 0.
TEST(RasterizerSetup, SaturationToUnsigned16Bits) {
    struct Case {
        s32 in;
        u16 out;
    } cases[] = {{0, 0},          {255, 255},     {65535, 65535}, {65536, 65535}, {-1, 0},
                 {-2147483647 - 1, 0}, {2147483647, 65535}, {0x8000, 0x8000}, {-32769, 0}};
    for (const Case& c : cases) {
        const __m128i v = _mm_set1_epi32(c.in);
        EXPECT_EQ(Lane0(SSEMath::saturate_s32_to_u16(v, v)), c.out) << c.in;
    }
}

// Vertex lanes are truncated and clamped to 0..65535; an edge's colour step is truncated and
// saturated to s16. A half of one row from 0 to 0xFF00 needs more than 16 bits: 32767. The
// biased pack (three textures) gives 65535 where the conversion gives INT_MIN (NaN, 2^31 and
// more, below -2^31) and for the values up to -2^31 + 32768, which wrap; the clamp gives 0.
TEST(RasterizerSetup, ColourStepsSaturateAndVertexLanesClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const __m128 k1 = RowReciprocal(1), k4 = RowReciprocal(4);
    struct Case {
        float from, to;
        __m128 k;
        s16 step;
        u16 top, biased;
    } cases[] = {
        {0.0f, 65280.0f, k1, 32767, 0, 0},
        {65280.0f, 0.0f, k1, -32768, 65280, 65280},
        {0.0f, 4096.0f, k4, (s16)(s32)(4096.0f * _mm_cvtss_f32(k4)), 0, 0},
        {-300.5f, 0.0f, k4, (s16)(s32)(300.5f * _mm_cvtss_f32(k4)), 0, 0},
        {70000.0f, 70000.0f, k4, 0, 65535, 65535},
        {nan, 0.0f, k4, -32768, 0, 65535},  // not a number: INT_MIN, saturated
        {2147483520.0f, 2147483520.0f, k4, 0, 65535, 65535},  // the last float below 2^31
        {2147483648.0f, 2147483648.0f, k4, 0, 0, 65535},      // 2^31: INT_MIN
        {inf, inf, k4, -32768, 0, 65535},
        {-2147483648.0f, -2147483648.0f, k4, 0, 0, 65535},    // -2^31 itself
        {-2147483520.0f, -2147483520.0f, k4, 0, 0, 65535},    // -2^31 + 128 wraps
        {-2147450880.0f, -2147450880.0f, k4, 0, 0, 0},        // -2^31 + 32768: the clamp's 0
        {-3e9f, -3e9f, k4, 0, 0, 65535},
    };
    for (const Case& c : cases) {
        const __m128 from = _mm_set1_ps(c.from), to = _mm_set1_ps(c.to);
        const LaneEdges_s e = LaneEdges<false>(from, to, to, c.k, c.k, c.k);
        EXPECT_EQ((s16)Lane0(e.Upper), c.step) << c.from << " to " << c.to;
        EXPECT_EQ(Lane0(e.Top), c.top) << c.from;
        const LaneEdges_s b = LaneEdges<true>(from, to, to, c.k, c.k, c.k);
        EXPECT_EQ((s16)Lane0(b.Upper), c.step) << c.from << " to " << c.to;
        EXPECT_EQ(Lane0(b.Top), c.biased) << c.from;
    }
}

// An edge without rows gets the reciprocal estimate of 1e-6 (bits 0x358637BD).
TEST(RasterizerSetup, EdgeWithoutRows) {
    const float tiny = 1e-6f;
    u32 bits;
    std::memcpy(&bits, &tiny, 4);
    EXPECT_EQ(bits, 0x358637BDu);
    EXPECT_EQ(_mm_cvtss_f32(RowReciprocal(0)), SSEMath::rcp_estimate(tiny));
    EXPECT_EQ(_mm_cvtss_f32(RowReciprocal(-5)), SSEMath::rcp_estimate(tiny));
    EXPECT_EQ(_mm_cvtss_f32(RowReciprocal(3)), SSEMath::rcp_estimate(3.0f));
}

// The three row reciprocals of one estimate are RowReciprocal's, lane by lane: counts of 0
// and below take 1e-6, and counts past 2^31 (wild rows) convert as the scalar path does.
TEST(RasterizerSetup, RowReciprocalsMatchOneAtATime) {
    const s64 counts[][3] = {{0, 1, 3}, {-5, 0, 7}, {2, 4096, -1}, {(s64)1 << 31, -((s64)1 << 40), 5}};
    for (const auto& c : counts) {
        __m128 k[3];
        RowReciprocals(c[0], c[1], c[2], k[0], k[1], k[2]);
        for (int e = 0; e < 3; ++e) {
            alignas(16) float got[4], want[4];
            _mm_store_ps(got, k[e]);
            _mm_store_ps(want, RowReciprocal(c[e]));
            for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(got[lane], want[lane]) << c[e] << " lane " << lane;
        }
    }
}

// The vertex order of every outcome of the three comparisons, the decision tree's: ascending
// y, of equal y the higher index first, a comparison with NaN false (so NaN gives outcomes
// that no three numbers give).
TEST(RasterizerSetup, VertexOrderOfEveryComparisonOutcome) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float y0, y1, y2;
        int top, mid, bottom;
    } cases[] = {
        {0, 1, 2, 0, 1, 2},     {0, 2, 1, 0, 2, 1},     {1, 2, 0, 2, 0, 1},     {1, 0, 2, 1, 0, 2},
        {2, 0, 1, 1, 2, 0},     {2, 1, 0, 2, 1, 0},     {1, 1, 1, 2, 1, 0},     {0, 0, 1, 1, 0, 2},
        {1, 0, 0, 2, 1, 0},     {0, 1, 1, 0, 2, 1},     {nan, 1, 2, 1, 2, 0},   {0, nan, 2, 1, 0, 2},
        {0, 1, nan, 2, 0, 1},   {nan, nan, nan, 2, 1, 0}, {1, nan, 0, 2, 1, 0}, {nan, 2, 1, 2, 1, 0},
    };
    for (const Case& c : cases) {
        // The tree as the set-up's table must give it.
        const bool b0 = c.y1 > c.y0, b1 = c.y2 > c.y1, b2 = c.y2 > c.y0;
        const VertexOrder_s o = kVertexOrder[(int)b0 | (int)b1 << 1 | (int)b2 << 2];
        EXPECT_EQ(o.Top, c.top) << c.y0 << " " << c.y1 << " " << c.y2;
        EXPECT_EQ(o.Mid, c.mid) << c.y0 << " " << c.y1 << " " << c.y2;
        EXPECT_EQ(o.Bottom, c.bottom) << c.y0 << " " << c.y1 << " " << c.y2;
    }
    // Every outcome, from the decision tree itself.
    for (int code = 0; code < 8; ++code) {
        const bool y1GtY0 = code & 1, y2GtY1 = code & 2, y2GtY0 = code & 4;
        int top, mid, bottom;
        if (y1GtY0) {
            if (y2GtY1) top = 0, mid = 1, bottom = 2;
            else if (y2GtY0) top = 0, mid = 2, bottom = 1;
            else top = 2, mid = 0, bottom = 1;
        } else {
            if (y2GtY0) top = 1, mid = 0, bottom = 2;
            else if (y2GtY1) top = 1, mid = 2, bottom = 0;
            else top = 2, mid = 1, bottom = 0;
        }
        EXPECT_EQ(kVertexOrder[code].Top, top) << code;
        EXPECT_EQ(kVertexOrder[code].Mid, mid) << code;
        EXPECT_EQ(kVertexOrder[code].Bottom, bottom) << code;
    }
}

// Skipped rows multiply the steps in 16 bits: the product keeps its low 16 bits.
TEST(RasterizerSetup, SkippedRowsWrapInSixteenBits) {
    LaneEdges_s e;
    e.Top = _mm_set1_epi16(0x1000);
    e.Upper = _mm_set1_epi16(0x0100);
    e.Long = _mm_set1_epi16(-3);
    __m128i values, steps;
    StartLanes(e, true, 0x10005, values, steps);  // skip 65541 rows: 5 in 16 bits
    alignas(16) u16 v[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), values);
    EXPECT_EQ(v[0], (u16)(0x1000 - 15));  // left: the long edge
    EXPECT_EQ(v[4], (u16)(0x1000 + 0x500));
}

}  // namespace
