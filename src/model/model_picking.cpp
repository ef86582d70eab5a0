// Queries of a model between draws: whether a screen point falls on it (the screen
// rectangle of its bounding box, then the screen boxes of its faces), the world positions of
// its particle points, and its screen extent, which nothing computes.
#include "model/model_draw.h"

using namespace modeldraw_n;

bool fastinsidetriangle(float px, float py, float ya, float yb, float yc, float xa, float xb, float xc) {
    if (ya > py && yb > py && yc > py) return false;
    if (ya < py && yb < py && yc < py) return false;
    if (xa > px && xb > px && xc > px) return false;
    if (xa < px && xb < px && xc < px) return false;
    return true;
}

int model::pixelat(threadresource& tr, int x, int y, const Matrix_c& world, bool boundsOnly) {
    if (fcount == 0) return 0;
    check_pool();
    // Picking keeps no heights, so every slot of the scratch takes a vertex: a slot per
    // vertex, and every face corner must name a projected one.
    faces_s f;
    f.require(*this, false, false, threadresource::ScratchSlots);
    if (!boundsvalid) calcbounding();

    const Matrix_c M = world * toolkit::instance().m_CameraProjection;
    Vector4_s* slot = tr.scratch;
    const float bx[2] = {(float)minx, (float)maxx}, by[2] = {(float)miny, (float)maxy};
    const float bz[2] = {(float)minz, (float)maxz};
    for (int k = 0; k < 8; ++k) _mm_store_ps(&slot[k].x, project(M, bx[k & 1], by[(k >> 1) & 1], bz[k >> 2]));

    // Only corners at or beyond the near side widen the rectangle.
    float left = 100000.0f, top = 100000.0f, right = -100000.0f, bottom = -100000.0f;
    bool any = false;
    for (int k = 0; k < 8; ++k) {
        const Vector4_s& c = slot[k];
        if (!(c.z >= Rasterizer_n::m_Viewport.MinZ)) continue;
        any = true;
        if (c.x < left) left = c.x;
        if (c.x > right) right = c.x;
        if (c.y < top) top = c.y;
        if (c.y > bottom) bottom = c.y;
    }
    if (!any) return 0;
    const float px = (float)x, py = (float)y;
    if (!(left < px && px < right && top < py && py < bottom)) return 0;
    if (boundsOnly) return 1;

    for (s32 i = 0; i < f.vcount; ++i) _mm_store_ps(&slot[i].x, project(M, f.vpos[i].x, f.vpos[i].y, f.vpos[i].z));
    for (s32 i = 0; i < f.fcount; ++i) {
        require_corners(f.fa[i], f.fb[i], f.fc[i], f.vcount);
        const Vector4_s &a = slot[f.fa[i]], &b = slot[f.fb[i]], &c = slot[f.fc[i]];
        if (a.z < 0.0f || b.z < 0.0f || c.z < 0.0f) continue;
        if (fastinsidetriangle(px, py, a.y, b.y, c.y, a.x, b.x, c.x)) return 1;
    }
    return 0;
}

s32 model::getpslocations(threadresource&, pinned_jintArrayRW& out, const Matrix_c& matrix, s32 start) {
    const s64 points = 3 * (s64)emittercount + effectorcount;
    if (start < 0 || points < 0) throw new IllegalArgumentException("negative particle point count");
    out.require(start + 3 * points);
    if (points == 0) return 0;
    check_pool();
    // Creation checked every index against the vertices; a record changed since must still fit.
    if (psvertices.count() < points || vpos.count() < vcount)
        throw new IllegalStateException("the model's arrays do not cover its counts");
    const unsigned int* ps = psvertices.elements();
    const Vector4_s* pos = vpos.elements();
    s32* o = out.elements + start;
    for (s64 k = 0; k < points; ++k) {
        if (ps[k] >= (u32)vcount) throw new ArrayIndexOutOfBoundsException((int)ps[k], vcount);
        const Vector4_s& p = pos[ps[k]];
        alignas(16) s32 q[4];
        const __m128 w = transform_point(matrix, p.x, p.y, p.z);
        _mm_store_si128(reinterpret_cast<__m128i*>(q), SSEMath::truncate_to_int(w));
        o[3 * k] = q[0];
        o[3 * k + 1] = q[1];
        o[3 * k + 2] = q[2];
    }
    return (s32)points;
}

// The screen extent of a model is not computed between draws (a draw reports its own through
// its rect): there is never an answer.
bool model::getscreenrect(const Matrix_c&, float*) { return false; }
