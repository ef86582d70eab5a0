// A model's hard shadow: its faces projected along the sun onto the plane through its origin,
// filled into a byte mask of shadow cells by the rasterizer's byte-mask triangle.
#include <emmintrin.h>

#include "core/SSEMath.h"
#include "model/model.h"
#include "model/model_draw.h"
#include "terrain/shadow.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace {

using modeldraw_n::faces_s;

// The sun's projection: skews in 8.8 fixed point, cells of 2^shift world units.
struct sun_projection {
    s32 sx, sz, shift;
};

sun_projection sun_of(const toolkit& tk) { return {tk.m_ShadowSkewX, tk.m_ShadowSkewZ, tk.m_ShadowShift}; }

// Wrapping 32-bit arithmetic: the products of skews and heights are 32-bit ints.
inline s32 wmul(s32 a, s32 b) { return (s32)((u32)a * (u32)b); }
inline s32 wsub(s32 a, s32 b) { return (s32)((u32)a - (u32)b); }

// The cell of coordinate c at height y along skew k (every >> arithmetic: toward -infinity).
inline s32 cell(s32 c, s32 y, s32 k, s32 shift) { return wsub(c, wmul(k, y) >> 8) >> shift; }

// The low 32 bits of each lane's product (SSE2 multiplies only even lanes to 64 bits);
// the low half of a product is the same signed or unsigned.
inline __m128i mul_low32(__m128i a, __m128i b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Eight 32-bit lanes cut to their low 16 bits (the pack saturates, so sign-extend the low
// halves first).
inline __m128i low16(__m128i a, __m128i b) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

// The projection's scratch: one cell pair per used vertex, as many as a draw projects.
const s32 ScratchVertices = threadresource::VertexSlots;
static_assert(ScratchVertices % 8 == 0, "vertices are projected eight a step");

// The arrays that the shadow reads, checked against the model's counts and the scratch (the
// used vertices only: extra points are not projected); every corner of every face below vused.
faces_s checked_faces(const model& m) {
    if (m.vused > ScratchVertices) throw new IllegalArgumentException("the model's vertices exceed the shadow's scratch");
    faces_s f;
    f.require(m, false, true);
    for (s32 i = 0; i < f.fcount; ++i) modeldraw_n::require_corners(f.fa[i], f.fb[i], f.fc[i], f.vused);
    return f;
}

// Cells of four vertices: truncated positions (the SSE rule: NaN and out-of-range give
// INT_MIN), moved along the sun, shifted, relative to the mask's origin.
inline void project4(const Vector4_s* p, __m128i sx, __m128i sz, __m128i shift, __m128i x0, __m128i z0,
                     __m128i& cx, __m128i& cz) {
    __m128 r0 = _mm_loadu_ps(&p[0].x), r1 = _mm_loadu_ps(&p[1].x), r2 = _mm_loadu_ps(&p[2].x),
           r3 = _mm_loadu_ps(&p[3].x);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    const __m128i X = _mm_cvttps_epi32(r0), Y = _mm_cvttps_epi32(r1), Z = _mm_cvttps_epi32(r2);
    cx = _mm_sub_epi32(_mm_sra_epi32(_mm_sub_epi32(X, _mm_srai_epi32(mul_low32(sx, Y), 8)), shift), x0);
    cz = _mm_sub_epi32(_mm_sra_epi32(_mm_sub_epi32(Z, _mm_srai_epi32(mul_low32(sz, Y), 8)), shift), z0);
}

void fill(const faces_s& f, const sun_projection& sun, shadow& s) {
    alignas(16) s16 cx[ScratchVertices];
    alignas(16) s16 cz[ScratchVertices];
    const __m128i sx = _mm_set1_epi32(sun.sx), sz = _mm_set1_epi32(sun.sz);
    const __m128i shift = _mm_cvtsi32_si128(sun.shift);
    const __m128i x0 = _mm_set1_epi32(s.x0), z0 = _mm_set1_epi32(s.z0);
    s32 i = 0;
    for (; i + 8 <= f.vused; i += 8) {
        __m128i ax, az, bx, bz;
        project4(f.vpos + i, sx, sz, shift, x0, z0, ax, az);
        project4(f.vpos + i + 4, sx, sz, shift, x0, z0, bx, bz);
        _mm_store_si128(reinterpret_cast<__m128i*>(cx + i), low16(ax, bx));
        _mm_store_si128(reinterpret_cast<__m128i*>(cz + i), low16(az, bz));
    }
    for (; i < f.vused; ++i) {
        const s32 X = SSEMath::truncate_to_int(f.vpos[i].x), Y = SSEMath::truncate_to_int(f.vpos[i].y),
                  Z = SSEMath::truncate_to_int(f.vpos[i].z);
        cx[i] = (s16)wsub(cell(X, Y, sun.sx, sun.shift), s.x0);
        cz[i] = (s16)wsub(cell(Z, Y, sun.sz, sun.shift), s.z0);
    }
    for (s32 k = 0; k < f.fcount; ++k) {
        if (f.ftrans && f.ftrans[k] == 255) continue;
        if (f.ftype && f.ftype[k] == FT_HIDDEN) continue;
        const u16 a = f.fa[k], b = f.fb[k], c = f.fc[k];
        // Differences of 16-bit cells take 17 bits, their products up to 34: summed in 64.
        const s64 d = (s64)(cx[b] - cx[c]) * (cz[b] - cz[a]) + (s64)(cz[b] - cz[c]) * (cx[a] - cx[b]);
        if (d > 0) s.rastertriangle(cz[a], cz[b], cz[c], cx[a], cx[b], cx[c]);
    }
}

}  // namespace

shadow* model::getshadow(shadow* reuse) {
    if ((functionmask & FM_GETSHADOW) == 0)
        throw new IllegalStateException("Can't getshadow if functionmask does not contain FM_GETSHADOW");
    if (fcount == 0) return nullptr;
    check_pool();
    checked_faces(*this);
    const sun_projection sun = sun_of(toolkit::instance());
    // Worked out for the shadow, and given back should it fail: the model is as it was.
    const bounds_s was(*this);
    if (!boundsvalid) calcbounding();
    try {
        // The bounding box along the sun: the end of the height range that moves a side farther
        // out bounds it.
        const s32 s = sun.shift;
        const s32 x0 = cell(minx, sun.sx > 0 ? maxy : miny, sun.sx, s);
        const s32 x1 = cell(maxx, sun.sx > 0 ? miny : maxy, sun.sx, s);
        const s32 z0 = cell(minz, sun.sz > 0 ? maxy : miny, sun.sz, s);
        const s32 z1 = cell(maxz, sun.sz > 0 ? miny : maxy, sun.sz, s);
        // One cell more each way than the rectangle's pitch and row count. The difference can
        // only turn negative when a skew times a height wraps 32 bits.
        const s64 w = (s64)x1 - x0 + 1, h = (s64)z1 - z0 + 1;
        if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
            throw new IllegalArgumentException("the model's shadow bounds are out of range");

        shadow* out;
        if (reuse && reuse->canreuse((int)w, (int)h)) {
            reuse->clear();
            out = reuse;
        } else {
            // The pool may ask Java for room: the model stays meanwhile, its arrays may move.
            hold_c inuse(*this);
            out = new shadow(pool, (int)w, (int)h);
        }
        out->setbounds(x0, z0, x1, z1);
        try {
            generateshadow(*out);
        } catch (...) {
            if (out != reuse) delete out;
            throw;
        }
        return out;
    } catch (...) {
        was.restore(*this);
        throw;
    }
}

void model::generateshadow(shadow& s) {
    check_pool();
    const faces_s f = checked_faces(*this);
    fill(f, sun_of(toolkit::instance()), s);
}
