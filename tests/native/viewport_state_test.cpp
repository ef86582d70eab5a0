/*
 * Checks the rasterizer's shared viewport, culler, fog and depth-write state by calling a setter
 * and reading the variables back. Each test sets the state it reads first, so none depends on
 * another's leftovers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "raster/Rasterizer.h"

using namespace Rasterizer_n;


TEST(RasterizerState, ViewportMappingAndCuller) {
    SetViewport({0, 0, 640, 480, 0.0f, 1.0f});
    const float mul[4] = {320, 240, 0.5f, 1}, add[4] = {320, 240, 0.5f, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_ViewportMul[i], mul[i]);
        EXPECT_EQ(m_ViewportAdd[i], add[i]);
    }
    const s16 lanes[8] = {640, 480, 32767, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m_TriangleCuller[i], lanes[i]) << i;

    SetViewport({10, 20, 100, 50, 0.25f, 0.5f});
    // Right and bottom edges are 10 + 100 and 20 + 50; depths scale by 32767, so 0.25 gives
    // 8191.75, cut to 8191.
    const s16 lanes2[8] = {110, 70, 16383, 8191, 10, 20, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m_TriangleCuller[i], lanes2[i]) << i;
    EXPECT_EQ(GetViewport()->Width, 100);
}

TEST(RasterizerState, CullerTruncatesDepthAndTestsPoints) {
    SetViewport({0, 0, 640, 480, 0.0f, 0.5f});
    EXPECT_EQ(m_TriangleCuller[2], 16383);  // 16383.5 truncated
    // P > (culler lanes 0-3, P) lane by lane: lane 3 set alone means inside.
    auto mask = [](s16 x, s16 y, s16 z, s16 w) {
        __m128i p = _mm_setr_epi16(x, y, z, w, 0, 0, 0, 0);
        // The aligned load needs m_TriangleCuller on a 16-byte boundary.
        __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(m_TriangleCuller));
        // Upper lanes compare p's zeros with the point, so -1 sets lane 4 there.
        __m128i rhs = _mm_unpacklo_epi64(c, p);
        return _mm_movemask_epi8(_mm_cmpgt_epi16(p, rhs));
    };
    EXPECT_EQ(mask(640, 480, 16383, 16383), 0x00C0);
    EXPECT_NE(mask(641, 480, 16383, 16383), 0x00C0);
    EXPECT_NE(mask(-1, 480, 16383, 16383), 0x00C0);
    EXPECT_NE(mask(640, 480, 16383, 0), 0x00C0);  // near bound
}

TEST(RasterizerState, DistanceFogParams) {
    RecomputeDistanceFogParams(0.75f, 0x80FF0010u);
    // Blue, green, red, alpha, each byte times 256: 0x10 becomes 4096.
    const float colour[4] = {4096, 0, 65280, 32768};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m_DistanceFogColour[i], colour[i]);
    EXPECT_EQ(m_DistanceFogStart, 0.75f);
    EXPECT_EQ(m_InvDistanceFogRange, 4.0f);
    RecomputeDistanceFogParams(1.0f, 0);
    // A start of 1 leaves a zero range, whose inverse is infinite.
    EXPECT_EQ(m_InvDistanceFogRange, INFINITY);
}

TEST(RasterizerState, ZWriteSwitch) {
    SetZWrite(false);
    EXPECT_EQ(m_ZWriteEnabled, 0);
    SetZWrite(true);
    EXPECT_EQ(m_ZWriteEnabled, 1);
}
