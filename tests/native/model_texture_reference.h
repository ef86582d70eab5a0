#pragma once
// A plain scalar model of the model-texture triangles, pixel by pixel: the set-up with its
// three fogs on the reference walk, wrapped or clamped texel addressing, modulation, fog term,
// colour key, blends and depth.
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

// The pixels of one triangle in row order, within the viewport: colour in lanes 0..3 and the
// fog add in 4..7 of the walk, the texel coordinates from its quotients times depth.
inline std::vector<ModelPixel> ModelPixels(FogMode_e fog, const Triangle_s& t, s32 pitch) {
    WalkVertex v[3] = {};
    for (int i = 0; i < 3; ++i) {
        v[i].x = t.Position[i].x;
        v[i].y = t.Position[i].y;
        v[i].z = t.Position[i].z;
        VertexFog(fog, t, i, v[i].c, v[i].c + 4);
        const float r = Rcp(t.Position[i].z);
        v[i].q[0] = t.TexCoord[i].x * r;
        v[i].q[1] = t.TexCoord[i].y * r;
    }
    const Viewport_s& vp = m_Viewport;
    std::vector<ModelPixel> out;
    WalkTriangle(v, vp.X, vp.Y, vp.X + vp.Width, vp.Y + vp.Height, pitch, [&](const WalkPixel& w) {
        ModelPixel p;
        p.x = w.x;
        p.y = w.y;
        std::copy(w.c, w.c + 4, p.c);
        std::copy(w.c + 4, w.c + 8, p.f);
        p.z = w.z;
        p.u = w.q[0] * w.z;
        p.v = w.q[1] * w.z;
        out.push_back(p);
    });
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
