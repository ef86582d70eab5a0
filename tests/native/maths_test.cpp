#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/Matrix.h"
#include "util/colourutils.h"
#include "util/mymath.h"

TEST(Maths, SineCosineTable) {
    mymath::init();
    EXPECT_EQ(mymath::sin(0), 0.0f);
    EXPECT_EQ(mymath::cos(0), 1.0f);
    EXPECT_EQ(mymath::sin(4096), 1.0f);
    EXPECT_EQ(mymath::sin(16389), mymath::sin(5));
    // Entry i holds the single-precision sine and cosine of i * k, k = 2pi/16384 as the
    // float of bits 0x39C90FDB: a table built with any other step differs from entry 1 on.
    float k;
    u32 bits = 0x39C90FDB;
    std::memcpy(&k, &bits, 4);
    for (u32 i = 1; i < 16384; ++i) {
        ASSERT_EQ(mymath::sintabf[i], sinf((float)i * k)) << i;
        ASSERT_EQ(mymath::costabf[i], cosf((float)i * k)) << i;
    }
}

TEST(Maths, HslTable) {
    colourutils::init();
    struct { u32 hsl, rgb; } cases[] = {
        {0x0000, 0x00000000}, {0x0040, 0x00A49796}, {0x03C0, 0x00FA2916}, {0x10040, 0x00A49796}};
    for (auto& c : cases) EXPECT_EQ(colourutils::hsl_2_rgb(c.hsl), c.rgb) << std::hex << c.hsl;
    for (u32 i = 0; i < 65536; ++i) ASSERT_EQ(colourutils::coltab[i] >> 24, 0u) << i;
    for (u32 h = 0; h < 64; ++h)
        for (u32 s = 0; s < 8; ++s) ASSERT_EQ(colourutils::hsl_2_rgb((h << 10) | (s << 7)), 0u);
}

TEST(Maths, FrustumPlanesOfIdentity) {
    Matrix_c id;
    Vector4_s planes[6];
    id.ExtractFrustumPlanes(planes);
    const float expect[6][4] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1},
                                {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};
    // The planes are scaled by the reciprocal square-root estimate, so the expectation is
    // computed with the same instruction; the estimate itself is within its documented
    // relative error of 1.5 * 2^-12 of the exact 1.
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(1.0f)));
    EXPECT_NEAR(r, 1.0f, 1.5f / 4096);
    for (int i = 0; i < 6; ++i) {
        const float* p = &planes[i].x;
        for (int j = 0; j < 4; ++j) EXPECT_EQ(p[j], expect[i][j] * r) << i << "," << j;
    }
}
