#include "sprite/font_alpha.h"

#include "sprite/GlyphRender.h"

namespace {

// Each of red, green and blue becomes (d * (256 - m)) >> 8 + (c * m) >> 8; the sum stays
// within 255, so the channels never carry into each other.
struct Coverage_s {
    explicit Coverage_s(u32 colour) : RedBlue(colour & 0x00FF00FFu), Green(colour & 0x0000FF00u) {}
    void operator()(u32& d, u8 m) const {
        if (!m) return;
        d = GlyphRule_n::scale_rgb(d, 256u - m) + (((RedBlue * m) >> 8) & 0x00FF00FFu) +
            (((Green * m) >> 8) & 0x0000FF00u);
    }
    u32 RedBlue, Green;  // the colour's channels, apart
};

}  // namespace

void font_alpha::plotletter(s16 glyph, int x, int y, u32 colour, bool, const Sprite_c::Target_s& t) const {
    glyphstore::plotletter(Coverage_s(colour), glyph, x, y, t);
}

void font_alpha::plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const clippingmask* mask, int maskX,
                            int maskY, const Sprite_c::Target_s& t) const {
    if (!mask) return plotletter(glyph, x, y, colour, flag, t);
    glyphstore::plotletter(Coverage_s(colour), glyph, x, y, *mask, maskX, maskY, t);
}

void font_alpha::plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool, const Sprite_c::Target_s& t) const {
    glyphstore::plotletter_upwards(Coverage_s(colour), glyph, x, y, t);
}
