// A model's bounds: its extents and two radii as 16-bit values, cached until positions move.
#include <cmath>

#include "core/SSEMath.h"
#include "model/model.h"

namespace {
// Truncated toward zero; a value outside -32768..32767 keeps its low 16 bits.
inline s16 low16(float f) { return (s16)(u16)(u32)SSEMath::truncate_to_int(f); }
}  // namespace

void model::calcbounding() {
    if (vused > 0) check_pool();
    float lo[3] = {32767.0f, 32767.0f, 32767.0f}, hi[3] = {-32768.0f, -32768.0f, -32768.0f};
    float cylinder = 0.0f, sphere = 0.0f;  // squared radii
    const Vector4_s* pos = vpos.elements();
    for (s32 i = 0; i < vused; ++i) {
        const float q[3] = {pos[i].x, pos[i].y, pos[i].z};
        for (int k = 0; k < 3; ++k) {
            if (q[k] < lo[k]) lo[k] = q[k];
            if (q[k] > hi[k]) hi[k] = q[k];
        }
        const float c = q[0] * q[0] + q[2] * q[2];
        const float s = q[1] * q[1] + c;
        if (c > cylinder) cylinder = c;
        if (s > sphere) sphere = s;
    }
    minx = low16(lo[0]);
    maxx = low16(hi[0]);
    miny = low16(lo[1]);
    maxy = low16(hi[1]);
    minz = low16(lo[2]);
    maxz = low16(hi[2]);
    // A radius rounds up unless its fraction is below 0.01.
    cylinderradius = low16(std::sqrt(cylinder) + 0.99f);
    sphereradius = low16(std::sqrt(sphere) + 0.99f);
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
