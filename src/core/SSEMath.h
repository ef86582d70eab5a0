#pragma once
// The SSE2 idioms that the drawing loops share. SSE2 lacks unsigned 32->16 packs, 32-bit
// min/max and masked stores; each stand-in lives here once.
#include <emmintrin.h>

#include "util/types.h"

#define VANTREL_INLINE inline __attribute__((always_inline))

// The address sanitizer does not check non-temporal stores: in the sanitizer build the
// streaming stores of clears, fills, scrolls and copies become plain stores of the same
// values, so that every write is checked. Any file with a streaming store includes this one.
#if defined(__SANITIZE_ADDRESS__)
#define _mm_stream_si32(p, v) (void)(*(int*)(p) = (int)(v))
#define _mm_stream_si128(p, v) _mm_store_si128((p), (v))
#define _mm_stream_ps(p, v) _mm_store_ps((p), (v))
#define _mm_stream_pd(p, v) _mm_store_pd((p), (v))
#endif

namespace SSEMath {

// Conversions with the SSE rule: NaN and out-of-range values give INT_MIN (0x80000000).
// Rounding follows MXCSR, which the library keeps at nearest with ties to even.
VANTREL_INLINE s32 round_to_int(float f) { return _mm_cvtss_si32(_mm_set_ss(f)); }
VANTREL_INLINE s32 truncate_to_int(float f) { return _mm_cvttss_si32(_mm_set_ss(f)); }
VANTREL_INLINE __m128i truncate_to_int(__m128 v) { return _mm_cvttps_epi32(v); }

// The processor's reciprocal estimate (relative error <= 1.5 * 2^-12); never a division.
// Its low bits differ between processor makers. A build with VANTREL_SKEWED_ESTIMATE (tests
// only) moves every estimate up by 768 units in the last place, about 2^-13.4 of its value,
// so that a test whose expectation holds on one processor's bits only fails on this one too.
// rcp_estimate_low estimates lane 0 alone (RCPSS) and passes the other lanes of v through.
#ifdef VANTREL_SKEWED_ESTIMATE
VANTREL_INLINE __m128 rcp_estimate(__m128 v) {
    return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(_mm_rcp_ps(v)), _mm_set1_epi32(768)));
}
VANTREL_INLINE __m128 rcp_estimate_low(__m128 v) {
    return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(_mm_rcp_ss(v)), _mm_cvtsi32_si128(768)));
}
#else
VANTREL_INLINE __m128 rcp_estimate(__m128 v) { return _mm_rcp_ps(v); }
VANTREL_INLINE __m128 rcp_estimate_low(__m128 v) { return _mm_rcp_ss(v); }
#endif
VANTREL_INLINE float rcp_estimate(float f) { return _mm_cvtss_f32(rcp_estimate_low(_mm_set_ss(f))); }

// An integer as a float in lane 0; the other lanes are zero (clearing the register also ends
// its dependence on what it held before).
VANTREL_INLINE __m128 int_to_float_low(s64 n) {
#if defined(__x86_64__)
    return _mm_cvtsi64_ss(_mm_setzero_ps(), n);
#else
    return _mm_set_ss((float)n);
#endif
}

// The processor's reciprocal square-root estimate, of the same precision and makers' spread
// (and the same skew in that test build).
#ifdef VANTREL_SKEWED_ESTIMATE
VANTREL_INLINE float rsqrt_estimate(float f) {
    return _mm_cvtss_f32(
        _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(_mm_rsqrt_ss(_mm_set_ss(f))), _mm_set1_epi32(768))));
}
#else
VANTREL_INLINE float rsqrt_estimate(float f) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(f))); }
#endif

VANTREL_INLINE __m128 broadcast(float f) { return _mm_set1_ps(f); }
template <int Lane>
VANTREL_INLINE __m128 broadcast_lane(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}
template <int Lane>
VANTREL_INLINE float lane(__m128 v) {
    return _mm_cvtss_f32(broadcast_lane<Lane>(v));
}

// Signed 32-bit lanes of a and b to eight signed 16-bit lanes, saturating.
VANTREL_INLINE __m128i saturate_s32_to_s16(__m128i a, __m128i b) { return _mm_packs_epi32(a, b); }

// Signed 32-bit lanes of a and b to eight unsigned 16-bit lanes clamped to 0..65535.
// Negatives are zeroed first, so INT_MIN clamps to 0 and not, by wrap-around, to 65535.
VANTREL_INLINE __m128i saturate_s32_to_u16(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi32(0x8000);
    a = _mm_sub_epi32(_mm_andnot_si128(_mm_srai_epi32(a, 31), a), bias);
    b = _mm_sub_epi32(_mm_andnot_si128(_mm_srai_epi32(b, 31), b), bias);
    return _mm_xor_si128(_mm_packs_epi32(a, b), _mm_set1_epi16((short)0x8000));
}

// Signed 32-bit lanes of a and b to eight unsigned 16-bit lanes by the biased pack: v - 32768
// (wrapping) saturated to s16, then + 32768. From -2^31 + 32768 up this clamps to 0..65535;
// below that the subtraction wraps, so INT_MIN (a NaN or out-of-range conversion) and the
// values just above it give 65535.
VANTREL_INLINE __m128i biased_pack_s32_to_u16(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi32(0x8000);
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias)),
                         _mm_set1_epi16((short)0x8000));
}

// Eight bytes (the low half of v) widened to unsigned 16-bit lanes.
VANTREL_INLINE __m128i widen_low_u8(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }

// Four unsigned 16-bit lanes (the low half of v) widened to 32-bit lanes.
VANTREL_INLINE __m128i widen_low_u16(__m128i v) { return _mm_unpacklo_epi16(v, _mm_setzero_si128()); }
VANTREL_INLINE __m128i widen_high_u16(__m128i v) { return _mm_unpackhi_epi16(v, _mm_setzero_si128()); }

// Low half from lo, high half from hi.
VANTREL_INLINE __m128i join64(__m128i lo, __m128i hi) {
    return _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(hi), _mm_castsi128_pd(lo)));
}

// Lanes of a where mask is set, of b elsewhere.
VANTREL_INLINE __m128i select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
VANTREL_INLINE __m128 select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Aligned quad written back whole: the lanes outside mask keep what the buffer held.
VANTREL_INLINE void store_quad_masked(u32* p, __m128i value, __m128i mask) {
    __m128i* q = reinterpret_cast<__m128i*>(p);
    _mm_store_si128(q, select(mask, value, _mm_load_si128(q)));
}
VANTREL_INLINE void store_quad_masked(float* p, __m128 value, __m128 mask) {
    _mm_store_ps(p, select(mask, value, _mm_load_ps(p)));
}

// The low 64 bits of a vector in a general register, and back: four 16-bit gather indices
// or four map bytes travel in one move.
VANTREL_INLINE u64 low64(__m128i v) {
#if defined(__x86_64__)
    return (u64)_mm_cvtsi128_si64(v);
#else
    u64 r;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&r), v);
    return r;
#endif
}
VANTREL_INLINE __m128i from64(u64 x) {
#if defined(__x86_64__)
    return _mm_cvtsi64_si128((long long)x);
#else
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&x));
#endif
}
// 16-bit word k of w.
template <int K>
VANTREL_INLINE u32 word(u64 w) {
    return (u32)(w >> (16 * K)) & 0xFFFFu;
}

VANTREL_INLINE s32 min_s32(s32 a, s32 b) { return a < b ? a : b; }
VANTREL_INLINE s32 max_s32(s32 a, s32 b) { return a > b ? a : b; }

}  // namespace SSEMath
