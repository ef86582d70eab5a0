#include "sprite/font_mono.h"

#include "sprite/GlyphRender.h"

namespace {

// Ink blended by the colour's alpha A (1..254): the colour terms are formed once per glyph;
// the two floored terms sum to at most 254, so nothing saturates.
struct Blend_s {
    explicit Blend_s(u32 colour) : Weight(255u - (colour >> 24)), Term(GlyphRule_n::scale_rgb(colour, colour >> 24)) {}
    void operator()(u32& d, u8 b) const {
        if (b) d = GlyphRule_n::scale_rgb(d, Weight) + Term;
    }
    u32 Weight;  // of the destination: 255 - A
    u32 Term;
};

}  // namespace

void font_mono::plotletter(s16 glyph, int x, int y, u32 colour, bool, const Sprite_c::Target_s& t) const {
    switch (colour >> 24) {
        case 255: return glyphstore::plotletter(GlyphRule_n::Store_s(colour), glyph, x, y, t);
        case 0: return require_glyph(glyph);
        default: return glyphstore::plotletter(Blend_s(colour), glyph, x, y, t);
    }
}

void font_mono::plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const clippingmask* mask, int maskX,
                           int maskY, const Sprite_c::Target_s& t) const {
    if (!mask) return plotletter(glyph, x, y, colour, flag, t);
    switch (colour >> 24) {
        case 255: return glyphstore::plotletter(GlyphRule_n::Store_s(colour), glyph, x, y, *mask, maskX, maskY, t);
        case 0: return require_glyph(glyph);
        default: return glyphstore::plotletter(Blend_s(colour), glyph, x, y, *mask, maskX, maskY, t);
    }
}

void font_mono::plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool, const Sprite_c::Target_s& t) const {
    glyphstore::plotletter_upwards(GlyphRule_n::Store_s(colour), glyph, x, y, t);
}
