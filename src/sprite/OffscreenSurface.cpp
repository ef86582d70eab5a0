/*
 * Moves rectangles of 32-bit colour and depth between offscreen objects and the toolkit's render
 * target, and can make those objects the target. Both blits take the same path: parts() settles
 * which halves run and how large the offscreen side is, Clip cuts one rectangle to both sides, and
 * copy_words moves colour, then depth, with that rectangle. start_offscreen_render sets the
 * toolkit buffers and size that the blits read, so later blits work on the new target.
 */
#include "sprite/OffscreenSurface.h"

#include <emmintrin.h>

#include <cstring>

#include "core/SSEMath.h"
#include "sprite/Sprite.h"
#include "toolkit/DepthBuffer.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace {

// Plain 32-bit copies of colour words or depth values (bit for bit), written with
// non-temporal stores so that large copies do not evict the drawing code's working set.
void copy_words(const void* src, s64 srcPitch, void* dst, s64 dstPitch, const Sprite_c::Transfer_s& c) {
    // Pitches and positions count 4-byte words: with a pitch of 100, (3, 2) starts at byte 4 * (2
    // * 100 + 3) = 812.
    const char* s = static_cast<const char*>(src) + 4 * (c.SrcY * srcPitch + c.SrcX);
    char* d = static_cast<char*>(dst) + 4 * (c.DstY * dstPitch + c.DstX);
    for (s64 r = 0; r < c.Height; ++r, s += 4 * srcPitch, d += 4 * dstPitch)
        for (s64 i = 0; i < c.Width; ++i) {
            int word;
            std::memcpy(&word, s + 4 * i, 4);
            _mm_stream_si32(reinterpret_cast<int*>(d + 4 * i), word);
        }
    // Non-temporal stores are weakly ordered; the fence puts them before any later store.
    _mm_sfence();
}

struct Parts_s {
    bool colour, depth;
    s64 width, height;  // the part of the offscreen objects that takes part
};

Parts_s parts(const toolkit& tk, const Sprite_c* sprite, const DepthBuffer_c* depthBuffer, bool colour,
              bool depth) {
    // A part whose target buffer is missing is dropped before the null checks, so its object may
    // then be null.
    Parts_s p{colour && tk.m_pColourBuffer, depth && tk.m_pDepthBuffer, 0, 0};
    if (p.colour && !sprite) throw new NullPointerException();
    if (p.depth && !depthBuffer) throw new NullPointerException();
    if (p.colour && p.depth && (s64)depthBuffer->width != sprite->m_Width)
        throw new IllegalArgumentException("depth buffer does not match the sprite");
    // Neutral start for the minimums below. It survives only when no part runs, and both callers
    // return before using it.
    p.width = p.height = INT64_MAX;
    if (p.colour) {
        p.width = sprite->m_Width;
        p.height = sprite->m_Height;
    }
    // With both parts, the smaller height limits both: a 64-row sprite and a 48-row depth buffer
    // give 48.
    if (p.depth) {
        if ((s64)depthBuffer->width < p.width) p.width = depthBuffer->width;
        if ((s64)depthBuffer->height < p.height) p.height = depthBuffer->height;
    }
    return p;
}

}  // namespace

void OffscreenSurface_c::BlitToFramebuffer(toolkit& tk, Sprite_c* sprite, DepthBuffer_c* depthBuffer, int sx,
                                           int sy, int w, int h, int dx, int dy, bool colour, bool depth) {
    // Comes before parts(), so an empty rectangle never throws, even with null objects.
    if (w <= 0 || h <= 0) return;
    Parts_s p = parts(tk, sprite, depthBuffer, colour, depth);
    Sprite_c::Transfer_s c{sx, sy, dx, dy, w, h};
    // A negative start shifts both sides: sx = -5, dx = 10, w = 20 becomes 0, 15, 15.
    if (!(p.colour || p.depth) || !c.Clip(p.width, p.height, tk.m_Width, tk.m_Height)) return;
    if (p.colour) copy_words(sprite->m_pPixels, sprite->m_Width, tk.m_pColourBuffer, tk.m_Width, c);
    if (p.depth) copy_words(depthBuffer->data, depthBuffer->width, tk.m_pDepthBuffer, tk.m_Width, c);
}

void OffscreenSurface_c::BlitFromFramebuffer(toolkit& tk, Sprite_c* sprite, DepthBuffer_c* depthBuffer, int sx,
                                             int sy, int w, int h, int dx, int dy, bool colour, bool depth) {
    if (w <= 0 || h <= 0) return;
    Parts_s p = parts(tk, sprite, depthBuffer, colour, depth);
    Sprite_c::Transfer_s c{sx, sy, dx, dy, w, h};
    if (!(p.colour || p.depth) || !c.Clip(tk.m_Width, tk.m_Height, p.width, p.height)) return;
    if (p.colour) copy_words(tk.m_pColourBuffer, tk.m_Width, sprite->m_pPixels, sprite->m_Width, c);
    if (p.depth) copy_words(tk.m_pDepthBuffer, tk.m_Width, depthBuffer->data, depthBuffer->width, c);
}

// The toolkit member that makes a sprite and/or a depth buffer the render target.
void toolkit::start_offscreen_render(Sprite_c* sprite, DepthBuffer_c* depthBuffer) {
    // The rasterizer addresses colour and depth with one pitch.
    if (sprite && depthBuffer &&
        ((s64)depthBuffer->width != sprite->m_Width || (s64)depthBuffer->height < sprite->m_Height))
        throw new IllegalArgumentException("depth buffer does not match the sprite");
    // Nothing is assigned until the size check has passed, so a rejected pair leaves the previous
    // target in place.
    m_pOffscreenSprite = sprite;
    m_pOffscreenDepth = depthBuffer;
    // With neither object, pitch stays 0, both buffers become null and the old width and height
    // remain.
    int pitch = 0;
    m_pColourBuffer = nullptr;
    m_pDepthBuffer = nullptr;
    if (sprite) {
        m_pColourBuffer = sprite->m_pPixels;
        m_Width = sprite->m_Width;
        m_Height = sprite->m_Height;
        pitch = sprite->m_Stride;
    }
    if (depthBuffer) {
        m_pDepthBuffer = depthBuffer->data;
        // A sprite's size takes precedence, as the depth buffer may be taller.
        if (!sprite) {
            m_Width = (s32)depthBuffer->width;
            m_Height = (s32)depthBuffer->height;
            pitch = m_Width;
        }
    }
    resetclipping();
    setup_backbuffer(m_pColourBuffer, m_pDepthBuffer, m_Width, m_Height, pitch);
}
