// A model's bounds: its extents and two radii as 16-bit values, cached until positions move.
#include <emmintrin.h>

#include <cmath>

#include "core/SSEMath.h"
#include "model/model.h"

namespace {
// Truncated toward zero; a value outside -32768..32767 keeps its low 16 bits.
inline s16 low16(float f) { return (s16)(u16)(u32)SSEMath::truncate_to_int(f); }

// A radius from its square r2: the root, rounded up unless its fraction is below 0.01. r2
// is a sum of squares of floats in double (each square is exact, 48 bits); with integer
// positions of magnitude below 2^25 it is an exact integer and so is the decision. In single
// precision sqrt(r2) + 0.99 would round up roots whose fraction is just below 0.01.
s16 radius(double r2) {
    const double s = std::sqrt(r2);
    // Far beyond 16 bits only the low bits are kept (a root past 32 bits keeps none: the SSE
    // rule gives INT_MIN); below 2^26, n * n is exact.
    if (!(s < 67108864.0)) return (s16)(u16)(u32)_mm_cvttsd_si32(_mm_set_sd(s + 0.99));
    // The rounded root is at most one above the integer part of the exact one.
    double n = (double)(s32)s;
    if (n * n > r2) n -= 1.0;
    // r2 - n^2 is exact (both are multiples of r2's last place), and below 2n + 1 < 2^27, so
    // with an integer r2 the product by 10000 is exact too: the fraction is 0.01 or more when
    // r2 >= (n + 1/100)^2, that is 10000 (r2 - n^2) >= 200 n + 1.
    const bool up = (r2 - n * n) * 10000.0 >= 200.0 * n + 1.0;
    return (s16)(u16)(u32)((s32)n + (up ? 1 : 0));
}
}  // namespace

model::bounds_s::bounds_s(const model& m)
    : valid(m.boundsvalid), cylinder(m.cylinderradius), sphere(m.sphereradius), miny(m.miny), maxy(m.maxy),
      minx(m.minx), maxx(m.maxx), minz(m.minz), maxz(m.maxz) {}

void model::bounds_s::restore(model& m) const {
    m.boundsvalid = valid;
    m.cylinderradius = cylinder;
    m.sphereradius = sphere;
    m.miny = miny;
    m.maxy = maxy;
    m.minx = minx;
    m.maxx = maxx;
    m.minz = minz;
    m.maxz = maxz;
}

void model::calcbounding() {
    if (vused > 0) check_pool();
    float lo[3] = {32767.0f, 32767.0f, 32767.0f}, hi[3] = {-32768.0f, -32768.0f, -32768.0f};
    double cylinder = 0.0, sphere = 0.0;  // squared radii
    const Vector4_s* pos = vpos.elements();
    for (s32 i = 0; i < vused; ++i) {
        const float q[3] = {pos[i].x, pos[i].y, pos[i].z};
        for (int k = 0; k < 3; ++k) {
            if (q[k] < lo[k]) lo[k] = q[k];
            if (q[k] > hi[k]) hi[k] = q[k];
        }
        const double x = q[0], y = q[1], z = q[2];
        const double c = x * x + z * z;
        const double s = y * y + c;
        if (c > cylinder) cylinder = c;
        if (s > sphere) sphere = s;
    }
    minx = low16(lo[0]);
    maxx = low16(hi[0]);
    miny = low16(lo[1]);
    maxy = low16(hi[1]);
    minz = low16(lo[2]);
    maxz = low16(hi[2]);
    cylinderradius = radius(cylinder);
    sphereradius = radius(sphere);
    boundsvalid = true;
}

s16 model::get_maxz() {
    if (!boundsvalid) calcbounding();
    return maxz;
}
s16 model::get_minz() {
    if (!boundsvalid) calcbounding();
    return minz;
}
s16 model::get_maxy() {
    if (!boundsvalid) calcbounding();
    return maxy;
}
s16 model::get_miny() {
    if (!boundsvalid) calcbounding();
    return miny;
}
s16 model::get_maxx() {
    if (!boundsvalid) calcbounding();
    return maxx;
}
s16 model::get_minx() {
    if (!boundsvalid) calcbounding();
    return minx;
}
s16 model::getradius_sphere() {
    if (!boundsvalid) calcbounding();
    return sphereradius;
}
s16 model::getradius_cylinder() {
    if (!boundsvalid) calcbounding();
    return cylinderradius;
}
