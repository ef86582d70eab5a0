#pragma once
// The scalar reference walk of a triangle, the one that every shade mode's reference plugs
// its pixel rule into: rows by truncation, span ends by round-half-even, steps through the
// same reciprocal estimate as the instances, 16-bit lanes in integers modulo 2^16, and the
// floats laid out on the quads of the buffer as the spans step them.
#include <algorithm>
#include <cmath>

#include "core/SSEMath.h"
#include "util/types.h"

namespace rasterizer_test {

inline float Rcp(float f) { return SSEMath::rcp_estimate(f); }
inline s64 TruncInt(float f) { return (s64)std::trunc(f); }
inline s32 SatS16(float f) {
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return -32768;  // the SSE rule: INT_MIN
    s64 v = TruncInt(f);
    return (s32)std::min<s64>(32767, std::max<s64>(-32768, v));
}
inline s32 ClampU16(float f) {
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return 0;
    s64 v = TruncInt(f);
    return (s32)std::min<s64>(65535, std::max<s64>(0, v));
}
inline float EdgeRcp(s64 rows) { return Rcp(std::max((float)rows, 1e-6f)); }
inline u32 Wrap16(s64 v) { return (u32)((u64)v & 0xFFFF); }

// What a vertex carries into the walk; a mode fills what it interpolates and leaves the rest 0.
struct WalkVertex {
    float x, y, z;
    float q[2];  // quotients (u/z, v/z): floats throughout
    float w[2];  // weights: floats along the edges, 16-bit lanes across the spans
    float c[8];  // 16-bit lanes throughout (colour, fog term), clamped at the vertex
};

// One pixel of the walk: the values that its quad's lane holds.
struct WalkPixel {
    s32 x, y;
    s32 n;     // pixels from the span's first
    s32 lane;  // position in its quad of the buffer, 0..3
    float z, q[2];
    u32 w[2], c[8];
};

// Calls pixel(const WalkPixel&) for every pixel that the triangle covers within columns
// left..right-1 and rows top..bottom-1, in row order; pitch lays the rows on the quads.
template <class Pixel>
void WalkTriangle(const WalkVertex (&v)[3], s32 left, s32 top, s32 right, s32 bottom, s32 pitch, Pixel pixel) {
    int order[3] = {2, 1, 0};  // ascending y; of equal y the higher index first
    std::stable_sort(order, order + 3, [&](int a, int b) { return v[a].y < v[b].y; });
    const WalkVertex &T = v[order[0]], &M = v[order[1]], &B = v[order[2]];
    const s64 rt = TruncInt(T.y), rm = TruncInt(M.y), rb = TruncInt(B.y);
    const float kU = EdgeRcp(rm - rt), kL = EdgeRcp(rb - rt), kW = EdgeRcp(rb - rm);

    struct Side {  // one edge's values at the current row and its steps
        float x, z, q[2], w[2], sx, sz, sq[2], sw[2];
        u32 c[8];
        s32 sc[8];
    };
    auto start = [](const WalkVertex& a, const WalkVertex& b, float k, s64 skip) {
        Side s;
        s.sx = (b.x - a.x) * k;
        s.sz = (b.z - a.z) * k;
        s.x = a.x + (float)skip * s.sx;
        s.z = a.z + (float)skip * s.sz;
        for (int j = 0; j < 2; ++j) {
            s.sq[j] = (b.q[j] - a.q[j]) * k;
            s.q[j] = a.q[j] + (float)skip * s.sq[j];
            s.sw[j] = (b.w[j] - a.w[j]) * k;
            s.w[j] = a.w[j] + (float)skip * s.sw[j];
        }
        for (int i = 0; i < 8; ++i) {
            s.sc[i] = SatS16((b.c[i] - a.c[i]) * k);
            s.c[i] = Wrap16(ClampU16(a.c[i]) + skip * s.sc[i]);
        }
        return s;
    };
    auto step = [](Side& s) {
        s.x += s.sx;
        s.z += s.sz;
        for (int j = 0; j < 2; ++j) {
            s.q[j] += s.sq[j];
            s.w[j] += s.sw[j];
        }
        for (int i = 0; i < 8; ++i) s.c[i] = Wrap16((s64)s.c[i] + s.sc[i]);
    };

    auto span = [&](s32 row, const Side& l, const Side& r) {
        const s32 xl = (s32)std::nearbyint(l.x), xr = (s32)std::nearbyint(r.x);
        const s32 first = std::max(xl, left), end = std::min(xr, right);
        if (end <= first) return;
        const float inv = Rcp((float)((s64)xr - xl));
        const float skip = xl < left ? (float)left - (float)xl : 0.0f;
        const float dz = (r.z - l.z) * inv, z0 = l.z + skip * dz;
        float dq[2], q0[2];
        u32 w0[2], c0[8];
        s32 dw[2], dc[8];
        for (int j = 0; j < 2; ++j) {
            dq[j] = (r.q[j] - l.q[j]) * inv;
            q0[j] = l.q[j] + skip * dq[j];
            const float d = (r.w[j] - l.w[j]) * inv;
            dw[j] = SatS16(d);
            w0[j] = (u32)ClampU16(l.w[j] + skip * d);
        }
        for (int i = 0; i < 8; ++i) {
            const float d = ((float)r.c[i] - (float)l.c[i]) * inv;
            dc[i] = SatS16(d);
            c0[i] = (u32)ClampU16((float)l.c[i] + skip * d);
        }
        // Lane values from the first quad's lane 0, stepped one quad at a time: depth as
        // z + k dz, quotients as q, q + d, q + (d + d), (q + d) + (d + d).
        const s32 back = (s32)(((s64)row * pitch + first) & 3);
        const float zq = back ? z0 - (float)back * dz : z0;
        float qq[2];
        for (int j = 0; j < 2; ++j) qq[j] = back ? q0[j] - (float)back * dq[j] : q0[j];
        for (s32 x = first; x < end; ++x) {
            WalkPixel p;
            p.x = x;
            p.y = row;
            p.n = x - first;
            const s32 o = p.n + back;
            p.lane = o & 3;
            p.z = zq + dz * (float)p.lane;
            for (s32 j = 0; j < o >> 2; ++j) p.z += 4.0f * dz;
            for (int j = 0; j < 2; ++j) {
                float q = (p.lane & 1) ? qq[j] + dq[j] : qq[j];
                if (p.lane & 2) q += dq[j] + dq[j];
                for (s32 k = 0; k < o >> 2; ++k) q += 4.0f * dq[j];
                p.q[j] = q;
                p.w[j] = Wrap16(w0[j] + (s64)p.n * dw[j]);
            }
            for (int i = 0; i < 8; ++i) p.c[i] = Wrap16(c0[i] + (s64)p.n * dc[i]);
            pixel(p);
        }
    };

    const bool longLeft = (M.x - T.x) * kU > (B.x - T.x) * kL;
    const s64 first = std::max<s64>(rt, top), skip = first - rt;
    const s64 upper = std::min<s64>(rm, bottom) - first;
    Side sl = longLeft ? start(T, B, kL, skip) : start(T, M, kU, skip);
    Side sr = longLeft ? start(T, M, kU, skip) : start(T, B, kL, skip);
    s64 row = first;
    for (s64 i = 0; i < upper; ++i, ++row) {
        span((s32)row, sl, sr);
        step(sl);
        step(sr);
    }
    const s64 m = upper > 0 ? 0 : -upper;
    const s64 lowerCount = std::min<s64>(bottom - row, (rb - rm) - m);
    const bool lowerLongLeft = rt == rm ? longLeft : (B.x - T.x) * kL > (B.x - M.x) * kW;
    (lowerLongLeft ? sr : sl) = start(M, B, kW, m);
    for (s64 i = 0; i < lowerCount; ++i, ++row) {
        span((s32)row, sl, sr);
        step(sl);
        step(sr);
    }
}

}  // namespace rasterizer_test
