#pragma once
// A plain scalar model of the model-texture triangles, pixel by pixel: the set-up with its
// three fogs, the rows and spans, the quad-by-quad stepping of depth and texture quotients,
// wrapped or clamped texel addressing, modulation, fog term, colour key, blends and depth.
// Every step goes through the same reciprocal estimate as the instances.
#include "rasterizer_fixture.h"

namespace model_texture_test {

using namespace rasterizer_test;

// One member of the family: its template arguments other than the fixed ones.
struct ModelMode {
    TexAddressMode_e address;  // the same for u and v
    FogMode_e fog;
    BlendMode_e blend;
    bool key, zwrite, ztest;
};

// Truncation with the SSE rule: NaN and out-of-range values give INT_MIN.
inline s32 Trunc32(float f) { return _mm_cvttss_si32(_mm_set_ss(f)); }

inline u32 TexelIndex(TexAddressMode_e mode, float u) {
    if (mode == TexAddress_Clamp) {
        float c = u > 0.0f ? u : 0.0f;  // NaN gives 0
        c = c < 127.0f ? c : 127.0f;
        return (u32)Trunc32(c);
    }
    return (u32)Trunc32(u) & 127u;  // two's complement: -1 is column 127, INT_MIN column 0
}

inline float ColourLane(const Triangle_s& t, int vertex, int k) {
    alignas(16) u16 lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), t.Colour[vertex]);
    return (float)lanes[k];
}

// The distance factor of one depth: clamped to 0..1 at the vertex, NaN giving 0.
inline float DistanceFactor(float z) {
    float d = (z - m_DistanceFogStart) * m_InvDistanceFogRange;
    d = d > 0.0f ? d : 0.0f;
    return d < 1.0f ? d : 1.0f;
}

// Scaled colour c and fog add f of vertex i, in the rounding order of each fog.
inline void VertexFog(FogMode_e fog, const Triangle_s& t, int i, float c[4], float f[4]) {
    const float h = (&t.FogFactors.x)[i];
    const float d = (fog == FogMode_Distance || fog == FogMode_HeightAndDistance) ? DistanceFactor(t.Position[i].z) : 0;
    for (int k = 0; k < 4; ++k) {
        const float col = ColourLane(t, i, k), H = (&t.FogColour.x)[k], D = m_DistanceFogColour[k];
        switch (fog) {
            case FogMode_None: c[k] = col; f[k] = 0.0f; break;
            case FogMode_Height: c[k] = col * (1.0f - h); f[k] = h * H; break;
            case FogMode_Distance: c[k] = col * (1.0f - d); f[k] = d * D; break;
            case FogMode_HeightAndDistance:
                c[k] = (col * (1.0f - h)) * (1.0f - d);
                f[k] = ((h * H) * (1.0f - d)) + d * D;
                break;
        }
    }
}

struct ModelPixel {
    s32 x, y;
    u32 c[4], f[4];  // 16-bit colour and fog-add lanes
    float z, u, v;   // depth and texel coordinates
};

// The pixels of one triangle in row order, within the viewport.
inline std::vector<ModelPixel> ModelPixels(FogMode_e fog, const Triangle_s& t, s32 pitch) {
    struct Vertex {
        float x, y, z, c[4], f[4], q[2];
    } v[3];
    for (int i = 0; i < 3; ++i) {
        v[i].x = t.Position[i].x;
        v[i].y = t.Position[i].y;
        v[i].z = t.Position[i].z;
        VertexFog(fog, t, i, v[i].c, v[i].f);
        const float r = Rcp(t.Position[i].z);
        v[i].q[0] = t.TexCoord[i].x * r;
        v[i].q[1] = t.TexCoord[i].y * r;
    }
    int order[3] = {2, 1, 0};  // ascending y; of equal y the higher index first
    std::stable_sort(order, order + 3, [&](int a, int b) { return v[a].y < v[b].y; });
    const Vertex &T = v[order[0]], &M = v[order[1]], &B = v[order[2]];
    const s64 rt = TruncInt(T.y), rm = TruncInt(M.y), rb = TruncInt(B.y);
    const float kU = EdgeRcp(rm - rt), kL = EdgeRcp(rb - rt), kW = EdgeRcp(rb - rm);

    struct Side {  // one edge's values at the current row and its steps
        float x, z, q[2], sx, sz, sq[2];
        u32 c[4], f[4];
        s32 sc[4], sf[4];
    };
    auto start = [](const Vertex& a, const Vertex& b, float k, s64 skip) {
        Side s;
        s.sx = (b.x - a.x) * k;
        s.sz = (b.z - a.z) * k;
        s.x = a.x + (float)skip * s.sx;
        s.z = a.z + (float)skip * s.sz;
        for (int j = 0; j < 2; ++j) {
            s.sq[j] = (b.q[j] - a.q[j]) * k;
            s.q[j] = a.q[j] + (float)skip * s.sq[j];
        }
        for (int i = 0; i < 4; ++i) {
            s.sc[i] = SatS16((b.c[i] - a.c[i]) * k);
            s.sf[i] = SatS16((b.f[i] - a.f[i]) * k);
            s.c[i] = (u32)(ClampU16(a.c[i]) + skip * s.sc[i]) & 0xFFFF;
            s.f[i] = (u32)(ClampU16(a.f[i]) + skip * s.sf[i]) & 0xFFFF;
        }
        return s;
    };
    auto step = [](Side& s) {
        s.x += s.sx;
        s.z += s.sz;
        for (int j = 0; j < 2; ++j) s.q[j] += s.sq[j];
        for (int i = 0; i < 4; ++i) {
            s.c[i] = (s.c[i] + (u32)s.sc[i]) & 0xFFFF;
            s.f[i] = (s.f[i] + (u32)s.sf[i]) & 0xFFFF;
        }
    };

    const Viewport_s& vp = m_Viewport;
    const s32 left = vp.X, right = vp.X + vp.Width, top = vp.Y, bottom = vp.Y + vp.Height;
    std::vector<ModelPixel> out;
    auto span = [&](s32 row, const Side& l, const Side& r) {
        const s32 xl = (s32)std::nearbyint(l.x), xr = (s32)std::nearbyint(r.x);
        const s32 first = std::max(xl, left), end = std::min(xr, right);
        if (end <= first) return;
        const float inv = Rcp((float)((s64)xr - xl));
        const float skip = xl < left ? (float)left - (float)xl : 0.0f;
        const float dz = (r.z - l.z) * inv, z0 = l.z + skip * dz;
        float dq[2], q0[2];
        for (int j = 0; j < 2; ++j) {
            dq[j] = (r.q[j] - l.q[j]) * inv;
            q0[j] = l.q[j] + skip * dq[j];
        }
        u32 c0[4], f0[4];
        s32 dc[4], df[4];
        for (int i = 0; i < 4; ++i) {
            const float d = ((float)r.c[i] - (float)l.c[i]) * inv, e = ((float)r.f[i] - (float)l.f[i]) * inv;
            dc[i] = SatS16(d);
            df[i] = SatS16(e);
            c0[i] = (u32)ClampU16((float)l.c[i] + skip * d);
            f0[i] = (u32)ClampU16((float)l.f[i] + skip * e);
        }
        // Lane values from the first quad's lane 0, stepped one quad at a time.
        const s32 lane = (s32)(((s64)row * pitch + first) & 3);
        const float zq = lane ? z0 - (float)lane * dz : z0;
        float qq[2];
        for (int j = 0; j < 2; ++j) qq[j] = lane ? q0[j] - (float)lane * dq[j] : q0[j];
        for (s32 x = first; x < end; ++x) {
            ModelPixel p;
            p.x = x;
            p.y = row;
            for (int i = 0; i < 4; ++i) {
                p.c[i] = (c0[i] + (u32)((x - first) * dc[i])) & 0xFFFF;
                p.f[i] = (f0[i] + (u32)((x - first) * df[i])) & 0xFFFF;
            }
            const s32 o = x - first + lane, n = o & 3;
            float z = zq + dz * (float)n;
            for (s32 j = 0; j < o >> 2; ++j) z += 4.0f * dz;
            float q[2];
            for (int j = 0; j < 2; ++j) {
                // lanes q, q + d, q + (d + d), (q + d) + (d + d)
                q[j] = (n & 1) ? qq[j] + dq[j] : qq[j];
                if (n & 2) q[j] += dq[j] + dq[j];
                for (s32 k = 0; k < o >> 2; ++k) q[j] += 4.0f * dq[j];
            }
            p.z = z;
            p.u = q[0] * z;
            p.v = q[1] * z;
            out.push_back(p);
        }
    };

    const bool longLeft = (M.x - T.x) * kU > (B.x - T.x) * kL;
    const s64 first = std::max<s64>(rt, top), skip = first - rt;
    const s64 upper = std::min<s64>(rm, bottom) - first;
    Side sl = start(T, longLeft ? B : M, longLeft ? kL : kU, skip);
    Side sr = start(T, longLeft ? M : B, longLeft ? kU : kL, skip);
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
    return out;
}

// What the member `mode` leaves in the buffers of `want` after drawing t.
inline void ModelReference(const ModelMode& mode, const Triangle_s& t, Snapshot& want) {
    const bool fogged = mode.fog != FogMode_None;
    for (const ModelPixel& p : ModelPixels(mode.fog, t, want.pitch)) {
        if (mode.ztest && !(p.z <= want.z(p.x, p.y))) continue;
        const u32 texel = t.pTexels[0][TexelIndex(mode.address, p.u) + 256 * TexelIndex(mode.address, p.v)];
        if (mode.key && texel == 0) continue;
        u32 s[4];
        for (int k = 0; k < 4; ++k) {
            s[k] = (((texel >> (8 * k)) & 0xFF) * p.c[k]) >> 16;
            if (fogged) s[k] = std::min<u32>(0xFFFF, s[k] + (p.f[k] >> 8));
        }
        const u32 dst = want.c(p.x, p.y);
        u32 out = 0;
        if (mode.blend == BlendMode_TexelAlpha) {
            const u32 a = s[3];
            if (!((s32)(a << 16) > 0)) continue;
            for (int k = 0; k < 4; ++k) {
                const u32 d = (dst >> (8 * k)) & 0xFF;
                const u32 sum = (((s[k] * a) & 0xFFFF) + ((d * ((256 - a) & 0xFFFF)) & 0xFFFF)) & 0xFFFF;
                out |= (sum >> 8) << (8 * k);
            }
        } else if (mode.blend == BlendMode_ConstantAlpha) {
            const u32 sx = t.Alpha << 8, dx = 0x01000100u - t.Alpha;
            for (int k = 0; k < 4; ++k) {
                const u32 sf = (k & 1 ? sx >> 16 : sx) & 0xFFFF, df = (k & 1 ? dx >> 16 : dx) & 0xFFFF;
                const u32 d = (dst >> (8 * k)) & 0xFF;
                const u32 sum = ((s[k] * sf) >> 16) + (((d << 8) * df) >> 16);
                out |= std::min<u32>(255, sum) << (8 * k);
            }
        } else {
            for (int k = 0; k < 4; ++k) out |= std::min<u32>(255, s[k]) << (8 * k);
        }
        want.c(p.x, p.y) = out;
        if (mode.ztest && mode.zwrite) want.z(p.x, p.y) = p.z;
    }
}

}  // namespace model_texture_test
