#pragma once
// The rasterizer's process-wide state: render target, viewport and its mapping, culler,
// distance and height fog. Written by the render context, read by every triangle instance.
#include <emmintrin.h>

#include "core/Matrix.h"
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

// Size of the buffers that the state names. Triangles are clipped to it as well as to the
// viewport and the pitch, so a viewport that leaves the target cannot reach outside the
// buffers. Until a target size is set nothing but the viewport and the pitch limits them.
extern s32 m_TargetWidth;
extern s32 m_TargetHeight;
void SetTargetSize(s32 width, s32 height);

// ---- The triangle template ------------------------------------------------------------
// Definitions in RasterizerTemplate.h; the instances are the variants of the lists in
// InstanceLists.h, compiled by generated files. Callers see declarations only and choose an
// instance by its options through Instances.h.

enum ShadeMode_e {
    ShadeMode_ByteMask = -1,
    ShadeMode_Flat = 0,
    ShadeMode_Gouraud = 1,
    ShadeMode_Textured = 2,
    ShadeMode_TriTexture = 3,
};

enum TexAddressMode_e {
    TexAddress_Repeat = 0,
    TexAddress_Wrap = 1,
    TexAddress_Clamp = 2,
};

// Callers form it as 2 x distance fog + height fog.
enum FogMode_e {
    FogMode_None = 0,
    FogMode_Height = 1,
    FogMode_Distance = 2,
    FogMode_HeightAndDistance = 3,
};

// Value 1 is unused.
enum BlendMode_e {
    BlendMode_Opaque = 0,
    BlendMode_TexelAlpha = 2,
    BlendMode_ConstantAlpha = 3,
};

// One triangle as its caller describes it. Colours are four u16 lanes B, G, R, A in 8.8
// fixed point (a colour byte b is stored as b * 256); lanes 4-7 are not read.
struct alignas(16) Triangle_s {
    Vector4_s Position[3];   // x, y in pixels (y downwards), z depth (smaller is nearer)
    __m128i Colour[3];
    Vector4_s TexCoord[3];   // u, v in texels
    Vector4_s TexScale[3];   // (su, sv, su, sv)
    Vector4_s TexOffset[3];  // (ou, ov, ou, ov)
    __m128i ShadowMapShift;  // shift count in the low 32 bits, read unsigned
    Vector4_s FogFactors;    // height-fog factors of vertices 0, 1, 2
    Vector4_s FogColour;     // B, G, R, A, each byte x 256
    u32 FlatColour;          // 0xAARRGGBB
    u32 Alpha;               // constant alpha a (0-255) as a * 0x10001
    const u32* pTexels[3];   // 0xAARRGGBB texels, rows 256 texels apart
    const u8* pShadowMap;    // rows 256 bytes apart
    // The map is a tile's own square of 128 >> s cells inside a shared block: one texture
    // then reads column and row within 0..127 >> s, as three textures always do.
    bool ShadowMapTile = false;
};

// The set-up's hand-over to the span loop, advanced in place row by row. Every left/right
// pair is followed by its per-row step. Fields an instance does not use stay unset.
struct alignas(16) HalfTriangle_s {
    s32 Row;
    s32 RowCount;
    u32 FlatColour;
    u32 Alpha;
    const u32* pTexels[3];
    const u8* pShadowMap;
    __m128i ShadowMapShift;
    bool ShadowMapTile;
    __m128 Edges;              // xL, zL, xR, zR
    __m128 EdgeSteps;
    __m128i Colours;           // 8.8 lanes B, G, R, A of the left edge, then of the right edge
    __m128i ColourSteps;       // s16 steps, added with 16-bit wrap-around
    __m128i FogAdd;            // additive fog term, laid out like Colours
    __m128i FogAddSteps;
    __m128 TexCoordEdges;      // uL/z, vL/z, uR/z, vR/z
    __m128 TexCoordEdgeSteps;
    __m128 WeightEdges;        // two texture weights at the left edge, then at the right
    __m128 WeightEdgeSteps;
    __m128 TexScale[3];
    __m128 TexOffset[3];
    // The lower half, drawn by the same call after the RowCount rows above (none when
    // LowerRowCount is 0), so that a triangle pays for one call and one set-up of the rows'
    // constants: its rows, the lanes that go on from the upper half (the long edge's side,
    // laid out as Edges), the values the other side restarts at and the lower half's steps.
    s32 LowerRowCount = 0;
    __m128 LowerKeep;
    __m128 LowerEdges, LowerEdgeSteps;
    __m128i LowerColours, LowerColourSteps;
    __m128i LowerFogAdd, LowerFogAddSteps;
    __m128 LowerTexCoordEdges, LowerTexCoordEdgeSteps;
    __m128 LowerWeightEdges, LowerWeightEdgeSteps;
};

// Draws t into the buffers of the state, within the viewport. Nothing is reported.
template <ShadeMode_e S, TexAddressMode_e U, TexAddressMode_e V, bool TexTransform, FogMode_e Fog,
          BlendMode_e Blend, bool ColourKey, bool ShadowMap, bool ZWrite, bool ColourWrite, bool ZTest>
void RenderTriangle(const Triangle_s& t);

// The rows of one half triangle; the fog siblings of a RenderTriangle instance share one.
template <ShadeMode_e S, TexAddressMode_e U, TexAddressMode_e V, bool TexTransform, bool FogEnabled,
          BlendMode_e Blend, bool ColourKey, bool ShadowMap, bool ZWrite, bool ColourWrite, bool ZTest>
class RenderHalfTriangle_c {
public:
    static void RenderHalfTriangle(HalfTriangle_s& h);
};

// A 0xAARRGGBB colour as the template's vertex colour: bytes B, G, R, A each x 256.
inline __m128i ColourToLanes(u32 colour) {
    return _mm_unpacklo_epi8(_mm_setzero_si128(), _mm_cvtsi32_si128((int)colour));
}

}  // namespace Rasterizer_n
