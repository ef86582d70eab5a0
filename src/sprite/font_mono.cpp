/*
 * Draws one-bit glyphs by picking a pixel rule from the colour's alpha and handing it to the
 * glyphstore draws. The rule holds what depends on the colour, so it is worked out once per draw.
 * Blend_s has a one-pixel form and a four-pixel form, which must give equal results.
 */
#include "sprite/font_mono.h"

#include "sprite/GlyphRender.h"

namespace {

// Ink blended by the colour's alpha A (1..254): the colour terms are formed once per glyph;
// the two floored terms sum to at most 254, so nothing saturates.
struct Blend_s {
    // For A = 128 Weight is 127, so a channel of 200 over 100 becomes ((100 * 127) >> 8) + ((200 *
    // 128) >> 8) = 49 + 100 = 149.
    explicit Blend_s(u32 colour)
        : Weight(255u - (colour >> 24)),
          Term(GlyphRule_n::scale_rgb(colour, colour >> 24)),
          Weights(_mm_set1_epi16((short)Weight)),
          Terms(SpritePixel_n::widen_lo(_mm_set1_epi32((int)Term))) {}
    void operator()(u32& d, u8 b) const {
        if (b) d = GlyphRule_n::scale_rgb(d, Weight) + Term;
    }
    __m128i Group(__m128i d, u32 bytes) const {
        using namespace SpritePixel_n;
        __m128i lo = _mm_add_epi16(mul_floor(widen_lo(d), Weights), Terms);
        __m128i hi = _mm_add_epi16(mul_floor(widen_hi(d), Weights), Terms);
        // The destination's alpha was scaled along with its colours; the mask clears it.
        __m128i blended = _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00FFFFFF));
        return SSEMath::select(GlyphRule_n::no_ink(bytes), d, blended);
    }
    // Weight and Term stay declared ahead of the lanes, which are initialised from them in
    // declaration order.
    u32 Weight;  // of the destination: 255 - A
    u32 Term;
    __m128i Weights, Terms;  // the same as 16-bit lanes
};

}  // namespace

void font_mono::plotletter(s16 glyph, int x, int y, u32 colour, bool, const Sprite_c::Target_s& t) const {
    // The end values need their own cases: blending at 255 would turn a channel of 255 into 254,
    // and at 0 would still darken the pixel.
    switch (colour >> 24) {
        case 255:
            return glyphstore::plotletter(GlyphRule_n::Store_s(colour), glyph, x, y, t);
        case 0:
            return require_glyph(glyph);
        default:
            return glyphstore::plotletter(Blend_s(colour), glyph, x, y, t);
    }
}

void font_mono::plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const clippingmask* mask, int maskX,
                           int maskY, const Sprite_c::Target_s& t) const {
    if (!mask) return plotletter(glyph, x, y, colour, flag, t);
    switch (colour >> 24) {
        case 255:
            return glyphstore::plotletter(GlyphRule_n::Store_s(colour), glyph, x, y, *mask, maskX, maskY, t);
        case 0:
            return require_glyph(glyph);
        default:
            return glyphstore::plotletter(Blend_s(colour), glyph, x, y, *mask, maskX, maskY, t);
    }
}

// Alpha is not looked at here, so a colour with alpha 0 still marks the ink pixels.
void font_mono::plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool, const Sprite_c::Target_s& t) const {
    glyphstore::plotletter_upwards(GlyphRule_n::Store_s(colour), glyph, x, y, t);
}
