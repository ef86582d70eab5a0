#pragma once
// The rasterizer's process-wide state: render target, viewport and its mapping, culler,
// distance and height fog. Written by the render context, read by every triangle instance.
#include <emmintrin.h>

#include "util/types.h"

namespace Rasterizer_n {

struct Viewport_s {
    s32 X;
    s32 Y;
    s32 Width;   // columns X .. X + Width - 1 are drawn
    s32 Height;  // rows Y .. Y + Height - 1 are drawn
    float MinZ;  // depth of ndc z = -1
    float MaxZ;  // depth of ndc z = +1
};

extern u32* m_pColourBuffer;
extern float* m_pDepthBuffer;
extern s32 m_ScreenPitch;  // pixels per row of both buffers
extern Viewport_s m_Viewport;
extern float m_ViewportMul[4] __attribute__((aligned(16)));  // (W/2, H/2, (MaxZ-MinZ)/2, 1)
extern float m_ViewportAdd[4] __attribute__((aligned(16)));  // (X+W/2, Y+H/2, (MaxZ-MinZ)/2+MinZ, 0)
// Lanes: X+W, Y+H, MaxZ*32767, MinZ*32767, X, Y, 0, 0 (each the low 16 bits).
extern s16 m_TriangleCuller[8] __attribute__((aligned(16)));
extern float m_ZNear;
extern float m_ZFar;
// Fog colours are bytes B, G, R, A of the colour, each x 256, as floats.
extern float m_DistanceFogColour[4] __attribute__((aligned(16)));
extern float m_DistanceFogStart;
extern float m_InvDistanceFogRange;
extern float m_HeightFogColour[4] __attribute__((aligned(16)));
extern s32 m_ZWriteEnabled;

void SetViewport(const Viewport_s& v);
const Viewport_s* GetViewport();
void RecomputeCuller();
void RecomputeDistanceFogParams(float start, u32 colour);
void SetZWrite(bool enabled);

// Bytes of a 0xAARRGGBB colour, lowest first, each x 256.
void ColourToFogLanes(u32 colour, float* lanes);

}  // namespace Rasterizer_n
