/*
 * Multiplies 4x4 float matrices four lanes at a time and derives the six clipping planes of a
 * combined matrix from sums and differences of its columns.
 */
#include "core/Matrix.h"

#include <cstring>

const float Matrix_c::IdentityRows[4][4] __attribute__((aligned(16))) = {
    {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
const u32 Matrix_c::ZSignMask[4] __attribute__((aligned(16))) = {0, 0, 0x80000000u, 0};

Matrix_c::Matrix_c() { std::memcpy(m, IdentityRows, sizeof m); }
Matrix_c::Matrix_c(const float* m16) { std::memcpy(m, m16, sizeof m); }

// Row i of the product is the sum over k of m[i][k] times row k of b. The sum goes to r, so a = a
// * b still reads its old values.
Matrix_c Matrix_c::operator*(const Matrix_c& b) const {
    Matrix_c r;
    for (int i = 0; i < 4; ++i) {
        __m128 acc = _mm_mul_ps(_mm_set1_ps(m[i][0]), b.row(0));
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(m[i][1]), b.row(1)));
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(m[i][2]), b.row(2)));
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(m[i][3]), b.row(3)));
        _mm_store_ps(r.m[i], acc);
    }
    return r;
}

void Matrix_c::ExtractFrustumPlanes(Vector4_s* planes) const {
    // Columns c0..c3 as vectors (a, b, c, d).
    __m128 c[4];
    for (int j = 0; j < 4; ++j) c[j] = _mm_set_ps(m[3][j], m[2][j], m[1][j], m[0][j]);
    // A row vector p has clip x = p.c0 and w = p.c3, so x >= -w means p.(c3 + c0) >= 0: points
    // inside give values >= 0.
    __m128 p[6] = {_mm_add_ps(c[3], c[0]), _mm_sub_ps(c[3], c[0]), _mm_add_ps(c[3], c[1]),
                   _mm_sub_ps(c[3], c[1]), _mm_add_ps(c[3], c[2]), _mm_sub_ps(c[3], c[2])};
    for (int i = 0; i < 6; ++i) {
        float v[4] __attribute__((aligned(16)));
        _mm_store_ps(v, p[i]);
        // Leaves out d, as only the normal has a length; a len2 of 4 scales all four lanes by
        // about 0.5.
        float len2 = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
        __m128 inv = _mm_rsqrt_ss(_mm_set_ss(len2));
        inv = _mm_shuffle_ps(inv, inv, 0);
        _mm_store_ps(&planes[i].x, _mm_mul_ps(p[i], inv));
    }
}
