#include "sprite/font_alpha.h"

#include "sprite/GlyphRender.h"

namespace {

// Each of red, green and blue becomes (d * (256 - m)) >> 8 + (c * m) >> 8; the sum stays
// within 255, so the channels never carry into each other. Alpha becomes 0.
struct Coverage_s {
    explicit Coverage_s(u32 colour)
        : RedBlue(colour & 0x00FF00FFu),
          Green(colour & 0x0000FF00u),
          High(_mm_unpacklo_epi8(_mm_setzero_si128(), _mm_set1_epi32((int)(colour & 0x00FFFFFFu)))) {}
    void operator()(u32& d, u8 m) const {
        if (!m) return;
        d = GlyphRule_n::scale_rgb(d, 256u - m) + (((RedBlue * m) >> 8) & 0x00FF00FFu) +
            (((Green * m) >> 8) & 0x0000FF00u);
    }
    // The same in 16-bit lanes, two pixels to a register. Lanes hold byte << 8, so the high
    // half of a product with a weight of at most 256 is the floored product. The destination
    // weight is 256 - m for red, green and blue, and for alpha 256 where m is 0 (the pixel
    // keeps its bytes) and 0 elsewhere (alpha becomes 0); the colour's alpha lane is 0.
    __m128i Group(__m128i d, u32 bytes) const {
        const __m128i zero = _mm_setzero_si128();
        __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)bytes), zero);
        m = _mm_unpacklo_epi16(m, m);
        const __m128i m01 = _mm_unpacklo_epi32(m, m),
                      m23 = _mm_unpackhi_epi32(m, m);  // each m in its pixel's lanes
        const __m128i full = _mm_set1_epi16(256), scale = _mm_setr_epi16(1, 1, 1, 256, 1, 1, 1, 256);
        const __m128i w01 = _mm_subs_epu16(full, _mm_mullo_epi16(m01, scale));
        const __m128i w23 = _mm_subs_epu16(full, _mm_mullo_epi16(m23, scale));
        __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, d), w01), _mm_mulhi_epu16(High, m01));
        __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, d), w23), _mm_mulhi_epu16(High, m23));
        return _mm_packus_epi16(lo, hi);
    }
    u32 RedBlue, Green;  // the colour's channels, apart
    __m128i High;        // its red, green and blue << 8 as 16-bit lanes, alpha 0, twice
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
