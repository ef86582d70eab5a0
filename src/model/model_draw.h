#pragma once
// What the stages that draw a model share: the arrays one draw reads, checked against the
// model's counts and the thread resource's scratch; the projection of points and the vertex
// transform into the scratch; the packed trivial reject and the back-face test; the pass
// filter of translucent faces; and the placement of the billboards on the screen.
#include <emmintrin.h>

#include "core/Matrix.h"
#include "core/SSEMath.h"
#include "model/model.h"
#include "raster/Rasterizer.h"
#include "toolkit/aftercallback.h"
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

    // The model's counts and pointers; colours: frgb must cover the faces. The scratch's slots
    // (a draw's vertex slots unless given) must hold every vertex, or only the used ones when
    // usedOnly (nothing else is projected).
    fit_e take(const model& m, bool colours, bool usedOnly = false, s32 slots = threadresource::VertexSlots) {
        if (m.vcount < 0 || m.vused < 0 || m.vused > m.vcount || m.ftexcount > m.fcount ||
            (usedOnly ? m.vused : m.vcount) > slots)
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
    void require(const model& m, bool colours, bool usedOnly = false, s32 slots = threadresource::VertexSlots) {
        switch (take(m, colours, usedOnly, slots)) {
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
// The point in the first three lanes of q.
VANTREL_INLINE __m128 transform_point(const Matrix_c& M, __m128 q) {
    return transform_point(M, broadcast_lane<0>(q), broadcast_lane<1>(q), broadcast_lane<2>(q));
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

// A point onto the screen through M, as a face corner is drawn: (x, y, depth, w lane).
VANTREL_INLINE __m128 project(const Matrix_c& M, float x, float y, float z) {
    return to_screen(transform_point(M, x, y, z));
}
VANTREL_INLINE __m128 project(const Matrix_c& M, __m128 q) { return to_screen(transform_point(M, q)); }

// |v| of a screen difference, where a value past 32 bits (INT32_MIN from NaN or infinity)
// gives the largest: never negative.
VANTREL_INLINE s32 magnitude(s32 v) { return v == INT32_MIN ? INT32_MAX : v < 0 ? -v : v; }

// Every used vertex onto the screen into the thread resource's vertex slots, as
// (x, y, z, z): one division per vertex, before any face is looked at.
inline void transform_vertices(threadresource& tr, const faces_s& f, const Matrix_c& mvp) {
    const Vector4_s* p = f.vpos;
    Vector4_s* out = tr.vertices;
    for (s32 i = 0; i < f.vused; ++i) {
        const __m128 s = project(mvp, p[i].x, p[i].y, p[i].z);
        _mm_store_ps(&out[i].x, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 2, 1, 0)));
    }
}

// The height slots of underwater fog: the negated world y of every vertex.
inline void transform_heights(threadresource& tr, const faces_s& f, const Matrix_c& world) {
    const Vector4_s* p = f.vpos;
    const float w0 = world.m[0][1], w1 = world.m[1][1], w2 = world.m[2][1], w3 = world.m[3][1];
    for (s32 i = 0; i < f.vcount; ++i) tr.vertexvalues[i] = -(((p[i].x * w0 + p[i].y * w1) + p[i].z * w2) + w3);
}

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

// What a texture request may change under a model's draw: the target its member was chosen
// for, and the arrays it reads, which Java rewrites through any sharer (counted by
// model::array_writes; a ground's tiles watch the target alone). Read after a request only.
class drawwatch_c {
public:
    drawwatch_c()
        : m_Target(Rasterizer_n::m_pColourBuffer, Rasterizer_n::m_pDepthBuffer), m_Writes(model::array_writes()) {}
    // The draw ends here, part-drawn.
    bool stop() const { return m_Target.target_changed() || model::array_writes() != m_Writes; }

private:
    const aftercallback_c m_Target;
    const u64 m_Writes;
};

// ---- Billboards -------------------------------------------------------------------------

// Places every billboard whose anchor is visible on the screen, writes its per-draw fields
// and draws it through model::render_billboard<ZTest>; after each one the arrays are taken
// again (its texture may have been asked of Java). False when a request changed the render
// target or the model's arrays, so that the draw stops.
template <bool ZTest>
bool place_billboards(model& m, faces_s& f, bool colours, const Matrix_c& world, const drawwatch_c& watch) {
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
        const __m128 s = project(projection, e);
        if (!point_visible(s, bounds)) continue;
        // The extent: the anchor in the world moved along the camera's x and y axes.
        const __m128 w = transform_point(world, cx, cy, cz);
        auto from_world = [&](__m128 q) {
            return project(projection, _mm_add_ps(divide_by_w(transform_point(camera, q)), offset));
        };
        const __m128 sw = from_world(_mm_add_ps(w, _mm_mul_ps(_mm_set1_ps((float)b.width), camx)));
        const __m128 sh = from_world(_mm_add_ps(w, _mm_mul_ps(_mm_set1_ps((float)b.height), camy)));
        p.screenx = SSEMath::round_to_int(_mm_cvtss_f32(s));
        p.screeny = SSEMath::round_to_int(SSEMath::lane<1>(s));
        p.pixelwidth = magnitude(SSEMath::round_to_int(_mm_cvtss_f32(sw) - _mm_cvtss_f32(s)));
        p.pixelheight = magnitude(SSEMath::round_to_int(SSEMath::lane<1>(sh) - SSEMath::lane<1>(s)));
        p.depth = SSEMath::lane<2>(s);
        m.render_billboard<ZTest>(&b, &p);
        if (watch.stop() || !f.retake(m, colours)) return false;
    }
    return true;
}

}  // namespace modeldraw_n
