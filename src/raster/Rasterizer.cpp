/*
 * Holds the drawing state shared across the rasterizer as namespace globals and derives
 * ready-to-use constants from what callers set. Setting a viewport stores it, computes a scale and
 * offset per axis, then rebuilds the packed 16-bit bounds from the stored copy. Fog, depth-write
 * and target-size setters touch only their own globals.
 */
#include "raster/Rasterizer.h"

namespace Rasterizer_n {

u32* m_pColourBuffer = nullptr;
float* m_pDepthBuffer = nullptr;
s32 m_ScreenPitch = 0;
Viewport_s m_Viewport = {0, 0, 0, 0, 0.0f, 0.0f};
float m_ViewportMul[4] __attribute__((aligned(16))) = {0, 0, 0, 0};
float m_ViewportAdd[4] __attribute__((aligned(16))) = {0, 0, 0, 0};
s16 m_TriangleCuller[8] __attribute__((aligned(16))) = {0, 0, 0, 0, 0, 0, 0, 0};
float m_ZNear = 0.0f;
float m_ZFar = 0.0f;
float m_DistanceFogColour[4] __attribute__((aligned(16))) = {0, 0, 0, 0};
float m_DistanceFogStart = 1.0f;
float m_InvDistanceFogRange = 0.0f;
float m_HeightFogColour[4] __attribute__((aligned(16))) = {0, 0, 0, 0};
s32 m_ZWriteEnabled = 1;
s32 m_TargetWidth = 0x7FFFFFFF;
s32 m_TargetHeight = 0x7FFFFFFF;

void SetViewport(const Viewport_s& v) {
    m_Viewport = v;
    // Half extents map -1..1 onto the viewport: X 10 and Width 100 give scale 50 and offset 60, so
    // -1 lands on 10 and 1 on 110.
    float hw = (float)v.Width * 0.5f;
    float hh = (float)v.Height * 0.5f;
    float hz = (v.MaxZ - v.MinZ) * 0.5f;
    m_ViewportMul[0] = hw;
    m_ViewportMul[1] = hh;
    m_ViewportMul[2] = hz;
    m_ViewportMul[3] = 1.0f;
    m_ViewportAdd[0] = (float)v.X + hw;
    m_ViewportAdd[1] = (float)v.Y + hh;
    m_ViewportAdd[2] = hz + v.MinZ;
    m_ViewportAdd[3] = 0.0f;
    RecomputeCuller();
}

const Viewport_s* GetViewport() { return &m_Viewport; }

// Truncation with the SSE rule: NaN and out-of-range values give INT_MIN, never UB.
static s32 truncate(float f) { return _mm_cvttss_si32(_mm_set_ss(f)); }

void RecomputeCuller() {
    const Viewport_s& v = m_Viewport;
    // Unsigned sums wrap instead of overflowing; only the low 16 bits of each lane are kept.
    s32 lanes[8] = {(s32)((u32)v.X + (u32)v.Width), (s32)((u32)v.Y + (u32)v.Height),
                    truncate(v.MaxZ * 32767.0f), truncate(v.MinZ * 32767.0f), v.X, v.Y, 0, 0};
    for (int i = 0; i < 8; ++i) m_TriangleCuller[i] = (s16)(u16)(lanes[i] & 0xFFFF);
}

void ColourToFogLanes(u32 colour, float* lanes) {
    // Lowest byte goes first; 0xFF becomes 65280.
    for (int i = 0; i < 4; ++i) lanes[i] = (float)((colour >> (8 * i)) & 0xFF) * 256.0f;
}

void RecomputeDistanceFogParams(float start, u32 colour) {
    ColourToFogLanes(colour, m_DistanceFogColour);
    m_DistanceFogStart = start;
    // A start of 0.75 gives 4, so the reciprocal replaces a division later.
    m_InvDistanceFogRange = 1.0f / (1.0f - start);
}

void SetZWrite(bool enabled) { m_ZWriteEnabled = enabled ? 1 : 0; }

void SetTargetSize(s32 width, s32 height) {
    // Negative sizes become 0.
    m_TargetWidth = width > 0 ? width : 0;
    m_TargetHeight = height > 0 ? height : 0;
}

}  // namespace Rasterizer_n
