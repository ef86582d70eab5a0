// Fitting a model to the terrain: its vertices moved vertically onto the height grid of a
// ground under its world position (or of two grounds), once, in place.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/SSEMath.h"
#include "model/model.h"
#include "terrain/ground.h"
#include "util/exception.h"
#include "util/mymath.h"

namespace {

// The interpolation of a ground's heights in 32-bit integer fixed point, inline: the caller
// has checked that tile (gx, gz) lies on the grid, so gx + 1 and gz + 1 are corners.
// Products wrap as 32-bit ints do; shifts are arithmetic.
class heights_c {
public:
    explicit heights_c(const ground& g)
        : m_Heights(g.heights), m_Stride(g.width + 1), m_Shift(g.tileshift), m_Size(g.tilesize) {}

    s32 at(s32 X, s32 Z) const {
        const s32 gx = X >> m_Shift, gz = Z >> m_Shift;
        const s32 fx = X & (m_Size - 1), fz = Z & (m_Size - 1);
        const int* H = m_Heights.elements();
        const s32 i = gx * m_Stride + gz;
        const s32 near = wadd(wmul(H[i], m_Size - fx), wmul(H[i + m_Stride], fx)) >> m_Shift;
        const s32 far = wadd(wmul(H[i + 1], m_Size - fx), wmul(H[i + m_Stride + 1], fx)) >> m_Shift;
        return wadd(wmul(far, fz), wmul(near, m_Size - fz)) >> m_Shift;
    }

    s32 corner(s64 i, s64 j) const { return m_Heights.elements()[i * m_Stride + j]; }

private:
    static s32 wmul(s32 a, s32 b) { return (s32)((u32)a * (u32)b); }
    static s32 wadd(s32 a, s32 b) { return (s32)((u32)a + (u32)b); }

    // The ground's own handle, read afresh at each use: a second handle would link itself
    // into the block's owners, which h.pa (any thread) may not change.
    const sharedarray<int>& m_Heights;
    s32 m_Stride, m_Shift, m_Size;
};

// The rectangle [x0, x1] x [z0, z1] of world coordinates, with a tile to spare beyond its
// far edges, lies on the ground. An empty one (the bounds of a model without covered
// vertices, minima 32767 and maxima -32768) lies on none: its corners are off the grid.
bool on_ground(const ground& g, s64 x0, s64 x1, s64 z0, s64 z1) {
    return x0 <= x1 && z0 <= z1 && x0 >= 0 && z0 >= 0 && ((x1 + g.tilesize) >> g.tileshift) < g.width &&
           ((z1 + g.tilesize) >> g.tileshift) < g.length;
}

// Tile (X >> shift, Z >> shift) lies in the first width - margin by length - margin tiles.
bool tile_within(const ground& g, s64 X, s64 Z, s32 margin) {
    const s64 gx = X >> g.tileshift, gz = Z >> g.tileshift;
    return gx >= 0 && gz >= 0 && gx < (s64)g.width - margin && gz < (s64)g.length - margin;
}

// a * b / c in 64 bits, truncated toward zero; false when it does not fit (only for
// positions far outside any ground).
bool muldiv(s64 a, s64 b, s64 c, s64& out) {
    s64 product;
    if (__builtin_mul_overflow(a, b, &product) || product == INT64_MIN) return false;
    out = product / c;
    return true;
}

inline s32 wsub(s32 a, s32 b) { return (s32)((u32)a - (u32)b); }

}  // namespace

int model::fit_demand(int type, memorymanager::demand_s* out) const {
    // Only tilting turns the model, and a point-lit model gets new normals for its new
    // positions (hillrotate).
    const u32 axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;
    if (!pool || type != 3 || !(flags & MF_POINTLIT) || (functionmask & axes) != axes) return 0;
    return normals_demand(out);
}

int model::hillchange(int type, int value, ground& g, ground* second, int x, int y, int z) {
    require_bits(type == 3 ? FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z : FM_MODIFY_Y);
    check_pool();
    g.check_pool();
    if (second) second->check_pool();
    if (!boundsvalid) calcbounding();

    // The footprint in world units, in 64 bits: a position near the ends of int would wrap.
    const s64 fx0 = (s64)x + minx, fx1 = (s64)x + maxx, fz0 = (s64)z + minz, fz1 = (s64)z + maxz;
    if (type != 4 && !on_ground(g, fx0, fx1, fz0, fz1)) return 0;
    if (type == 4 || type == 5) {
        if (!second || !on_ground(*second, fx0, fx1, fz0, fz1)) return 0;
        // The second grid is read in the first one's layout: it must be the same.
        if (second->width != g.width || second->length != g.length || second->tilesize != g.tilesize) return 0;
    }
    const heights_c h(g);
    if (type != 4 && type != 5) {
        const s64 i0 = fx0 >> g.tileshift, i1 = (fx1 + g.tilesize - 1) >> g.tileshift;
        const s64 j0 = fz0 >> g.tileshift, j1 = (fz1 + g.tilesize - 1) >> g.tileshift;
        // Flat at the model's height: nothing to fit.
        if (h.corner(i0, j0) == y && h.corner(i1, j0) == y && h.corner(i0, j1) == y && h.corner(i1, j1) == y)
            return 0;
    }

    // Each type's vertex rule: false leaves the vertex. Covered vertices lie in the footprint
    // when the bounds hold them (positions within 16 bits); each vertex is checked against
    // the tiles its rule reads all the same, extra points against their type's range.
    const s32 margin = type == 1 ? 0 : 1;
    auto fit = [&](auto rule) {
        Vector4_s* pos = vpos.elements();
        for (s32 i = 0; i < vcount; ++i) {
            Vector4_s& p = pos[i];
            const s64 X = (s64)x + SSEMath::truncate_to_int(p.x), Z = (s64)z + SSEMath::truncate_to_int(p.z);
            if (!tile_within(g, X, Z, i < vused ? 0 : margin)) continue;
            rule(p, (s32)X, (s32)Z);
        }
    };
    switch (type) {
    case 1:
        fit([&](Vector4_s& p, s32 X, s32 Z) { p.y = ((float)h.at(X, Z) + p.y) - (float)y; });
        break;
    case 2: {
        // The bend ends at the fraction value / 65536 of miny: without a height above the
        // base, or at fraction 0, nothing bends.
        if (miny == 0 || value == 0) return 0;
        fit([&](Vector4_s& p, s32 X, s32 Z) {
            const s64 t = (s64)SSEMath::truncate_to_int(p.y) * 65536 / miny;
            if (t >= value) return;
            s64 lift;
            if (muldiv((s64)h.at(X, Z) - y, (s64)value - t, value, lift)) p.y = p.y + (float)lift;
        });
        break;
    }
    case 3: {
        const u32 v = (u32)value;
        const s32 sx = (s32)(v & 0xFF) * 4, sz = (s32)((v >> 8) & 0xFF) * 4;
        const s64 extent = (s64)g.width << g.tileshift, depth = (s64)g.length << g.tileshift;
        if ((s64)x - (sx >> 1) < 0 || (s64)x + (sx >> 1) + g.tilesize >= extent || (s64)z - (sz >> 1) < 0 ||
            (s64)z + (sz >> 1) + g.tilesize >= depth)
            return 0;
        hillrotate(g, x, y, z, sx, sz, (s32)((v >> 16) & 0xFF) * 64, (s32)(v >> 24) * 64);
        break;
    }
    case 4: {
        const heights_c h2(*second);
        const float span = (float)(maxy - miny);
        fit([&](Vector4_s& p, s32 X, s32 Z) { p.y = ((float)((s64)h2.at(X, Z) - y) + p.y) + span; });
        break;
    }
    case 5: {
        // Heights scale from the first ground at y 0 to the second at miny - maxy.
        const s32 span = maxy - miny;
        if (span == 0) return 0;
        const heights_c h2(*second);
        fit([&](Vector4_s& p, s32 X, s32 Z) {
            const s64 k = (s64)SSEMath::truncate_to_int(p.y) * 256 / span;
            const s64 ground1 = h.at(X, Z);
            s64 scaled;
            if (!muldiv(ground1 - h2.at(X, Z) - value, k, 1, scaled)) return;
            p.y = (float)(scaled >> 8) - (float)((s64)y - ground1);
        });
        break;
    }
    default:
        break;
    }
    boundsvalid = false;
    return 0;
}

void model::hillrotate(ground& g, int x, int y, int z, int sx, int sz, int xlimit, int zlimit) {
    const int hx = sx / 2, hz = sz / 2;
    const s32 a = g.getavh(x - hx, z - hz), b = g.getavh(x + hx, z - hz);
    const s32 c = g.getavh(x - hx, z + hz), d = g.getavh(x + hx, z + hz);
    // The slope's angle in 14-bit units, within the limit L either way (0: none).
    const auto tilt = [](float d1, float d2, int limit) {
        const double r = std::atan2((double)d1, (double)d2);
        u32 units = (u32)(s32)(r * mymath::TRIG_ANGLEREVERSEFACTOR) & 0x3FFF;
        if (units != 0 && limit != 0)
            units = units <= 0x2000 ? std::min(units, (u32)limit) : std::max(units, 0x4000u - (u32)limit);
        return (int)units;
    };
    const int xunits = sz != 0 ? tilt((float)std::min(a, b) - (float)std::min(c, d), (float)sz, xlimit) : 0;
    const int zunits = sx != 0 ? tilt((float)std::min(a, c) - (float)std::min(b, d), (float)sx, zlimit) : 0;
    // Any thread may fit: new normal arrays, as fit_demand reserves them.
    if (xunits != 0 || zunits != 0)
        turn_positions(
            [&] {
                if (xunits != 0) xaxis_turn(xunits);
                if (zunits != 0) zaxis_turn(zunits);
            },
            false);
    // The mean of the lower diagonal pair, floored: heights above 0 are negative (up is -y).
    const s32 m = (s32)(std::min((s64)a + d, (s64)b + c) >> 1);
    if (m != y) translate(0, wsub(m, y), 0);
}
