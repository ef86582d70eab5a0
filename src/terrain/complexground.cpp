#include "terrain/complexground.h"

#include <cstring>

#include "raster/Rasterizer.h"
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
