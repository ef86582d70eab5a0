#pragma once
// The library's 32-bit image: stored ARGB pixels with four trims around them. Owned by an
// SseSprite peer, drawn by the sprite families, used as an offscreen render target, and as
// a non-owning view of texture-cache texels by particles and billboards.
#include "util/types.h"

class clippingmask;
class toolkit;

namespace peer {
template <class T> struct binding;
}

class Sprite_c {
public:
    // The numbers are the ones the Java draw calls pass.
    enum ColourOp_e {
        ColourOp_Modulate = 0,
        ColourOp_None = 1,
        ColourOp_Fade = 2,
        ColourOp_Add = 3,
        ColourOp_Subtract = 4
    };
    enum BlendMode_e { BlendMode_Replace = 0, BlendMode_Alpha = 1, BlendMode_Add = 2 };

    // One draw; filled by the caller, read only. Fields a draw does not read may hold anything.
    struct RenderParams_s {
        s32 X;  // left edge of the full size; the draw adds the left trim
        s32 Y;  // top edge of the full size; the draw adds the top trim
        float Z;
        u32 Colour;  // 0xAARRGGBB operand of the colour operation
        s32 Width;
        s32 Height;
        clippingmask* pMask;  // masked draw only; not owned
        s32 MaskX;
        s32 MaskY;
    };

    // One draw onto a parallelogram; filled by the caller, read only.
    struct ParallelogramRenderParams_s {
        float X[3];  // screen x of the corners: top-left, top-right, bottom-left of the full size
        float Y[3];  // screen y of the same corners; the fourth is p1 + p2 - p0
        u32 Colour;
        clippingmask* pMask;  // masked draws only; not owned
        s32 MaskX;
        s32 MaskY;
    };

    // Positions inside the stored image are 20.12 fixed point (one stored pixel is
    // 1 << pp_scaleshift); the sampling grid is placed in sixteenths of a pixel.
    static const int pp_scaleshift = 12;
    static const int pp_shift = 4;
    static const int pp_round = 8;

    // What a draw reads of the render target. The clip rectangle (right and bottom
    // exclusive) is already cut to the target, so a draw that keeps to it stays inside.
    struct Target_s {
        u32* pColour;
        float* pDepth;
        s32 Pitch;  // pixels per row of both buffers
        s32 ClipLeft, ClipTop, ClipRight, ClipBottom;

        static Target_s of(const toolkit& tk);
    };

    // A Width x Height copy from (SrcX, SrcY) of one buffer to (DstX, DstY) of another, in
    // 64 bits: the corners and sizes come from Java.
    struct Transfer_s {
        s64 SrcX, SrcY, DstX, DstY, Width, Height;

        // Cuts the copy to a source and a destination of the given sizes; false when nothing
        // is left.
        bool Clip(s64 srcWidth, s64 srcHeight, s64 dstWidth, s64 dstHeight);
    };

    typedef void (Sprite_c::*Renderer_t)(const RenderParams_s&, const Target_s&) const;
    typedef void (Sprite_c::*TiledRenderer_t)(const RenderParams_s&) const;
    typedef void (Sprite_c::*ParallelogramRenderer_t)(const ParallelogramRenderParams_s&, const Target_s&) const;

    // A live sprite: its address, handed to Java, names it until it is destroyed.
    Sprite_c();
    // A view of pixels that belong to someone else (a texture-cache entry), width x height at
    // the given stride. Not a live sprite: no address from Java ever names it. Its maker sets
    // m_pPixels back to null before destroying it, so that nothing is freed.
    Sprite_c(u32* pixels, s32 width, s32 height, s32 stride);
    // A sprite that is any toolkit's render target stops being part of it.
    ~Sprite_c();

    static bool is_live(const Sprite_c* p);

    // Largest stored pixel count: the byte count must fit in s32.
    static const s64 MaxPixels = 0x1FFFFFF0;

    // Uninitialised pixels, 16-byte aligned, stride = width. Sizes whose product exceeds
    // MaxPixels raise IllegalArgumentException.
    void Allocate(unsigned width, unsigned height);

    // The copies neither clip nor check: rectangles lie inside the stored pixels and every
    // source row inside its buffer. Strides are in pixels.
    void CopyRect(int x, int y, unsigned w, unsigned h, const u32* src, unsigned srcStride,
                  bool alphaFromNonZero);
    void Copy(const u32* src, unsigned srcStride, bool alphaFromNonZero);
    // Channel 0, 1, 2: alpha from red, green, blue; 3: 0xFF for a non-zero word, else 0.
    // Other channels change nothing.
    void CopyRectAlpha(int x, int y, unsigned w, unsigned h, const u32* src, unsigned srcStride,
                       unsigned channel);
    void CopyAlpha(const u32* src, unsigned srcStride, unsigned channel);
    // alpha may be null: then index 0 is transparent zero and the others opaque.
    void CopyFrom8Bit(const unsigned char* indices, const u32* palette, const unsigned char* alpha,
                      unsigned stride);

    // The drawing family. This form reads the toolkit's render target when it starts; the
    // second draws into the given one.
    template <ColourOp_e Op, BlendMode_e Mode, bool Scaled, bool Masked, bool ColourWrite, bool ZTest>
    void Render(const RenderParams_s& p) const;
    template <ColourOp_e Op, BlendMode_e Mode, bool Scaled, bool Masked, bool ColourWrite, bool ZTest>
    void Render(const RenderParams_s& p, const Target_s& t) const;

    // Repeats the sprite at its natural size over Width x Height at (X, Y). Narrows the
    // toolkit's clip rectangle to that area for the draw and restores it.
    template <ColourOp_e Op, BlendMode_e Mode>
    void RenderTiled(const RenderParams_s& p) const;

    // The stored pixels mapped affinely onto a parallelogram, nearest stored pixel per screen
    // pixel. Reads the toolkit's render target, or draws into the given one.
    template <ColourOp_e Op, BlendMode_e Mode, bool Masked>
    void RenderParallelogram(const ParallelogramRenderParams_s& p) const;
    template <ColourOp_e Op, BlendMode_e Mode, bool Masked>
    void RenderParallelogram(const ParallelogramRenderParams_s& p, const Target_s& t) const;

    // The member for a pair of Java numbers, null for numbers outside the enums. The scaled
    // forms: colour (true, false), depth-tested (true, true), depth-only (false, true).
    static Renderer_t UnscaledRenderer(int colourOp, int blendMode);
    static Renderer_t ScaledRenderer(int colourOp, int blendMode, bool colourWrite, bool zTest);
    static TiledRenderer_t TiledRenderer(int colourOp, int blendMode);
    static ParallelogramRenderer_t ParallelogramRenderer(int colourOp, int blendMode);

    s32 m_OffsetX;    // left trim
    s32 m_OffsetY;    // top trim
    s32 m_PadRight;   // right trim
    s32 m_PadBottom;  // bottom trim
    s32 m_Width;      // stored columns
    s32 m_Height;     // stored rows
    s32 m_Stride;     // pixels from one stored row to the next
    u32* m_pPixels;   // 0xAARRGGBB, row by row from the top

private:
    // The only way from an address that Java hands back to the object is peer::at.
    friend struct peer::binding<Sprite_c>;
    // The live sprite at a native address from Java: 0 raises NullPointerException, an
    // address that names none raises IllegalArgumentException.
    static Sprite_c* from_address(s64 address);
    Sprite_c(const Sprite_c&) = delete;
    Sprite_c& operator=(const Sprite_c&) = delete;
};
