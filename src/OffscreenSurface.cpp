/*
 * Copies a rectangle of colour, depth or both between a sprite and depth buffer and the toolkit's
 * current buffers, in either direction. Both directions take the same path: parts settles which
 * planes take part and how large the offscreen side is, Clip trims the rectangle against both
 * sides, and copy_words moves each plane. The two planes share one clipped rectangle, so they stay
 * aligned.
 */
#include "OffscreenSurface.h"

#include <emmintrin.h>

#include <cstring>

#include "DepthBuffer.h"
#include "Sprite.h"
#include "toolkit.h"
#include "util/exception.h"

namespace {

// Plain 32-bit copies of colour words or depth values (bit for bit), written with
// non-temporal stores so that large copies do not evict the drawing code's working set.
void copy_words(const void* src, s64 srcPitch, void* dst, s64 dstPitch, const Sprite_c::Transfer_s& c) {
    // Pitches count 32-bit words: pitch 100, SrcX 5 and SrcY 2 start at byte 820. Nothing is
    // bounds-checked here, so c must already be clipped.
    const char* s = static_cast<const char*>(src) + 4 * (c.SrcY * srcPitch + c.SrcX);
    char* d = static_cast<char*>(dst) + 4 * (c.DstY * dstPitch + c.DstX);
    for (s64 r = 0; r < c.Height; ++r, s += 4 * srcPitch, d += 4 * dstPitch)
        for (s64 i = 0; i < c.Width; ++i) {
            int word;
            std::memcpy(&word, s + 4 * i, 4);
            _mm_stream_si32(reinterpret_cast<int*>(d + 4 * i), word);
        }
    // Streaming stores are weakly ordered; the fence completes them ahead of any later store.
    _mm_sfence();
}

struct Parts_s {
    bool colour, depth;
    s64 width, height;  // the part of the offscreen objects that takes part
};

// A plane the toolkit lacks is dropped silently, but a missing object for a plane that takes part
// throws.
Parts_s parts(const toolkit& tk, const Sprite_c* sprite, const DepthBuffer_c* depthBuffer, bool colour,
              bool depth) {
    Parts_s p{colour && tk.m_pColourBuffer, depth && tk.m_pDepthBuffer, 0, 0};
    if (p.colour && !sprite) throw new NullPointerException();
    if (p.depth && !depthBuffer) throw new NullPointerException();
    // Only widths must match; differing heights are settled by the minimum below.
    if (p.colour && p.depth && (s64)depthBuffer->width != sprite->m_Width)
        throw new IllegalArgumentException("depth buffer does not match the sprite");
    // Start values for the minimum. They survive only when no plane takes part, and both callers
    // then return before using them.
    p.width = p.height = INT64_MAX;
    if (p.colour) {
        p.width = sprite->m_Width;
        p.height = sprite->m_Height;
    }
    if (p.depth) {
        // A 100 x 80 sprite with a 100 x 60 depth buffer gives 100 x 60 for both planes.
        if ((s64)depthBuffer->width < p.width) p.width = depthBuffer->width;
        if ((s64)depthBuffer->height < p.height) p.height = depthBuffer->height;
    }
    return p;
}

}  // namespace

void OffscreenSurface_c::BlitToFramebuffer(toolkit& tk, Sprite_c* sprite, DepthBuffer_c* depthBuffer, int sx,
                                           int sy, int w, int h, int dx, int dy, bool colour, bool depth) {
    // Tested before parts, so an empty rectangle never throws, even with null objects.
    if (w <= 0 || h <= 0) return;
    Parts_s p = parts(tk, sprite, depthBuffer, colour, depth);
    Sprite_c::Transfer_s c{sx, sy, dx, dy, w, h};
    if (!(p.colour || p.depth) || !c.Clip(p.width, p.height, tk.m_Width, tk.m_Height)) return;
    if (p.colour) copy_words(sprite->m_pPixels, sprite->m_Width, tk.m_pColourBuffer, tk.m_Width, c);
    if (p.depth) copy_words(depthBuffer->data, depthBuffer->width, tk.m_pDepthBuffer, tk.m_Width, c);
}

void OffscreenSurface_c::BlitFromFramebuffer(toolkit& tk, Sprite_c* sprite, DepthBuffer_c* depthBuffer, int sx,
                                             int sy, int w, int h, int dx, int dy, bool colour, bool depth) {
    if (w <= 0 || h <= 0) return;
    Parts_s p = parts(tk, sprite, depthBuffer, colour, depth);
    Sprite_c::Transfer_s c{sx, sy, dx, dy, w, h};
    // Here the toolkit is the source, so its size goes first and sx, sy are framebuffer
    // coordinates.
    if (!(p.colour || p.depth) || !c.Clip(tk.m_Width, tk.m_Height, p.width, p.height)) return;
    if (p.colour) copy_words(tk.m_pColourBuffer, tk.m_Width, sprite->m_pPixels, sprite->m_Width, c);
    if (p.depth) copy_words(tk.m_pDepthBuffer, tk.m_Width, depthBuffer->data, depthBuffer->width, c);
}
