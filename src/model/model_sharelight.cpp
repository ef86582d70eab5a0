// Light sharing between two models that touch: each vertex of one that coincides with a
// vertex of the other adds the other's vertex normal to a sum of its own, which lighting then
// uses (its mean) in place of the vertex's own normal, so that both sides of a seam are lit
// alike.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "model/model.h"
#include "toolkit/toolkit.h"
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

inline void add(Vector4_s& s, const Vector4_s& v) {
    s.x += v.x;
    s.y += v.y;
    s.z += v.z;
    s.w += v.w;
}

// Whether each used vertex of m lies on a smooth face: those, and only those, get a vertex
// normal (setnormals), whatever the positions, so it is known before the normals are made.
std::vector<unsigned char> smooth_vertices(const model& m) {
    std::vector<unsigned char> smooth((size_t)m.vused, 0);
    const unsigned short *A = m.fa.elements(), *B = m.fb.elements(), *C = m.fc.elements();
    const unsigned char* type = m.ftype.elements();
    for (s32 i = 0; i < m.fcount; ++i)
        if (!type || type[i] == FT_SMOOTH)
            for (const u16 v : {A[i], B[i], C[i]})
                if (v < m.vused) smooth[v] = 1;
    return smooth;
}

// f(i, j) for every smooth vertex i of a, shifted back by (fx, fy, fz), within b's bounds box
// and within 0.01 of smooth vertex j of b on each axis, in order, until f returns false.
// Nothing may allocate meanwhile.
template <class F>
void each_match(const model& a, const std::vector<unsigned char>& smoothA, const model& b,
                const std::vector<unsigned char>& smoothB, float fx, float fy, float fz, F f) {
    const float tolerance = 0.01f;
    const float lox = b.minx, hix = b.maxx, loy = b.miny, hiy = b.maxy, loz = b.minz, hiz = b.maxz;
    const Vector4_s *pos = a.vpos.elements(), *opos = b.vpos.elements();
    for (s32 i = 0; i < a.vused; ++i) {
        if (!smoothA[i]) continue;  // used by flat faces only
        const float px = pos[i].x - fx, py = pos[i].y - fy, pz = pos[i].z - fz;
        if (!(loy <= py && py <= hiy && lox <= px && px <= hix && loz <= pz && pz <= hiz)) continue;
        for (s32 j = 0; j < b.vused; ++j) {
            const Vector4_s& q = opos[j];
            if (std::fabs(px - q.x) < tolerance && std::fabs(pz - q.z) < tolerance &&
                std::fabs(py - q.y) < tolerance && smoothB[j] && !f(i, j))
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
    std::vector<unsigned char> smooth = smooth_vertices(*this), otherSmooth = smooth_vertices(other);
    const float fx = (float)dx, fy = (float)dy, fz = (float)dz;
    // The matches need the other model's fresh bounds; a failure below gives both back.
    const bounds_s bounds(*this), otherBounds(other);
    calcbounding();
    other.calcbounding();
    const u64 calls = toolkit::java_calls();
    // First all that can fail, then both models change: the sums that a match needs, then the
    // normals' arrays, which are the models' own where no other model shares them, since
    // nothing can fail after them.
    sharedarray<Vector4_s> sums, otherSums, vn, fn, ovn, ofn;
    // Sums are made only where a model lacks them: both models, as every match writes both.
    const auto lacking = [&] { return vsharednormal.isnull() || other.vsharednormal.isnull(); };
    const auto matched = [&] {
        bool found = false;
        each_match(*this, smooth, other, otherSmooth, fx, fy, fz, [&](s32, s32) { return !(found = true); });
        return found;
    };
    const auto make_both = [&] {
        make_sums(*this, sums);
        // The same model on both sides: one array.
        make_sums(other, same ? sums : otherSums);
    };
    try {
        if (lacking() && matched()) make_both();
        allocatenormals(vn, fn, true);
        if (same) {
            ovn = vn;
            ofn = fn;
        } else {
            other.allocatenormals(ovn, ofn, true);
        }
        // Java may have moved either model's positions, or changed its face types, through a
        // model that shares them (a copy's source, a sibling through one cache). The normals
        // are worked out below, after the last call; the bounds and the matches are worked out
        // again here, making the sums that a new match needs and letting go of those that no
        // match needs now, until a round calls Java no more. Only making sums calls it, and a
        // round that makes them leaves none to make: a second round is the last.
        for (u64 seen = calls; toolkit::java_calls() != seen;) {
            seen = toolkit::java_calls();
            smooth = smooth_vertices(*this);
            otherSmooth = smooth_vertices(other);
            calcbounding();
            other.calcbounding();
            if (lacking() && matched()) {
                make_both();
            } else {
                sums = sharedarray<Vector4_s>();
                otherSums = sharedarray<Vector4_s>();
            }
        }
    } catch (...) {
        bounds.restore(*this);
        otherBounds.restore(other);
        throw;
    }
    count_array_write();
    setnormals(vn, fn);
    other.setnormals(ovn, ofn);
    if (!sums.isnull()) vsharednormal = sums;
    if (!otherSums.isnull()) other.vsharednormal = otherSums;

    Vector4_s* shared = vsharednormal.elements();
    Vector4_s* otherShared = other.vsharednormal.elements();
    const Vector4_s* normal = vnormal.elements();
    const Vector4_s* otherNormal = other.vnormal.elements();
    each_match(*this, smooth, other, otherSmooth, fx, fy, fz, [&](s32 i, s32 j) {
        // The same model on both sides: one array, so s and o may be one entry.
        const Vector4_s n = normal[i], m = otherNormal[j];
        Vector4_s& s = shared[i];
        if (s.w == 0.0f) s = n;
        add(s, m);
        Vector4_s& o = otherShared[j];
        if (o.w == 0.0f) o = m;
        add(o, n);
        return true;
    });
}
