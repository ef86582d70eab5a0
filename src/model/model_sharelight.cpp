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
// A fresh zero-filled sum per used vertex, in the model's own pool. The pool may ask Java for
// space; the monitor keeps it from being released meanwhile.
void make_sums(model& m) {
    memorymanager::monitor_c monitor(m.pool);
    m.vsharednormal = sharedarray<Vector4_s>(m.pool, (u32)m.vused);
    std::memset(static_cast<void*>(m.vsharednormal.elements()), 0, (size_t)m.vused * sizeof(Vector4_s));
}

// Bad records would be read past their end: every array read covers the used vertices.
void require_covered(const model& m) {
    m.check_pool();
    if (m.vpos.count() < m.vused || m.vnormal.count() < m.vused ||
        (!m.vsharednormal.isnull() && m.vsharednormal.count() < m.vused))
        throw new IllegalStateException("the model's arrays do not cover its counts");
}

inline void add(Vector4_s& s, const Vector4_s& v) {
    s.x += v.x;
    s.y += v.y;
    s.z += v.z;
    s.w += v.w;
}
}  // namespace

void model::sharelight(threadresource&, model& other, s32 dx, s32 dy, s32 dz, bool) {
    static const char* const refused = "Can't sharelight if functionmask does not contain FM_SHARELIGHT";
    if (!(functionmask & FM_SHARELIGHT) || !(other.functionmask & FM_SHARELIGHT))
        throw new IllegalStateException(refused);
    check_pool();
    other.check_pool();
    // Allocations may call Java, which must destroy neither model meanwhile.
    hold_c holdThis(*this), holdOther(other);
    calcbounding();
    calculatenormals();
    other.calcbounding();
    other.calculatenormals();
    require_covered(*this);
    require_covered(other);

    const float tolerance = 0.01f;
    const float fx = (float)dx, fy = (float)dy, fz = (float)dz;
    const float lox = other.minx, hix = other.maxx, loy = other.miny, hiy = other.maxy, loz = other.minz,
                hiz = other.maxz;
    const s32 n1 = vused, n2 = other.vused;
    // Both models may share one pool, whose blocks move when it allocates: the pointers are
    // taken again after each allocation.
    const Vector4_s *pos = vpos.elements(), *normal = vnormal.elements();
    const Vector4_s *opos = other.vpos.elements(), *onormal = other.vnormal.elements();
    for (s32 i = 0; i < n1; ++i) {
        const Vector4_s n = normal[i];
        if (n.w == 0.0f) continue;  // used by flat faces only
        const float px = pos[i].x - fx, py = pos[i].y - fy, pz = pos[i].z - fz;
        if (!(loy <= py && py <= hiy && lox <= px && px <= hix && loz <= pz && pz <= hiz)) continue;
        for (s32 j = 0; j < n2; ++j) {
            const Vector4_s& q = opos[j];
            if (!(std::fabs(px - q.x) < tolerance && std::fabs(pz - q.z) < tolerance &&
                  std::fabs(py - q.y) < tolerance && onormal[j].w != 0.0f))
                continue;
            const Vector4_s m = onormal[j];
            if (vsharednormal.isnull() || other.vsharednormal.isnull()) {
                if (vsharednormal.isnull()) make_sums(*this);
                if (other.vsharednormal.isnull()) make_sums(other);
                pos = vpos.elements();
                normal = vnormal.elements();
                opos = other.vpos.elements();
                onormal = other.vnormal.elements();
            }
            // The same model on both sides: one array, so s and o may be one entry.
            Vector4_s& s = vsharednormal.elements()[i];
            if (s.w == 0.0f) s = n;
            add(s, m);
            Vector4_s& o = other.vsharednormal.elements()[j];
            if (o.w == 0.0f) o = m;
            add(o, n);
        }
    }
}
