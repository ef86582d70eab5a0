#pragma once
// Rectangle copies of colour and depth between an offscreen sprite and depth buffer and the
// current render target, so that part of a frame can be saved and put back.
#include "util/types.h"

class toolkit;
class Sprite_c;
class DepthBuffer_c;

class OffscreenSurface_c {
public:
    // The colour part runs when colour is asked for and the target has a colour buffer, the
    // depth part likewise; a part that runs needs its object (else NullPointerException),
    // and when both run the depth buffer must have the sprite's width. The rectangle is
    // clipped to every buffer that takes part.
    //
    // Sprite and depth buffer (sx, sy) -> render target (dx, dy).
    static void BlitToFramebuffer(toolkit& tk, Sprite_c* sprite, DepthBuffer_c* depthBuffer, int sx, int sy,
                                  int w, int h, int dx, int dy, bool colour, bool depth);
    // Render target (sx, sy) -> sprite and depth buffer (dx, dy).
    static void BlitFromFramebuffer(toolkit& tk, Sprite_c* sprite, DepthBuffer_c* depthBuffer, int sx, int sy,
                                    int w, int h, int dx, int dy, bool colour, bool depth);
};
