#include "terrain/complexground.h"

#include <xmmintrin.h>

#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "core/SSEMath.h"
#include "raster/Rasterizer.h"
#include "terrain/ground.h"
#include "terrain/shadow.h"
#include "toolkit/aftercallback.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

complexground::complexground(memorymanager* manager, sharedarray<Vector4_s>& p, sharedarray<unsigned short>& w,
                             sharedarray<unsigned int>& rgba, sharedarray<unsigned int>& planrgba,
                             sharedarray<unsigned short>& tex, sharedarray<scale_data>& scale,
                             const corners (&f)[255], const uv_data (&u)[255], const unsigned char* counts,
                             unsigned char flags, unsigned int colour)
    : genericground(flags), tilecolour(colour) {
    pc = p;
    wd = w;
    vertex_rgba = rgba;
    vertex_planrgba = planrgba;
    vertex_tex = tex;
    tex_scale = scale;
    std::memcpy(facecount, counts, sizeof facecount);
    s32 N = 0;
    for (s32 k = 0; k < FACE_KINDS; ++k) N += facecount[k];
    const s32 T = facecount[0] + facecount[1] + facecount[2] + facecount[3];
    faces = sharedarray<corners>(manager, (u32)N);
    uvs = sharedarray<uv_data>(manager, (u32)T);
    // Both allocations are done: neither block moves again before the copies.
    std::memcpy(faces.elements(), f, (size_t)N * sizeof(corners));
    if (T) std::memcpy(uvs.elements(), u, (size_t)T * sizeof(uv_data));
}

complexground::complexground(unsigned char flags) : genericground(flags), tilecolour(0), facecount{} {}

complexground::~complexground() {}

s32 complexground::drawnfaces() const {
    return facecount[0] + facecount[1] + facecount[2] + facecount[3] + facecount[4];
}

void complexground::generateshadow(ground& g, int x, int z, shadow* s) {
    const s32 sh = toolkit::instance().m_ShadowShift;
    const s32 T = g.tilesize;
    const s32 n = pc.count();
    const Vector4_s* p = pc.elements();
    const corners* f = faces.elements();
    if (!p || !f) return;  // the pool has been released
    // Cells relative to the tile's corner, kept in 16 bits.
    auto cell = [&](float v, s32 origin) {
        return (s32)(s16)((s32)((u32)SSEMath::truncate_to_int(v) - (u32)origin) >> sh);
    };
    const s32 drawn = drawnfaces();
    for (s32 F = 0; F < drawn; ++F) {
        const u8 a = f[F].v[0], b = f[F].v[1], c = f[F].v[2];
        VANTREL_CHECK(a < n && b < n && c < n);
        const s32 ax = cell(p[a].x, x * T), az = cell(p[a].z, z * T);
        const s32 bx = cell(p[b].x, x * T), bz = cell(p[b].z, z * T);
        const s32 cx = cell(p[c].x, x * T), cz = cell(p[c].z, z * T);
        // Faces wound the other way, or without area, cast nothing.
        if ((s64)(bx - ax) * (cz - az) - (s64)(bz - az) * (cx - ax) > 0) s->rastertriangle(az, bz, cz, ax, bx, cx);
    }
}

void complexground::fillfacegridmask(memorymanager& manager, ground& g, int tx, int tz, bool diagonal) {
    const s32 N = drawnfaces();
    facegridmask = sharedarray<unsigned char>(&manager, (u32)N);
    const float X = (float)(tx * g.tilesize), Z = (float)(tz * g.tilesize);
    const Vector4_s* p = pc.elements();
    u8* out = facegridmask.elements();
    for (s32 i = 0; i < N; ++i) {
        bool a = true, b = true;
        for (int k = 0; k < 3; ++k) {
            const Vector4_s& v = p[faces[i].v[k]];
            const float x = v.x - X, z = v.z - Z;
            if (diagonal) {
                a = a && x + z <= 128.001f;
                b = b && x + z >= 127.99f;
            } else {
                a = a && z >= x;
                b = b && x >= z;
            }
        }
        out[i] = diagonal ? (a ? 3 : b ? 5 : 1) : (a ? 4 : b ? 2 : 1);
    }
}

void complexground::renderplan(threadresource& tr, ground& g, int x, int z, float X, float Y, float d) {
    if (!Rasterizer_n::m_pColourBuffer) return;
    // Each face is coloured from its own texture id: kinds 0 and 1 hold three ids a face,
    // kinds 2 and 3 one, kinds 4 and 5 none.
    s32 f = 0, tex = 0;
    for (int k = 0; k < FACE_KINDS; ++k)
        for (s32 i = 0; i < facecount[k]; ++i, ++f) {
            renderface_plan(tr, g, x, z, f, faces[f], k <= 3 ? tex : -1, X, Y, d);
            tex += k <= 1 ? 3 : k <= 3 ? 1 : 0;
        }
}

void complexground::render(threadresource& tr, ground& g, int x, int z) {
    if (drawnfaces() == 0) return;  // kind-5 faces belong to the map view
    if (!Rasterizer_n::m_pColourBuffer && !Rasterizer_n::m_pDepthBuffer) return;
    // The shadow texture's columns may be asked of the ground's pool, whose call for space
    // runs Java, which may bind another target or free this one: the instance, and every
    // address that the faces are drawn from, follow the buffers bound after it.
    update_shadow_tex(g, x, z);
    const bool colour = Rasterizer_n::m_pColourBuffer != nullptr, depth = Rasterizer_n::m_pDepthBuffer != nullptr;
    if (colour && depth) renderComplex<true, true>(tr, g, x, z);
    else if (colour) renderComplex<true, false>(tr, g, x, z);
    else if (depth) renderComplex<false, true>(tr, g, x, z);
}

namespace {
// A texture request runs Java, which may allocate in the pool (moving the tile's blocks) or
// change the render target: pool data is addressed afresh for every face, and the tile is
// left part-drawn once the buffers are no longer those its instance was chosen for.
template <bool HeightFog, bool CW, bool DW>
void renderfaces(complexground& t, threadresource& tr, ground& g, int x, int z, const tile_pldata* rec) {
    const aftercallback_c after(Rasterizer_n::m_pColourBuffer, Rasterizer_n::m_pDepthBuffer);
    s32 f = 0, tex = 0, scale = 0;
    auto kind = [&](auto K) {
        constexpr int k = decltype(K)::value;
        for (s32 i = 0; i < t.facecount[k]; ++i, ++f) {
            if (after.target_changed()) return false;
            const uv_data* uv = k <= 3 ? &t.uvs[f] : nullptr;
            const u8* mask = t.facegridmask.elements();
            const u8 m = HeightFog ? 0 : mask ? mask[f] : 1;
            t.template renderface<k, HeightFog, CW, DW>(tr, g, x, z, f, t.faces[f], tex, scale, uv,
                                                        HeightFog ? nullptr : rec, m);
            tex += k <= 1 ? 3 : k <= 3 ? 1 : 0;
            scale += k == 0 ? 3 : k == 2 ? 1 : 0;
        }
        return true;
    };
    kind(std::integral_constant<int, 0>()) && kind(std::integral_constant<int, 1>()) &&
        kind(std::integral_constant<int, 2>()) && kind(std::integral_constant<int, 3>()) &&
        kind(std::integral_constant<int, 4>());
}
}  // namespace

template <bool ColourWrite, bool DepthWrite>
void complexground::renderComplex(threadresource& tr, ground& g, int x, int z) {
    // Entered with the shadow texture up to date (render): only texture requests call Java.
    // The tile's arrays lie apart in the pool: their first lines and block records are asked
    // for together, so that the misses overlap instead of following one another.
    for (const allocatedmemory_autopointer* h : {&pc.handle, &faces.handle, &uvs.handle, &vertex_rgba.handle,
                                                 &vertex_tex.handle, &tex_scale.handle}) {
        _mm_prefetch(reinterpret_cast<const char*>(h->address), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(h->block), _MM_HINT_T0);
    }
    if (pldata.handle.block) _mm_prefetch(reinterpret_cast<const char*>(&pldata[pldata_index]), _MM_HINT_T0);
    if (const Vector4_s* N = g.normals.elements()) {
        // The tile's corner normals: two rows of two.
        _mm_prefetch(reinterpret_cast<const char*>(N + x * (g.width + 1) + z), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(N + (x + 1) * (g.width + 1) + z), _MM_HINT_T0);
    }
    toolkit& tk = *tr.m_pToolkit;
    const s32 n = pc.count();
    // Faces name their corners by a byte: no more than the scratch can hold is projected.
    VANTREL_CHECK(n <= threadresource::ScratchSlots);
    const Vector4_s* p = pc.elements();
    const bool lift = tk.m_Underwater && wd.handle.block;
    const u16* w = lift ? wd.elements() : nullptr;
    if (lift && wd.count() < n) throw new ArrayIndexOutOfBoundsException(n - 1, wd.count());
    const Matrix_c& V = tk.m_Camera;
    const __m128 R0 = tk.m_CameraProjection.row(0), R1 = tk.m_CameraProjection.row(1);
    const __m128 R2 = tk.m_CameraProjection.row(2), R3 = tk.m_CameraProjection.row(3);
    const __m128 Mul = _mm_load_ps(Rasterizer_n::m_ViewportMul), Add = _mm_load_ps(Rasterizer_n::m_ViewportAdd);
    const __m128 ZSign = _mm_load_ps(reinterpret_cast<const float*>(Matrix_c::ZSignMask));
    const float liftStart = Rasterizer_n::m_ZFar - 2048.0f;
    for (s32 i = 0; i < n; ++i) {
        const float vx = p[i].x, vz = p[i].z;
        float vy = p[i].y;
        if (lift) {
            // Far vertices rise toward the water surface, so distant shores meet the fog.
            const float e = ((vx * V.m[0][2] + vy * V.m[1][2]) + vz * V.m[2][2]) + V.m[3][2];
            float t = (e - liftStart) / 1048.0f;
            t = t > 1.0f ? 1.0f : t < 0.0f ? 0.0f : t;
            const float d = ((vy - (float)w[i]) + 10.0f) - vy;
            vy = vy + d * t;
        }
        const __m128 c = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(vx), R0), _mm_mul_ps(_mm_set1_ps(vy), R1)),
                                               _mm_mul_ps(_mm_set1_ps(vz), R2)),
                                    R3);
        __m128 q = _mm_div_ps(c, _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 3)));
        q = _mm_or_ps(q, _mm_and_ps(c, ZSign));
        const __m128 s = _mm_add_ps(_mm_mul_ps(q, Mul), Add);
        _mm_store_ps(&tr.scratch[i].x, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 2, 1, 0)));
    }
    // By value: a light removed from a callback frees the record's block.
    tile_pldata lights;
    const tile_pldata* rec = nullptr;
    if (pldata.handle.block) {
        lights = pldata.at(pldata_index);
        rec = &lights;
    }
    VANTREL_CHECK(faces.count() >= drawnfaces() && uvs.count() >= facecount[0] + facecount[1] + facecount[2] + facecount[3]);
    if (tk.m_Underwater) {
        // The tile's colour tints the height fog of what is drawn after it.
        for (int l = 0; l < 4; ++l) Rasterizer_n::m_HeightFogColour[l] = (float)((tilecolour >> (8 * l)) & 0xFF) * 256.0f;
        renderfaces<true, ColourWrite, DepthWrite>(*this, tr, g, x, z, nullptr);
    } else {
        renderfaces<false, ColourWrite, DepthWrite>(*this, tr, g, x, z, rec);
    }
}

template void complexground::renderComplex<true, true>(threadresource&, ground&, int, int);
template void complexground::renderComplex<true, false>(threadresource&, ground&, int, int);
template void complexground::renderComplex<false, true>(threadresource&, ground&, int, int);
