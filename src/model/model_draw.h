#pragma once
// What the stages that draw a model share: the arrays one draw reads, checked against the
// model's counts and the thread resource's scratch; the vertex transform into the scratch;
// the packed trivial reject and the back-face test; the pass filter of translucent faces;
// and the placement of the billboards on the screen.
#include <emmintrin.h>

#include "core/Matrix.h"
#include "core/SSEMath.h"
#include "model/model.h"
#include "model/model_lighting.h"
#include "raster/Rasterizer.h"
#include "toolkit/texturecache.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace modeldraw_n {

using SSEMath::broadcast_lane;

// The element pointers of one draw and the counts they were checked for. A pool block moves
// when its pool allocates and every handle empties when the pool is released, so the
// pointers are taken again after anything that may have run Java.
struct faces_s {
    s32 vcount = 0, vused = 0, fcount = 0, ftexcount = 0;
    const Vector4_s* vpos = nullptr;
    const u16 *fa = nullptr, *fb = nullptr, *fc = nullptr;
    const argb* frgb = nullptr;  // colour members only
    const u16* ftex = nullptr;
    const uv *fuva = nullptr, *fuvb = nullptr, *fuvc = nullptr;
    const u8* ftype = nullptr;   // null: every face smooth
    const u8* ftrans = nullptr;  // null: every face opaque
    // Null unless the model has face normals (so its corners are sun-lit); then vnormal and
    // fnormal cover the used vertices and the faces. vsharednormal may be null.
    const Vector4_s *vnormal = nullptr, *vsharednormal = nullptr, *fnormal = nullptr;

    enum fit_e { Fits, CountsOutOfRange, ArraysShort };

    // The model's counts and pointers; colours: frgb must cover the faces. The scratch must
    // hold every vertex, or only the used ones when usedOnly (nothing else is projected).
    fit_e take(const model& m, bool colours, bool usedOnly = false) {
        if (m.vcount < 0 || m.vused < 0 || m.vused > m.vcount || m.ftexcount > m.fcount ||
            (usedOnly ? m.vused : m.vcount) > threadresource::VertexSlots)
            return CountsOutOfRange;
        vcount = m.vcount;
        vused = m.vused;
        fcount = m.fcount;
        ftexcount = m.ftexcount;
        return take_arrays(m, colours);
    }

    // The same, for a model that must still have the counts of the first take.
    bool retake(const model& m, bool colours) {
        return m.vcount == vcount && m.vused == vused && m.fcount == fcount && m.ftexcount == ftexcount &&
               take_arrays(m, colours) == Fits;
    }

    // take, raising what its result says: IllegalArgumentException for counts beyond the
    // scratch, IllegalStateException for arrays that do not cover them.
    void require(const model& m, bool colours, bool usedOnly = false) {
        switch (take(m, colours, usedOnly)) {
            case Fits: return;
            case CountsOutOfRange: throw new IllegalArgumentException("the model's counts exceed the drawing scratch");
            case ArraysShort: throw new IllegalStateException("the model's arrays do not cover its counts");
        }
    }

private:
    template <class T>
    static bool covers(const sharedarray<T>& a, s32 n, const T*& out) {
        out = a.elements();
        return n == 0 || (out && a.count() >= n);
    }
    // An array that may be absent: present, it covers n.
    template <class T>
    static bool covers_if_present(const sharedarray<T>& a, s32 n, const T*& out) {
        out = a.isnull() ? nullptr : a.elements();
        return !out ? a.isnull() : a.count() >= n;
    }

    fit_e take_arrays(const model& m, bool colours) {
        // A released pool empties every handle: vpos goes with the rest.
        if (m.pool && !m.vpos.elements()) return ArraysShort;
        bool ok = covers(m.vpos, vcount, vpos) && covers(m.fa, fcount, fa) && covers(m.fb, fcount, fb) &&
                  covers(m.fc, fcount, fc) && covers(m.ftex, ftexcount, ftex) && covers(m.fuva, ftexcount, fuva) &&
                  covers(m.fuvb, ftexcount, fuvb) && covers(m.fuvc, ftexcount, fuvc) &&
                  covers_if_present(m.ftype, fcount, ftype) && covers_if_present(m.ftrans, fcount, ftrans);
        frgb = nullptr;
        if (colours) ok = ok && covers(m.frgb, fcount, frgb);
        vnormal = vsharednormal = fnormal = nullptr;
        if (m.fnormal.count() > 0)
            ok = ok && covers(m.fnormal, fcount, fnormal) && covers(m.vnormal, vused, vnormal) &&
                 covers_if_present(m.vsharednormal, vused, vsharednormal);
        return ok ? Fits : ArraysShort;
    }
};

// A corner index at or past the used vertices names no transformed slot.
VANTREL_INLINE void require_corners(u32 a, u32 b, u32 c, s32 vused) {
    const u32 n = (u32)vused;
    if (a >= n || b >= n || c >= n) {
        const u32 bad = a >= n ? a : b >= n ? b : c;
        throw new ArrayIndexOutOfBoundsException((int)bad, vused);
    }
}

// ---- Projection ----------------------------------------------------------------------

// p.x R0 + p.y R1 + p.z R2 + R3, added in that order.
VANTREL_INLINE __m128 transform_point(const Matrix_c& M, __m128 x, __m128 y, __m128 z) {
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, M.row(0)), _mm_mul_ps(y, M.row(1))), _mm_mul_ps(z, M.row(2))),
                      M.row(3));
}
VANTREL_INLINE __m128 transform_point(const Matrix_c& M, float x, float y, float z) {
    return transform_point(M, _mm_set1_ps(x), _mm_set1_ps(y), _mm_set1_ps(z));
}

// c / c.w in all four lanes; a negative clip depth (its sign bit, so -0 too) keeps a
// negative depth, so that a point behind the eye never gets a positive one.
VANTREL_INLINE __m128 divide_by_w(__m128 c) {
    const __m128 n = _mm_div_ps(c, broadcast_lane<3>(c));
    return _mm_or_ps(n, _mm_and_ps(c, _mm_load_ps(reinterpret_cast<const float*>(Matrix_c::ZSignMask))));
}

// Divided by w, onto the screen: x, y in pixels, z the depth.
VANTREL_INLINE __m128 to_screen(__m128 c) {
    return _mm_add_ps(_mm_mul_ps(divide_by_w(c), _mm_load_ps(Rasterizer_n::m_ViewportMul)),
                      _mm_load_ps(Rasterizer_n::m_ViewportAdd));
}

// Every used vertex onto the screen into the thread resource's vertex slots, as
// (x, y, z, z): one division per vertex, before any face is looked at.
inline void transform_vertices(threadresource& tr, const faces_s& f, const Matrix_c& mvp) {
    const Vector4_s* p = f.vpos;
    Vector4_s* out = tr.vertices;
    for (s32 i = 0; i < f.vused; ++i) {
        const __m128 s = to_screen(transform_point(mvp, _mm_set1_ps(p[i].x), _mm_set1_ps(p[i].y), _mm_set1_ps(p[i].z)));
        _mm_store_ps(&out[i].x, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 2, 1, 0)));
    }
}

// The height slots of underwater fog: the negated world y of every vertex.
inline void transform_heights(threadresource& tr, const faces_s& f, const Matrix_c& world) {
    const Vector4_s* p = f.vpos;
    const float w0 = world.m[0][1], w1 = world.m[1][1], w2 = world.m[2][1], w3 = world.m[3][1];
    for (s32 i = 0; i < f.vcount; ++i) tr.vertexvalues[i] = -(((p[i].x * w0 + p[i].y * w1) + p[i].z * w2) + w3);
}

// ---- The sun ----------------------------------------------------------------------------

// The sun's light level at every used vertex through its normal (the shared one where its
// count is not 0) at weight, into the thread resource: the level of model::light_getsunlitrgb,
// four vertices at a time in the same order of operations.
inline void vertex_levels(threadresource& tr, const faces_s& f, const toolkit& tk, float weight) {
    const __m128 sx = _mm_set1_ps(tk.m_SunDirection[0]), sy = _mm_set1_ps(tk.m_SunDirection[1]),
                 sz = _mm_set1_ps(tk.m_SunDirection[2]);
    const __m128 front = _mm_set1_ps(tk.m_SunFrontFactor), back = _mm_set1_ps(tk.m_SunBackFactor);
    const __m128 w = _mm_set1_ps(weight), ambient = _mm_set1_ps(tk.m_Ambient), scale = _mm_set1_ps(256.0f);
    const Vector4_s *N = f.vnormal, *shared = f.vsharednormal;
    s32 i = 0;
    for (; i + 4 <= f.vused; i += 4) {
        __m128 n[4];
        for (int k = 0; k < 4; ++k) {
            n[k] = _mm_load_ps(&N[i + k].x);
            if (shared) {
                const __m128 s = _mm_load_ps(&shared[i + k].x);
                n[k] = SSEMath::select(_mm_cmpneq_ps(broadcast_lane<3>(s), _mm_setzero_ps()), s, n[k]);
            }
        }
        _MM_TRANSPOSE4_PS(n[0], n[1], n[2], n[3]);
        const __m128 d = _mm_div_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, n[0]), _mm_mul_ps(sy, n[1])), _mm_mul_ps(sz, n[2])), n[3]);
        const __m128 factor = SSEMath::select(_mm_cmpgt_ps(d, _mm_setzero_ps()), front, back);
        const __m128 level = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(d, factor), w), ambient), scale);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&tr.vertexlevels[i]), _mm_cvttps_epi32(level));
    }
    for (; i < f.vused; ++i) {
        const Vector4_s& n = shared && shared[i].w != 0.0f ? shared[i] : N[i];
        tr.vertexlevels[i] = modellight_n::sun_level(tk, n, weight);
    }
}

// The sun's channel rule (model::light_getsunlitrgb) on three corner colours at their light
// levels, alpha 255: ((c sun) >> 8) level >> 8 within 4..252. Levels within s16, as the
// sun's make them, run in 16-bit lanes: k <= 254, so the products fit 32 bits and a shifted
// product fits s16; others take the scalar rule.
class sunchannels_c {
public:
    explicit sunchannels_c(const toolkit& tk)
        : m_Tk(&tk),
          m_Sun(_mm_setr_epi16(tk.m_SunColour[2], tk.m_SunColour[1], tk.m_SunColour[0], 0, tk.m_SunColour[2],
                               tk.m_SunColour[1], tk.m_SunColour[0], 0)) {}

    VANTREL_INLINE void apply(u32 (&c)[3], s32 la, s32 lb, s32 lc) const {
        const s32 lo = la < lb ? (la < lc ? la : lc) : (lb < lc ? lb : lc);
        const s32 hi = la > lb ? (la > lc ? la : lc) : (lb > lc ? lb : lc);
        if (lo < -32768 || hi > 32767) {
            c[0] = modellight_n::sun_apply(*m_Tk, c[0], la, 255);
            c[1] = modellight_n::sun_apply(*m_Tk, c[1], lb, 255);
            c[2] = modellight_n::sun_apply(*m_Tk, c[2], lc, 255);
            return;
        }
        const __m128i zero = _mm_setzero_si128();
        // Lanes B, G, R, A of corner a and then b; of c alone.
        const __m128i ab = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)c[0]), _mm_cvtsi32_si128((int)c[1])), zero);
        const __m128i cc = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c[2]), zero);
        const __m128i kab = _mm_srli_epi16(_mm_mullo_epi16(ab, m_Sun), 8);
        const __m128i kc = _mm_srli_epi16(_mm_mullo_epi16(cc, m_Sun), 8);
        const __m128i lab = _mm_setr_epi16((short)la, (short)la, (short)la, (short)la, (short)lb, (short)lb, (short)lb,
                                           (short)lb);
        const __m128i lcc = _mm_set1_epi16((short)lc);
        auto shifted = [](__m128i k, __m128i l) {
            const __m128i lo16 = _mm_mullo_epi16(k, l), hi16 = _mm_mulhi_epi16(k, l);
            return _mm_packs_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo16, hi16), 8),
                                   _mm_srai_epi32(_mm_unpackhi_epi16(lo16, hi16), 8));
        };
        const __m128i low = _mm_set1_epi16(4), high = _mm_set1_epi16(252);
        const __m128i vab = _mm_min_epi16(_mm_max_epi16(shifted(kab, lab), low), high);
        const __m128i vc = _mm_min_epi16(_mm_max_epi16(shifted(kc, lcc), low), high);
        const __m128i bytes = _mm_packus_epi16(vab, vc);
        c[0] = (u32)_mm_cvtsi128_si32(bytes) | 0xFF000000u;
        c[1] = (u32)_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)) | 0xFF000000u;
        c[2] = (u32)_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)) | 0xFF000000u;
    }

private:
    const toolkit* m_Tk;
    __m128i m_Sun;  // the sun's blue, green, red, 0, twice
};

// ---- Trivial reject --------------------------------------------------------------------

// The culler's right, bottom, MaxZ and MinZ lanes; its left and top bounds are 0.
VANTREL_INLINE __m128i culler_bounds() {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Rasterizer_n::m_TriangleCuller));
}

// The eight flags of a vertex q = (x, y, z', z') in s16 lanes 0-3: q > (right, bottom,
// MaxZ', MinZ') in lanes 0-3, q < 0 in lanes 4-7. One compare of (q, 0) against (bounds, q).
VANTREL_INLINE __m128i vertex_flags(__m128i q, __m128i bounds) {
    return _mm_cmpgt_epi16(_mm_move_epi64(q), _mm_unpacklo_epi64(bounds, q));
}

// Exactly "beyond MinZ" left after the AND: no bound is passed by every vertex, and every
// vertex lies beyond MinZ (so a face touching the near side is dropped whole).
VANTREL_INLINE bool only_beyond_minz(__m128i flags) { return _mm_movemask_epi8(flags) == 0x00C0; }

// Trivial reject of a face's three slots (depth scaled by 32767, truncated, saturated to
// s16), then the back face: a, b, c must run counter-clockwise on the screen; zero area and
// NaN drop the face.
VANTREL_INLINE bool face_visible(const Vector4_s& a, const Vector4_s& b, const Vector4_s& c, __m128i bounds) {
    const __m128 scale = _mm_setr_ps(1.0f, 1.0f, 32767.0f, 32767.0f);
    const __m128i ab = _mm_packs_epi32(_mm_cvttps_epi32(_mm_mul_ps(_mm_load_ps(&a.x), scale)),
                                       _mm_cvttps_epi32(_mm_mul_ps(_mm_load_ps(&b.x), scale)));
    const __m128i cq = _mm_cvttps_epi32(_mm_mul_ps(_mm_load_ps(&c.x), scale));
    const __m128i cc = _mm_packs_epi32(cq, cq);
    const __m128i flags = _mm_and_si128(_mm_and_si128(vertex_flags(ab, bounds), vertex_flags(_mm_unpackhi_epi64(ab, ab), bounds)),
                                        vertex_flags(cc, bounds));
    if (!only_beyond_minz(flags)) return false;
    return (a.x - b.x) * (c.y - b.y) > (a.y - b.y) * (c.x - b.x);
}

// The same bounds for one screen point, rounded to nearest instead of truncated.
VANTREL_INLINE bool point_visible(__m128 s, __m128i bounds) {
    const __m128i q = _mm_cvtps_epi32(_mm_mul_ps(s, _mm_setr_ps(1.0f, 1.0f, 32767.0f, 32767.0f)));
    const __m128i z = _mm_shuffle_epi32(q, _MM_SHUFFLE(2, 2, 1, 0));
    return only_beyond_minz(vertex_flags(_mm_packs_epi32(z, z), bounds));
}

// ---- Passes ----------------------------------------------------------------------------

// A model without transparency is drawn in one pass over its faces; one with it in an opaque
// pass and then a translucent pass, each in face order.
enum pass_e { SinglePass, OpaquePass, TranslucentPass };

enum verdict_e { Skip, Draw, Stop };

// Whether face i, not hidden, belongs to the pass: by its transparency t (0 without ftrans),
// and for a textured face whose t leaves it open by whether its texture's entry has
// translucent texels. texels(i) fetches that entry and answers Draw (translucent), Skip
// (not), or Stop when the fetch ran Java and the draw cannot go on.
template <pass_e Pass, class Texels>
VANTREL_INLINE verdict_e in_pass(const faces_s& f, s32 i, Texels texels) {
    if constexpr (Pass == SinglePass) {
        return Draw;
    } else {
        const bool hasTrans = f.ftrans != nullptr;
        const u8 t = hasTrans ? f.ftrans[i] : 0;
        if (Pass == OpaquePass && t != 0) return Skip;
        if (Pass == TranslucentPass && t == 255) return Skip;
        verdict_e translucent = Skip;
        if (i < f.ftexcount && (translucent = texels(i)) == Stop) return Stop;
        if (Pass == OpaquePass) return translucent == Draw ? Skip : Draw;
        return translucent == Draw || t != 0 ? Draw : Skip;
    }
}

// The texture entries of a model's faces, fetched in face order. A face of the texture of the
// fetch before it gets that fetch's entry without another look-up, which would change
// nothing: the entry is the most recently used already, and scheduled for the animation
// clock if it scrolls. A fetch that found nothing is made again: Java is asked each time.
class texturefetch_c {
public:
    explicit texturefetch_c(texturecache* cache) : m_Cache(cache) {}

    // The entry of id, null without a cache or when Java supplies none. asked: Java was
    // asked for it, so what the request may have moved must be read again.
    VANTREL_INLINE const cachedtexture* get(u16 id, bool& asked) {
        asked = false;
        if (!m_Cache) return nullptr;
        if (m_Last && id == m_LastId) return m_Last;
        asked = !m_Cache->resident(id);
        m_Last = m_Cache->gettex(id);
        m_LastId = id;
        return m_Last;
    }

private:
    texturecache* const m_Cache;
    const cachedtexture* m_Last = nullptr;
    u16 m_LastId = 0;
};

// ---- Billboards -------------------------------------------------------------------------

// Places every billboard whose anchor is visible on the screen, writes its per-draw fields
// and draws it through model::render_billboard<ZTest>; after each one the arrays are taken
// again (its texture may have been asked of Java). False when a request changed the render
// target or the model's arrays, so that the draw stops.
template <bool ZTest, class TargetChanged>
bool place_billboards(model& m, faces_s& f, bool colours, const Matrix_c& world, TargetChanged targetChanged) {
    const toolkit& tk = toolkit::instance();
    const Matrix_c modelview = world * tk.m_Camera;
    const Matrix_c& camera = tk.m_Camera;
    const Matrix_c& projection = tk.m_Projection;
    const __m128i bounds = culler_bounds();
    const __m128 camx = _mm_setr_ps(camera.m[0][0], camera.m[1][0], camera.m[2][0], 0.0f);
    const __m128 camy = _mm_setr_ps(camera.m[0][1], camera.m[1][1], camera.m[2][1], 0.0f);
    for (s32 i = 0; i < m.billboards.count() && i < m.bbprops.count(); ++i) {
        const billboard& b = m.billboards.elements()[i];
        billboard_properties& p = m.bbprops.elements()[i];
        if (b.face >= f.fcount) throw new ArrayIndexOutOfBoundsException(b.face, f.fcount);
        const u16 ia = f.fa[b.face], ib = f.fb[b.face], ic = f.fc[b.face];
        require_corners(ia, ib, ic, f.vused);
        const Vector4_s &A = f.vpos[ia], &B = f.vpos[ib], &C = f.vpos[ic];
        const float third = 0.33333334f;
        const float cx = ((B.x + C.x) + A.x) * third, cy = ((B.y + C.y) + A.y) * third,
                    cz = ((B.z + C.z) + A.z) * third;
        const __m128 offset = _mm_setr_ps(p.offsetx, p.offsety, 0.0f, 0.0f);
        // The anchor: into view space, offset there, then projected.
        const __m128 e = _mm_add_ps(divide_by_w(transform_point(modelview, cx, cy, cz)), offset);
        const __m128 s = to_screen(
            transform_point(projection, broadcast_lane<0>(e), broadcast_lane<1>(e), broadcast_lane<2>(e)));
        if (!point_visible(s, bounds)) continue;
        // The extent: the anchor in the world moved along the camera's x and y axes.
        const __m128 w = transform_point(world, cx, cy, cz);
        auto project = [&](__m128 q) {
            const __m128 v = _mm_add_ps(
                divide_by_w(transform_point(camera, broadcast_lane<0>(q), broadcast_lane<1>(q), broadcast_lane<2>(q))),
                offset);
            return to_screen(transform_point(projection, broadcast_lane<0>(v), broadcast_lane<1>(v), broadcast_lane<2>(v)));
        };
        const __m128 sw = project(_mm_add_ps(w, _mm_mul_ps(_mm_set1_ps((float)b.width), camx)));
        const __m128 sh = project(_mm_add_ps(w, _mm_mul_ps(_mm_set1_ps((float)b.height), camy)));
        // Never negative: a difference past 32 bits (NaN, infinity) gives the largest extent.
        auto magnitude = [](s32 v) { return v == INT32_MIN ? INT32_MAX : v < 0 ? -v : v; };
        p.screenx = SSEMath::round_to_int(_mm_cvtss_f32(s));
        p.screeny = SSEMath::round_to_int(SSEMath::lane<1>(s));
        p.pixelwidth = magnitude(SSEMath::round_to_int(_mm_cvtss_f32(sw) - _mm_cvtss_f32(s)));
        p.pixelheight = magnitude(SSEMath::round_to_int(SSEMath::lane<1>(sh) - SSEMath::lane<1>(s)));
        p.depth = SSEMath::lane<2>(s);
        m.render_billboard<ZTest>(&b, &p);
        if (targetChanged() || !f.retake(m, colours)) return false;
    }
    return true;
}

}  // namespace modeldraw_n
