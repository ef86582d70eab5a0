#pragma once
// Shared fixture of the triangle tests: buffers framed by sentinels, the rasterizer state
// saved and restored around each test, the library's floating-point mode (as every export
// sets it), and a plain scalar reference of the coverage, Gouraud and depth rules.
#include "core/SSEMath.h"
#include "raster/Instances.h"
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "edge_walker.h"
#include "library_mode.h"
#include "raster/Rasterizer.h"

namespace rasterizer_test {

using namespace Rasterizer_n;

constexpr u32 kSentinel = 0xDEADBEEFu;
constexpr float kFar = 3.4e38f;

inline u32 bits_of(float f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A colour and a depth buffer with one row pitch, starting on a 16-byte boundary.
struct Target {
    s32 pitch, rows;
    u32* colour;
    float* depth;
    Target(s32 pitch_, s32 rows_, u32 fill = kSentinel, float zfill = kFar) : pitch(pitch_), rows(rows_) {
        size_t n = (size_t)pitch * rows;
        size_t bytes = (n * 4 + 15) & ~(size_t)15;
        colour = static_cast<u32*>(std::aligned_alloc(16, bytes));
        depth = static_cast<float*>(std::aligned_alloc(16, bytes));
        for (size_t i = 0; i < n; ++i) {
            colour[i] = fill;
            depth[i] = zfill;
        }
    }
    ~Target() {
        std::free(colour);
        std::free(depth);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    u32& c(s32 x, s32 y) { return colour[(size_t)y * pitch + x]; }
    float& z(s32 x, s32 y) { return depth[(size_t)y * pitch + x]; }
};

// Memory whose end abuts an inaccessible page: a read or write past it faults.
struct GuardedBytes {
    u8* base;
    size_t mapped;
    u8* data;
    explicit GuardedBytes(size_t bytes) {
        size_t page = (size_t)sysconf(_SC_PAGESIZE);
        size_t span = (bytes + page - 1) / page * page;
        mapped = span + page;
        base = static_cast<u8*>(mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base + span, page, PROT_NONE);
        data = base + span - bytes;
    }
    ~GuardedBytes() { munmap(base, mapped); }
    // The whole block made inaccessible: any access faults.
    void forbid() { mprotect(base, mapped, PROT_NONE); }
};

class RasterizerTest : public LibraryModeTest {
protected:
    void SetUp() override {
        s_colour = m_pColourBuffer;
        s_depth = m_pDepthBuffer;
        s_pitch = m_ScreenPitch;
        s_viewport = m_Viewport;
        s_tw = m_TargetWidth;
        s_th = m_TargetHeight;
        s_fogStart = m_DistanceFogStart;
        s_fogInv = m_InvDistanceFogRange;
        std::memcpy(s_fogColour, m_DistanceFogColour, sizeof s_fogColour);
    }
    void TearDown() override {
        m_pColourBuffer = s_colour;
        m_pDepthBuffer = s_depth;
        m_ScreenPitch = s_pitch;
        SetViewport(s_viewport);
        m_TargetWidth = s_tw;
        m_TargetHeight = s_th;
        m_DistanceFogStart = s_fogStart;
        m_InvDistanceFogRange = s_fogInv;
        std::memcpy(m_DistanceFogColour, s_fogColour, sizeof s_fogColour);
    }
    // Binds both buffers of t with the viewport v; the target is the whole buffer.
    void Bind(Target& t, Viewport_s v) {
        m_pColourBuffer = t.colour;
        m_pDepthBuffer = t.depth;
        m_ScreenPitch = t.pitch;
        SetViewport(v);
        SetTargetSize(t.pitch, t.rows);
    }

    u32* s_colour = nullptr;
    float* s_depth = nullptr;
    s32 s_pitch = 0, s_tw = 0, s_th = 0;
    Viewport_s s_viewport{};
    float s_fogStart = 0, s_fogInv = 0;
    float s_fogColour[4] = {};
};

// A triangle with its three vertex colours as 0xAARRGGBB words and one depth per vertex.
inline Triangle_s MakeTriangle(const float (&xy)[6], const u32 (&argb)[3], const float (&z)[3]) {
    Triangle_s t;
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    for (int i = 0; i < 3; ++i) {
        t.Position[i] = {xy[2 * i], xy[2 * i + 1], z[i], 1.0f};
        t.Colour[i] = ColourToLanes(argb[i]);
    }
    return t;
}
inline Triangle_s MakeTriangle(const float (&xy)[6], u32 argb = 0xFF808080u, float z = 0.5f) {
    return MakeTriangle(xy, {argb, argb, argb}, {z, z, z});
}

// 0xAARRGGBB from four 8.8 lanes B, G, R, A.
inline u32 PixelOfLanes(const s32* lanes) {
    return (u32)((lanes[0] >> 8) & 0xFF) | (u32)((lanes[1] >> 8) & 0xFF) << 8 |
           (u32)((lanes[2] >> 8) & 0xFF) << 16 | (u32)((lanes[3] >> 8) & 0xFF) << 24;
}

// ---- Scalar reference ------------------------------------------------------------------------
// Flat and Gouraud pixels: the walk's colour lanes and depth, as they are.

struct RefPixel {
    s32 x, y;
    s32 lanes[4];  // 8.8 colour
    float z;
};

struct RefVertex {
    float x, y, z;
    float c[4];  // colour lanes as floats (fogged colours may be any value)
};

// Pixels that a flat or Gouraud instance fills, in row order, with their colour lanes and
// depths. left/right and top/bottom are the column and row bounds after clipping.
inline std::vector<RefPixel> ReferenceTriangle(const RefVertex (&v)[3], s32 left, s32 top, s32 right, s32 bottom,
                                               s32 pitch) {
    WalkVertex w[3] = {};
    for (int i = 0; i < 3; ++i) {
        w[i].x = v[i].x;
        w[i].y = v[i].y;
        w[i].z = v[i].z;
        std::copy(v[i].c, v[i].c + 4, w[i].c);
    }
    std::vector<RefPixel> out;
    WalkTriangle(w, left, top, right, bottom, pitch, [&](const WalkPixel& p) {
        out.push_back({p.x, p.y, {(s32)p.c[0], (s32)p.c[1], (s32)p.c[2], (s32)p.c[3]}, p.z});
    });
    return out;
}

inline RefVertex RefOf(const Triangle_s& t, int i) {
    RefVertex v;
    v.x = t.Position[i].x;
    v.y = t.Position[i].y;
    v.z = t.Position[i].z;
    alignas(16) u16 lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), t.Colour[i]);
    for (int k = 0; k < 4; ++k) v.c[k] = (float)lanes[k];
    return v;
}

inline std::vector<RefPixel> ReferenceOf(const Triangle_s& t, s32 pitch) {
    const RefVertex v[3] = {RefOf(t, 0), RefOf(t, 1), RefOf(t, 2)};
    const Viewport_s& vp = m_Viewport;
    return ReferenceTriangle(v, vp.X, vp.Y, vp.X + vp.Width, vp.Y + vp.Height, pitch);
}

// The instances these tests draw with most.
template <bool ZW, bool CW, bool ZT, FogMode_e Fog = FogMode_None, BlendMode_e Blend = BlendMode_Opaque>
inline void Gouraud(const Triangle_s& t) {
    constexpr TriangleFn draw =
        Require(Variant_s(ShadeMode_Gouraud).fog(Fog).blend(Blend).zwrite(ZW).colour(CW).ztest(ZT));
    draw(t);
}
inline void FlatColourOnly(const Triangle_s& t) {
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_Flat));
    draw(t);
}
inline void FlatDepthOnly(const Triangle_s& t) {
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_Flat).zwrite().colour(false).ztest());
    draw(t);
}

// A copy of both buffers, to be changed into the expected result.
struct Snapshot {
    std::vector<u32> colour;
    std::vector<float> depth;
    s32 pitch;
    explicit Snapshot(const Target& t)
        : colour(t.colour, t.colour + (size_t)t.pitch * t.rows),
          depth(t.depth, t.depth + (size_t)t.pitch * t.rows),
          pitch(t.pitch) {}
    u32& c(s32 x, s32 y) { return colour[(size_t)y * pitch + x]; }
    float& z(s32 x, s32 y) { return depth[(size_t)y * pitch + x]; }
};

// Every pixel of both buffers equals the expectation (depths bit for bit).
inline ::testing::AssertionResult SameAs(const Target& t, const Snapshot& want) {
    int bad = 0;
    ::testing::AssertionResult r = ::testing::AssertionFailure();
    for (s32 y = 0; y < t.rows; ++y)
        for (s32 x = 0; x < t.pitch; ++x) {
            const size_t i = (size_t)y * t.pitch + x;
            const bool colourBad = t.colour[i] != want.colour[i];
            const bool depthBad = bits_of(t.depth[i]) != bits_of(want.depth[i]);
            if (colourBad || depthBad) {
                if (bad < 8)
                    r << "(" << x << "," << y << "): colour " << std::hex << t.colour[i] << " want "
                      << want.colour[i] << std::dec << ", depth " << t.depth[i] << " want " << want.depth[i]
                      << "\n";
                ++bad;
            }
        }
    if (bad == 0) return ::testing::AssertionSuccess();
    return r << bad << " pixels differ";
}

// One row of 8 pixels at depth 1 whose coordinates are the same everywhere, so every pixel
// samples exactly (u, v).
inline HalfTriangle_s UniformSpan(float u, float v, u16 colour, const u32* texels) {
    HalfTriangle_s h;
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    h.RowCount = 1;
    h.Edges = _mm_setr_ps(0.0f, 1.0f, 8.0f, 1.0f);
    h.Colours = _mm_set1_epi16((short)colour);
    h.TexCoordEdges = _mm_setr_ps(u, v, u, v);
    h.pTexels[0] = texels;
    return h;
}

}  // namespace rasterizer_test
