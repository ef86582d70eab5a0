#pragma once
#include <emmintrin.h>

#include "util/types.h"

struct alignas(16) Vector4_s {
    float x, y, z, w;
};

// 4x4 float matrix of row vectors: (x, y, z) maps to x*R0 + y*R1 + z*R2 + R3.
class alignas(16) Matrix_c {
public:
    Matrix_c();  // identity
    explicit Matrix_c(const float* m16);  // 16 floats, row by row

    // Six planes (left, right, bottom, top, near, far) scaled by the rsqrt estimate of
    // the normal's length.
    void ExtractFrustumPlanes(Vector4_s* planes) const;
    // this x b (row-vector convention: v * this * b)
    Matrix_c operator*(const Matrix_c& b) const;

    __m128 row(int r) const { return _mm_load_ps(m[r]); }

    float m[4][4];

    static const float IdentityRows[4][4] __attribute__((aligned(16)));
    static const u32 ZSignMask[4] __attribute__((aligned(16)));
};
