// Light sharing between two models that touch: each vertex of one that coincides with a
// vertex of the other adds the other's vertex normal to a sum of its own, which lighting then
// uses (its mean) in place of the vertex's own normal, so that both sides of a seam are lit
// alike.
#include <cmath>
#include <cstring>

#include "model/model.h"
#include "util/exception.h"
#include "util/memorymanager/memorymanager.h"

namespace {
// A fresh zero-filled sum per used vertex of m, in its own pool, unless it has some. The pool
// may ask Java for space; the monitor keeps it from being released meanwhile.
void make_sums(model& m, sharedarray<Vector4_s>& sums) {
    if (!m.vsharednormal.isnull() || !sums.isnull()) return;
    memorymanager::monitor_c monitor(m.pool);
    sums = sharedarray<Vector4_s>(m.pool, (u32)m.vused);
    std::memset(static_cast<void*>(sums.elements()), 0, (size_t)m.vused * sizeof(Vector4_s));
}

// Bad records would be read past their end: every array read covers the used vertices (the
// normals are made afresh for them).
void require_covered(const model& m) {
    m.check_pool();
    if (m.vpos.count() < m.vused || (!m.vsharednormal.isnull() && m.vsharednormal.count() < m.vused))
        throw new IllegalStateException("the model's arrays do not cover its counts");
}

// The normals of a model, to be given back.
struct normals_s {
    sharedarray<Vector4_s> vertices, faces;
    explicit normals_s(const model& m) : vertices(m.vnormal), faces(m.fnormal) {}
    void restore(model& m) const {
        m.vnormal = vertices;
        m.fnormal = faces;
    }
};

inline void add(Vector4_s& s, const Vector4_s& v) {
    s.x += v.x;
    s.y += v.y;
    s.z += v.z;
    s.w += v.w;
}

// f(i, j) for every smooth vertex i of a, shifted back by (fx, fy, fz), within b's bounds box
// and within 0.01 of smooth vertex j of b on each axis, in order, until f returns false.
// Nothing may allocate meanwhile.
template <class F>
void each_match(const model& a, const model& b, float fx, float fy, float fz, F f) {
    const float tolerance = 0.01f;
    const float lox = b.minx, hix = b.maxx, loy = b.miny, hiy = b.maxy, loz = b.minz, hiz = b.maxz;
    const Vector4_s *pos = a.vpos.elements(), *normal = a.vnormal.elements();
    const Vector4_s *opos = b.vpos.elements(), *onormal = b.vnormal.elements();
    for (s32 i = 0; i < a.vused; ++i) {
        if (normal[i].w == 0.0f) continue;  // used by flat faces only
        const float px = pos[i].x - fx, py = pos[i].y - fy, pz = pos[i].z - fz;
        if (!(loy <= py && py <= hiy && lox <= px && px <= hix && loz <= pz && pz <= hiz)) continue;
        for (s32 j = 0; j < b.vused; ++j) {
            const Vector4_s& q = opos[j];
            if (std::fabs(px - q.x) < tolerance && std::fabs(pz - q.z) < tolerance &&
                std::fabs(py - q.y) < tolerance && onormal[j].w != 0.0f && !f(i, j))
                return;
        }
    }
}
}  // namespace

void model::sharelight(threadresource&, model& other, s32 dx, s32 dy, s32 dz, bool) {
    static const char* const refused = "Can't sharelight if functionmask does not contain FM_SHARELIGHT";
    if (!(functionmask & FM_SHARELIGHT) || !(other.functionmask & FM_SHARELIGHT))
        throw new IllegalStateException(refused);
    require_covered(*this);
    require_covered(other);
    // Allocations may call Java, which must destroy neither model meanwhile.
    hold_c holdThis(*this), holdOther(other);
    const bool same = &other == this;
    // First all that can fail, then both models change. With the sums of both there already
    // nothing can fail past the normals' arrays, so normals that no other model shares are
    // worked out again in place; otherwise the sums are had only where a match needs them,
    // which the new normals decide, so the new normals are had in new arrays, and the old
    // ones given back should a sum fail.
    const bool inPlace = !vsharednormal.isnull() && !other.vsharednormal.isnull();
    sharedarray<Vector4_s> vn, fn, ovn, ofn;
    allocatenormals(vn, fn, inPlace);
    if (same) {
        ovn = vn;
        ofn = fn;
    } else {
        other.allocatenormals(ovn, ofn, inPlace);
    }
    const bounds_s bounds(*this), otherBounds(other);
    const normals_s normals(*this), otherNormals(other);
    calcbounding();
    setnormals(vn, fn);
    other.calcbounding();
    other.setnormals(ovn, ofn);

    const float fx = (float)dx, fy = (float)dy, fz = (float)dz;
    if (!inPlace) {
        bool matched = false;
        each_match(*this, other, fx, fy, fz, [&](s32, s32) { return !(matched = true); });
        sharedarray<Vector4_s> sums, otherSums;
        try {
            if (matched) make_sums(*this, sums);
            // The same model on both sides: one array.
            if (matched) make_sums(other, same ? sums : otherSums);
        } catch (...) {
            bounds.restore(*this);
            normals.restore(*this);
            otherBounds.restore(other);
            otherNormals.restore(other);
            throw;
        }
        if (!sums.isnull()) vsharednormal = sums;
        if (!otherSums.isnull()) other.vsharednormal = otherSums;
    }
    Vector4_s* sums = vsharednormal.elements();
    Vector4_s* otherSums = other.vsharednormal.elements();
    const Vector4_s* normal = vnormal.elements();
    const Vector4_s* otherNormal = other.vnormal.elements();
    each_match(*this, other, fx, fy, fz, [&](s32 i, s32 j) {
        // The same model on both sides: one array, so s and o may be one entry.
        const Vector4_s n = normal[i], m = otherNormal[j];
        Vector4_s& s = sums[i];
        if (s.w == 0.0f) s = n;
        add(s, m);
        Vector4_s& o = otherSums[j];
        if (o.w == 0.0f) o = m;
        add(o, n);
        return true;
    });
}
