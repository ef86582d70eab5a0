// Spans of the half-triangle routine: rounding of the ends, quad masks, left clipping, the
// depth comparison, Gouraud start clamping and the advance of the record.
#include <limits>

#include "rasterizer_fixture.h"

using namespace rasterizer_test;

namespace {

using Spans = RasterizerTest;

constexpr HalfFn FlatHalf = RequireHalf(Variant_s(ShadeMode_Flat));
constexpr HalfFn GouraudHalf = RequireHalf(Variant_s(ShadeMode_Gouraud).zwrite().ztest());
// Every fog shares the half that adds the fog term.
constexpr HalfFn TexturedFogHalf = RequireHalf(Variant_s(ShadeMode_Textured).zwrite().ztest().fog(FogMode_Distance));

HalfTriangle_s OneRow(s32 row, float xL, float xR, float zL = 0.5f, float zR = 0.5f) {
    HalfTriangle_s h;
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    h.Row = row;
    h.RowCount = 1;
    h.Edges = _mm_setr_ps(xL, zL, xR, zR);
    h.EdgeSteps = _mm_setzero_ps();
    return h;
}

TEST_F(Spans, EndsRoundHalfToEvenAndPartialQuadsKeepTheirNeighbours) {
    struct Case {
        float xL, xR;
        s32 first, end;
    } cases[] = {
        {10.5f, 13.5f, 10, 14},  // ties to even
        {11.5f, 12.5f, 12, 12},  // rounds to one point: nothing
        {1.0f, 2.0f, 1, 2},      // one pixel, lane 1 of its quad
        {2.0f, 3.0f, 2, 3},      // one pixel, lane 2
        {1.0f, 3.0f, 1, 3},      // head quad cut on both sides
        {4.0f, 9.0f, 4, 9},      // one whole quad and a tail of one
        {3.0f, 17.0f, 3, 17},    // head, whole quads, tail
        {0.4f, 27.6f, 0, 28},    // the viewport's width
        {13.0f, 12.0f, 13, 12},  // crossed ends
    };
    for (const Case& c : cases) {
        Target t(32, 3);
        Bind(t, {0, 1, 28, 1, 0.0f, 1.0f});
        HalfTriangle_s h = OneRow(1, c.xL, c.xR);
        h.FlatColour = 0xFF445566u;
        FlatHalf(h);
        for (s32 y = 0; y < 3; ++y)
            for (s32 x = 0; x < 32; ++x) {
                const bool in = y == 1 && x >= c.first && x < c.end;
                EXPECT_EQ(t.c(x, y), in ? 0xFF445566u : kSentinel) << c.xL << " " << x << "," << y;
            }
    }
}

// The first drawn pixel lies at column X, its depth and colour advanced by X - xl pixels.
TEST_F(Spans, LeftClippedSpanStartsAdvancedAtTheViewport) {
    Target t(32, 1);
    Bind(t, {8, 0, 20, 1, 0.0f, 1.0f});
    HalfTriangle_s h = OneRow(0, 4.0f, 20.0f, 0.0f, 1.0f);
    h.Colours = _mm_setr_epi16(0, 0, 0, 0, (short)0xFF00, (short)0xFF00, (short)0xFF00, (short)0xFF00);
    GouraudHalf(h);
    const float inv = Rcp(16.0f);
    const float dz = (1.0f - 0.0f) * inv;
    const float d = (65280.0f - 0.0f) * inv;
    const s32 c0 = (s32)(0.0f + 4.0f * d);
    EXPECT_EQ(t.c(7, 0), kSentinel);
    EXPECT_EQ(t.c(8, 0), 0x01010101u * (u32)(c0 >> 8));
    EXPECT_EQ(t.z(8, 0), 0.0f + 4.0f * dz);  // column 8 starts an aligned quad
    EXPECT_EQ(t.c(19, 0), 0x01010101u * (u32)((c0 + 11 * (s32)d) >> 8));
    EXPECT_EQ(t.c(20, 0), kSentinel);
}

TEST_F(Spans, DepthEqualPassesNaNNeverDoes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float interpolated, stored;
        bool passes;
    } cases[] = {
        {0.5f, 0.5f, true}, {0.5f, 0.75f, true}, {0.5f, 0.25f, false}, {nan, 0.5f, false}, {0.5f, nan, false},
        {nan, nan, false},
    };
    for (const Case& c : cases) {
        Target t(8, 1, kSentinel, c.stored);
        Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
        HalfTriangle_s h = OneRow(0, 0.0f, 8.0f, c.interpolated, c.interpolated);
        h.Colours = _mm_set1_epi16(0x1200);
        GouraudHalf(h);
        for (s32 x = 0; x < 8; ++x) {
            EXPECT_EQ(t.c(x, 0), c.passes ? 0x12121212u : kSentinel) << c.interpolated << " " << c.stored;
            EXPECT_EQ(bits_of(t.z(x, 0)), bits_of(c.passes ? c.interpolated : c.stored));
        }
    }
}

// The first pixel's colour is clamped before its high byte is taken. The estimate of
// 1/width can exceed the true value; on a span wider than about 2730 pixels, left-clipped
// to its last pixel, cL + skip x d then overshoots the right colour 0 and goes negative.
TEST_F(Spans, GouraudStartIsClampedToZero) {
    s32 width = 0;
    for (s32 n = 2731; n <= 16384 && !width; ++n) {
        const float d = (0.0f - 65280.0f) * Rcp((float)n);
        if (65280.0f + (float)(n - 1) * d < 0.0f) width = n;
    }
    ASSERT_NE(width, 0) << "the reciprocal estimate never overshoots here";
    Target t(width + 8, 1);
    Bind(t, {width - 1, 0, 1, 1, 0.0f, 1.0f});
    HalfTriangle_s h = OneRow(0, 0.0f, (float)width);
    h.Colours = _mm_setr_epi16((short)0xFF00, (short)0xFF00, (short)0xFF00, (short)0xFF00, 0, 0, 0, 0);
    GouraudHalf(h);
    EXPECT_EQ(t.c(width - 1, 0), 0u);  // unclamped it would wrap to 0xFFxx, byte 0xFF
    EXPECT_EQ(t.c(width - 2, 0), kSentinel);
    EXPECT_EQ(t.c(width, 0), kSentinel);
}

// Rows that draw nothing still advance every pair, so the lower half continues correctly.
TEST_F(Spans, EmptyRowsStillAdvanceTheRecord) {
    Target t(16, 4);
    Bind(t, {0, 0, 16, 4, 0.0f, 1.0f});
    HalfTriangle_s h = OneRow(0, 9.0f, 3.0f);  // crossed: no row draws
    h.RowCount = 3;
    h.EdgeSteps = _mm_setr_ps(0.5f, 0.25f, -1.0f, 0.125f);
    h.Colours = _mm_setr_epi16((short)0xFFF0, 0, 0, 0, 0, 0, 0, 0x100);
    h.ColourSteps = _mm_setr_epi16(0x20, -1, 0, 0, 0, 0, 0, -0x40);
    h.FogAdd = _mm_set1_epi16(0x100);
    h.FogAddSteps = _mm_set1_epi16(0x10);
    h.TexCoordEdges = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
    h.TexCoordEdgeSteps = _mm_setr_ps(0.5f, -0.5f, 1.0f, 0.0f);
    h.pTexels[0] = nullptr;  // never read: nothing is drawn
    TexturedFogHalf(h);
    EXPECT_EQ(h.Row, 3);
    alignas(16) float e[4], tc[4];
    _mm_store_ps(e, h.Edges);
    _mm_store_ps(tc, h.TexCoordEdges);
    EXPECT_EQ(e[0], 10.5f);
    EXPECT_EQ(e[1], 1.25f);
    EXPECT_EQ(e[2], 0.0f);
    EXPECT_EQ(e[3], 0.875f);
    EXPECT_EQ(tc[0], 2.5f);
    EXPECT_EQ(tc[1], 0.5f);
    EXPECT_EQ(tc[2], 6.0f);
    EXPECT_EQ(tc[3], 4.0f);
    alignas(16) u16 c[8], f[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(c), h.Colours);
    _mm_store_si128(reinterpret_cast<__m128i*>(f), h.FogAdd);
    EXPECT_EQ(c[0], 0x0050);  // 0xFFF0 + 3 x 0x20 wraps
    EXPECT_EQ(c[1], 0xFFFD);
    EXPECT_EQ(c[7], 0x0040);
    EXPECT_EQ(f[0], 0x130);
    for (s32 i = 0; i < 16 * 4; ++i) EXPECT_EQ(t.colour[i], kSentinel);

    HalfTriangle_s none = h;
    none.RowCount = 0;
    TexturedFogHalf(none);
    EXPECT_EQ(none.Row, 3);
}

}  // namespace
