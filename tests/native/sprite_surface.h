#pragma once
// A small render target for the sprite draws: a colour buffer of w x h pixels and a depth
// buffer beside it, whose untouched pixels the tests check as well.
#include <vector>

#include "sprite/Sprite.h"

struct SpriteSurface {
    SpriteSurface(s32 w, s32 h, u32 fill, float depthFill = 0.5f)
        : width(w), height(h), colour((size_t)w * h, fill), depth((size_t)w * h, depthFill) {}
    Sprite_c::Target_s target() const { return clipped(0, 0, width, height); }
    Sprite_c::Target_s clipped(s32 l, s32 t, s32 r, s32 b) const {
        return Sprite_c::Target_s{const_cast<u32*>(colour.data()), const_cast<float*>(depth.data()), width, l, t, r, b};
    }
    u32 at(s32 x, s32 y) const { return colour[(size_t)y * width + x]; }
    bool depth_untouched(float fill = 0.5f) const {
        for (float d : depth)
            if (d != fill) return false;
        return true;
    }
    s32 width, height;
    std::vector<u32> colour;
    std::vector<float> depth;
};

// Stored pixel (c, r) of a w x h sprite is 0xA5000000 | r << 12 | c: the draws that copy
// show which stored pixel each screen pixel took, alpha byte included.
inline u32 code(s32 c, s32 r) { return 0xA5000000u | (u32)r << 12 | (u32)c; }
inline void coded(Sprite_c& s, s32 w, s32 h) {
    s.Allocate(w, h);
    for (s32 r = 0; r < h; ++r)
        for (s32 c = 0; c < w; ++c) s.m_pPixels[r * w + c] = code(c, r);
}
