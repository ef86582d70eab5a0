#include "terrain/complexground.h"

#include <cstring>

#include "raster/SSEMath.h"
#include "terrain/ground.h"
#include "terrain/shadow.h"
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
